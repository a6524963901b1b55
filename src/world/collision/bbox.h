#pragma once
// Bounding boxes of instances and the oriented boxes of rotated-rectangle
// sprites. All geometry is single precision; nearest() rounds halves to even.
#include <cstdint>

#include "world/collision/collision_hooks.h"

class CInstance;

// Where a sprite is placed: the inputs of a box.
struct BBoxPlacement {
  float x, y, xscale, yscale, angle;
};

// The box (left, top, right, bottom) of a sprite placed as given. With
// integer bounds the edges are whole and right/bottom are the last covered
// pixel; otherwise right/bottom are the first uncovered coordinate.
// nineSliceBox is the sprite's scaled box for the placement's scales when
// the sprite has an enabled nine-slice record, else null.
void BBox_Compute(const CollisionSprite& sprite, const float* nineSliceBox, const BBoxPlacement& at,
                  bool integerBounds, float out[4]);

// The sprite's box relative to the origin, scaled, before rotation; the
// nine-slice box is used as it is.
void BBox_LocalBox(const CollisionSprite& sprite, const float* nineSliceBox, float xscale, float yscale,
                   float out[4]);

float BBox_Nearest(float v);

// Corners of a rectangle in order around it; the axes of the separating
// tests come from edges 0->1 and 1->2. Touching intervals count as apart.
struct OrientedBox {
  float x0, y0, x1, y1, x2, y2, x3, y3;

  static OrientedBox Make(const CollisionSprite& sprite, const float* nineSliceBox, const BBoxPlacement& at);
  static OrientedBox FromCorners(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                                 float dy);

  bool IntersectsBox(const OrientedBox& other) const;
  // Scales x so that the ellipse becomes a circle of radius |ry|; box and
  // centre are changed by it.
  bool IntersectsEllipse(float* cx, float* cy, float rx, float ry);
  bool IntersectsLine(float lx1, float ly1, float lx2, float ly2) const;
  // Strictly inside.
  bool ContainsPoint(float px, float py) const;
};

// The sprite an instance collides with: its mask when it has one, else its
// sprite.
int32_t Collision_SpriteIndex(const CInstance* instance);
// The nine-slice box for the instance's scales, into out; null when the
// sprite has no enabled nine-slice record.
const float* Collision_NineSliceBox(int32_t spriteIndex, const CollisionSprite& sprite, float xscale,
                                    float yscale, float out[4]);

// CInstance::ComputeBoundingBox: writes the instance's box and its precise
// bit from its collision sprite (or skeleton), clears the dirty bit and, with
// refresh, lets the collision tree follow.
void Collision_ComputeInstanceBox(CInstance* instance, bool refresh);
