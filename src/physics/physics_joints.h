#pragma once
// The joint registry: the joints that scripts made, by id (ids from 1,
// never reused), shared by all worlds. Destroying a body or a world
// deletes its registered joints through it first, so that the kit never
// takes a joint away behind the registry's back.
//
// A record keeps what Box2D does not: Box2D has no rope joint (a rope is a
// distance joint with a maximum length, recorded as type 10), and its
// springs take stiffness and damping where scripts give a frequency and a
// damping ratio, so the record holds both and converts them on every set.
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// Joint types as scripts see them; Box2D numbers its own the same way.
enum PhysicsJointType : int32_t {
  kJointRevolute = 1,
  kJointPrismatic = 2,
  kJointDistance = 3,
  kJointPulley = 4,
  kJointMouse = 5,
  kJointGear = 6,
  kJointWheel = 7,
  kJointWeld = 8,
  kJointFriction = 9,
  kJointRope = 10,
  kJointMotor = 11,
};

struct CPhysicsJoint {
  CPhysicsWorld* world = nullptr;
  b2Joint* joint = nullptr;
  int32_t id = 0;
  int32_t type = 0;  // PhysicsJointType
  float frequency = 0;
  float dampingRatio = 0;

  // Revolute, prismatic and wheel joints: wakes both bodies and switches
  // the motor; other types are left alone.
  void EnableMotor(bool on);
  // The value of a kind (0..24) for this type; 0 for any other. Lengths are
  // in the pixels of `playing`, the world of the room being played (the
  // joint's own world's when null).
  float GetValue(int32_t kind, const CPhysicsWorld* playing) const;
  // Writes a kind this type has; anything else writes nothing.
  void SetValue(int32_t kind, float value);
  // Hands frequency and damping ratio to the kit joint: a distance joint
  // without a frequency is rigid at its length, with one a spring of it.
  void ApplySpring();
};

// Enters a kit joint of a world under the next id.
CPhysicsJoint* Joint_Register(CPhysicsWorld* world, b2Joint* joint, int32_t type);
CPhysicsJoint* Joint_Find(int32_t id);
// The first record (bucket order) holding that kit joint, or null.
CPhysicsJoint* Joint_FindByKitJoint(const b2Joint* joint);
// Takes the record out of the registry and frees it; the kit joint is the
// caller's to destroy. False when the id is not registered.
bool Joint_Unregister(int32_t id);
// For the tests: frees what is registered and starts the ids again at 1.
void Joint_ResetRegistry();
