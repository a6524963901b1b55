// Skeleton collision: the posed skeleton's bounding-box polygons against
// points, lines, rectangles, ellipses, other skeletons and sprite masks,
// and the slots under a point.
#include <cmath>
#include <memory>

#include "draw/sprites/sprite.h"
#include "ds/collections/ds_list.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"

namespace {

// A scan point's coordinate from a float that may be infinite or NaN (a
// zero scale or a broken pose): false when it is not a number an int holds.
bool WholeOf(double v, int32_t* out) {
  if (!(v >= -2147483648.0 && v < 2147483648.0)) return false;
  *out = int32_t(v);
  return true;
}

}  // namespace

bool CSkeletonInstance::PoseBounds(float box[4]) const {
  if (!bounds || bounds->polygons.empty()) return false;
  box[0] = bounds->minX, box[1] = bounds->minY, box[2] = bounds->maxX, box[3] = bounds->maxY;
  return true;
}

bool CSkeletonInstance::HitsPoint(float px, float py) const {
  return bounds && bounds->ContainsPoint(px, py);
}

bool CSkeletonInstance::HitsLine(float x1, float y1, float x2, float y2) const {
  return bounds && bounds->IntersectsSegment(x1, y1, x2, y2);
}

// The diagonal, then the four edges: a polygon wholly inside the rectangle
// that touches none of them does not collide.
bool CSkeletonInstance::HitsRectangle(float x1, float y1, float x2, float y2) const {
  if (!bounds) return false;
  const float lines[5][4] = {
      {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
  for (const auto& l : lines) {
    if (bounds->IntersectsSegment(l[0], l[1], l[2], l[3])) return true;
  }
  return false;
}

bool CSkeletonInstance::HitsSkeleton(const CSkeletonInstance& other) const {
  if (!bounds || !other.bounds) return false;
  for (const skelkit::BoundsSet::Polygon& p : other.bounds->polygons) {
    const std::vector<float>& v = p.vertices;
    const size_t n = v.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      if (bounds->IntersectsSegment(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1])) return true;
    }
  }
  return false;
}

bool CSkeletonInstance::HitsEllipse(float x, float y, float xs, float ys, float angle,
                                    const float rect[4]) const {
  if (!bounds || bounds->polygons.empty()) return false;
  const float minX = bounds->minX, minY = bounds->minY, maxX = bounds->maxX, maxY = bounds->maxY;
  const float w = maxX - minX, h = maxY - minY;
  const float dx0 = skeleton->x - minX, dy0 = skeleton->y - minY;
  const float cx = (rect[0] + rect[2]) / 2, cy = (rect[1] + rect[3]) / 2;
  const float rx = (rect[2] - rect[0]) / 2, ry = (rect[3] - rect[1]) / 2;
  int32_t x0, x1, y0, y1;
  if (!WholeOf(std::max(minX, rect[0]), &x0) || !WholeOf(std::min(maxX, rect[2]), &x1) ||
      !WholeOf(std::max(minY, rect[1]), &y0) || !WholeOf(std::min(maxY, rect[3]), &y1)) {
    return false;
  }
  const bool plain = xs == 1 && ys == 1 && std::fabs(angle) < 0.0001f;
  const float c = std::cos(-angle * 3.1415927f / 180), s = std::sin(-angle * 3.1415927f / 180);
  int32_t ox = 0, oy = 0;
  if (plain && (!WholeOf(x - dx0 - 0.5f, &ox) || !WholeOf(y - dy0 - 0.5f, &oy))) return false;
  for (int32_t py = y0; py <= y1; ++py) {
    for (int32_t px = x0; px <= x1; ++px) {
      const float ex = (float(px) - cx) / rx, ey = (float(py) - cy) / ry;
      if (ex * ex + ey * ey > 1) continue;
      int32_t mx, my;
      if (plain) {
        mx = px - ox, my = py - oy;
      } else if (!WholeOf(std::floor(((py - y) * s + (px - x) * c) / xs + dx0), &mx) ||
                 !WholeOf(std::floor(((py - y) * c - (px - x) * s) / ys + dy0), &my)) {
        continue;
      }
      if (mx < 0 || float(mx) >= w || my < 0 || float(my) >= h) continue;
      if (bounds->ContainsPoint(float(px), float(py))) return true;
    }
  }
  return false;
}

