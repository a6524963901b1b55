// Bounding boxes from sprite, scale and angle, and oriented boxes. Every
// step is single precision so that boxes land on the same values as in the
// games that rely on them.
#include "world/collision/bbox.h"

#include <algorithm>
#include <cmath>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "world/collision/skeleton_collision.h"
#include "world/instance.h"

namespace {

constexpr float kPi = 3.1415927f;

void Unrotated(const CollisionSprite& s, const BBoxPlacement& at, bool integerBounds, float out[4]) {
  auto span = [integerBounds](float lo, float hi, float origin, float scale, float pos, float* a, float* b) {
    float first = (lo - origin) * scale + pos;
    float last = scale * (hi - lo + 1) + first;
    if (integerBounds) {
      first = BBox_Nearest(first);
      last = BBox_Nearest(last);
    }
    if (first > last) std::swap(first, last);
    *a = first;
    *b = last;
  };
  span(s.bboxLeft, s.bboxRight, static_cast<float>(s.originX), at.xscale, at.x, &out[0], &out[2]);
  span(s.bboxTop, s.bboxBottom, static_cast<float>(s.originY), at.yscale, at.y, &out[1], &out[3]);
  if (integerBounds) {
    out[2] -= 1;
    out[3] -= 1;
  }
}

// The box of the local rectangle turned counter-clockwise on screen.
void Rotated(const float local[4], const BBoxPlacement& at, bool integerBounds, float out[4]) {
  const float l = local[0], t = local[1], r = local[2], b = local[3];
  const float theta = at.angle * kPi / 180.0f;
  const float c = std::cos(theta), s = std::sin(theta);
  out[0] = at.x + std::min(c * l, c * r) + std::min(s * t, s * b);
  out[2] = at.x + std::max(c * l, c * r) + std::max(s * t, s * b);
  out[1] = at.y + std::min(c * t, c * b) - std::max(s * l, s * r);
  out[3] = at.y + std::max(c * t, c * b) - std::min(s * l, s * r);
  if (integerBounds) {
    out[0] = BBox_Nearest(out[0]);
    out[2] = BBox_Nearest(out[2]) - 1;
    out[1] = BBox_Nearest(out[1]);
    out[3] = BBox_Nearest(out[3]) - 1;
  }
}

// Unit normal of the edge P->Q.
void EdgeAxis(float px, float py, float qx, float qy, float* ax, float* ay) {
  const float dx = qx - px, dy = qy - py;
  const float len = std::sqrt(dx * dx + dy * dy);
  *ax = -dy / len;
  *ay = dx / len;
}

void Project(const float* xy, int count, float ax, float ay, float* lo, float* hi) {
  *lo = *hi = xy[0] * ax + xy[1] * ay;
  for (int i = 1; i < count; ++i) {
    const float d = xy[2 * i] * ax + xy[2 * i + 1] * ay;
    *lo = std::min(*lo, d);
    *hi = std::max(*hi, d);
  }
}

const float* Corners(const OrientedBox& b) {
  return &b.x0;
}

}  // namespace

float BBox_Nearest(float v) {
  return std::nearbyint(v);
}

void BBox_LocalBox(const CollisionSprite& s, const float* nineSliceBox, float xscale, float yscale,
                   float out[4]) {
  if (nineSliceBox) {
    std::copy(nineSliceBox, nineSliceBox + 4, out);
    return;
  }
  const float ox = static_cast<float>(s.originX), oy = static_cast<float>(s.originY);
  out[0] = (std::min(s.bboxLeft, s.bboxRight) - ox) * xscale;
  out[2] = (std::max(s.bboxLeft, s.bboxRight) - ox + 1) * xscale;
  out[1] = (std::min(s.bboxTop, s.bboxBottom) - oy) * yscale;
  out[3] = (std::max(s.bboxTop, s.bboxBottom) - oy + 1) * yscale;
}

void BBox_Compute(const CollisionSprite& s, const float* nineSliceBox, const BBoxPlacement& at,
                  bool integerBounds, float out[4]) {
  if (at.angle == 0.0f) {
    if (nineSliceBox) {
      out[0] = nineSliceBox[0] + at.x;
      out[1] = nineSliceBox[1] + at.y;
      out[2] = nineSliceBox[2] + at.x;
      out[3] = nineSliceBox[3] + at.y;
      return;
    }
    Unrotated(s, at, integerBounds, out);
    return;
  }
  float local[4];
  BBox_LocalBox(s, nineSliceBox, at.xscale, at.yscale, local);
  if (nineSliceBox && integerBounds) {
    local[2] += 1;
    local[3] += 1;
  }
  Rotated(local, at, integerBounds, out);
}

OrientedBox OrientedBox::Make(const CollisionSprite& s, const float* nineSliceBox, const BBoxPlacement& at) {
  float local[4];
  BBox_LocalBox(s, nineSliceBox, at.xscale, at.yscale, local);
  const float theta = -at.angle * kPi / 180.0f;
  const float c = std::cos(theta), sn = std::sin(theta);
  const float bx = at.x - 0.5f, by = at.y - 0.5f;
  auto X = [&](float lx, float ly) { return bx + lx * c - ly * sn; };
  auto Y = [&](float lx, float ly) { return by + lx * sn + ly * c; };
  const float l = local[0], t = local[1], r = local[2], b = local[3];
  return {X(l, t), Y(l, t), X(r, t), Y(r, t), X(r, b), Y(r, b), X(l, b), Y(l, b)};
}

