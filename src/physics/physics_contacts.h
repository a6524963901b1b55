#pragma once
// What the kit tells the world during a step. The listener runs no script:
// it pushes each touching pair onto the world's contact stack, and the
// world's update performs the collision events after the steps. The filter
// decides which fixtures touch at all by their 32-bit categories.
#include <box2d/box2d.h>

class CPhysicsWorld;

class CRunnerContactListener : public b2ContactListener {
 public:
  explicit CRunnerContactListener(CPhysicsWorld* world) : world_(world) {}
  // Sensors report only when they start touching.
  void BeginContact(b2Contact* contact) override;
  // Solid pairs report in every step that solves them.
  void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

 private:
  CPhysicsWorld* world_;
};

class PhysicsCategoryFilter : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// The world's debug drawer. Drawing the world for debugging is not built
// yet: every callback draws nothing.
class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}
  void DrawPolygon(const b2Vec2*, int32, const b2Color&) override {}
  void DrawSolidPolygon(const b2Vec2*, int32, const b2Color&) override {}
  void DrawCircle(const b2Vec2&, float, const b2Color&) override {}
  void DrawSolidCircle(const b2Vec2&, float, const b2Vec2&, const b2Color&) override {}
  void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override {}
  void DrawTransform(const b2Transform&) override {}
  void DrawPoint(const b2Vec2&, float, const b2Color&) override {}
  CPhysicsWorld* World() const { return world_; }

 private:
  CPhysicsWorld* world_;
};
