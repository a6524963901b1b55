#pragma once
// What instances need of the subsystems above them (sprites, the drawing
// depth). Those subsystems install their operations at start-up; an
// operation left null behaves as "nothing there".
#include <cstdint>

class CInstance;
struct CRoom;
class CSequenceInstance;

// Sprite kinds and collision kinds that instances tell apart.
constexpr int32_t SPRITE_KIND_SKELETON = 2;
constexpr int32_t SPRITE_COLLISION_SKELETON = 3;

struct SpriteInfo {
  int32_t frameCount = 0;
  int32_t kind = 0;
  int32_t collisionKind = 0;
  float width = 0, height = 0;
  float xorigin = 0, yorigin = 0;
  // Playback speed, in frames per game frame or (perSecond) per second.
  float playbackSpeed = 1.0f;
  bool speedPerSecond = false;
};

struct InstanceSpriteHooks {
  // False when no sprite has that index.
  bool (*get)(int32_t sprite, SpriteInfo* out) = nullptr;
};

struct InstanceRunnerHooks {
  // The current drawing depth (for a self that is not an instance).
  float (*drawDepth)() = nullptr;
};

struct InstanceHooks {
  InstanceSpriteHooks sprites;
  InstanceRunnerHooks runner;
};
InstanceHooks& Instance_Hooks();

// Short-hand over the hooks.
bool Sprite_GetInfo(int32_t sprite, SpriteInfo* out);
