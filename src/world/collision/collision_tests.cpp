// The single-instance collision tests. Each runs cheapest first and may
// reject at every stage: the box pre-test and the out-of-play flags, the
// sprite lookup, the oriented box of rotated-rectangle sprites, and last the
// precise stage (mask or skeleton), taken only when the caller asks for it
// and the instance's precise bit is set.
#include "world/collision/collision_tests.h"

#include <algorithm>
#include <cmath>

#include "world/instance.h"

namespace {

constexpr uint32_t kGoneFlags = INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED;

bool LoadSprite(const CInstance* i, CollisionSprite* s) {
  return Collision_GetSprite(Collision_SpriteIndex(i), s) && s->frameCount > 0;
}

bool Flagged(const CInstance* i) {
  return i->Has(kGoneFlags);
}

bool WantsPrecise(const CInstance* i, bool precise) {
  return precise && i->Has(INSTANCE_PRECISE);
}

float Min(float a, float b) {
  return std::min(a, b);
}
float Max(float a, float b) {
  return std::max(a, b);
}

}  // namespace

float Collision_PointMargin() {
  return g_IntegerCollisionBounds ? 1.0f : -0.00001f;
}

float Collision_AreaMargin() {
  return g_IntegerCollisionBounds ? 1.0f : 0.0f;
}

void Collision_InstanceBox(const CInstance* i, float out[4]) {
  out[0] = i->bbox_left;
  out[1] = i->bbox_top;
  out[2] = i->bbox_right;
  out[3] = i->bbox_bottom;
}

PlacedMask Collision_PlacedMask(const CInstance* i, int32_t sprite, const float box[4], bool round) {
  PlacedMask m{sprite,
               static_cast<int32_t>(std::trunc(i->image_index)),
               box,
               i->x,
               i->y,
               i->image_xscale,
               i->image_yscale,
               i->image_angle};
  if (round) {
    m.x = BBox_Nearest(i->x);
    m.y = BBox_Nearest(i->y);
  }
  return m;
}

SkeletonPose Collision_SkeletonPose(CInstance* i, CSkeletonInstance* skeleton) {
  return {skeleton, i->GetCollisionFrame(), i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle};
}

bool Collision_OverlapCoversPixelCentre(const float a[4], const float b[4]) {
  if (std::floor(Max(a[0], b[0]) + 0.49999f) == std::floor(Min(a[2], b[2]) + 0.5f)) return false;
  if (std::floor(Max(a[1], b[1]) + 0.49999f) == std::floor(Min(a[3], b[3]) + 0.5f)) return false;
  return true;
}

namespace {

// The precise stage that ends every shape test: the skeleton's own test when
// the instance collides by skeleton, else the sprite's mask placed on the
// instance's box. `onPose` calls the skeleton test it is given and `onMask`
// the sprite's test with the shape's own arguments.
template <typename SkeletonTest, typename OnPose, typename OnMask>
bool PreciseStage(CInstance* i, SkeletonTest skeletonTest, OnPose onPose, OnMask onMask) {
  if (CSkeletonInstance* sk = i->GetCollisionSkeleton())
    return skeletonTest && onPose(skeletonTest, Collision_SkeletonPose(i, sk));
  float box[4];
  Collision_InstanceBox(i, box);
  return onMask(Collision_PlacedMask(i, Collision_SpriteIndex(i), box, true));
}

// The sprite stage: no sprite (or one without frames) is no hit, and a
// rotated-rectangle sprite must also meet the shape with its oriented box.
template <typename MeetsOrientedBox>
bool SpriteStage(CInstance* i, MeetsOrientedBox meets) {
  CollisionSprite s;
  if (!LoadSprite(i, &s)) return false;
  if (s.collisionKind != COLLISION_KIND_ROTATED_RECT) return true;
  OrientedBox ob;
  i->GetOrientedBox(&ob);
  return meets(ob);
}

int32_t Nearest(float v) {
  return static_cast<int32_t>(BBox_Nearest(v));
}

}  // namespace

void CInstance::GetOrientedBox(OrientedBox* out) {
  CollisionSprite s;
  const int32_t index = Collision_SpriteIndex(this);
  if (!Collision_GetSprite(index, &s)) {
    *out = OrientedBox::FromCorners(x, y, x, y, x, y, x, y);
    return;
  }
  float nine[4];
  const float* sliced = Collision_NineSliceBox(index, s, image_xscale, image_yscale, nine);
  *out = OrientedBox::Make(s, sliced, {x, y, image_xscale, image_yscale, image_angle});
}

