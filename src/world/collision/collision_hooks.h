#pragma once
// What collision needs of the subsystems above it: skeleton attachments and
// ds_lists for the list queries. Those subsystems install these at start-up.
// An unset operation behaves as "nothing there" (no skeleton, no list).
// Sprites (their boxes and masks) and tilesets are the draw module's, which
// collision calls (draw/sprite_collision.h, draw/background.h); tilemap
// elements are the rooms'.
#include <cstdint>

#include "core/values/value.h"
#include "draw/sprite_collision.h"

struct CSkeletonInstance;

// The sprite fields that boxes and collision tests read.
struct CollisionSprite {
  int32_t frameCount = 0;
  int32_t collisionKind = COLLISION_KIND_BOX;
  int32_t width = 0, height = 0;
  int32_t originX = 0, originY = 0;
  // Sprite pixels, right and bottom inclusive.
  float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
  bool nineSlice = false;  // an enabled nine-slice record
};

// Where and how a skeleton instance is posed for a test.
struct SkeletonPose {
  CSkeletonInstance* skeleton;
  float frame, x, y, xscale, yscale, angle;
};

struct CollisionSkeletonHooks {
  // The attachments' box; false when the skeleton yields none.
  bool (*bounds)(const SkeletonPose& pose, float box[4]) = nullptr;
  bool (*point)(const SkeletonPose& pose, float x, float y) = nullptr;
  bool (*rectangle)(const SkeletonPose& pose, float x1, float y1, float x2, float y2) = nullptr;
  bool (*ellipse)(const SkeletonPose& pose, float x1, float y1, float x2, float y2) = nullptr;
  bool (*line)(const SkeletonPose& pose, float x1, float y1, float x2, float y2) = nullptr;
  bool (*skeletons)(const SkeletonPose& a, const SkeletonPose& b) = nullptr;
  bool (*mask)(const SkeletonPose& a, const PlacedMask& b) = nullptr;
};

// A tilemap layer element of the target room, as collision reads it.
struct TilemapView {
  int32_t tileset = -1;
  float x = 0, y = 0;               // the element's position
  float layerX = 0, layerY = 0;     // its layer's offset
  int32_t width = 0, height = 0;    // in cells
  float frame = 0;                  // animation frame
  const uint32_t* cells = nullptr;  // width * height words, row after row
  int32_t mask = -1;                // the element's tile mask
};

struct CollisionListHooks {
  // The ds_list of that index; when there is none it reports "Data structure
  // with index does not exist." and returns null.
  void* (*get)(int32_t index) = nullptr;
  void (*add)(void* list, const RValue* value) = nullptr;
};

struct CollisionHooks {
  CollisionSkeletonHooks skeletons;
  CollisionListHooks lists;
};
CollisionHooks& Collision_Hooks();

// The sprite's fields as boxes and tests read them; false when no sprite has
// that index.
bool Collision_GetSprite(int32_t sprite, CollisionSprite* out);
// The tilemap element of that id in the target room; false when it names
// none, or the element has no layer or no cell data.
// (The rooms' tilemaps answer it.)
bool Tilemap_FindForCollision(int32_t elementId, TilemapView* out);

// Reads the integer-bounds option from the game settings' option flag word
// (bit 27); the older layout with one word per option has no such bit.
void Collision_ReadOptionFlags(uint64_t optionFlags, bool oneWordPerOption);
