#include "physics/physics_kit.h"

#include <algorithm>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "physics/physics_joints.h"

namespace {

bool g_debugAsserts = false;

float Cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Twice the area of the convex hull (monotone chain).
float HullArea(std::vector<b2Vec2> p) {
  std::sort(p.begin(), p.end(), [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<b2Vec2> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  if (k < 4) return 0;  // the first point closes the hull
  float area = 0;
  for (size_t i = 0; i + 1 < k; ++i) area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
  return area;
}

}  // namespace

void Physics_InitGlobals() {
  g_debugAsserts = true;
}

bool Physics_DebugAsserts() {
  return g_debugAsserts;
}

void Physics_ResetGlobals() {
  g_debugAsserts = false;
  Joint_ResetRegistry();
}

void Physics_Refuse(const char* text) {
  DebugConsole->Output("%s\n", text);
  if (g_debugAsserts) Error_Report("%s ", text);
}

// The kit welds points closer than half the linear slop, then wants three
// hull points enclosing more than its epsilon of area.
bool Physics_PolygonIsSolid(const b2Vec2* points, int32_t count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  std::vector<b2Vec2> kept;
  for (int32_t i = 0; i < count; ++i) {
    bool unique = std::all_of(kept.begin(), kept.end(),
                              [&](const b2Vec2& k) { return b2DistanceSquared(points[i], k) >= weld; });
    if (unique) kept.push_back(points[i]);
  }
  if (kept.size() < 3) return false;
  return 0.5f * HullArea(kept) > 4 * b2_epsilon;
}

int32_t Physics_WeldChain(const b2Vec2* points, int32_t count, bool closed, b2Vec2* out) {
  const float slop = b2_linearSlop * b2_linearSlop;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (n == 0 || b2DistanceSquared(points[i], out[n - 1]) > slop) out[n++] = points[i];
  // A loop closes itself: a last point on top of the first adds nothing.
  while (closed && n > 1 && b2DistanceSquared(out[n - 1], out[0]) <= slop) --n;
  return n;
}
