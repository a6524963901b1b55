// Bounding-box polygons of a posed skeleton.
#include "skelkit/bounds.h"

#include <algorithm>

#include "skelkit/attachments.h"
#include "skelkit/polygon.h"
#include "skelkit/skeleton.h"

namespace skelkit {

void BoundsSet::Update(const Skeleton& skeleton, bool updateAabb) {
  size_t count = 0;
  boundingBoxes.clear();
  for (const Slot& slot : skeleton.slots) {
    if (!slot.attachment || slot.attachment->kind != AttachmentKind::BoundingBox) continue;
    auto* box = static_cast<BoundingBoxAttachment*>(slot.attachment);
    if (count >= polygons.size()) polygons.emplace_back();
    Polygon& polygon = polygons[count++];
    polygon.vertices.resize(size_t(box->worldVerticesLength));
    box->ComputeWorldVertices(slot, 0, box->worldVerticesLength, polygon.vertices.data(), 0, 2);
    boundingBoxes.push_back(box);
  }
  polygons.resize(count);
  if (!updateAabb) return;
  minX = minY = maxX = maxY = 0;
  bool first = true;
  for (const Polygon& polygon : polygons) {
    for (size_t i = 0; i + 1 < polygon.vertices.size(); i += 2) {
      const float x = polygon.vertices[i], y = polygon.vertices[i + 1];
      if (first) {
        minX = maxX = x, minY = maxY = y;
        first = false;
      }
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
}

BoundingBoxAttachment* BoundsSet::ContainsPoint(float x, float y) const {
  for (size_t i = 0; i < polygons.size(); ++i) {
    const std::vector<float>& v = polygons[i].vertices;
    if (polygon::Contains(v.data(), int(v.size() / 2), x, y)) return boundingBoxes[i];
  }
  return nullptr;
}

BoundingBoxAttachment* BoundsSet::IntersectsSegment(float x1, float y1, float x2, float y2) const {
  for (size_t i = 0; i < polygons.size(); ++i) {
    const std::vector<float>& v = polygons[i].vertices;
    if (polygon::CrossesSegment(v.data(), int(v.size() / 2), x1, y1, x2, y2)) return boundingBoxes[i];
  }
  return nullptr;
}

}  // namespace skelkit
