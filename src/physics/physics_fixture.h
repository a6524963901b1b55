#pragma once
// Fixture definitions: reusable shapes and materials that scripts build and
// then bind to instances. They live in a process-wide registry by id (ids
// from 1, never reused), independent of rooms; binding copies what it
// needs, so a definition may change or go after binding without touching
// the bodies made from it.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

enum class PhysicsShapeKind : int32_t { kNone, kCircle, kBox, kEdge, kPolygon, kChain };

// What shape preparation left: a kit shape to bind, no shape at all, or a
// failure already reported.
enum class PhysicsShapeReady : int32_t { kReady, kNoShape, kFailed };

class CPhysicsFixture {
 public:
  static constexpr int32_t kPolygonPoints = 8;

  // A definition with the defaults, registered under the next id.
  static CPhysicsFixture* Create();
  static CPhysicsFixture* Find(int32_t id);
  // False when the id is not registered.
  static bool Delete(int32_t id);
  // Frees every definition (program exit and the tests).
  static void DeleteAll();

  ~CPhysicsFixture();
  CPhysicsFixture(const CPhysicsFixture&) = delete;
  CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

  // Shape setters, lengths in metres; each drops the shape and points
  // before. A polygon and a chain start empty and take points.
  void SetCircle(float radius);
  void SetBox(float halfWidth, float halfHeight);
  void SetEdge(float x1, float y1, float x2, float y2);
  void SetPolygon();
  void SetChain(bool closed);
  // False when the point is refused: a ninth polygon point, a concave or
  // anti-clockwise polygon (reported), a shape that takes no points, or no
  // shape (reported).
  bool AddPoint(float x, float y);
  // Makes the kit shape from the point list just before binding; `name`
  // (the owner's object) goes into the reports.
  PhysicsShapeReady Prepare(const char* name);

  const b2Shape* Shape() const { return shape_.get(); }
  PhysicsShapeKind Kind() const { return kind_; }

  float linearDamping = 0;
  float angularDamping = 0;
  bool awake = true;
  int32_t pointCount = 0;
  int32_t pointCapacity = 0;
  b2Vec2* points = nullptr;  // metres
  bool kinematic = false;
  bool chainClosed = false;
  int32_t id = 0;
  // The kit's definition: friction, restitution, density, sensor and the
  // group (in its filter). The 32-bit category and mask stand beside it.
  b2FixtureDef kit;
  uint32_t categoryBits = 1;
  uint32_t maskBits = 0xFFFF;

 private:
  CPhysicsFixture();
  void ClearShape();
  void AllocatePoints(int32_t capacity);
  bool ConvexWithNewPoint() const;

  PhysicsShapeKind kind_ = PhysicsShapeKind::kNone;
  std::unique_ptr<b2Shape> shape_;
};

// A copy of a definition's kit shape moved by (dx, dy) metres: a circle's
// centre, an edge's ends, a polygon's vertices and centroid, a chain's
// vertices.
std::unique_ptr<b2Shape> PhysicsShape_MovedCopy(const b2Shape& shape, b2Vec2 by);
