#include "world/collision/geometry.h"

#include <algorithm>
#include <cmath>

bool Geometry_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2) {
  return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

bool Geometry_PointInCircle(float px, float py, float cx, float cy, float r) {
  const float dx = px - cx, dy = py - cy;
  return std::sqrt(dx * dx + dy * dy) <= r;
}

bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3,
                              float y3) {
  const float ax = x2 - x1, ay = y2 - y1;
  const float bx = x3 - x1, by = y3 - y1;
  const float wx = px - x1, wy = py - y1;
  const float aa = ax * ax + ay * ay, bb = bx * bx + by * by, ab = ax * bx + ay * by;
  const float wa = wx * ax + wy * ay, wb = wx * bx + wy * by;
  const float inv = 1.0f / (aa * bb - ab * ab);
  const float s = (aa * wb - wa * ab) * inv;
  if (!(s >= 0)) return false;
  const float t = (wa * bb - wb * ab) * inv;
  return t >= 0 && s + t < 1;
}

void Geometry_ProjectPoints(int count, const GeometryPoint* points, GeometryPoint axis, float* outMin,
                            float* outMax) {
  float lo = 0, hi = 0;
  for (int i = 0; i < count; ++i) {
    const float d = points[i].x * axis.x + points[i].y * axis.y;
    if (i == 0 || d < lo) lo = d;
    if (i == 0 || d > hi) hi = d;
  }
  *outMin = lo;
  *outMax = hi;
}

int Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                  float dy2) {
  const float sl = std::min(sx1, sx2), sr = std::max(sx1, sx2);
  const float st = std::min(sy1, sy2), sb = std::max(sy1, sy2);
  const float dl = std::min(dx1, dx2), dr = std::max(dx1, dx2);
  const float dt = std::min(dy1, dy2), db = std::max(dy1, dy2);
  if (sl >= dl && sr <= dr && st >= dt && sb <= db) return kGeometryInside;
  if (sr >= dl && sl <= dr && sb >= dt && st <= db) return kGeometryOverlap;
  return kGeometryApart;
}

int Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r) {
  const float r2 = r * r;
  auto dist2 = [cx, cy](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
  const float nx = std::min(sx2, std::max(sx1, cx));
  const float ny = std::min(sy2, std::max(sy1, cy));
  if (dist2(nx, ny) > r2) return kGeometryApart;
  const bool allInside =
      dist2(sx1, sy1) <= r2 && dist2(sx2, sy1) <= r2 && dist2(sx2, sy2) <= r2 && dist2(sx1, sy2) <= r2;
  return allInside ? kGeometryInside : kGeometryOverlap;
}

int Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                                 float y2, float x3, float y3) {
  const GeometryPoint rect[4] = {{sx1, sy1}, {sx2, sy1}, {sx2, sy2}, {sx1, sy2}};
  const GeometryPoint tri[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  int inside = 0;
  for (const GeometryPoint& c : rect) inside += Geometry_PointInTriangle(c.x, c.y, x1, y1, x2, y2, x3, y3);
  if (inside == 4) return kGeometryInside;
  if (inside > 0) return kGeometryOverlap;
  const GeometryPoint axes[5] = {
      {0, 1}, {1, 0}, {-(y2 - y1), x2 - x1}, {-(y3 - y2), x3 - x2}, {-(y1 - y3), x1 - x3}};
  for (const GeometryPoint& axis : axes) {
    float tmin, tmax, rmin, rmax;
    Geometry_ProjectPoints(3, tri, axis, &tmin, &tmax);
    Geometry_ProjectPoints(4, rect, axis, &rmin, &rmax);
    if (tmin >= rmax || rmin >= tmax) return kGeometryApart;
  }
  return kGeometryOverlap;
}
