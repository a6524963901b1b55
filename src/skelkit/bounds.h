#pragma once
// The bounding-box polygons a skeleton shows, in world space, with their
// axis-aligned box, for hit tests.
#include <vector>

namespace skelkit {

class BoundingBoxAttachment;
class Skeleton;

class BoundsSet {
 public:
  struct Polygon {
    std::vector<float> vertices;  // x, y pairs
  };

  // From the slots (in slot order) that show a bounding box; the box is
  // recomputed when asked for (zeros when there is no polygon).
  void Update(const Skeleton& skeleton, bool updateAabb);
  // The attachment of the first polygon that contains the point (even-odd
  // rule), or null.
  BoundingBoxAttachment* ContainsPoint(float x, float y) const;
  // The attachment of the first polygon whose edges the segment crosses or
  // touches, or null. A segment wholly inside a polygon crosses nothing.
  BoundingBoxAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;
  int PolygonCount() const { return int(polygons.size()); }

  std::vector<Polygon> polygons;
  std::vector<BoundingBoxAttachment*> boundingBoxes;  // parallel to polygons
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

}  // namespace skelkit
