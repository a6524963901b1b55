#pragma once
// A real running room whose lists hold the instances the collision tests
// place; sprites, tilemaps, tilesets and ds_lists are the real ones, which
// collision calls. The data lives in CollisionStandIns().
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "draw/graphics/background.h"
#include "draw/sprites/sprite_table.h"
#include "world/collision/collision_hooks.h"
#include "world/rooms/tilemap.h"

struct CollisionStandInLog {
  // The running room's active list, in order (CollisionStandIn_LinkRoom
  // makes the room's lists these after a change).
  std::vector<CInstance*> active;
  std::vector<CInstance*> deactivated;
};
CollisionStandInLog& CollisionStandIns();

// The room's active and deactivated lists become the vectors', and the
// room (made the first time) is the current one.
void CollisionStandIn_LinkRoom();
// The room goes (the instances on its lists stay) and no room is current.
void CollisionStandIn_ReleaseRoom();
