// A walk through the content's rm_facility on the runner's own collision:
// the colliders, the lobby's collider 100219 and the doors the room's
// pieces make, each door the story may open left open (taken away) and
// doors 13, 15 and 18 shut; the player's body steps from cell to cell of
// the 4-unit grid from its start. From there the moon zone, the countdown
// button with camera 26 beside it and both terminals must be reached, and
// the interaction's line must find them, so the ending needs neither door
// 13 nor the first agreement. The waiting room's computer opens the way a
// person uses it, from anywhere along its desk's front.
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <set>

#include "content_room.h"
#include "support/unhandled_errors.h"
#include "world/collision/collision_queries.h"
#include "world/events/event_stages.h"
#include "world/story_env.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kCell = 4;
constexpr int32_t kInteractEnd = 8;  // the interaction's line, 1 behind to 7 in front

class FacilityWalk : public StoryTest {
 protected:
  static int32_t Object(const char* name) {
    const auto o = content_room::Objects().find(name);
    return o == content_room::Objects().end() ? -1 : o->second;
  }

  void SetUp() override {
    StoryTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(content_room::Objects().empty()) << "the content's tables";
    const gamedata::GameRoom& room = content_room::Room("rm_facility");
    ASSERT_EQ(room.name, "rm_facility");
    SetRoomSize(room.width, room.height);
    // An error an event raises is counted, as the runner reports it and
    // goes on.
    raised_.emplace();
    const std::set<std::string> kept = {
        "obj_collider", "obj_collider_destroy", "obj_model_solid",   "obj_door_frame",   "obj_floor_m",
        "obj_button",   "obj_item_code",        "obj_item_computer", "obj_player_start", "obj_tr_lobbyost"};
    for (const gamedata::PlacedInstance& p : room.instances) {
      if (!kept.count(p.object)) continue;
      SCOPED_TRACE(testing::Message() << p.object << " " << p.id);
      CInstance* i = nullptr;
      ASSERT_EQ(ErrorOf([&] { i = content_room::Make(*room_, room, p); }), "");
      ASSERT_NE(i, nullptr);
      made_.push_back(p.id);
      if (p.object == "obj_player_start") start_ = {p.x, p.y};
    }
    // The camera spot of piece 82 is not made: only its place counts.
    for (const gamedata::PlacedInstance& p : room.instances)
      if (p.piece == 82) dropSpot_ = {p.x, p.y};
    // Every door the story can open is taken away; 13, 15 and 18 stay.
    const std::set<double> shut = {13, 15, 18};
    const int32_t doorObject = Object("obj_door");
    for (CInstance* i : room_->Active()) {
      if (i->object_index != doorObject) continue;
      const double id = N(i, "door_id");
      if (shut.count(id))
        ++shutDoors_[id];
      else
        Builtin("instance_destroy", {RValue(static_cast<double>(i->id))});
    }
    Run_ProcessPendingChanges();
    MakePlayer(start_.first, start_.second);
    ASSERT_NE(player_, nullptr);
    ASSERT_EQ(Raised(), 0) << "the room's making raised an error";
    Walk();
  }
  void TearDown() override {
    raised_.reset();
    StoryTest::TearDown();
  }
  static int& Raised() { return UnhandledErrors::Count(); }
  std::optional<UnhandledErrors> raised_;

  bool Free(double x, double y) const { return !Command_PlaceMeeting(player_, Object("obj_solid"), x, y); }
  static std::pair<double, double> CentreOf(int32_t cx, int32_t cy) {
    return {cx * kCell + 2.0, cy * kCell + 2.0};
  }

