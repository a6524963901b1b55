#pragma once
// The sprites' part of collision, by sprite index: a sprite's mask placed by
// an instance's transform, tested against shapes, another placed mask or a
// tile of a tileset's collision sprite. Each finds the sprite and calls its
// test (sprite.h); a sprite that is not there is no hit, except for the
// pixel of a sprite without a mask, which counts as set.
#include <cstdint>

// Collision kinds of a sprite.
constexpr int32_t COLLISION_KIND_BOX = 0;
constexpr int32_t COLLISION_KIND_PRECISE = 1;
constexpr int32_t COLLISION_KIND_ROTATED_RECT = 2;
constexpr int32_t COLLISION_KIND_SKELETON = 3;

// Boxes are whole numbers with inclusive right and bottom edges (a game
// option of the header, which the collision module reads).
extern bool g_IntegerCollisionBounds;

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

bool Sprite_CollidePoint(const PlacedMask& mask, int32_t px, int32_t py);
// rect: min x, min y, max x, max y.
bool Sprite_CollideRectangle(const PlacedMask& mask, const float rect[4]);
// The ellipse's bounding rectangle.
bool Sprite_CollideEllipse(const PlacedMask& mask, const float rect[4]);
bool Sprite_CollideLine(const PlacedMask& mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
bool Sprite_CollideMasks(const PlacedMask& a, const PlacedMask& b, bool integerBounds);
// Tile masks: the tileset's collision sprite, frame 0, the tile's corners on
// screen and its source corners in the mask.
bool Sprite_TileEllipse(int32_t sprite, const TileCorners tile, const TileCorners source, float x1, float y1,
                        float x2, float y2);
bool Sprite_TileRectangle(int32_t sprite, const TileCorners tile, const TileCorners source,
                          const float rect[4], int32_t spriteWidth);
bool Sprite_TileLine(int32_t sprite, const TileCorners tile, const TileCorners source, float x1, float y1,
                     float x2, float y2);
bool Sprite_TileInstance(const PlacedMask& instance, const TileCorners tile, const TileCorners source,
                         int32_t tilesetSprite, int32_t tilesetWidth);
// Pixel of frame 0's mask; a sprite without a mask counts as set.
bool Sprite_MaskPixel(int32_t sprite, int32_t x, int32_t y);
// Shapes sampled against a tile rectangle (left, top, right, bottom) whose
// tileset has no precise mask: the ellipse inside the box x1..y2, the line
// one unit at a time along its longer axis.
bool Rect_CollideEllipse(const float tile[4], float x1, float y1, float x2, float y2);
bool Rect_CollideLine(const float tile[4], float x1, float y1, float x2, float y2);
