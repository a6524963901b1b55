#pragma once
// The checks that hold the rooms to the story: every piece of creation code
// once on an instance of its kind, the fixed ids and points, every walkable
// cell watched by a camera whose trigger covers it, and every ending
// reachable on foot with the doors opened in story order, also when the
// lobby stays shut for good and after the keeper's scare.
#include <cstdint>
#include <string>
#include <vector>

#include "content/facility/facility_plan.h"
#include "content/game/game_rooms.h"

namespace facility {

// The collision masks and model the checks reckon with, as the game's
// tables give them: a rectangle about the instance's origin.
struct Footprint {
  int32_t width, height, originX, originY;
};
inline constexpr Footprint kDoorLeafMask = {4, 20, 2, 20};  // spr_mask_door: the leaf from its hinge
inline constexpr Footprint kLockMask = {4, 4, 2, 2};        // spr_mask_lock
inline constexpr Footprint kItemMask = {6, 6, 3, 3};        // spr_mask_item: windows and their triggers
inline constexpr Footprint kFencedLocker = {12, 10, 6, 5};  // mod_fenced_locker.obj's box

// The intro's camera tour, in the order it shows them.
inline constexpr int32_t kTourCameras[] = {20, 7, 21, 17, 8};

bool Check_Pieces(const gamedata::GameRoom& room, std::string* error);
bool Check_FixedPoints(const RoomPlan& plan, const gamedata::GameRoom& room, std::string* error);
bool Check_Cameras(const RoomPlan& plan, const gamedata::GameRoom& room, std::string* error);
bool Check_Story(const RoomPlan& plan, const gamedata::GameRoom& room, std::string* error);
bool Check_Manor(const gamedata::GameRoom& room, std::string* error);
// Size, speed, view and the layers the code names, for either room.
bool Check_RoomShape(const gamedata::GameRoom& room, std::string* error);

// All of them, for both rooms; false with the first failure, naming room,
// instance or piece and the rule.
bool Check_Facility(const RoomPlan& facility, const gamedata::GameRoom& facilityRoom, const RoomPlan& manor,
                    const gamedata::GameRoom& manorRoom, std::string* error);

}  // namespace facility
