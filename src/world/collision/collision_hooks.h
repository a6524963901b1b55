#pragma once
// What collision needs of the subsystems above it: sprites with their boxes
// and per-pixel masks, tilemap elements and tilesets. Those subsystems
// install these at start-up. An unset operation behaves as "nothing there"
// (no sprite, no tilemap), except the precise mask tests, which answer true:
// a sprite without mask data collides with its whole box.
#include <cstdint>

#include "core/values/value.h"

// Collision kinds of a sprite.
constexpr int32_t COLLISION_KIND_BOX = 0;
constexpr int32_t COLLISION_KIND_PRECISE = 1;
constexpr int32_t COLLISION_KIND_ROTATED_RECT = 2;
constexpr int32_t COLLISION_KIND_SKELETON = 3;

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

// A sprite's mask placed in the room, as the mask tests take it.
struct PlacedMask {
  int32_t sprite;
  int32_t frame;     // image_index truncated toward zero
  const float* box;  // the instance's bounding box (left, top, right, bottom)
  float x, y;        // already rounded where the caller rounds
  float xscale, yscale, angle;
};

// A quadrilateral as four (x, y) corners in order around it.
using TileCorners = float[8];

struct CollisionSpriteHooks {
  bool (*get)(int32_t sprite, CollisionSprite* out) = nullptr;
  // The box relative to the origin for those scales, stretching only the
  // middle band of the nine-slice record: left, top, right, bottom.
  void (*scaledBBox)(int32_t sprite, float xscale, float yscale, float out[4]) = nullptr;
  bool (*point)(const PlacedMask& mask, int32_t px, int32_t py) = nullptr;
  // rect: min x, min y, max x, max y.
  bool (*rectangle)(const PlacedMask& mask, const float rect[4]) = nullptr;
  // The ellipse's bounding rectangle.
  bool (*ellipse)(const PlacedMask& mask, const float rect[4]) = nullptr;
  bool (*line)(const PlacedMask& mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
  bool (*instances)(const PlacedMask& a, const PlacedMask& b, bool integerBounds) = nullptr;
  // Tile masks: the tileset's collision sprite, frame 0, the tile's corners
  // on screen and its source corners in the mask.
  bool (*tileEllipse)(int32_t sprite, const TileCorners tile, const TileCorners source, float x1, float y1,
                      float x2, float y2) = nullptr;
  bool (*tileRectangle)(int32_t sprite, const TileCorners tile, const TileCorners source, const float rect[4],
                        int32_t spriteWidth) = nullptr;
  bool (*tileLine)(int32_t sprite, const TileCorners tile, const TileCorners source, float x1, float y1,
                   float x2, float y2) = nullptr;
  // Shapes against a tile rectangle (left, top, right, bottom) of a tileset
  // without a precise mask.
  bool (*rectEllipse)(const float tile[4], float x1, float y1, float x2, float y2) = nullptr;
  bool (*rectLine)(const float tile[4], float x1, float y1, float x2, float y2) = nullptr;
  bool (*tileInstance)(const PlacedMask& instance, const TileCorners tile, const TileCorners source,
                       int32_t tilesetSprite, int32_t tilesetWidth) = nullptr;
  // Pixel of frame 0's mask; a sprite without a mask counts as set.
  bool (*maskPixel)(int32_t sprite, int32_t x, int32_t y) = nullptr;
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

struct TilesetView {
  int32_t tileWidth = 0, tileHeight = 0;
  int32_t framesPerTile = 1;
  const int32_t* frames = nullptr;  // tile index * framesPerTile + frame -> shown tile, 0 none
  int32_t frameEntries = 0;         // entries of the frame table
  int32_t sprite = -1;              // the sprite carrying the collision mask
};

struct CollisionTilemapHooks {
  // False when the id names no tilemap element of the target room, or the
  // element has no layer or no cell data.
  bool (*find)(int32_t elementId, TilemapView* out) = nullptr;
  bool (*tileset)(int32_t index, TilesetView* out) = nullptr;
  // tilemap_set_global_mask's value.
  int32_t (*globalMask)() = nullptr;
};

struct CollisionHooks {
  CollisionSpriteHooks sprites;
  CollisionTilemapHooks tilemaps;
};
CollisionHooks& Collision_Hooks();

// Boxes are whole numbers with inclusive right and bottom edges (a game
// option of the header).
extern bool g_IntegerCollisionBounds;

bool Collision_GetSprite(int32_t sprite, CollisionSprite* out);

// Reads the integer-bounds option from the game settings' option flag word
// (bit 27); the older layout with one word per option has no such bit.
void Collision_ReadOptionFlags(uint64_t optionFlags, bool oneWordPerOption);
