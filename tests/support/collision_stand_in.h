#pragma once
// Stand-ins for what collision needs of the running room, until that
// subsystem exists; sprites, tilemaps, tilesets and ds_lists are the real
// ones. The data lives in CollisionStandIns(); Install puts the operations
// into the collision and room hooks (inline, so that this support library
// needs nothing of the instance module at link time).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "draw/background.h"
#include "draw/sprite_table.h"
#include "world/collision/collision_hooks.h"
#include "world/room_hooks.h"
#include "world/rooms/tilemap.h"

struct CollisionStandInLog {
  // The running room's active list, in order.
  bool roomRunning = true;
  std::vector<CInstance*> active;
  std::vector<CInstance*> deactivated;
};
CollisionStandInLog& CollisionStandIns();

// Links the instances of the room vectors through roomNext and returns the head.
CInstance* CollisionStandIn_LinkRoom(std::vector<CInstance*>& instances);

inline void CollisionStandIn_Install() {
  CollisionHooks& h = Collision_Hooks();
  h = CollisionHooks{};
  // Sprites are the real ones of the sprite table.
  Sprite_InstallCollisionHooks();
  // Tilemaps of the layer target room.
  Tilemap_InstallCollisionHooks();
  RoomHooks& r = Room_Hooks();
  r.current = [] { return CollisionStandIns().roomRunning ? reinterpret_cast<CRoom*>(0x1000) : nullptr; };
  r.firstActive = [](CRoom*) { return CollisionStandIn_LinkRoom(CollisionStandIns().active); };
  r.firstDeactivated = [](CRoom*) { return CollisionStandIn_LinkRoom(CollisionStandIns().deactivated); };
}
