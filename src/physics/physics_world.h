#pragma once
// The physics world of a room and the physics records of its instances,
// over Box2D. This is the small part that the builtin physics variables
// need (bodies made from an object's fixture, their state read and written,
// and the contact points of the collision being reported); stepping the
// world and the physics builtins come with the physics subsystem proper.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

class CInstance;
class CPhysicsWorld;
struct CRoom;

// One instance's body. prevX and prevY are the body's position (metres) at
// the previous world step.
struct CPhysicsObject {
  CPhysicsWorld* world = nullptr;  // the world that owns the body
  b2Body* body = nullptr;
  CInstance* instance = nullptr;
  float prevX = 0, prevY = 0;

  // Degrees to radians; the body keeps its position and wakes.
  void SetRotation(float degrees);
  // Degrees per second; a static body keeps its angular velocity.
  void SetAngularVelocity(float degreesPerSecond);
  // Metres and metres per second.
  void SetPosition(float x, float y);
  void SetLinearVelocity(float x, float y);
};

// The contact that a collision event is reporting: the two instances, the
// contact points in metres and the normal (from a toward b).
struct PhysicsContact {
  CInstance* a = nullptr;
  CInstance* b = nullptr;
  int32_t pointCount = 0;
  b2Vec2 points[b2_maxManifoldPoints];
  b2Vec2 normal{0, 0};
};

class CPhysicsWorld {
 public:
  // scale: metres per pixel; updateSpeed: world steps per second.
  explicit CPhysicsWorld(float scale, int32_t updateSpeed = 60);
  ~CPhysicsWorld();
  CPhysicsWorld(const CPhysicsWorld&) = delete;
  CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

  float Scale() const { return scale_; }
  int32_t UpdateSpeed() const { return updateSpeed_; }
  b2World& World() { return world_; }

  // The contact being reported; none when null.
  void SetCurrentContact(const PhysicsContact* contact);
  // Points of the current contact when the instance is one of its two, else 0.
  int32_t GetCollisionPointCount(const CInstance* instance) const;
  // Point n in room units; false when the instance is not part of the
  // contact or n is past its points.
  bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
  bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

 private:
  bool Involves(const CInstance* instance, int32_t n) const;

  float scale_;
  int32_t updateSpeed_;
  b2World world_;
  PhysicsContact contact_;
  bool hasContact_ = false;
};

// What the physics layer needs of the rooms: the world of a room (null for
// a room without physics). The room module installs it.
struct PhysicsHooks {
  CPhysicsWorld* (*worldOf)(CRoom* room) = nullptr;
};
PhysicsHooks& Physics_Hooks();
CPhysicsWorld* Physics_WorldOf(CRoom* room);

// Installs body creation and destruction and the world scale into the
// instance hooks, and the physics variable accessors.
void Physics_Install();
void PhysicsVariables_Install();
