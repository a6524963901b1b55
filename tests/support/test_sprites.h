#pragma once
// Real sprites in the sprite table for the tests of the modules that read
// them: a record at the index asked for (the table grows to it; the slots it
// grows by stay empty) with the fields instances, layers and collision read:
// a box-collision bitmap sprite playing one frame a game frame unless the
// test sets more.
#include <cstdint>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"

inline CSprite* TestSprite(int32_t index, int32_t frameCount, int32_t width = 1, int32_t height = 1,
                           int32_t originX = 0, int32_t originY = 0) {
  const int32_t before = Sprite_SlotCount();
  while (Sprite_SlotCount() <= index) Sprite_CreateEmpty();
  for (int32_t i = before; i < index; ++i) Sprite_Delete(i);
  CSprite* s = Sprite_EnsureRecord(index);
  s->frameCount = frameCount;
  s->width = width;
  s->height = height;
  s->originX = originX;
  s->originY = originY;
  s->bboxLeft = s->bboxTop = 0;
  s->bboxRight = static_cast<float>(width - 1);
  s->bboxBottom = static_cast<float>(height - 1);
  s->type = SPRITE_TYPE_BITMAP;
  s->collisionKind = 0;
  s->playbackSpeed = 1;
  s->playbackSpeedType = 1;
  return s;
}
