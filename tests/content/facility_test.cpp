// The facility and the manor as laid out pass every check of the story,
// each check refuses a copy broken in its own way, and the walls of the
// floor plan are both the room's colliders and the boxes of its house.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "content/facility/facility_checks.h"
#include "content/facility/facility_plan.h"
#include "content/facility/floor_plan.h"

namespace {

using facility::Placed;
using facility::RoomPlan;
using gamedata::GameRoom;

struct Rooms {
  RoomPlan facility = facility::Plan_Facility(), manor = facility::Plan_Manor();
  GameRoom Facility() const {
    return facility::Plan_Room(facility, facility.plan.width, facility.plan.height);
  }
  GameRoom Manor() const { return facility::Plan_Room(manor, manor.plan.width, manor.plan.height); }
};

Placed& Piece(RoomPlan& plan, int32_t piece) {
  for (Placed& p : plan.placed)
    if (p.instance.piece == piece) return p;
  ADD_FAILURE() << "no piece " << piece;
  return plan.placed.front();
}

Placed& First(RoomPlan& plan, const std::string& object) {
  for (Placed& p : plan.placed)
    if (p.instance.object == object) return p;
  ADD_FAILURE() << "no " << object;
  return plan.placed.front();
}

TEST(Facility, TheRoomsAsLaidOutPassEveryCheck) {
  Rooms r;
  std::string error;
  EXPECT_TRUE(facility::Check_Facility(r.facility, r.Facility(), r.manor, r.Manor(), &error)) << error;
}

facility::GateCells& GateOf(RoomPlan& plan, const std::string& what) {
  for (facility::GateCells& g : plan.gates)
    if (g.what == what) return g;
  ADD_FAILURE() << "no gate " << what;
  return plan.gates.front();
}

// Which check a broken copy is put to: all of them, or one alone where an
// earlier one would trip first.
enum class Only { kAll, kStory, kCameras };

struct Broken {
  const char* what;
  std::function<void(Rooms&)> breakIt;
  const char* reason;
  Only only = Only::kAll;
};

TEST(Facility, EachBrokenRuleFailsNamingRoomInstanceOrPiece) {
  const Broken cases[] = {
      {"a piece on two instances", [](Rooms& r) { Piece(r.facility, 24).instance.piece = 87; },
       "piece 87 already ties instance"},
      {"a piece on the wrong kind", [](Rooms& r) { Piece(r.facility, 87).instance.object = "obj_item"; },
       "(obj_item, piece 87): the piece sets what obj_item_gun holds"},
      {"a piece on no instance", [](Rooms& r) { Piece(r.facility, 44).instance.piece = -1; },
       "room rm_facility: piece 44 ties no instance"},
      {"a fixed id on another object",
       [](Rooms& r) { First(r.facility, "obj_monster_doll2").instance.object = "obj_monster_doll"; },
       "room rm_facility: instance 100215 must be obj_monster_doll2"},
      {"the doll's watch looking elsewhere", [](Rooms& r) { Piece(r.facility, 33).instance.x += 140; },
       "(obj_camera_spot, piece 33): does not show (302, 134)"},
      {"no room for the doll to climb down",
       [](Rooms& r) {
         r.facility.plan.areas.push_back({"cupboard", {312, 104, 340, 132}});
       },
       "(302, 134) needs free floor 30 units toward 48 degrees"},
      {"the keeper starting too near", [](Rooms& r) { First(r.facility, "obj_keeper").instance.y = 960; },
       "(obj_keeper, piece 48): starts above y 1000"},
      {"the watch zone beyond the scare's point",
       [](Rooms& r) { First(r.facility, "obj_floor_k").instance.y = 640; },
       "(336, 692), where the keeper's scare stands, lies not behind the look"},
      {"the keeper out of the look", [](Rooms& r) { First(r.facility, "obj_keeper").instance.x += 36; },
       "lies outside the look from its watch zone"},
      {"the moon on the seam",
       [](Rooms& r) {
         First(r.facility, "obj_moon").instance = {"obj_moon", 0, -940, -1000, 1, 1, 0, "Instances", 109};
       },
       "its direction meets the 0/360 seam"},
      {"something where the ending sends the player",
       [](Rooms& r) {
         First(r.facility, "obj_chair").instance.x = 2000, First(r.facility, "obj_chair").instance.y = 2000;
       },
       "(2000, 2000), where the ending sends the player, must stay empty"},
      {"a brought trigger within a walk",
       [](Rooms& r) {
         First(r.facility, "obj_tr_contract_2").instance.x = 400,
                           First(r.facility, "obj_tr_contract_2").instance.y = 230;
       },
       "(obj_tr_contract_2): the code brings it; no walk may reach it"},
      {"a frame at a slant", [](Rooms& r) { Piece(r.facility, 7).instance.angle = 45; },
       "(obj_door_frame, piece 7): frames stand at 0, 90, 180 or 270 degrees"},
      {"a trigger reaching past its camera's view",
       [](Rooms& r) { Piece(r.facility, 22).instance.yscale += 10; },
       "(obj_camera_spot, piece 23): its trigger takes the walkable cell"},
      {"a walkable cell under no camera", [](Rooms& r) { Piece(r.facility, 98).instance.xscale = 1; },
       "lies in no trigger whose camera sees it"},
      {"the storage key behind the storage door",
       [](Rooms& r) { Piece(r.facility, 44).instance.x = 500, Piece(r.facility, 44).instance.y = 150; },
       "a fresh save: obj_key_storage cannot be reached in story order"},
      {"the clinic key only in the lobby",
       [](Rooms& r) { Piece(r.facility, 78).instance.x = 200, Piece(r.facility, 78).instance.y = 120; },
       "the lobby shut for good: obj_key_clinic cannot be reached in story order"},
      {"camera 8 behind the seat", [](Rooms& r) { Piece(r.facility, 23).instance.y = 300; },
       "(obj_camera_spot, piece 23): does not face the seated player", Only::kStory},
      {"camera 26 away from the button", [](Rooms& r) { Piece(r.facility, 82).instance.x += 60; },
       "(obj_camera_spot, piece 82): hangs beside no button", Only::kStory},
      {"a trigger whose camera has no spot",
       [](Rooms& r) { Piece(r.facility, 99).instance.object = "obj_chair"; },
       "(obj_camera_trigger, piece 98): a trigger for camera 31, which no spot is", Only::kCameras},
      {"camera 15 inside the storage shelf", [](Rooms& r) { Piece(r.facility, 43).instance.x = 522; },
       "(obj_camera_spot, piece 43): camera 15 is covered by room rm_facility instance", Only::kCameras},
      {"camera 15 in the storage's wall", [](Rooms& r) { Piece(r.facility, 43).instance.y = 42; },
       "(obj_camera_spot, piece 43): camera 15 stands in a wall", Only::kCameras},
      {"camera 21 in camera 1's head", [](Rooms& r) { Piece(r.facility, 60).instance.y = 690; },
       "camera 1 hangs inside camera 21's head", Only::kCameras},
      {"camera 9 pressed against door 13",
       [](Rooms& r) { Piece(r.facility, 25).instance.x = 235, Piece(r.facility, 25).instance.y = 206; },
       "(obj_door_frame, piece 5) hides from the camera", Only::kCameras},
      {"the tour's camera 7 walled off from the seat",
       [](Rooms& r) { Piece(r.facility, 20).instance.x = 235, Piece(r.facility, 20).instance.y = 206; },
       "(obj_camera_spot, piece 20): the intro's tour shows nothing through it (the seated player is out of "
       "its sight)"},
      {"the tour's camera 21 looking into a wall",
       [](Rooms& r) { Piece(r.facility, 60).instance.x = 8, Piece(r.facility, 60).instance.y = 130; },
       "(obj_camera_spot, piece 60): the intro's tour shows nothing through it (it looks at no floor in "
       "sight)"},
      {"camera 50 turned from the last scare's point",
       [](Rooms& r) { Piece(r.facility, 108).instance.x = -1060; },
       "room rm_facility: camera 50 must show (-1000, -1000)"},
      {"a door the walks open otherwise than its piece",
       [](Rooms& r) { GateOf(r.facility, "the storage door").gate = facility::Gate::kOpen; },
       "(obj_door_frame, piece 6): the plan opens the storage door with open, its piece with the storage "
       "key"},
      {"the padlock beside its door",
       [](Rooms& r) { First(r.facility, "obj_trigger_lock").instance.x += 12; },
       "room rm_facility: one padlock, overlapping the door of piece 10"},
      {"the crowbar out of its locker", [](Rooms& r) { Piece(r.facility, 24).instance.x -= 40; },
       "(obj_crowbar, piece 24): lies inside no fenced locker"},
      {"a window trigger off its window",
       [](Rooms& r) { First(r.facility, "obj_trigger_window").instance.y += 20; },
       "(obj_trigger_window): meets no window to break"},
      {"a window onto nothing", [](Rooms& r) { Piece(r.facility, 47).instance.x = 2; },
       "(obj_window, piece 47): needs floor clear on both sides"},
      {"a manor narrower than the window", [](Rooms& r) { r.manor.plan.width = 900; },
       "room rm_manor: at least 960 x 720 on the 4-unit grid"},
      {"the moon clearing behind the lobby",
       [](Rooms& r) {
         r.facility.gates.push_back({facility::Gate::kLobby, {4, 120, 120, 124}, "a gate"});
       },
       "the moon clearing lies behind a door or a story gate"},
      {"the manor's spot without its piece", [](Rooms& r) { Piece(r.manor, 2).instance.piece = -1; },
       "room rm_manor: pieces 0 and 2 on spots, 1 on a trigger"},
      // What the cameras show of the one they follow the player for.
      {"camera 8 chosen where it cuts off the head of one standing there",
       [](Rooms& r) { Piece(r.facility, 22).instance.yscale += 3; },
       "(obj_camera_spot, piece 23): its trigger chooses it with one standing at", Only::kCameras},
      {"camera 11, which looks down steeply, chosen where it cuts off the body of one standing there",
       [](Rooms& r) { Piece(r.facility, 32).instance.yscale += 35; },
       "(obj_camera_spot, piece 33): its trigger chooses it with one standing at", Only::kCameras},
      {"camera 20 chosen where its steep view holds no body",
       [](Rooms& r) {
         gamedata::PlacedInstance& t = Piece(r.facility, 57).instance;
         t.x = 352, t.xscale = 10;  // 52 to 92 ahead of it
       },
       "whose body the camera cuts off", Only::kCameras},
      {"door 14's leaf before camera 25's lens", [](Rooms& r) { Piece(r.facility, 81).instance.x = 402; },
       "camera 25 has the open door of room rm_facility instance", Only::kCameras},
      {"the button worked on the edge of camera 26's trigger",
       [](Rooms& r) {
         gamedata::PlacedInstance& t = Piece(r.facility, 83).instance;
         t.x = 300, t.xscale = 6;
       },
       "(obj_button): worked from", Only::kCameras},
      {"the moon out of the camera item's view as it frames it",
       [](Rooms& r) {
         First(r.facility, "obj_moon").instance.x = -1004, First(r.facility, "obj_moon").instance.y = -1002;
       },
       "not in the camera item's view from (-1000, -1000)"},
      {"the moon out of camera 50's picture",
       [](Rooms& r) {
         First(r.facility, "obj_moon").instance.x = -1040, First(r.facility, "obj_moon").instance.y = -1040;
       },
       "not whole in camera 50's picture of the last scene", Only::kCameras},
      {"the moon behind the player's head in camera 50's picture",
       [](Rooms& r) {
         First(r.facility, "obj_moon").instance.x = -1038, First(r.facility, "obj_moon").instance.y = -986;
       },
       "behind the player's head in camera 50's picture", Only::kCameras},
      {"the moon too far for the fog in camera 50's picture",
       [](Rooms& r) {
         First(r.facility, "obj_moon").instance.x = -1061, First(r.facility, "obj_moon").instance.y = -927;
       },
       "fogged away in camera 50's picture", Only::kCameras},
  };
  for (const Broken& c : cases) {
    Rooms r;
    c.breakIt(r);
    std::string error;
    const bool passed = c.only == Only::kStory ? facility::Check_Story(r.facility, r.Facility(), &error)
                        : c.only == Only::kCameras
                            ? facility::Check_Cameras(r.facility, r.Facility(), &error)
                            : facility::Check_Facility(r.facility, r.Facility(), r.manor, r.Manor(), &error);
    EXPECT_FALSE(passed) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// Every wall of the plan stands in the room as a collider and in the house
// model as a box, at the same place.
TEST(Facility, EachWallIsAColliderAndABoxOfTheHouse) {
  for (const RoomPlan& plan : {facility::Plan_Facility(), facility::Plan_Manor()}) {
    const std::vector<facility::Rect> walls = facility::Plan_Walls(facility::Plan_Grid(plan.plan));
    ASSERT_FALSE(walls.empty());
    const GameRoom room = facility::Plan_Room(plan, plan.plan.width, plan.plan.height);
    const std::vector<facility::Rect> boxes =
        facility::Plan_BoxesOfObj(facility::Plan_HouseObj(plan.plan, walls));
    EXPECT_EQ(boxes.size(), walls.size()) << plan.name;
    for (const facility::Rect& w : walls) {
      const bool collider =
          std::any_of(room.instances.begin(), room.instances.end(), [&](const gamedata::PlacedInstance& i) {
            return i.object == "obj_collider" && i.x == w.x0 && i.y == w.y0 && i.xscale * 4 == w.Width() &&
                   i.yscale * 4 == w.Height();
          });
      const bool box = std::any_of(boxes.begin(), boxes.end(), [&](const facility::Rect& b) {
        return b.x0 == w.x0 && b.y0 == w.y0 && b.x1 == w.x1 && b.y1 == w.y1;
      });
      EXPECT_TRUE(collider && box) << plan.name << " wall " << w.x0 << "," << w.y0 << " " << w.Width() << "x"
                                   << w.Height();
    }
  }
}

// The house model has ground under every place the player stands: each
// area's cells and the last scene, where the last scare puts the player
// at (-1000, -1000), far outside the room.
TEST(Facility, TheHouseHasGroundUnderTheLastScene) {
  const RoomPlan plan = facility::Plan_Facility();
  const std::string obj =
      facility::Plan_HouseObj(plan.plan, facility::Plan_Walls(facility::Plan_Grid(plan.plan)));
  const size_t floors = obj.find("# floors");
  ASSERT_NE(floors, std::string::npos);
  std::vector<facility::Rect> quads;
  std::istringstream in(obj.substr(floors));
  std::vector<std::pair<double, double>> corners;
  for (std::string line; std::getline(in, line);) {
    double x = 0, up = 0, y = 0;
    if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &up, &y) != 3) continue;
    EXPECT_EQ(up, 0);
    corners.push_back({x, y});
    if (corners.size() < 4) continue;
    quads.push_back({static_cast<int32_t>(corners[0].first), static_cast<int32_t>(corners[0].second),
                     static_cast<int32_t>(corners[3].first), static_cast<int32_t>(corners[3].second)});
    corners.clear();
  }
  const auto grounded = [&](double x, double y) {
    return std::any_of(quads.begin(), quads.end(), [&](const facility::Rect& q) { return q.Contains(x, y); });
  };
  for (const facility::Area& a : plan.plan.areas) EXPECT_TRUE(grounded(a.r.x0 + 2, a.r.y0 + 2)) << a.name;
  // The player there and a stride around it, within camera 50's view.
  for (const auto& [x, y] :
       {std::pair{-1000.0, -1000.0}, {-1040.0, -1040.0}, {-960.0, -960.0}, {-1022.0, -959.0}})
    EXPECT_TRUE(grounded(x, y)) << x << "," << y;
}

// The merged rectangles cover exactly the wall cells, each once.
TEST(Facility, WallRectanglesCoverEveryWallCellOnce) {
  const facility::Grid grid = facility::Plan_Grid(facility::Plan_Facility().plan);
  std::vector<int> covered(grid.cells.size(), 0);
  for (const facility::Rect& w : facility::Plan_Walls(grid))
    for (int32_t y = w.y0; y < w.y1; y += facility::kCell)
      for (int32_t x = w.x0; x < w.x1; x += facility::kCell)
        ++covered[static_cast<size_t>(y / facility::kCell) * grid.columns + x / facility::kCell];
  for (size_t k = 0; k < grid.cells.size(); ++k)
    ASSERT_EQ(covered[k], grid.cells[k] == facility::Cell::kWall ? 1 : 0) << "cell " << k;
}

}  // namespace
