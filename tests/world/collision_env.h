#pragma once
// Test set-up for collision: the instance stand-ins plus the collision
// stand-ins (tilemaps, ds_lists, a running room), real sprites in the sprite
// table, the real collision tree installed, and helpers that place instances.
#include "draw/sprites/sprite.h"
#include "instance_env.h"
#include "support/collision_stand_in.h"
#include "world/collision/bbox.h"
#include "world/collision/collision_index.h"
#include "world/instance.h"

// Sprite 0: 32 x 32, box 0..31, origin (16, 16).
constexpr int32_t kBoxSprite = 0;
constexpr int32_t kPreciseSprite = 1;          // the same, precise
constexpr int32_t kRotatedRectSprite = 2;      // the same, rotated rectangle
constexpr int32_t kAnimatedPreciseSprite = 3;  // precise with 2 frames

class CollisionTest : public InstanceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Objects "a" (0), "b" (1), "c" (2) with the given events; collision
  // events are {object, other object}.
  void LoadCollisionObjects(const std::vector<std::pair<int32_t, int32_t>>& collisionEvents = {});
  // An instance in the room with a sprite, its box computed and entered in
  // the tree as the room would on creation.
  CInstance* Place(int32_t object, float x, float y, int32_t sprite = kBoxSprite);
};

// A sprite at that index of the sprite table (slots before it are made as
// needed) with those fields; precise sprites get solid masks, one per frame.
CSprite* CollisionTest_MakeSprite(int32_t index, const CollisionSprite& fields);
// Clears (fills) every bit of the sprite's masks.
void CollisionTest_ClearMasks(int32_t index);
void CollisionTest_FillMasks(int32_t index);

// Real collision for the tests of events and motion, whose instances are
// points: the collision hooks over the real sprite table, an empty tree, and
// sprite 0 a one-pixel box mask at its origin (scaled, a rectangle).
constexpr int32_t kPointMask = 0;
void CollisionTest_UsePointMasks();
// The tree, its lists, the sprites and the hooks go.
void CollisionTest_ReleasePointMasks();

// The collision and geometry builtins, registered once per test program.
void RegisterCollisionBuiltinsOnce();
