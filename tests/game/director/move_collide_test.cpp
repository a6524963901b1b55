// MoveCollide: the W/A/S/D step against view 0's camera angle, and the
// slide along walls at ever wider turns. The keys, the camera's angle and
// the walls are the test's (keyboard_check, camera_get_view_angle and
// place_meeting stand in), the rest is the runner's.
#include <cmath>
#include <set>

#include "director_env.h"

namespace directortest {
namespace {

class MoveCollide : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    keys_.clear();
    walls_ = [](double) { return false; };
    angle_ = 0;
    tried_.clear();
    standIns_.Install({{"keyboard_check",
                        [](RValue& r, CInstance*, CInstance*, int, RValue* a) {
                          RValue_AssignBool(&r, keys_.count(static_cast<int>(tql::Real(a[0]))) > 0);
                        }},
                       {"camera_get_view_angle", [](RValue& r, CInstance*, CInstance*, int,
                                                    RValue*) { RValue_AssignReal(&r, angle_); }},
                       {"place_meeting", [](RValue& r, CInstance* self, CInstance*, int, RValue* a) {
                          // A wall wherever the direction from the mover is blocked.
                          const double dx = tql::Real(a[0]) - self->x, dy = tql::Real(a[1]) - self->y;
                          double dir = std::atan2(-dy, dx) * 180 / M_PI;
                          tried_.push_back(dir);
                          RValue_AssignBool(&r, walls_(dir) && tql::Real(a[2]) == game_assets::kObjWalls);
                        }}});
    mover_ = Place(1, 100, 100);
    Put(mover_, "spd", 2);
  }
  std::pair<double, double> Step() {
    const double x = mover_->x, y = mover_->y;
    RunOn(mover_, tql_Script_MoveCollide, {});
    return {mover_->x - x, mover_->y - y};
  }
  static double Wrap(double d) { return std::fmod(d + 720, 360); }

  CInstance* mover_ = nullptr;
  static inline std::set<int> keys_;
  static inline double angle_ = 0;
  static inline std::function<bool(double)> walls_;
  static inline std::vector<double> tried_;
};

TEST_F(MoveCollide, StepsTheWayTheKeysPointAgainstTheView) {
  const double s = 2 * std::cos(M_PI / 4);
  const struct {
    const char* name;
    std::set<int> keys;
    double angle, dx, dy;
  } cases[] = {
      {"nothing held", {}, 0, 0, 0},
      {"W", {'W'}, 0, 0, -2},
      {"W over S", {'W', 'S'}, 0, 0, -2},
      {"S", {'S'}, 0, 0, 2},
      {"D over A", {'A', 'D'}, 0, 2, 0},
      {"A", {'A'}, 0, -2, 0},
      {"W and D", {'W', 'D'}, 0, s, -s},
      {"W with the camera at 90", {'W'}, 90, 2, 0},
      {"all four", {'W', 'A', 'S', 'D'}, 0, s, -s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keys_ = c.keys;
    angle_ = c.angle;
    const auto [dx, dy] = Step();
    EXPECT_NEAR(dx, c.dx, 1e-4);
    EXPECT_NEAR(dy, c.dy, 1e-4);
  }
}

TEST_F(MoveCollide, SlidesAtTheFirstFreeTurnLeftBeforeRight) {
  keys_ = {'W'};  // direction 90
  // The straight step and +3 blocked on the left, free at -3: each offset
  // tries + before -.
  walls_ = [](double dir) { return std::abs(Wrap(dir) - 90) < 1 || std::abs(Wrap(dir) - 93) < 1; };
  auto [dx, dy] = Step();
  EXPECT_NEAR(std::atan2(-dy, dx) * 180 / M_PI, 87, 1e-3);
  EXPECT_NEAR(std::hypot(dx, dy), 2, 1e-3) << "the slide keeps the speed";

  // Free space at 3 degrees to the left.
  walls_ = [](double dir) { return std::abs(Wrap(dir) - 90) < 1; };
  std::tie(dx, dy) = Step();
  EXPECT_NEAR(std::atan2(-dy, dx) * 180 / M_PI, 93, 1e-3);
}

TEST_F(MoveCollide, WalledInOnEverySideItStaysAfterTryingEachOffset) {
  keys_ = {'D'};  // direction 0
  walls_ = [](double) { return true; };
  EXPECT_EQ(Step(), (std::pair<double, double>{0, 0}));
  std::vector<double> offsets;
  for (size_t k = 0; k < tried_.size(); k += 2) offsets.push_back(std::round(tried_[k]));
  EXPECT_EQ(offsets, (std::vector<double>{0, 3, 7, 12, 18, 25, 33, 42, 52, 63, 75, 88}));
  ASSERT_EQ(tried_.size(), 24u);
  EXPECT_NEAR(tried_[3], -3, 1e-6) << "then the same turn to the right";
}

}  // namespace
}  // namespace directortest