  // Breadth first over the cells the body fits in.
  void Walk() {
    columns_ = static_cast<int32_t>(room_->settings.width) / kCell;
    rows_ = static_cast<int32_t>(room_->settings.height) / kCell;
    reached_.assign(static_cast<size_t>(columns_) * rows_, 0);
    const int32_t sx = static_cast<int32_t>(start_.first) / kCell,
                  sy = static_cast<int32_t>(start_.second) / kCell;
    const auto [x0, y0] = CentreOf(sx, sy);
    ASSERT_TRUE(Free(x0, y0)) << "the start is no free floor";
    std::deque<std::pair<int32_t, int32_t>> queue = {{sx, sy}};
    reached_[static_cast<size_t>(sy) * columns_ + sx] = 1;
    while (!queue.empty()) {
      const auto [cx, cy] = queue.front();
      queue.pop_front();
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int32_t nx = cx + dx, ny = cy + dy;
        if (nx < 0 || ny < 0 || nx >= columns_ || ny >= rows_) continue;
        char& mark = reached_[static_cast<size_t>(ny) * columns_ + nx];
        if (mark) continue;
        const auto [x, y] = CentreOf(nx, ny);
        if (!Free(x, y)) continue;
        mark = 1;
        queue.push_back({nx, ny});
      }
    }
    player_->SetPosition(static_cast<float>(start_.first), static_cast<float>(start_.second));
  }

  // Reached cells whose centre lies within `radius` of the point.
  template <typename F>
  bool AnyReachedNear(double x, double y, double radius, F&& f) const {
    const int32_t r = static_cast<int32_t>(radius / kCell) + 1;
    const int32_t px = static_cast<int32_t>(std::floor(x / kCell)),
                  py = static_cast<int32_t>(std::floor(y / kCell));
    for (int32_t cy = std::max(0, py - r); cy <= std::min(rows_ - 1, py + r); ++cy)
      for (int32_t cx = std::max(0, px - r); cx <= std::min(columns_ - 1, px + r); ++cx) {
        if (!reached_[static_cast<size_t>(cy) * columns_ + cx]) continue;
        const auto [rx, ry] = CentreOf(cx, cy);
        if (std::hypot(rx - x, ry - y) <= radius && f(rx, ry)) return true;
      }
    return false;
  }
  bool ReachedAnywhere(const std::function<bool(double, double)>& f) const {
    for (int32_t cy = 0; cy < rows_; ++cy)
      for (int32_t cx = 0; cx < columns_; ++cx)
        if (reached_[static_cast<size_t>(cy) * columns_ + cx]) {
          const auto [x, y] = CentreOf(cx, cy);
          if (f(x, y)) return true;
        }
    return false;
  }

  // Standing at (x, y) facing the item, the interaction's line finds it
  // before any wall, door or other item.
  bool Interacts(double x, double y, CInstance* item) const {
    const double a = std::atan2(-(item->y - y), item->x - x);
    const double ux = std::cos(a), uy = -std::sin(a);
    const float x1 = static_cast<float>(x - ux), y1 = static_cast<float>(y - uy);
    player_->SetPosition(static_cast<float>(x), static_cast<float>(y));
    for (int32_t reach = 1; reach < kInteractEnd; ++reach) {
      const float x2 = static_cast<float>(x + ux * reach), y2 = static_cast<float>(y + uy * reach);
      for (const char* blocker : {"obj_solid", "obj_door"})
        if (Command_CollisionLine(player_, x1, y1, x2, y2, Object(blocker), true, true, nullptr))
          return false;
      if (CInstance* found =
              Command_CollisionLine(player_, x1, y1, x2, y2, Object("obj_item"), true, true, nullptr))
        return found == item;
    }
    return false;
  }
  bool Worked(CInstance* item) const {
    return AnyReachedNear(item->x, item->y, kInteractEnd + 6,
                          [&](double x, double y) { return Interacts(x, y, item); });
  }
  std::vector<CInstance*> Made(const char* object) const {
    std::vector<CInstance*> out;
    for (const int32_t id : made_)
      if (CInstance* i = Instance_Find(id); i && !i->OutOfPlay() && i->object_index == Object(object))
        out.push_back(i);
    return out;
  }

  std::vector<int32_t> made_;  // ids of the instances made
  std::map<double, int> shutDoors_;
  std::pair<double, double> start_{0, 0}, dropSpot_{0, 0};
  int32_t columns_ = 0, rows_ = 0;
  std::vector<char> reached_;
};

TEST_F(FacilityWalk, TheMoonZoneTheButtonAndBothTerminalsLieOnFootWithoutDoor13OrTheLobbysCollider) {
  // The doors that stay shut are there: the lobby's, and the ones no key opens.
  EXPECT_EQ(shutDoors_[13], 1);
  EXPECT_GE(shutDoors_[15], 1);
  EXPECT_GE(shutDoors_[18], 1);
  EXPECT_EQ(Made("obj_collider_destroy").size(), 1u);
  ASSERT_NE(Instance_Find(game_assets::kColliderLobby), nullptr);

  EXPECT_TRUE(ReachedAnywhere([&](double x, double y) {
    return Command_PlaceMeeting(player_, Object("obj_floor_m"), static_cast<float>(x), static_cast<float>(y));
  })) << "no free cell of a moon zone";

  const std::vector<CInstance*> buttons = Made("obj_button");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_TRUE(Worked(buttons[0])) << "the button";
  // Camera 26 drops the camera beside the button: the floor under it is walked.
  EXPECT_TRUE(AnyReachedNear(dropSpot_.first, dropSpot_.second, kCell, [](double, double) { return true; }))
      << "the floor under camera 26";

  const std::vector<CInstance*> codes = Made("obj_item_code"), computers = Made("obj_item_computer");
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_TRUE(Worked(codes[0])) << "the code terminal";
  ASSERT_FALSE(computers.empty());
  bool computer = false;
  for (CInstance* c : computers) computer = computer || Worked(c);
  EXPECT_TRUE(computer) << "a computer terminal";
}

