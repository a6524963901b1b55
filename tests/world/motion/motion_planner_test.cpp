#include "world/motion/motion_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

struct Box {
  float x1, y1, x2, y2;
};

// An instance stand-in: a point among blocked boxes, with the direction
// setter's wrap to 0..360.
class FakeBody : public MotionPlanBody {
 public:
  FakeBody(float x, float y, float dir = 0) : x_(x), y_(y), dir_(dir) {}
  float X() const override { return x_; }
  float Y() const override { return y_; }
  float Direction() const override { return dir_; }
  void SetPosition(float x, float y) override {
    x_ = x;
    y_ = y;
  }
  void SetDirection(float d) override {
    d = std::fmod(d, 360.0f);
    dir_ = d < 0 ? d + 360 : d;
  }
  bool IsFree(float x, float y) override {
    ++tests;
    for (const Box& b : blocked) {
      if (x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2) return false;
    }
    return true;
  }
  std::vector<Box> blocked;
  int tests = 0;

 private:
  float x_, y_, dir_;
};

using XY = std::vector<std::pair<float, float>>;

XY Points(const CPath& p) {
  XY out;
  for (int i = 0; i < p.GetNumberOfPoints(); ++i) out.push_back({p.GetPoint(i).x, p.GetPoint(i).y});
  return out;
}

class MotionPlanner : public ::testing::Test {
 protected:
  void SetUp() override { MP_PotentialSettings(30, 10, 3, true); }
  void TearDown() override { MP_PotentialSettings(30, 10, 3, true); }
};

TEST_F(MotionPlanner, PointDirectionTable) {
  const struct {
    float dx, dy, dir;
  } cases[] = {{10, 0, 0},    {0, 10, 270},  {0, -10, 90}, {0, 0, 0},
               {-10, 0, 180}, {10, 10, 315}, {10, -10, 45}};
  for (const auto& c : cases) {
    EXPECT_NEAR(MP_PointDirection(3, 4, 3 + c.dx, 4 + c.dy), c.dir, 1e-4) << c.dx << ", " << c.dy;
  }
}

TEST_F(MotionPlanner, LinearStep) {
  FakeBody b(0, 0);
  EXPECT_FALSE(MP_LinearStep(b, 0, 20, 5));
  EXPECT_EQ(b.Y(), 5);
  EXPECT_EQ(b.Direction(), 270);
  // The goal within one step answers true even when it is occupied.
  FakeBody near(0, 0);
  near.blocked.push_back({3, -1, 4, 1});
  EXPECT_TRUE(MP_LinearStep(near, 3, 0, 5));
  EXPECT_EQ(near.X(), 0);
  // A blocked step stays put.
  FakeBody stuck(0, 0);
  stuck.blocked.push_back({4, -1, 6, 1});
  EXPECT_FALSE(MP_LinearStep(stuck, 20, 0, 5));
  EXPECT_EQ(stuck.X(), 0);
  EXPECT_TRUE(MP_LinearStep(stuck, 0, 0, 5));  // already there
}

TEST_F(MotionPlanner, LinearPathRecordsTheWalkAndRestoresTheBody) {
  FakeBody b(0, 0, 45);
  CPath path;
  EXPECT_TRUE(MP_LinearPath(b, path, 12, 0, 5));
  EXPECT_EQ(Points(path), (XY{{0, 0}, {5, 0}, {10, 0}, {12, 0}}));
  EXPECT_EQ(path.GetKind(), CPath::kStraight);
  EXPECT_FALSE(path.GetClosed());
  EXPECT_EQ(b.X(), 0);
  EXPECT_EQ(b.Direction(), 45);

  b.blocked.push_back({7, -1, 11, 1});
  EXPECT_FALSE(MP_LinearPath(b, path, 20, 0, 5));
  EXPECT_EQ(Points(path), (XY{{0, 0}, {5, 0}}));  // the partial route stays
  EXPECT_EQ(b.X(), 0);

  CPath untouched;
  untouched.AddPoint(1, 1, 1);
  EXPECT_FALSE(MP_LinearPath(b, untouched, 20, 0, 0));
  EXPECT_EQ(untouched.GetNumberOfPoints(), 1);
}

TEST_F(MotionPlanner, PotentialSettingsStoreAtLeastOne) {
  MP_PotentialSettings(0, 0, 0, false);
  const MPPotentialSettings& s = MP_GetPotentialSettings();
  EXPECT_EQ(s.maxrot, 1);
  EXPECT_EQ(s.rotstep, 1);
  EXPECT_EQ(s.ahead, 1);
  EXPECT_FALSE(s.onspot);
}

