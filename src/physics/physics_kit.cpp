#include "physics/physics_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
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
  std::sort(p.begin(), p.end(),
            [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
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
// Points past the bounds (or not numbers) are refused first: the kit's
// hull of them can come out with fewer than three points, which it asserts
// against. The area is summed about the first point, as the kit sums it, so
// that far-off points do not round it away.
bool Physics_PolygonIsSolid(const b2Vec2* points, int32_t count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!Physics_Within({points[i].x, points[i].y}, kPhysicsMaxMetres)) return false;
  const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
  std::vector<b2Vec2> kept;
  for (int32_t i = 0; i < count; ++i) {
    bool unique = std::all_of(kept.begin(), kept.end(),
                              [&](const b2Vec2& k) { return b2DistanceSquared(points[i], k) >= weld; });
    if (unique) kept.push_back(points[i]);
  }
  if (kept.size() < 3) return false;
  const b2Vec2 origin = kept[0];
  for (b2Vec2& k : kept) k -= origin;
  return 0.5f * HullArea(kept) > 4 * b2_epsilon;
}

int32_t Physics_WeldChain(const b2Vec2* points, int32_t count, bool closed, b2Vec2* out) {
  const float slop = b2_linearSlop * b2_linearSlop;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    // A point past the bounds leaves no chain at all.
    if (!Physics_Within({points[i].x, points[i].y}, kPhysicsMaxMetres)) return 0;
    if (n == 0 || b2DistanceSquared(points[i], out[n - 1]) > slop) out[n++] = points[i];
  }
  // A loop closes itself: a last point on top of the first adds nothing.
  while (closed && n > 1 && b2DistanceSquared(out[n - 1], out[0]) <= slop) --n;
  return n;
}

bool Physics_Within(std::initializer_list<float> values, float limit) {
  return std::all_of(values.begin(), values.end(), [&](float v) { return std::fabs(v) <= limit; });
}

bool Physics_RefuseF(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Physics_Refuse(text);
  return false;
}

std::vector<PhysicsShapeMass> Physics_BodyParts(const b2Body* body, const b2Fixture* skip,
                                                const b2Fixture* changed, float density) {
  std::vector<PhysicsShapeMass> parts;
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
    if (f != skip) parts.push_back({f->GetShape(), f == changed ? density : f->GetDensity()});
  return parts;
}

namespace {

bool Finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// The kit's polygon area, summed as it sums it: triangles from the first
// vertex, so that a far-off small polygon rounds as it does there.
bool PolygonHasArea(const b2PolygonShape& p) {
  if (p.m_count < 3 || p.m_count > b2_maxPolygonVertices) return false;
  const b2Vec2 s = p.m_vertices[0];
  float area = 0;
  for (int32_t i = 0; i < p.m_count; ++i) {
    const b2Vec2 e1 = p.m_vertices[i] - s;
    const b2Vec2 e2 = i + 1 < p.m_count ? p.m_vertices[i + 1] - s : p.m_vertices[0] - s;
    area += 0.5f * b2Cross(e1, e2);
  }
  return area > 4 * b2_epsilon;
}

bool LinkLongEnough(const b2Vec2& a, const b2Vec2& b) {
  return b2DistanceSquared(a, b) > b2_linearSlop * b2_linearSlop;
}

}  // namespace

bool Physics_ShapeIsSound(const b2Shape& shape) {
  const float m = kPhysicsMaxMetres;
  switch (shape.GetType()) {
    case b2Shape::e_circle: {
      const auto& c = static_cast<const b2CircleShape&>(shape);
      return Physics_Within({c.m_radius, c.m_p.x, c.m_p.y}, m);
    }
    case b2Shape::e_edge: {
      const auto& e = static_cast<const b2EdgeShape&>(shape);
      return Physics_Within({e.m_vertex1.x, e.m_vertex1.y, e.m_vertex2.x, e.m_vertex2.y}, m) &&
             LinkLongEnough(e.m_vertex1, e.m_vertex2);
    }
    case b2Shape::e_polygon: {
      const auto& p = static_cast<const b2PolygonShape&>(shape);
      for (int32_t i = 0; i < p.m_count; ++i)
        if (!Physics_Within({p.m_vertices[i].x, p.m_vertices[i].y}, m)) return false;
      return PolygonHasArea(p);
    }
    case b2Shape::e_chain: {
      const auto& c = static_cast<const b2ChainShape&>(shape);
      if (c.m_count < 2) return false;
      for (int32_t i = 0; i < c.m_count; ++i) {
        if (!Physics_Within({c.m_vertices[i].x, c.m_vertices[i].y}, m)) return false;
        if (i > 0 && !LinkLongEnough(c.m_vertices[i - 1], c.m_vertices[i])) return false;
      }
      return Physics_Within({c.m_prevVertex.x, c.m_prevVertex.y, c.m_nextVertex.x, c.m_nextVertex.y}, 2 * m);
    }
    default:
      return false;
  }
}

// As the kit's mass reset: the parts with a density summed, the centre the
// mass-weighted mean, a massless body given a mass of 1, the inertia moved
// to the centre of mass.
bool Physics_MassIsSound(const std::vector<PhysicsShapeMass>& parts, bool fixedRotation) {
  float mass = 0, inertia = 0;
  b2Vec2 centre(0, 0);
  for (const PhysicsShapeMass& part : parts) {
    if (part.density == 0) continue;
    if (!Physics_ShapeIsSound(*part.shape) || !(part.density > 0) || !std::isfinite(part.density))
      return false;
    b2MassData md;
    part.shape->ComputeMass(&md, part.density);
    mass += md.mass;
    centre += md.mass * md.center;
    inertia += md.I;
  }
  if (mass > 0) {
    centre *= 1.0f / mass;
  } else {
    mass = 1;
  }
  b2MassData m;
  m.mass = mass;
  m.center = centre;
  m.I = inertia;
  return Physics_MassDataIsSound(m, fixedRotation);
}

bool Physics_MassDataIsSound(const b2MassData& m, bool fixedRotation) {
  if (!Finite({m.mass, m.center.x, m.center.y, m.I})) return false;
  const float mass = m.mass > 0 ? m.mass : 1.0f;
  if (mass < kPhysicsMinMass || mass > kPhysicsMaxMass) return false;
  if (!(m.I > 0) || fixedRotation) return true;
  const float about = m.I - mass * b2Dot(m.center, m.center);
  return about > 1e-5f * m.I && about >= kPhysicsMinInertia && about <= kPhysicsMaxInertia;
}
