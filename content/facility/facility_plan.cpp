#include "content/facility/facility_plan.h"

#include <algorithm>
#include <set>

#include "game/common/game_assets.h"

namespace facility {
namespace {

using gamedata::PlacedInstance;

// Frames stand at the doorway's centre: at 90 in a wall along x (one passes
// along y), at 0 in a wall along y.
constexpr float kAcrossX = 90, kAcrossY = 0;

Placed Put(const char* object, double x, double y, int32_t piece = -1, float angle = 0) {
  Placed p;
  p.instance.object = object;
  p.instance.x = x;
  p.instance.y = y;
  p.instance.piece = piece;
  p.instance.angle = angle;
  return p;
}

// An area object over a rectangle: the unit mask at its corner, scaled.
Placed Zone(const char* object, const Rect& r, int32_t piece = -1) {
  Placed p = Put(object, r.x0, r.y0, piece);
  p.instance.xscale = static_cast<float>(r.Width()) / kCell;
  p.instance.yscale = static_cast<float>(r.Height()) / kCell;
  return p;
}

Placed Fixed(Placed p, int32_t id) {
  p.fixedId = id;
  return p;
}

// A doorway of 20 units centred at (x, y) through a wall along x (across
// y) or along y.
Opening DoorwayAcrossY(int32_t x, int32_t wallY) {
  return {{x - 10, wallY, x + 10, wallY + kCell}};
}
Opening DoorwayAcrossX(int32_t wallX, int32_t y) {
  return {{wallX, y - 10, wallX + kCell, y + 10}};
}

// A door frame in a doorway of a wall along x (wallY its top) or along y,
// and the gate it makes.
struct Door {
  Placed frame;
  GateCells gate;
};
Door DoorAcrossY(int32_t x, int32_t wallY, int32_t piece, Gate gate, const char* what) {
  return {Put("obj_door_frame", x, wallY + kCell / 2, piece, kAcrossX),
          {gate, DoorwayAcrossY(x, wallY).r, what}};
}
Door DoorAcrossX(int32_t wallX, int32_t y, int32_t piece, Gate gate, const char* what) {
  return {Put("obj_door_frame", wallX + kCell / 2, y, piece, kAcrossY),
          {gate, DoorwayAcrossX(wallX, y).r, what}};
}

void AddDoor(RoomPlan& plan, const Door& d) {
  plan.plan.openings.push_back({d.gate.r});
  plan.gates.push_back(d.gate);
  plan.placed.push_back(d.frame);
}

}  // namespace

// The facility, on 4-unit cells. Row A (y 40-204): lobby, clinic, storage,
// canteen; the corridor (y 200-268) under them; row B: the waiting room
// (start), the common room; row C: the studio and the contract room behind
// its shutter. Outside: the moon clearing in the north-west corner, the
// west strip from it down to the keeper's yard. The lobby is a shortcut
// between the corridor and the west strip: door 13 and the collider that
// the first agreement removes; the west strip is reached from the waiting
// room by an open doorway, so the exterior and the moon clearing need no
// door at all.
RoomPlan Plan_Facility() {
  RoomPlan p;
  p.name = game_assets::kRoomNames[1];
  p.plan.width = 1280;
  p.plan.height = 1280;
  const Rect clearing{0, 0, 124, 124}, west{0, 120, 124, 700}, yard{120, 600, 420, 1064};
  const Rect lobby{120, 40, 284, 204}, clinic{280, 40, 444, 204}, storage{440, 40, 604, 204},
      canteen{600, 40, 804, 204};
  const Rect corridor{120, 200, 804, 268}, waiting{120, 264, 284, 444}, common{280, 264, 524, 444};
  const Rect studio{280, 440, 524, 604}, contract{520, 440, 644, 604};
  p.plan.areas = {
      {"clearing", clearing, true}, {"west", west, true}, {"yard", yard, true}, {"lobby", lobby},
      {"clinic", clinic},           {"storage", storage}, {"canteen", canteen}, {"corridor", corridor},
      {"waiting", waiting},         {"common", common},   {"studio", studio},   {"contract", contract}};
  // Open ways: clearing to the west strip, the west strip to the yard, the
  // waiting room to the west strip, the canteen to the corridor.
  p.plan.openings = {
      {{4, 120, 120, 124}}, DoorwayAcrossX(120, 660), DoorwayAcrossX(120, 390), DoorwayAcrossY(700, 200)};
  // The lobby's second way in, from the west strip: a collider stands in it
  // until the first agreement.
  const Opening lobbyWest = DoorwayAcrossX(120, 150);
  p.plan.openings.push_back(lobbyWest);
  // The last scene's ground, around (-1000, -1000) where the last scare
  // puts the player before the moon.
  p.plan.grounds = {{-1400, -1400, -600, -600}};  // its edges beyond the fog
  p.gates.push_back({Gate::kLobby, lobbyWest.r, "the lobby's second way in (collider 100219)"});
  p.placed.push_back(Fixed(Zone("obj_collider_destroy", lobbyWest.r), game_assets::kColliderLobby));

  // Doors.
  AddDoor(p, DoorAcrossY(200, 200, 5, Gate::kLobby, "door 13 (lobby)"));
  AddDoor(p, DoorAcrossY(360, 200, 8, Gate::kKeyClinic, "the clinic door"));
  AddDoor(p, DoorAcrossY(520, 200, 6, Gate::kKeyStorage, "the storage door"));
  AddDoor(p, DoorAcrossY(200, 264, 7, Gate::kOpen, "the waiting room door"));
  AddDoor(p, DoorAcrossY(400, 264, 10, Gate::kGun, "the padlocked door"));
  AddDoor(p, DoorAcrossY(400, 440, 2, Gate::kPanels, "door 14 (studio)"));
  AddDoor(p, DoorAcrossY(580, 264, 9, Gate::kNever, "a door that stays shut"));
  AddDoor(p, DoorAcrossY(680, 264, 61, Gate::kNever, "a door that stays shut"));
  AddDoor(p, DoorAcrossY(760, 264, 100, Gate::kNever, "a door that stays shut"));
  AddDoor(p, DoorAcrossX(800, 234, 101, Gate::kNever, "a door that stays shut"));
  AddDoor(p, DoorAcrossX(800, 100, 102, Gate::kNever, "a door that stays shut"));
  AddDoor(p, DoorAcrossY(300, 1060, 103, Gate::kNever, "the yard's gate"));
  // The padlock stands in front of its door, on the corridor's side.
  p.placed.push_back(Put("obj_trigger_lock", 400, 265));

  // Windows stand in walls along y and are crossed along x: a breakable one
  // between storage and canteen, a shutter between studio and contract
  // room, a broken one looking out of the waiting room.
  p.placed.push_back(Put("obj_window", 602, 160));
  p.placed.push_back(Put("obj_trigger_window", 602, 160));
  p.gates.push_back({Gate::kWeapon, {600, 150, 604, 170}, "the breakable window"});
  p.placed.push_back(Put("obj_window_shutter", 522, 520));
  p.gates.push_back({Gate::kCode, {520, 510, 524, 530}, "the shutter"});
  p.placed.push_back(Put("obj_window", 122, 330, 47));

  // The waiting room: the start, facing the camera that faces it; the first
  // agreement at the door; a computer on a desk, its screen to the south,
  // its terminal over the desk (the mask reaches past the desk's front).
  p.startX = 200;
  p.startY = 330;
  p.placed.push_back(Put("obj_player_start", p.startX, p.startY));
  p.placed.push_back(Zone("obj_tr_contract_1", {176, 272, 224, 300}));
  p.placed.push_back(Put("obj_table_small", 262, 300));
  p.placed.push_back(Put("obj_computer", 262, 300, 69));
  p.placed.push_back(Put("obj_item_computer", 262, 300));
  p.placed.push_back(Put("obj_sofa_double", 150, 300, -1, 270));
  p.placed.push_back(Put("obj_lamp", 140, 430));

  // The lobby: the music changes there.
  p.placed.push_back(Zone("obj_tr_lobbyost", {150, 80, 260, 180}));
  p.placed.push_back(Put("obj_sofa", 250, 60, -1, 180));
  p.placed.push_back(Put("obj_poster", 200, 44, 72));

  // The clinic: the gun in its north-west corner, under the spot that
  // watches the point the first doll is moved to when the gun is taken (it
  // hangs there, behind the one who took it, until the view leaves that
  // spot).
  p.placed.push_back(Put("obj_item_gun", 298, 53, 87));
  p.placed.push_back(Put("obj_storage_shelf_3", 430, 60, -1, 180));
  p.placed.push_back(Zone("obj_tr_2", {340, 204, 380, 264}));

  // The storage: the locker key and the clinic key (on the wall).
  p.placed.push_back(Put("obj_key_locker", 470, 80, 49));
  p.placed.push_back(Put("obj_key_clinic", 598, 120, 78));
  p.placed.push_back(Put("obj_storage_shelf", 520, 48));
  p.placed.push_back(Put("obj_storage_shelf_2", 450, 150, -1, 270));

  // The canteen: the storage key on the floor, the crowbar in the fenced
  // locker, the first doll hanging.
  p.placed.push_back(Put("obj_key_storage", 640, 180, 44));
  p.placed.push_back(Put("obj_locker_fenced", 770, 60));
  p.placed.push_back(Put("obj_crowbar", 770, 62, 24));
  p.placed.push_back(Put("obj_monster_doll", 700, 110));
  p.placed.push_back(Put("obj_table_big", 680, 150));
  p.placed.push_back(Put("obj_kitchen", 620, 60));
  p.placed.push_back(Put("obj_fridge", 730, 50));

  // The corridor: the voice, the point the second doll is released to, a
  // footstep surface, the lure's red floor and its spot.
  p.placed.push_back(Zone("obj_tr_voice_1", {440, 204, 480, 264}));
  p.placed.push_back(Put("obj_release_spot", 620, 234));
  p.placed.push_back(Zone("obj_floor_red", {560, 204, 700, 264}));
  p.placed.push_back(Put("obj_lure_spot", 790, 234, -1, 180));
  p.placed.push_back(Zone("obj_floorsfx", {124, 204, 800, 264}, 105));

  // The common room: four panels, the print of their right faces, the
  // hanged toy, the first release trigger.
  p.placed.push_back(Put("obj_panel", 300, 268));
  p.placed.push_back(Put("obj_panel", 340, 268, 75));
  p.placed.push_back(Put("obj_panel", 460, 268, 74));
  p.placed.push_back(Put("obj_panel", 500, 268, 76));
  p.placed.push_back(Put("obj_print_40x", 400, 436, 73, 180));
  p.placed.push_back(Put("obj_monster_toy_hanged", 300, 420, 77));
  p.placed.push_back(Zone("obj_tr_1", {380, 268, 420, 300}));
  p.placed.push_back(Zone("obj_floor_white", {300, 320, 500, 400}));
  p.placed.push_back(Put("obj_chair", 480, 400));

  // The studio: the button with camera 26 above the floor beside it, the
  // ambush, the code terminal, the camera's hush line.
  p.placed.push_back(Put("obj_button", 296, 520));
  p.placed.push_back(Put("obj_item_code", 500, 460));
  p.placed.push_back(Put("obj_computer", 500, 456));
  p.placed.push_back(Fixed(Put("obj_monster_1", 460, 580, 90), game_assets::kMonsterAmbush));
  p.placed.push_back(Zone("obj_tr_ambush_pre", {300, 540, 340, 580}));
  p.placed.push_back(Zone("obj_tr_ambush", {380, 444, 420, 480}));
  p.placed.push_back(Zone("obj_tr_hush_1", {420, 500, 480, 560}));
  p.placed.push_back(Zone("obj_floor_green", {340, 460, 500, 600}));
  p.placed.push_back(Zone("obj_floorsfx", {284, 444, 520, 600}, 106));

  // The contract room behind the shutter.
  p.placed.push_back(Zone("obj_tr_contract_E", {560, 480, 640, 560}));
  p.placed.push_back(Put("obj_item_computer", 630, 584));
  p.placed.push_back(Put("obj_computer", 630, 584));

  // Outside: the keeper's yard with its watch zone, the keeper down it
  // (near enough that the fog leaves it plain), the last scare's trigger
  // at its mouth; the moon clearing, and the moon where the last scare's
  // camera shows it (its sphere hangs below its place, Model_Moon).
  p.placed.push_back(Zone("obj_floor_k", {328, 896, 360, 924}));
  p.placed.push_back(Put("obj_keeper", 336, 1004, 48, 90));
  p.placed.push_back(Put("obj_keeper_omen", 380, 1040));
  p.placed.push_back(Zone("obj_tr_stopost", {124, 620, 200, 700}));
  p.placed.push_back(Zone("obj_tr_keeper_last", {4, 600, 120, 640}));
  p.placed.push_back(Zone("obj_floorsfx", {124, 604, 416, 1060}, 107));
  p.placed.push_back(Zone("obj_floorsfx", {4, 124, 120, 696}));
  p.placed.push_back(Zone("obj_floor_m", {-1012, -1012, 96, 96}));
  p.placed.push_back(Put("obj_moon", -1022, -959, 109));
  p.placed.push_back(Put("obj_skybox", 0, 0));
  p.placed.push_back(Put("obj_map", 0, 0));

  // Triggers the code brings to the player, beyond every walk.
  const double away = 1200;
  for (const char* object : {"obj_tr_contract_2", "obj_tr_contract_1bis", "obj_tr_contract_1bisComma",
                             "obj_tr_contract_1bisComma2", "obj_tr_contract_2bis"})
    p.placed.push_back(
        Zone(object, {static_cast<int32_t>(away), 1200, static_cast<int32_t>(away) + 16, 1216}));
  // The second doll hangs out of reach until a release trigger brings it.
  p.placed.push_back(Fixed(Put("obj_monster_doll2", 1000, 120), game_assets::kMonsterReleased));

  // Cameras and their triggers.
  struct Spot {
    int32_t piece;
    double x, y;
    int32_t fixedId;
  };
  const Spot spots[] = {
      {23, 200, 438, 0},  // 8: faces the seated player from the south
      {20, 126, 300, 0},  // 7: waiting room, on the seated player in the intro's tour, clear of its door
      // 11: over the gun near the clinic's corner, looking down at the one
      // who takes it and on past to (302, 134), where the doll then hangs.
      {33, 292, 49, game_assets::kSpotDollWatch},
      {39, 436, 120, 0},  // 14: clinic
      {46, 522, 122, 0},  // 16: storage
      {56, 702, 196,
       0},  // 19: canteen (tracking), on its south wall: the big table stands clear of the floor by it
      {65, 202, 122, 0},  // 22: lobby
      {25, 300, 236,
       0},  // 9: corridor west, far enough from door 13 to see past it, under the ceiling's middle
      {29, 460, 236,
       0},  // 10: corridor middle, under the ceiling's middle: it sees into the doorways of both walls
      {34, 690, 206, 0},   // 12: corridor east
      {37, 402, 354, 0},   // 13: common room
      {89, 402, 520, 0},   // 27: studio
      {82, 312, 520, 0},   // 26: above the floor beside the button
      {81, 386, 446, 0},   // 25: studio, looking south, clear of door 14's leaf
      {70, 582, 520, 0},   // 24: contract room
      {91, 270, 716, 0},   // 28: yard north
      {93, 270, 946, 0},   // 29: yard south
      {99, 62, 60, 0},     // 31: clearing
      {3, 62, 270, 0},     // 2: west strip north
      {11, 62, 580, 0},    // 3: west strip south
      {14, 62, 420, 0},    // 4: west strip middle
      {4, 62, 690, 0},     // 1: west strip, looking north
      {16, 270, 606, 0},   // 5: yard, looking south
      {18, 126, 234, 0},   // 6: corridor, looking east
      {43, 544, 46, 0},    // 15: storage, looking down the room beside its shelf
      {51, 286, 448, 0},   // 17: studio, looking south
      {53, 798, 234, 0},   // 18: corridor, looking west
      {58, 312, 1004, 0},  // 20: yard, looking east and down at the keeper (the tour's first view)
      {60, 62, 676, 0},    // 21: west strip, looking north, clear of camera 1's head
      {67, 62, 126, 0},    // 23: west strip, looking south
      {95, 410, 1000, 0},  // 30: yard, looking west
      // 50: 60 behind where the last scare brings the player, in the line
      // of its look: the player whole, the moon beside and above it.
      {108, -944, -1021, 0},
  };
  for (const Spot& s : spots) {
    Placed spot = Put("obj_camera_spot", s.x, s.y, s.piece);
    if (s.fixedId) spot = Fixed(spot, s.fixedId);
    p.placed.push_back(spot);
  }
  struct Trigger {
    int32_t piece;
    Rect r;
  };
  const Trigger triggers[] = {
      // Tracking cameras first: a fixed camera's trigger placed after one
      // that overlaps it wins where they overlap.
      {21, {124, 268, 280, 444}},  // 7: waiting room
      {38, {284, 44, 440, 96}},    // 14: clinic north
      {42, {284, 96, 440, 204}},   // 14: clinic south
      {45, {444, 44, 604, 204}},   // 16: storage
      {54, {604, 44, 800, 120}},   // 19: canteen north
      {55, {604, 120, 800, 204}},  // 19: canteen south
      {62, {124, 44, 280, 204}},   // 22: lobby
      {63, {120, 140, 124, 160}},  // 22: the lobby's way in from outside
      {64, {190, 196, 210, 204}},  // 22: door 13
      {92, {124, 44, 280, 60}},    // 22: the lobby's north wall
      // The clinic's door swings open towards camera 10: camera 9 shows
      // the player at it.
      {26, {124, 204, 380, 268}},    // 9: corridor west
      {30, {380, 204, 460, 268}},    // 10: corridor middle
      {31, {460, 204, 575, 268}},    // 10
      {35, {575, 204, 800, 268}},    // 12: corridor east
      {36, {284, 268, 520, 444}},    // 13: common room
      {88, {284, 444, 524, 604}},    // 27: studio
      {40, {524, 444, 640, 604}},    // 24: contract room
      {71, {120, 604, 416, 830}},    // 28: yard north
      {94, {124, 830, 416, 1060}},   // 29: yard south
      {96, {124, 1056, 416, 1064}},  // 29: the yard's gate
      {98, {4, 4, 120, 124}},        // 31: clearing
      {1, {4, 124, 120, 340}},       // 2: west strip north
      {79, {100, 140, 120, 160}},    // 2: outside the lobby's way in
      {12, {4, 480, 120, 696}},      // 3: west strip south
      {13, {4, 340, 120, 480}},      // 4: west strip middle
      {19, {120, 380, 124, 400}},    // 4: the waiting room's way out
      // Fixed cameras.
      {22, {124, 268, 280, 348}},  // 8: the seat
      // 11: where one stands to take the gun, facing it from the south: its
      // steep view holds the head there (and the body down to the thighs).
      {32, {296, 60, 300, 64}},
      // 26: the button's nook from the wall, so that no edge runs where one
      // works the button or takes the camera.
      {83, {284, 508, 324, 532}},
      {80, {372, 540, 432, 600}},  // 25
      {84, {360, 560, 372, 600}},  // 25
      {85, {432, 560, 444, 600}},  // 25
      {86, {392, 520, 412, 540}},  // 25
      {0, {24, 540, 92, 600}},     // 1
      {104, {30, 500, 94, 540}},   // 1
      {15, {230, 720, 310, 800}},  // 5
      {27, {250, 680, 290, 720}},  // 5
      // Camera 6's strips meet, so a walk through them never cuts back to 9.
      {17, {180, 204, 320, 224}},    // 6
      {28, {180, 224, 320, 244}},    // 6
      {68, {180, 244, 320, 264}},    // 6
      {41, {528, 60, 560, 72}},      // 15: under it, where its steep view holds the body
      {50, {300, 540, 360, 600}},    // 17: clear of the button's nook
      {52, {640, 220, 740, 248}},    // 18
      {57, {324, 996, 344, 1012}},   // 20: where its steep view holds the body of one standing
      {59, {20, 500, 104, 600}},     // 21
      {66, {20, 220, 104, 320}},     // 23
      {97, {270, 1000, 360, 1056}},  // 30
  };
  for (const Trigger& t : triggers) p.placed.push_back(Zone("obj_camera_trigger", t.r, t.piece));
  return p;
}

// The manor: one hall under two cameras; nothing leads there.
RoomPlan Plan_Manor() {
  RoomPlan p;
  p.name = game_assets::kRoomNames[2];
  p.plan.width = 960;
  p.plan.height = 720;
  p.plan.areas = {{"hall", {200, 200, 760, 520}}};
  p.startX = 300;
  p.startY = 360;
  p.placed.push_back(Put("obj_player_start", p.startX, p.startY));
  p.placed.push_back(Put("obj_map_manor", 0, 0));
  p.placed.push_back(Put("obj_skybox", 0, 0));
  p.placed.push_back(Put("obj_camera_spot", 260, 260, 0));
  p.placed.push_back(Put("obj_camera_spot", 700, 460, 2));
  p.placed.push_back(Zone("obj_camera_trigger", {204, 204, 480, 516}));
  p.placed.push_back(Zone("obj_camera_trigger", {480, 204, 756, 516}, 1));
  return p;
}

gamedata::GameRoom Plan_Room(const RoomPlan& plan, int32_t width, int32_t height) {
  gamedata::GameRoom room;
  room.name = plan.name;
  room.width = width;
  room.height = height;
  room.view = true;
  room.layers = {{game_assets::kLayerInstances, 0, false, true},
                 {game_assets::kLayerTriggers, -10, false, true},
                 {game_assets::kLayerGreyscale, -100, true, false}};
  std::set<int32_t> fixed;
  for (const Placed& p : plan.placed)
    if (p.fixedId) fixed.insert(p.fixedId);
  // The first room's director holds 100001.
  int32_t next = room.name == game_assets::kRoomNames[1] ? 100002 : 200001;
  auto freeId = [&] {
    while (fixed.count(next)) ++next;
    return next++;
  };
  for (const Placed& p : plan.placed) {
    PlacedInstance i = p.instance;
    i.id = p.fixedId ? p.fixedId : freeId();
    room.instances.push_back(i);
  }
  for (const Rect& w : Plan_Walls(Plan_Grid(plan.plan))) {
    PlacedInstance c;
    c.object = "obj_collider";
    c.id = freeId();
    c.x = w.x0;
    c.y = w.y0;
    c.xscale = static_cast<float>(w.Width()) / kCell;
    c.yscale = static_cast<float>(w.Height()) / kCell;
    room.instances.push_back(c);
  }
  return room;
}

}  // namespace facility
