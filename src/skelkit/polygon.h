#pragma once
// Plane polygons as x, y pairs: area, triangulation, convex clipping,
// containment and segment crossing.
#include <cstdint>
#include <vector>

namespace skelkit::polygon {

// Twice the signed area: positive when the points turn counter-clockwise in
// a y-up frame.
double SignedArea2(const float* points, int count);

// Splits a simple polygon (either winding, concave allowed) into
// counter-clockwise convex pieces; degenerate input gives fewer or none.
std::vector<std::vector<float>> ConvexPieces(const float* points, int count);

// One vertex of a polygon being clipped: position and texture coordinate.
struct Vertex {
  float x, y, u, v;
};
// Clips `in` by the convex counter-clockwise polygon `piece` into `out`.
void ClipConvex(const std::vector<Vertex>& in, const std::vector<float>& piece, std::vector<Vertex>* out,
                std::vector<Vertex>* scratch);

// Even-odd rule.
bool Contains(const float* points, int count, float x, float y);
// Whether the segment crosses or touches an edge of the closed polygon.
bool CrossesSegment(const float* points, int count, float x1, float y1, float x2, float y2);

}  // namespace skelkit::polygon
