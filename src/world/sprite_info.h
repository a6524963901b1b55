#pragma once
// The sprite fields that instances read (animation, masks, origins),
// straight from the sprite table.
#include <cstdint>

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

// The sprite's fields as instances read them; false when no sprite has that
// index.
bool Sprite_GetInfo(int32_t sprite, SpriteInfo* out);