// The waiting room's computer as a person uses it: in from the door, a run
// to some point along the desk's front where its screen faces (south),
// within arm's length of its edge, a turn to the screen, more or less
// square, and one use. Each such spot opens the computer at the first try.
TEST_F(FacilityWalk, TheComputerOpensFromAnywhereAlongTheDesksFront) {
  const gamedata::GameRoom& room = content_room::Room("rm_facility");
  const gamedata::PlacedInstance* desk = nullptr;
  for (const gamedata::PlacedInstance& p : room.instances)
    if (p.object == "obj_table_small" && std::hypot(p.x - start_.first, p.y - start_.second) < 100) desk = &p;
  ASSERT_NE(desk, nullptr) << "the waiting room's desk";
  // The desk's top is 20 by 20 about its place (mod_table_small.obj); the
  // body is 8 across, its front 4 ahead of its centre.
  constexpr double kDeskHalf = 10, kBodyHalf = 4;
  const double front = desk->y + kDeskHalf;
  const std::pair<double, double> door = {200, 276};  // just in, under the waiting room's door
  SetOn(director_, "isComputer", RValue(false));
  int opened = 0, tries = 0;
  for (const double along : {-8.0, -4.0, 0.0, 4.0, 8.0})
    for (const double gap : {0.0, 2.5, 5.0})
      for (const double squint : {0.0, -12.0, 12.0}) {
        SCOPED_TRACE(testing::Message()
                     << "along " << along << ", " << gap << " short of the edge, facing " << 90 + squint);
        ++tries;
        player_->SetPosition(static_cast<float>(door.first), static_cast<float>(door.second));
        StandUp();
        Set("isActing", RValue(false));
        const double tx = desk->x + along, ty = front + kBodyHalf + gap;
        // Run there, steering at the spot each step, as far as it goes.
        for (int step = 0; step < 400; ++step) {
          const double dx = tx - player_->x, dy = ty - player_->y;
          if (std::hypot(dx, dy) < 0.8) break;
          Set("look_dir", std::fmod(std::atan2(-dy, dx) * 180 / kPi + 360, 360));
          Hold({"k_up", "k_run"});
          Frame();
        }
        ASSERT_LT(std::hypot(tx - player_->x, ty - player_->y), 1.5)
            << "the run stopped at (" << player_->x << ", " << player_->y << ")";
        // Stopped, turned to the screen; the facing settles on the look.
        Set("look_dir", 90 + squint);
        Hold({});
        Frame();
        Frame();
        Hold({"k_fire"});
        Frame();
        Hold({});
        if (tql::Truthy(GetOn(director_, "isComputer"))) ++opened;
        EXPECT_TRUE(tql::Truthy(GetOn(director_, "isComputer")))
            << "from (" << player_->x << ", " << player_->y << ")";
        SetOn(director_, "isComputer", RValue(false));
        // Run the action out before the next walk.
        for (int step = 0; step < 200 && B(player_, "isActing"); ++step) Frame();
      }
  EXPECT_EQ(opened, tries);
}

TEST_F(FacilityWalk, TheShutDoorsAndTheCollidersHold) {
  // Door 13 shuts the corridor (walked) from the lobby; the cell in its
  // doorway is not free.
  auto reachedAt = [&](double x, double y) {
    return reached_[static_cast<size_t>(y / kCell) * columns_ + static_cast<size_t>(x / kCell)] != 0;
  };
  EXPECT_TRUE(reachedAt(200, 214));
  EXPECT_FALSE(reachedAt(200, 194));
  EXPECT_FALSE(Free(200, 202));
  // The lobby lies behind door 13 and collider 100219 only.
  for (CInstance* lobby : Made("obj_tr_lobbyost"))
    EXPECT_FALSE(ReachedAnywhere([&](double x, double y) {
      return Command_PlaceMeeting(player_, lobby->object_index, static_cast<float>(x), static_cast<float>(y));
    })) << "the lobby is walked into";
  // The room's edge is never crossed: no reached cell touches it.
  EXPECT_FALSE(ReachedAnywhere([&](double x, double y) {
    return x < kCell || y < kCell || x > room_->settings.width - kCell || y > room_->settings.height - kCell;
  }));
  // Taking door 13 and the collider away opens the lobby.
  for (CInstance* i : room_->Active())
    if ((i->object_index == Object("obj_door") && N(i, "door_id") == 13) ||
        i->id == game_assets::kColliderLobby)
      Builtin("instance_destroy", {RValue(static_cast<double>(i->id))});
  Run_ProcessPendingChanges();
  Walk();
  bool lobby = false;
  for (CInstance* l : Made("obj_tr_lobbyost"))
    lobby =
        lobby || ReachedAnywhere([&](double x, double y) {
          return Command_PlaceMeeting(player_, l->object_index, static_cast<float>(x), static_cast<float>(y));
        });
  EXPECT_TRUE(lobby);
}

}  // namespace
