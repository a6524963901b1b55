#pragma once
// The joint registry: the joints that scripts made, by id (ids from 1,
// never reused), shared by all worlds. Destroying a body or a world
// deletes its registered joints through it first, so that the kit never
// takes a joint away behind the registry's back. The joint builtins fill
// it.
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

struct CPhysicsJoint {
  CPhysicsWorld* world = nullptr;
  b2Joint* joint = nullptr;
  int32_t id = 0;
};

// Enters a kit joint of a world under the next id.
CPhysicsJoint* Joint_Register(CPhysicsWorld* world, b2Joint* joint);
CPhysicsJoint* Joint_Find(int32_t id);
// The first record (bucket order) holding that kit joint, or null.
CPhysicsJoint* Joint_FindByKitJoint(const b2Joint* joint);
// Takes the record out of the registry and frees it; the kit joint is the
// caller's to destroy. False when the id is not registered.
bool Joint_Unregister(int32_t id);
