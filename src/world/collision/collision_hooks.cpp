#include "world/collision/collision_hooks.h"

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"

bool Collision_GetSprite(int32_t sprite, CollisionSprite* out) {
  const CSprite* s = sprite >= 0 ? Sprite_Get(sprite) : nullptr;
  if (s == nullptr) return false;
  out->frameCount = s->frameCount;
  out->collisionKind = s->collisionKind;
  out->width = s->width;
  out->height = s->height;
  out->originX = s->originX;
  out->originY = s->originY;
  out->bboxLeft = s->bboxLeft;
  out->bboxTop = s->bboxTop;
  out->bboxRight = s->bboxRight;
  out->bboxBottom = s->bboxBottom;
  out->nineSlice = s->NineSliceOn();
  return true;
}

void Collision_ReadOptionFlags(uint64_t optionFlags, bool oneWordPerOption) {
  g_IntegerCollisionBounds = !oneWordPerOption && (optionFlags & (1ull << 27)) != 0;
}
