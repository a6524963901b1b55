#pragma once
// Stand-ins for what collision needs of ds_lists and the running room,
// until those subsystems exist; sprites, tilemaps and tilesets are the real
// ones, which collision calls. The data lives in CollisionStandIns();
// Install puts the operations into the collision and room hooks (inline, so
// that this support library needs nothing of the instance module at link
// time).
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "draw/background.h"
#include "draw/sprite_table.h"
#include "world/collision/collision_hooks.h"
#include "world/room_hooks.h"
#include "world/rooms/tilemap.h"

struct CollisionStandInLog {
  // ds_lists by index.
  std::map<int32_t, std::vector<RValue>> lists;
  // The running room's active list, in order.
  bool roomRunning = true;
  std::vector<CInstance*> active;
  std::vector<CInstance*> deactivated;
};
CollisionStandInLog& CollisionStandIns();

// The operations, as plain functions over the log.
void* CollisionStandIn_GetList(int32_t index);
void CollisionStandIn_AddToList(void* list, const RValue* value);
// Links the instances of the room vectors through roomNext and returns the head.
CInstance* CollisionStandIn_LinkRoom(std::vector<CInstance*>& instances);

inline void CollisionStandIn_Install() {
  CollisionHooks& h = Collision_Hooks();
  h = CollisionHooks{};
  h.lists.get = CollisionStandIn_GetList;
  h.lists.add = CollisionStandIn_AddToList;
  RoomHooks& r = Room_Hooks();
  r.current = [] { return CollisionStandIns().roomRunning ? reinterpret_cast<CRoom*>(0x1000) : nullptr; };
  r.firstActive = [](CRoom*) { return CollisionStandIn_LinkRoom(CollisionStandIns().active); };
  r.firstDeactivated = [](CRoom*) { return CollisionStandIn_LinkRoom(CollisionStandIns().deactivated); };
}
