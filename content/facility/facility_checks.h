#pragma once
// The checks that hold the rooms to the story: every piece of creation code
// once on an instance of its kind, the fixed ids and points, every walkable
// cell watched by a camera whose trigger covers it, and every ending
// reachable on foot with the doors opened in story order, also when the
// lobby stays shut for good and after the keeper's scare.
#include <string>
#include <vector>

#include "content/facility/facility_plan.h"
#include "content/game/game_rooms.h"

namespace facility {

bool Check_Pieces(const gamedata::GameRoom& room, std::string* error);
bool Check_FixedPoints(const RoomPlan& plan, const gamedata::GameRoom& room, std::string* error);
bool Check_Cameras(const RoomPlan& plan, const gamedata::GameRoom& room, std::string* error);
bool Check_Story(const RoomPlan& plan, const gamedata::GameRoom& room, std::string* error);
bool Check_Manor(const gamedata::GameRoom& room, std::string* error);

// All of them, for both rooms; false with the first failure, naming room,
// instance or piece and the rule.
bool Check_Facility(const RoomPlan& facility, const gamedata::GameRoom& facilityRoom, const RoomPlan& manor,
                    const gamedata::GameRoom& manorRoom, std::string* error);

}  // namespace facility
