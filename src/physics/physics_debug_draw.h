#pragma once
// Drawing the physics world for debugging with the runner's primitives, in
// pixels (metres / scale): the world's drawer, which Box2D calls back while
// it draws what the flags switch on, and the outline of one instance's
// fixtures and joints. Each callback draws in the kit's colour and leaves
// the draw colour as it found it.
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;
struct CPhysicsObject;

class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  // A fan of triangles from the first vertex.
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  // The axis is not drawn.
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                       const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  // 0.4 m axes: x in red, y in blue.
  void DrawTransform(const b2Transform& transform) override;
  // A filled square of size pixels.
  void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
  // Physics particles: outlined circles, each in its particle's colour word
  // (red in the low byte; alpha ignored). Box2D never calls it; the
  // particle layer does.
  void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count);
  CPhysicsWorld* World() const { return world_; }

 private:
  float Pixels(float metres) const;
  CPhysicsWorld* world_;
};

// A kit colour as a runner colour: each component × 256, truncated, low 8
// bits kept (so 1.0 gives 0), red in the low byte.
uint32_t PhysicsDebug_Colour(const b2Color& colour);
// The kit's draw flags for the script's bits: 1 shapes, 2 joints, 4 centres
// of mass, 8 bounding boxes, 64 broad-phase pairs; other bits are ignored.
uint32_t PhysicsDebug_KitFlags(uint32_t scriptFlags);
// One body's circle and polygon fixtures, then its revolute, prismatic,
// distance and pulley joints, in the current draw colour.
void PhysicsDebug_DrawObject(const CPhysicsObject& object, float scale);