bool CInstance::CollisionPoint(float px, float py, bool precise) {
  UpdateSkeletonCollision(true);
  const float m = Collision_PointMargin();
  if (px >= bbox_right + m || px < bbox_left || py >= bbox_bottom + m || py < bbox_top) return false;
  if (Flagged(this)) return false;
  if (!SpriteStage(this, [&](OrientedBox& ob) { return ob.ContainsPoint(px, py); })) return false;
  if (!WantsPrecise(this, precise)) return true;
  return PreciseStage(
      this, SkeletonCollision_Point, [&](auto test, const SkeletonPose& pose) { return test(pose, px, py); },
      [&](const PlacedMask& mask) { return Sprite_CollidePoint(mask, Nearest(px), Nearest(py)); });
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
  UpdateSkeletonCollision(true);
  const float m = Collision_AreaMargin();
  const float minx = Min(x1, x2), maxx = Max(x1, x2), miny = Min(y1, y2), maxy = Max(y1, y2);
  if (minx >= bbox_right + m || bbox_left > maxx || miny >= bbox_bottom + m || bbox_top > maxy) return false;
  if (Flagged(this)) return false;
  if (!SpriteStage(this, [&](OrientedBox& ob) {
        return ob.IntersectsBox(OrientedBox::FromCorners(x1, y1, x2, y1, x2, y2, x1, y2));
      }))
    return false;
  if (!WantsPrecise(this, precise)) {
    if (g_IntegerCollisionBounds) return true;
    if (std::floor(Max(minx, bbox_left) + 0.5f) == std::floor(Min(maxx, bbox_right) + 0.5f)) return false;
    if (std::floor(Max(miny, bbox_top) + 0.5f) == std::floor(Min(maxy, bbox_bottom) + 0.5f)) return false;
    return true;
  }
  float rect[4] = {minx, miny, maxx, maxy};
  if (g_IntegerCollisionBounds) {
    for (float& v : rect) v = BBox_Nearest(v);
  }
  return PreciseStage(
      this, SkeletonCollision_Rectangle,
      [&](auto test, const SkeletonPose& pose) { return test(pose, x1, y1, x2, y2); },
      [&](const PlacedMask& mask) { return Sprite_CollideRectangle(mask, rect); });
}

namespace {

// Whether a corner of the instance's box lies in the ellipse; the rounded
// rectangle g, o, l, t bounds it. Double precision.
bool BoxCornerInEllipse(const float box[4], float g, float o, float l, float t) {
  const double cx = (static_cast<double>(l) + g) / 2, rx = (static_cast<double>(l) - g) / 2;
  const double cy = (static_cast<double>(t) + o) / 2, ry = (static_cast<double>(t) - o) / 2;
  const float xs[2] = {box[0], box[2]}, ys[2] = {box[1], box[3]};
  for (float X : xs) {
    for (float Y : ys) {
      const double dx = (X - cx) / rx, dy = (Y - cy) / ry;
      if (dx * dx + dy * dy <= 1) return true;
    }
  }
  return false;
}

}  // namespace

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
  UpdateSkeletonCollision(true);
  const float m = Collision_PointMargin();
  const float minx = Min(x1, x2), maxx = Max(x1, x2), miny = Min(y1, y2), maxy = Max(y1, y2);
  if (minx >= bbox_right + m || bbox_left > maxx || miny >= bbox_bottom + m || bbox_top > maxy) return false;
  if (Flagged(this)) return false;
  if (BBox_Nearest(x1) == BBox_Nearest(x2) || BBox_Nearest(y1) == BBox_Nearest(y2))
    return CollisionRectangle(x1, y1, x2, y2, precise);
  const float g = BBox_Nearest(minx), o = BBox_Nearest(miny), l = BBox_Nearest(maxx), t = BBox_Nearest(maxy);
  const float u = (x1 + x2) / 2, v = (y1 + y2) / 2;
  float box[4];
  Collision_InstanceBox(this, box);
  const bool edgesCross = (bbox_left <= u && u <= bbox_right) || (bbox_top <= v && v <= bbox_bottom);
  if (!edgesCross && !BoxCornerInEllipse(box, g, o, l, t)) return false;
  if (!SpriteStage(this, [&](OrientedBox& ob) {
        float cx = u, cy = v;
        return ob.IntersectsEllipse(&cx, &cy, std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2);
      }))
    return false;
  if (!WantsPrecise(this, precise)) return true;
  const float rect[4] = {g, o, l, t};
  return PreciseStage(
      this, SkeletonCollision_Ellipse,
      [&](auto test, const SkeletonPose& pose) { return test(pose, g, o, l, t); },
      [&](const PlacedMask& mask) { return Sprite_CollideEllipse(mask, rect); });
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
  UpdateSkeletonCollision(true);
  const float m = Collision_PointMargin();
  const float R = bbox_right + m, B = bbox_bottom + m;
  if (Min(x1, x2) >= R || bbox_left > Max(x1, x2) || Min(y1, y2) >= B || bbox_top > Max(y1, y2)) return false;
  if (Flagged(this)) return false;
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (bbox_left > x1) {
    y1 += (bbox_left - x1) * (y2 - y1) / (x2 - x1);
    x1 = bbox_left;
  }
  if (x2 > R) {
    y2 += (R - x2) * (y2 - y1) / (x2 - x1);
    x2 = R;
  }
  if ((bbox_top > y1 && bbox_top > y2) || (y1 >= B && y2 >= B)) return false;
  if (!SpriteStage(this, [&](OrientedBox& ob) { return ob.IntersectsLine(x1, y1, x2, y2); })) return false;
  if (!WantsPrecise(this, precise)) return true;
  return PreciseStage(
      this, SkeletonCollision_Line,
      [&](auto test, const SkeletonPose& pose) { return test(pose, x1, y1, x2, y2); },
      [&](const PlacedMask& mask) {
        return Sprite_CollideLine(mask, Nearest(x1), Nearest(y1), Nearest(x2), Nearest(y2));
      });
}
