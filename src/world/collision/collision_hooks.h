#pragma once
// What collision reads of sprites and tilemaps, in its own terms. Sprites
// (their boxes and masks) and tilesets are the draw module's, which collision
// calls (draw/sprites/sprite_collision.h, draw/graphics/background.h); tilemap elements are
// the rooms'; skeleton attachments are the skeleton module's.
#include <cstdint>

#include "core/values/value.h"
#include "draw/sprites/sprite_collision.h"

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
