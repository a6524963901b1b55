#pragma once
// Stand-ins for what collision needs of sprites (boxes and mask tests),
// ds_lists and the running room, until those subsystems exist; tilemaps
// and tilesets are the real ones. The data lives in CollisionStandIns();
// Install puts the operations into the collision and room hooks (inline,
// so that this support library needs nothing of the instance module at
// link time).
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "instance/collision_hooks.h"
#include "instance/room_hooks.h"
#include "room/tilemap.h"

struct CollisionStandInLog {
  std::map<int32_t, CollisionSprite> sprites;
  std::map<int32_t, std::array<float, 4>> nineSliceBoxes;  // scaled box for scale 1 (scaled linearly)
  // Mask tests answer maskAnswer and record their name and arguments.
  bool maskAnswer = true;
  std::vector<std::string> maskCalls;
  PlacedMask lastMask{};
  std::array<float, 4> lastShape{};  // point (x, y), rectangle, line or ellipse
  std::function<bool(int32_t sprite, int32_t x, int32_t y)> maskPixel;
  // ds_lists by index.
  std::map<int32_t, std::vector<RValue>> lists;
  // The running room's active list, in order.
  bool roomRunning = true;
  std::vector<CInstance*> active;
  std::vector<CInstance*> deactivated;
};
CollisionStandInLog& CollisionStandIns();

// The operations, as plain functions over the log.
bool CollisionStandIn_GetSprite(int32_t sprite, CollisionSprite* out);
void CollisionStandIn_ScaledBox(int32_t sprite, float xscale, float yscale, float out[4]);
bool CollisionStandIn_Point(const PlacedMask& m, int32_t px, int32_t py);
bool CollisionStandIn_Rectangle(const PlacedMask& m, const float rect[4]);
bool CollisionStandIn_Ellipse(const PlacedMask& m, const float rect[4]);
bool CollisionStandIn_Line(const PlacedMask& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
bool CollisionStandIn_Instances(const PlacedMask& a, const PlacedMask& b, bool integerBounds);
bool CollisionStandIn_TileRectangle(int32_t sprite, const TileCorners tile, const TileCorners source,
                                    const float rect[4], int32_t width);
bool CollisionStandIn_MaskPixel(int32_t sprite, int32_t x, int32_t y);
void* CollisionStandIn_GetList(int32_t index);
void CollisionStandIn_AddToList(void* list, const RValue* value);
// Links the instances of the room vectors through roomNext and returns the head.
CInstance* CollisionStandIn_LinkRoom(std::vector<CInstance*>& instances);

inline void CollisionStandIn_Install() {
  CollisionHooks& h = Collision_Hooks();
  h = CollisionHooks{};
  h.sprites.get = CollisionStandIn_GetSprite;
  h.sprites.scaledBBox = CollisionStandIn_ScaledBox;
  h.sprites.point = CollisionStandIn_Point;
  h.sprites.rectangle = CollisionStandIn_Rectangle;
  h.sprites.ellipse = CollisionStandIn_Ellipse;
  h.sprites.line = CollisionStandIn_Line;
  h.sprites.instances = CollisionStandIn_Instances;
  h.sprites.tileRectangle = CollisionStandIn_TileRectangle;
  h.sprites.maskPixel = CollisionStandIn_MaskPixel;
  // Tilemaps and tilesets are the real ones.
  Tilemap_InstallCollisionHooks();
  h.lists.get = CollisionStandIn_GetList;
  h.lists.add = CollisionStandIn_AddToList;
  RoomHooks& r = Room_Hooks();
  r.current = [] { return CollisionStandIns().roomRunning ? reinterpret_cast<CRoom*>(0x1000) : nullptr; };
  r.firstActive = [](CRoom*) { return CollisionStandIn_LinkRoom(CollisionStandIns().active); };
  r.firstDeactivated = [](CRoom*) { return CollisionStandIn_LinkRoom(CollisionStandIns().deactivated); };
}
