#include "physics/physics_joints.h"

#include "core/objects/id_table.h"

namespace {

CHash<CPhysicsJoint>& Registry() {
  static auto* registry = new CHash<CPhysicsJoint>(64);
  return *registry;
}

int32_t g_lastJointId = 0;

}  // namespace

CPhysicsJoint* Joint_Register(CPhysicsWorld* world, b2Joint* joint) {
  auto* record = new CPhysicsJoint{world, joint, ++g_lastJointId};
  Registry().Insert(record->id, record);
  return record;
}

CPhysicsJoint* Joint_Find(int32_t id) {
  return Registry().Find(id);
}

CPhysicsJoint* Joint_FindByKitJoint(const b2Joint* joint) {
  CPhysicsJoint* found = nullptr;
  Registry().ForEach([&](int32_t, CPhysicsJoint* record) {
    if (!found && record->joint == joint) found = record;
  });
  return found;
}

bool Joint_Unregister(int32_t id) {
  CPhysicsJoint* record = nullptr;
  if (!Registry().Remove(id, &record)) return false;
  delete record;
  return true;
}
