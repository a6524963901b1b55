#include "physics/physics_fixture.h"

#include <cmath>
#include <vector>

#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/id_table.h"
#include "physics/physics_kit.h"

namespace {

CHash<CPhysicsFixture>& Registry() {
  static auto* registry = new CHash<CPhysicsFixture>(64);
  return *registry;
}

int32_t& LastId() {
  static int32_t last = 0;
  return last;
}

}  // namespace

CPhysicsFixture::CPhysicsFixture() {
  kit.friction = 0.2f;
  kit.restitution = 0;
  kit.density = 0;
  kit.isSensor = false;
  kit.filter.categoryBits = 1;
  kit.filter.maskBits = 0xFFFF;
  kit.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() {
  ClearShape();
}

CPhysicsFixture* CPhysicsFixture::Create() {
  auto* f = new CPhysicsFixture();
  f->id = ++LastId();
  Registry().Insert(f->id, f);
  return f;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id) {
  return Registry().Find(id);
}

bool CPhysicsFixture::Delete(int32_t id) {
  CPhysicsFixture* f = nullptr;
  if (!Registry().Remove(id, &f)) return false;
  delete f;
  return true;
}

void CPhysicsFixture::DeleteAll() {
  std::vector<int32_t> ids;
  Registry().ForEach([&](int32_t key, CPhysicsFixture*) { ids.push_back(key); });
  for (int32_t id : ids) Delete(id);
}

void CPhysicsFixture::ClearShape() {
  shape_.reset();
  kit.shape = nullptr;
  kind_ = PhysicsShapeKind::kNone;
  KK_FREE(points);
  points = nullptr;
  pointCount = pointCapacity = 0;
}

void CPhysicsFixture::AllocatePoints(int32_t capacity) {
  points = static_cast<b2Vec2*>(KK_CALLOC(sizeof(b2Vec2) * static_cast<size_t>(capacity)));
  pointCapacity = capacity;
  pointCount = 0;
}

void CPhysicsFixture::SetCircle(float radius) {
  ClearShape();
  auto circle = std::make_unique<b2CircleShape>();
  // A negative radius would turn the kit's bounding boxes inside out.
  circle->m_radius = std::fabs(radius);
  circle->m_p.SetZero();
  shape_ = std::move(circle);
  kind_ = PhysicsShapeKind::kCircle;
}

void CPhysicsFixture::SetBox(float halfWidth, float halfHeight) {
  ClearShape();
  auto box = std::make_unique<b2PolygonShape>();
  // The same box either way round; a negative extent would wind it inside out.
  box->SetAsBox(std::fabs(halfWidth), std::fabs(halfHeight));
  shape_ = std::move(box);
  kind_ = PhysicsShapeKind::kBox;
}

void CPhysicsFixture::SetEdge(float x1, float y1, float x2, float y2) {
  ClearShape();
  AllocatePoints(2);
  points[0].Set(x1, y1);
  points[1].Set(x2, y2);
  pointCount = 2;
  auto edge = std::make_unique<b2EdgeShape>();
  edge->SetTwoSided(points[0], points[1]);
  shape_ = std::move(edge);
  kind_ = PhysicsShapeKind::kEdge;
}

void CPhysicsFixture::SetPolygon() {
  ClearShape();
  shape_ = std::make_unique<b2PolygonShape>();
  AllocatePoints(kPolygonPoints);
  kind_ = PhysicsShapeKind::kPolygon;
}

void CPhysicsFixture::SetChain(bool closed) {
  ClearShape();
  shape_ = std::make_unique<b2ChainShape>();
  AllocatePoints(kPolygonPoints);
  chainClosed = closed;
  kind_ = PhysicsShapeKind::kChain;
}

// Every edge i -> i+1 keeps every other point on its clockwise side (as
// seen on the y-down screen), within a small tolerance for collinear ones.
bool CPhysicsFixture::ConvexWithNewPoint() const {
  const int32_t n = pointCount;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t i1 = (i + 1) % n;
    for (int32_t j = 0; j < n; ++j) {
      if (j == i || j == i1) continue;
      const float c = (points[i1].x - points[i].x) * (points[j].y - points[i].y) -
                      (points[i1].y - points[i].y) * (points[j].x - points[i].x);
      if (c <= -0.00001f) return false;
    }
  }
  return true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
  switch (kind_) {
    case PhysicsShapeKind::kNone:
      Error_Report("physics_fixture_add_point called without shape having been set");
      return false;
    case PhysicsShapeKind::kPolygon:
      if (pointCount >= kPolygonPoints) return false;
      points[pointCount++].Set(x, y);
      if (pointCount < 3 || ConvexWithNewPoint()) return true;
      Error_Report("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
      return false;
    case PhysicsShapeKind::kChain:
      if (pointCount == pointCapacity) {
        const int32_t capacity = pointCount * 3 / 2;
        points = static_cast<b2Vec2*>(KK_REALLOC(points, sizeof(b2Vec2) * static_cast<size_t>(capacity)));
        pointCapacity = capacity;
      }
      points[pointCount++].Set(x, y);
      return true;
    default:  // circles, edges and boxes take no points
      return false;
  }
}

PhysicsShapeReady CPhysicsFixture::Prepare(const char* name) {
  switch (kind_) {
    case PhysicsShapeKind::kNone:
      return PhysicsShapeReady::kNoShape;
    case PhysicsShapeKind::kBox: {
      const auto* box = static_cast<const b2PolygonShape*>(shape_.get());
      return Physics_PolygonIsSolid(box->m_vertices, box->m_count) ? PhysicsShapeReady::kReady
                                                                   : PhysicsShapeReady::kNoShape;
    }
    case PhysicsShapeKind::kPolygon:
      if (pointCount < 3) {
        Error_Report("Too few vertices in polygon shape fixture for %s", name ? name : "");
        return PhysicsShapeReady::kFailed;
      }
      // Points all on one line would make the kit fall back on a 1 m box.
      if (!Physics_PolygonIsSolid(points, pointCount)) return PhysicsShapeReady::kNoShape;
      static_cast<b2PolygonShape*>(shape_.get())->Set(points, pointCount);
      return PhysicsShapeReady::kReady;
    case PhysicsShapeKind::kChain: {
      std::vector<b2Vec2> welded(static_cast<size_t>(pointCount));
      const int32_t n = Physics_WeldChain(points, pointCount, chainClosed, welded.data());
      auto chain = std::make_unique<b2ChainShape>();
      if (chainClosed && n >= 3) {
        chain->CreateLoop(welded.data(), n);
      } else if (!chainClosed && n >= 2) {
        // Ghost ends continue the first and last edges straight on.
        chain->CreateChain(welded.data(), n, 2.0f * welded[0] - welded[1],
                           2.0f * welded[n - 1] - welded[n - 2]);
      } else {
        return PhysicsShapeReady::kNoShape;
      }
      shape_ = std::move(chain);
      return PhysicsShapeReady::kReady;
    }
    default:
      return PhysicsShapeReady::kReady;
  }
}

std::unique_ptr<b2Shape> PhysicsShape_MovedCopy(const b2Shape& shape, b2Vec2 by) {
  switch (shape.GetType()) {
    case b2Shape::e_circle: {
      auto c = std::make_unique<b2CircleShape>(static_cast<const b2CircleShape&>(shape));
      c->m_p += by;
      return c;
    }
    case b2Shape::e_edge: {
      auto e = std::make_unique<b2EdgeShape>(static_cast<const b2EdgeShape&>(shape));
      e->m_vertex1 += by;
      e->m_vertex2 += by;
      return e;
    }
    case b2Shape::e_polygon: {
      auto p = std::make_unique<b2PolygonShape>(static_cast<const b2PolygonShape&>(shape));
      for (int32_t i = 0; i < p->m_count; ++i) p->m_vertices[i] += by;
      // The kit's edge collision reads the centroid: it moves with the vertices.
      p->m_centroid += by;
      return p;
    }
    case b2Shape::e_chain: {
      const auto& src = static_cast<const b2ChainShape&>(shape);
      std::vector<b2Vec2> moved(src.m_vertices, src.m_vertices + src.m_count);
      for (b2Vec2& v : moved) v += by;
      // Far out, rounding can bring two links' ends together, which the
      // kit's chain asserts against.
      for (size_t i = 1; i < moved.size(); ++i)
        if (b2DistanceSquared(moved[i - 1], moved[i]) <= b2_linearSlop * b2_linearSlop) return nullptr;
      auto c = std::make_unique<b2ChainShape>();
      c->CreateChain(moved.data(), src.m_count, src.m_prevVertex + by, src.m_nextVertex + by);
      return c;
    }
    default:
      return nullptr;
  }
}
