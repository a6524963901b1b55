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
