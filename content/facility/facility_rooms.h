#pragma once
// The game's two playable rooms, rm_facility and rm_manor, as the content
// build lays them out.
#include <vector>

#include "content/game/game_rooms.h"

std::vector<gamedata::GameRoom> Facility_Rooms();
