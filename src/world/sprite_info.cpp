#include "world/sprite_info.h"

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"

bool Sprite_GetInfo(int32_t sprite, SpriteInfo* out) {
  const CSprite* s = Sprite_Get(sprite);
  if (s == nullptr) return false;
  out->frameCount = s->frameCount;
  out->kind = s->type;
  out->collisionKind = s->collisionKind;
  out->width = static_cast<float>(s->width);
  out->height = static_cast<float>(s->height);
  out->xorigin = static_cast<float>(s->originX);
  out->yorigin = static_cast<float>(s->originY);
  out->playbackSpeed = s->playbackSpeed;
  out->speedPerSecond = s->playbackSpeedType != 1;
  return true;
}