OrientedBox OrientedBox::FromCorners(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                                     float dy) {
  return {ax, ay, bx, by, cx, cy, dx, dy};
}

bool OrientedBox::IntersectsBox(const OrientedBox& other) const {
  const OrientedBox* boxes[2] = {this, &other};
  for (const OrientedBox* owner : boxes) {
    const float* c = Corners(*owner);
    for (int e = 0; e < 2; ++e) {
      float ax, ay, lo1, hi1, lo2, hi2;
      EdgeAxis(c[2 * e], c[2 * e + 1], c[2 * e + 2], c[2 * e + 3], &ax, &ay);
      Project(Corners(*this), 4, ax, ay, &lo1, &hi1);
      Project(Corners(other), 4, ax, ay, &lo2, &hi2);
      if (hi1 <= lo2 || lo1 >= hi2) return false;
    }
  }
  return true;
}

bool OrientedBox::IntersectsEllipse(float* cx, float* cy, float rx, float ry) {
  const float f = std::fabs(ry / rx);
  float* c = &x0;
  for (int i = 0; i < 4; ++i) c[2 * i] *= f;
  *cx *= f;
  const float radius = std::fabs(ry);
  for (int e = 0; e < 2; ++e) {
    float ax, ay, lo, hi;
    EdgeAxis(c[2 * e], c[2 * e + 1], c[2 * e + 2], c[2 * e + 3], &ax, &ay);
    Project(c, 4, ax, ay, &lo, &hi);
    const float p = *cx * ax + *cy * ay;
    if (p - radius >= hi || p + radius <= lo) return false;
  }
  return true;
}

bool OrientedBox::IntersectsLine(float lx1, float ly1, float lx2, float ly2) const {
  const float line[4] = {lx1, ly1, lx2, ly2};
  const float* c = Corners(*this);
  float axes[3][2];
  EdgeAxis(c[0], c[1], c[2], c[3], &axes[0][0], &axes[0][1]);
  EdgeAxis(c[2], c[3], c[4], c[5], &axes[1][0], &axes[1][1]);
  EdgeAxis(lx1, ly1, lx2, ly2, &axes[2][0], &axes[2][1]);
  for (const auto& a : axes) {
    float blo, bhi, llo, lhi;
    Project(c, 4, a[0], a[1], &blo, &bhi);
    Project(line, 2, a[0], a[1], &llo, &lhi);
    if (bhi <= llo || lhi <= blo) return false;
  }
  return true;
}

bool OrientedBox::ContainsPoint(float px, float py) const {
  const float* c = Corners(*this);
  for (int e = 0; e < 2; ++e) {
    float ax, ay, lo, hi;
    EdgeAxis(c[2 * e], c[2 * e + 1], c[2 * e + 2], c[2 * e + 3], &ax, &ay);
    Project(c, 4, ax, ay, &lo, &hi);
    const float p = px * ax + py * ay;
    if (p >= hi || p <= lo) return false;
  }
  return true;
}

int32_t Collision_SpriteIndex(const CInstance* instance) {
  return instance->mask_index >= 0 ? instance->mask_index : instance->sprite_index;
}

const float* Collision_NineSliceBox(int32_t spriteIndex, const CollisionSprite& sprite, float xscale,
                                    float yscale, float out[4]) {
  if (!sprite.nineSlice) return nullptr;
  const CSprite* s = Sprite_Get(spriteIndex);
  if (s == nullptr) return nullptr;
  s->GetScaledBBox(out, xscale, yscale);
  return out;
}

namespace {

void SetBox(CInstance* i, const float box[4]) {
  i->bbox_left = box[0];
  i->bbox_top = box[1];
  i->bbox_right = box[2];
  i->bbox_bottom = box[3];
}

void SetPointBox(CInstance* i) {
  const float box[4] = {i->x, i->y, i->x, i->y};
  SetBox(i, box);
}

}  // namespace

void Collision_ComputeInstanceBox(CInstance* i, bool refresh) {
  const float old[4] = {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom};
  if (CSkeletonInstance* skeleton = i->GetCollisionSkeleton()) {
    const SkeletonPose pose{skeleton,        i->GetCollisionFrame(), i->x,          i->y,
                            i->image_xscale, i->image_yscale,        i->image_angle};
    float box[4];
    const bool ok = SkeletonCollision_Bounds(pose, box);
    i->SetFlag(INSTANCE_BBOX_DIRTY, false);
    i->SetFlag(INSTANCE_PRECISE, ok);
    if (!ok) {
      SetPointBox(i);
      return;
    }
    SetBox(i, box);
    if (refresh) i->UpdateTreeEntry(old);
    return;
  }
  const int32_t index = Collision_SpriteIndex(i);
  CollisionSprite s;
  if (!Collision_GetSprite(index, &s)) {
    SetPointBox(i);
    i->SetFlag(INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE, false);
    return;
  }
  float nine[4], box[4];
  const float* sliced = Collision_NineSliceBox(index, s, i->image_xscale, i->image_yscale, nine);
  BBox_Compute(s, sliced, {i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle},
               g_IntegerCollisionBounds, box);
  SetBox(i, box);
  i->SetFlag(INSTANCE_PRECISE, s.collisionKind == COLLISION_KIND_PRECISE);
  i->SetFlag(INSTANCE_BBOX_DIRTY, false);
  if (refresh) i->UpdateTreeEntry(old);
}
