#include "world/collision/collision_hooks.h"

bool g_IntegerCollisionBounds = false;

CollisionHooks& Collision_Hooks() {
  static CollisionHooks hooks;
  return hooks;
}

bool Collision_GetSprite(int32_t sprite, CollisionSprite* out) {
  auto get = Collision_Hooks().sprites.get;
  return sprite >= 0 && get && get(sprite, out);
}

void Collision_ReadOptionFlags(uint64_t optionFlags, bool oneWordPerOption) {
  g_IntegerCollisionBounds = !oneWordPerOption && (optionFlags & (1ull << 27)) != 0;
}
