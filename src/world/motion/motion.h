#pragma once
// Motion of instances: the per-frame motion update (friction, gravity, path
// following, position), and the back ends of the motion and move builtins
// with their collision searches.
#include <cstdint>

class CInstance;

// What motion asks of the drawing.
struct MotionHooks {
  // A filled rectangle in one colour (the grid drawing); drawing installs
  // it, and without it nothing is drawn.
  void (*drawRectangle)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
};
MotionHooks& Motion_Hooks();

// The place tests: "free" (no solid instance), "empty" (no instance at
// all), meeting an instance of target, and the precise rectangle test.
bool Motion_PlaceFree(CInstance* self, float x, float y);
bool Motion_PlaceEmpty(CInstance* self, float x, float y);
bool Motion_PlaceMeeting(CInstance* self, float x, float y, int32_t target);
bool Motion_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2);
bool Motion_IntegerBounds();
// Whether the instance has a sprite or a collision mask.
bool Motion_HasSpriteOrMask(CInstance* self);
float Motion_DegreesToRadians(float degrees);
// Nearest integer, ties to even.
float Motion_Nearest(float v);

// One instance's motion update: friction and gravity, the path step (End
// Of Path when it ended, unless made during this pass), then the move.
void Motion_UpdateInstance(CInstance* instance, int64_t pass);
// The frame's motion stage over the running room's active instances.
void Run_MotionStage();

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
void Command_MoveBounce(CInstance* self, bool advanced, bool all);
// Need a running room; nothing without one.
void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin);
void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);

// Registers motion_add, motion_set and the move_ builtins.
void MotionBuiltins_Register();
// Registers move_and_collide.
void MotionCollide_Register();
