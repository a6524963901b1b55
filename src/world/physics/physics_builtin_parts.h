#pragma once
// What the physics builtin families share: their signature, the messages
// of a missing room, world or physics object, the walk over the instances
// a target selects, and the builtins each family file defines.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "world/instance.h"
#include "world/object_lists.h"

class CPhysicsWorld;
struct CPhysicsObject;

#define PHYSICS_BUILTIN(name)                                                  \
  void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
            [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

extern const char* const kPhysicsNoWorld;
extern const char* const kPhysicsNoRoom;
extern const char* const kPhysicsNoObject;

// The current room's world; null after reporting kPhysicsNoWorld.
CPhysicsWorld* PhysicsBuiltin_World();
// Self's physics record; null after reporting kPhysicsNoObject.
CPhysicsObject* PhysicsBuiltin_Self(CInstance* self);
void PhysicsBuiltin_Real(RValue& result, double value);

// The instance a joint builtin names: -1 self, -2 other, an object index
// (below 100000) its earliest-made instance in play, of it or of its
// descendants; any other id an instance id. Null when there is none.
CInstance* Physics_FindInstance(int32_t id, CInstance* self, CInstance* other);

// Calls f for each instance the target selects that is in play.
template <typename F>
void PhysicsBuiltin_ForEachTarget(int32_t target, CInstance* self, CInstance* other, F&& f) {
  InstanceIterator it;
  InstanceIterator_Begin(&it, target, AsObject(self), AsObject(other), false);
  for (KKObjectBase* o; (o = InstanceIterator_Current(&it)) != nullptr; InstanceIterator_Next(&it)) {
    if (o->objectKind != OBJECT_KIND_INSTANCE) continue;
    CInstance* i = AsInstance(o);
    if (!i->OutOfPlay()) f(i);
  }
}

// World builtins.
TQL_BuiltinSignature F_PhysicsWorldCreate, F_PhysicsWorldGravity, F_PhysicsWorldUpdateSpeed,
    F_PhysicsWorldUpdateIterations, F_PhysicsPauseEnable;
// Fixture definitions and binding.
TQL_BuiltinSignature F_PhysicsFixtureCreate, F_PhysicsFixtureSetKinematic, F_PhysicsFixtureSetAwake,
    F_PhysicsFixtureSetDensity, F_PhysicsFixtureSetRestitution, F_PhysicsFixtureSetFriction,
    F_PhysicsFixtureSetCollisionGroup, F_PhysicsFixtureSetSensor, F_PhysicsFixtureSetLinearDamping,
    F_PhysicsFixtureSetAngularDamping, F_PhysicsFixtureSetCircleShape, F_PhysicsFixtureSetBoxShape,
    F_PhysicsFixtureSetEdgeShape, F_PhysicsFixtureSetPolygonShape, F_PhysicsFixtureSetChainShape,
    F_PhysicsFixtureAddPoint, F_PhysicsFixtureBind, F_PhysicsFixtureBindExt, F_PhysicsFixtureDelete;
// Object operations.
TQL_BuiltinSignature F_PhysicsApplyForce, F_PhysicsApplyImpulse, F_PhysicsApplyAngularImpulse,
    F_PhysicsApplyLocalForce, F_PhysicsApplyLocalImpulse, F_PhysicsApplyTorque, F_PhysicsMassProperties,
    F_PhysicsTestOverlap, F_PhysicsRemoveFixture, F_PhysicsGetFriction, F_PhysicsGetDensity,
    F_PhysicsGetRestitution, F_PhysicsSetFriction, F_PhysicsSetDensity, F_PhysicsSetRestitution;
// Joints.
TQL_BuiltinSignature F_PhysicsJointDistanceCreate, F_PhysicsJointRopeCreate, F_PhysicsJointRevoluteCreate,
    F_PhysicsJointPrismaticCreate, F_PhysicsJointPulleyCreate, F_PhysicsJointWheelCreate,
    F_PhysicsJointGearCreate, F_PhysicsJointWeldCreate, F_PhysicsJointFrictionCreate,
    F_PhysicsJointEnableMotor, F_PhysicsJointGetValue, F_PhysicsJointSetValue, F_PhysicsJointDelete;
// Debug drawing.
TQL_BuiltinSignature F_PhysicsWorldDrawDebug, F_PhysicsDrawDebug;
// Particles, groups and their drawing.
TQL_BuiltinSignature F_PhysicsParticleCreate, F_PhysicsParticleDelete, F_PhysicsParticleDeleteRegionCircle,
    F_PhysicsParticleDeleteRegionBox, F_PhysicsParticleDeleteRegionPoly, F_PhysicsParticleSetFlags,
    F_PhysicsParticleSetCategoryFlags, F_PhysicsParticleDraw, F_PhysicsParticleDrawExt,
    F_PhysicsParticleCount, F_PhysicsParticleGetData, F_PhysicsParticleGetDataParticle,
    F_PhysicsParticleGroupBegin, F_PhysicsParticleGroupCircle, F_PhysicsParticleGroupBox,
    F_PhysicsParticleGroupPolygon, F_PhysicsParticleGroupAddPoint, F_PhysicsParticleGroupEnd,
    F_PhysicsParticleGroupJoin, F_PhysicsParticleGroupDelete, F_PhysicsParticleGroupCount,
    F_PhysicsParticleGroupGetData, F_PhysicsParticleGroupGetMass, F_PhysicsParticleGroupGetInertia,
    F_PhysicsParticleGroupGetCentreX, F_PhysicsParticleGroupGetCentreY, F_PhysicsParticleGroupGetVelX,
    F_PhysicsParticleGroupGetVelY, F_PhysicsParticleGroupGetAngVel, F_PhysicsParticleGroupGetX,
    F_PhysicsParticleGroupGetY, F_PhysicsParticleGroupGetAngle, F_PhysicsParticleSetGroupFlags,
    F_PhysicsParticleGetGroupFlags, F_PhysicsParticleGetMaxCount, F_PhysicsParticleGetRadius,
    F_PhysicsParticleGetDensity, F_PhysicsParticleGetDamping, F_PhysicsParticleGetGravityScale,
    F_PhysicsParticleSetMaxCount, F_PhysicsParticleSetRadius, F_PhysicsParticleSetDensity,
    F_PhysicsParticleSetDamping, F_PhysicsParticleSetGravityScale;