TEST_F(MotionPlanner, TryDirectionLimitsTheTurnAndLooksAhead) {
  FakeBody b(0, 0, 350);
  EXPECT_FALSE(MP_PotentialTryDirection(b, 30, 2));  // 40 degrees from 350
  EXPECT_EQ(b.tests, 0);
  b.blocked.push_back({5, -1, 7, 1});  // six pixels ahead at direction 0
  EXPECT_FALSE(MP_PotentialTryDirection(b, 0, 2));
  EXPECT_EQ(b.X(), 0);
  EXPECT_TRUE(MP_PotentialTryDirection(b, -10, 2));
  EXPECT_EQ(b.Direction(), 350);
  EXPECT_NEAR(b.X(), 1.9696f, 1e-4);
  EXPECT_NEAR(b.Y(), 0.3473f, 1e-4);
}

TEST_F(MotionPlanner, PotentialStepSteersThenTurnsOnTheSpot) {
  FakeBody b(0, 0, 0);
  b.blocked.push_back({5, -1, 7, 1});
  EXPECT_FALSE(MP_PotentialStep(b, 100, 0, 2));
  EXPECT_EQ(b.Direction(), 350);  // g - 10 is tried before g + 10
  FakeBody boxed(0, 0, 0);
  boxed.blocked.push_back({-100, -100, 100, 100});
  boxed.blocked.back().x1 = 0.5f;  // everything ahead of x = 0.5
  boxed.blocked.push_back({-100, -100, -0.5f, 100});
  EXPECT_FALSE(MP_PotentialStep(boxed, 100, 0, 2));
  EXPECT_EQ(boxed.Direction(), 30);
  EXPECT_EQ(boxed.X(), 0);
  FakeBody close(0, 0);
  EXPECT_TRUE(MP_PotentialStep(close, 1, 1, 2));
  EXPECT_EQ(close.X(), 1);
  EXPECT_EQ(close.Direction(), 315);
}

TEST_F(MotionPlanner, PotentialPathReachesTheGoalAroundAnObstacle) {
  FakeBody b(0, 0, 0);
  b.blocked.push_back({20, -5, 24, 5});
  CPath path;
  EXPECT_TRUE(MP_PotentialPath(b, path, 60, 0, 2, 4));
  EXPECT_EQ(path.GetPoint(0).x, 0);
  EXPECT_EQ(path.GetPoint(path.GetNumberOfPoints() - 1).x, 60);
  for (int i = 0; i < path.GetNumberOfPoints(); ++i) {
    const CPathPoint p = path.GetPoint(i);
    EXPECT_FALSE(p.x >= 20 && p.x <= 24 && p.y >= -5 && p.y <= 5) << "point " << i;
  }
  EXPECT_EQ(b.X(), 0);
  EXPECT_EQ(b.Direction(), 0);
}

// Boxed in without turning on the spot: every pass adds the same position,
// and the 101st such pass gives up.
TEST_F(MotionPlanner, PotentialPathGivesUpAfterAHundredAndOneStalls) {
  MP_PotentialSettings(30, 10, 3, false);
  FakeBody b(0, 0, 0);
  b.blocked.push_back({0.5f, -100, 100, 100});
  CPath path;
  EXPECT_FALSE(MP_PotentialPath(b, path, 50, 0, 2, 3));
  EXPECT_EQ(path.GetNumberOfPoints(), 1 + 101);
}

TEST_F(MotionPlanner, PotentialPathStopsAtTheLengthLimitAndRefusesBadArguments) {
  FakeBody b(0, 0, 0);
  b.blocked.push_back({10, -30, 14, 30});
  CPath path;
  EXPECT_FALSE(MP_PotentialPath(b, path, 40, 0, 2, 1));
  EXPECT_GT(path.GetLength(), 40);
  EXPECT_LE(path.GetLength(), 42);
  CPath untouched;
  untouched.AddPoint(1, 1, 1);
  EXPECT_FALSE(MP_PotentialPath(b, untouched, 40, 0, 2, 0.5f));
  EXPECT_FALSE(MP_PotentialPath(b, untouched, 40, 0, 0, 2));
  EXPECT_EQ(untouched.GetNumberOfPoints(), 1);
}

}  // namespace
