#pragma once
// The game's two playable rooms, rm_facility and rm_manor, as the content
// build lays them out from their floor plans, with the house models made
// from the same plans and the checks that hold them to the story.
#include <string>
#include <vector>

#include "content/game/game_rooms.h"

std::vector<gamedata::GameRoom> Facility_Rooms();

// Writes the house models of both plans, "house.obj" and
// "mod_map_manor2.obj", into the folder.
bool Facility_WriteModels(const std::string& folder, std::string* error);

// Every check of both rooms; false with the first failure.
bool Facility_Check(std::string* error);
