#pragma once
// The facility and the manor: their floor plans and everything placed in
// them, with the story facts the checks hold the layout to (which door
// opens on what, where the story's points and the camera spots are).
#include <cstdint>
#include <string>
#include <vector>

#include "content/facility/floor_plan.h"
#include "content/game/game_rooms.h"

namespace facility {

// What opens a gate of the plan during the story.
enum class Gate {
  kOpen,        // a plain door: it opens to any interaction
  kKeyStorage,  // the storage key
  kKeyLocker,   // the locker key (the fenced locker)
  kKeyClinic,   // the clinic key
  kWeapon,      // a window broken by any weapon
  kGun,         // a padlock shot off
  kLobby,       // the first agreement signed
  kPanels,      // the four panels on their right faces
  kCode,        // the keypad's code entered: the shutters open
  kNever,       // a door no key opens
};

// A gate across cells of the plan: the cells pass once the gate is open.
struct GateCells {
  Gate gate;
  Rect r;
  std::string what;
};

// A placed instance before ids are given: fixedId 0 takes the next free id.
struct Placed {
  gamedata::PlacedInstance instance;
  int32_t fixedId = 0;
};

struct RoomPlan {
  std::string name;
  FloorPlan plan;
  std::vector<GateCells> gates;
  std::vector<Placed> placed;     // in creation order; the colliders are added after them
  double startX = 0, startY = 0;  // the player's start point
};

RoomPlan Plan_Facility();
RoomPlan Plan_Manor();

// The room as the data file holds it: the placed instances with their ids,
// then a collider over every wall rectangle.
gamedata::GameRoom Plan_Room(const RoomPlan& plan, int32_t width, int32_t height);

}  // namespace facility