bool CSkeletonInstance::HitsMask(const CSprite* other, const float box[4], float oframe, float ox, float oy,
                                 float oxs, float oys, float oangle) const {
  if (!other || other->frameCount <= 0 || !bounds) return false;
  const uint8_t* mask = other->GetMaskData(int32_t(oframe));
  int32_t x0, x1, y0, y1;
  if (!WholeOf(std::max(bounds->minX, box[0]), &x0) || !WholeOf(std::min(bounds->maxX, box[2]), &x1) ||
      !WholeOf(std::max(bounds->minY, box[1]), &y0) || !WholeOf(std::min(bounds->maxY, box[3]), &y1)) {
    return false;
  }
  const float c = std::cos(-oangle * 0.017453292f), s = std::sin(-oangle * 0.017453292f);
  for (int32_t py = y0; py <= y1; ++py) {
    for (int32_t px = x0; px <= x1; ++px) {
      int32_t mx, my;
      if (!WholeOf(((py - oy) * s + (px - ox) * c) / oxs + other->originX, &mx) || mx < 0 ||
          mx >= other->width)
        continue;
      if (!WholeOf(((py - oy) * c - (px - ox) * s) / oys + other->originY, &my) || my < 0 ||
          my >= other->height)
        continue;
      if (other->TestMaskPixel(mx, my, mask) && bounds->ContainsPoint(float(px), float(py))) return true;
    }
  }
  return false;
}

namespace {

// Which side of the edge a -> b the point lies on (the sign picks the side).
float EdgeSide(const float* a, const float* b, float px, float py) {
  return (b[1] - a[1]) * (px - a[0]) - (b[0] - a[0]) * (py - a[1]);
}

bool HitsRegion(const float* v, float px, float py) {
  return EdgeSide(v, v + 2, px, py) < 0 && EdgeSide(v + 4, v + 6, px, py) < 0 &&
         EdgeSide(v + 2, v + 4, px, py) < 0 && EdgeSide(v + 6, v, px, py) < 0;
}

bool HitsBox(const float* v, size_t n, float px, float py) {
  for (size_t i = 0; i < n; ++i) {
    if (!(EdgeSide(v + 2 * i, v + 2 * ((i + 1) % n), px, py) > 0)) return false;
  }
  return n > 0;
}

bool HitsMesh(const float* v, const std::vector<uint16_t>& t, float px, float py) {
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const float *a = v + 2 * t[i], *b = v + 2 * t[i + 1], *c = v + 2 * t[i + 2];
    if (EdgeSide(a, b, px, py) < 0 && EdgeSide(b, c, px, py) < 0 && EdgeSide(c, a, px, py) < 0) return true;
  }
  return false;
}

bool SlotHit(const skelkit::Slot& slot, float px, float py) {
  skelkit::Attachment* a = slot.attachment;
  if (a->kind == skelkit::AttachmentKind::Region) {
    float* v = SkeletonWorldVertices_Reserve(4);
    static_cast<skelkit::RegionAttachment*>(a)->ComputeWorldVertices(*slot.bone, v, 0, 2);
    return HitsRegion(v, px, py);
  }
  if (a->kind != skelkit::AttachmentKind::BoundingBox && a->kind != skelkit::AttachmentKind::Mesh)
    return false;
  auto* vertexAttachment = static_cast<skelkit::VertexAttachment*>(a);
  const int32_t n = vertexAttachment->worldVerticesLength;
  float* v = SkeletonWorldVertices_Reserve(n / 2);
  vertexAttachment->ComputeWorldVertices(slot, 0, n, v, 0, 2);
  if (a->kind == skelkit::AttachmentKind::BoundingBox) return HitsBox(v, size_t(n / 2), px, py);
  return HitsMesh(v, static_cast<skelkit::MeshAttachment*>(a)->triangles, px, py);
}

}  // namespace

void Skeleton_ListSlotsAt(const CSkeletonInstance& k, float px, float py, int32_t list) {
  CDS_List* out = DsList_Get(list);
  if (!out || !k.skeleton) return;
  std::vector<const std::string*> hits;
  for (const skelkit::Slot* slot : k.skeleton->drawOrder) {
    if (slot->attachment && SlotHit(*slot, px, py)) hits.push_back(&slot->data->name);
  }
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    RValue name((*it)->c_str());
    out->Add(&name);
  }
}
