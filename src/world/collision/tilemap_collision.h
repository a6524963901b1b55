#pragma once
// Collision against the tiles of a tilemap layer element, named by a handle
// (a ref value of type background whose index is the element id). Tiles are
// tested against their cell rectangles or, for tilesets whose collision
// sprite is precise, against that sprite's frame-0 mask with the tile's
// mirror, flip and rotation. Every routine returns at its first hit; with a
// hit list it appends the handle.
#include <cstdint>

#include "world/collision/collision_queries.h"

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& handle,
                              CollisionHitList* list, bool precise);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& handle,
                           CollisionHitList* list, bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& handle,
                           CollisionHitList* list, bool precise);
// The instance ends at the position and box it had before, on every exit.
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, const RValue& handle,
                           CollisionHitList* list, bool precise);
bool Tilemap_PointPlace(float x, float y, const RValue& handle, CollisionHitList* list);

// The tile's corners in the tileset image, mirrored, flipped and turned as
// the tile word says: a point at fractions (fx, fy) of the tile maps to
// P0 + (P1 - P0) fx + (P3 - P0) fy.
void Tilemap_GetTileSourceCorners(int32_t row, int32_t column, int32_t tileWidth, int32_t tileHeight,
                                  uint32_t word, float out[8]);
