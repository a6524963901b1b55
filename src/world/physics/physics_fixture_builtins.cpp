// Fixture definitions built by scripts, and binding them to instances.
// Each builtin looks its definition up first; the shape setters then need
// the current room's world for its scale.
#include <algorithm>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "world/physics/physics_builtin_parts.h"
#include "world/physics/physics_builtins.h"
#include "world/physics/room_physics.h"

namespace {

CPhysicsFixture* Definition(const RValue* args) {
  CPhysicsFixture* f = CPhysicsFixture::Find(Arg_GetInt32(args, 0));
  if (!f) Error_ReportText("The physics fixture does not exist");
  return f;
}

// The definition and the scale of the current room's world.
CPhysicsFixture* Scaled(const RValue* args, float* scale) {
  CPhysicsFixture* f = Definition(args);
  if (!f) return nullptr;
  CPhysicsWorld* world = PhysicsBuiltin_World();
  if (!world) return nullptr;
  *scale = world->Scale();
  return f;
}

}  // namespace

PHYSICS_BUILTIN(F_PhysicsFixtureCreate) {
  PhysicsBuiltin_Real(result, CPhysicsFixture::Create()->id);
}

PHYSICS_BUILTIN(F_PhysicsFixtureDelete) {
  CPhysicsFixture::Delete(Arg_GetInt32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetKinematic) {
  if (CPhysicsFixture* f = Definition(args)) f->kinematic = true;
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetAwake) {
  if (CPhysicsFixture* f = Definition(args)) f->awake = Arg_GetBool(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetDensity) {
  if (CPhysicsFixture* f = Definition(args)) f->kit.density = Arg_GetFloat(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetRestitution) {
  if (CPhysicsFixture* f = Definition(args)) f->kit.restitution = Arg_GetFloat(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetFriction) {
  if (CPhysicsFixture* f = Definition(args)) f->kit.friction = std::max(0.0f, Arg_GetFloat(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetCollisionGroup) {
  if (CPhysicsFixture* f = Definition(args))
    f->kit.filter.groupIndex = static_cast<int16_t>(Arg_GetInt32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetSensor) {
  if (CPhysicsFixture* f = Definition(args)) f->kit.isSensor = Arg_GetBool(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetLinearDamping) {
  if (CPhysicsFixture* f = Definition(args)) f->linearDamping = Arg_GetFloat(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetAngularDamping) {
  if (CPhysicsFixture* f = Definition(args)) f->angularDamping = Arg_GetFloat(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetCircleShape) {
  float s = 0;
  if (CPhysicsFixture* f = Scaled(args, &s)) f->SetCircle(Arg_GetFloat(args, 1) * s);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetBoxShape) {
  float s = 0;
  if (CPhysicsFixture* f = Scaled(args, &s)) f->SetBox(Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetEdgeShape) {
  float s = 0;
  if (CPhysicsFixture* f = Scaled(args, &s))
    f->SetEdge(Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
               Arg_GetFloat(args, 4) * s);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetPolygonShape) {
  if (CPhysicsFixture* f = Definition(args)) f->SetPolygon();
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetChainShape) {
  if (CPhysicsFixture* f = Definition(args)) f->SetChain(Arg_GetBool(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsFixtureAddPoint) {
  float s = 0;
  CPhysicsFixture* f = Scaled(args, &s);
  if (f && !f->AddPoint(Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s))
    Error_ReportText(
        "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

int32_t Physics_BindFixture(CInstance* self, CInstance* other, int32_t fixture, int32_t target, float offsetX,
                            float offsetY) {
  CPhysicsFixture* f = CPhysicsFixture::Find(fixture);
  if (!f) {
    Error_ReportText("The physics fixture does not exist");
    return -1;
  }
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!world) {
    Error_ReportText("Cannot bind a fixture if no physics world exists for the current room");
    return -1;
  }
  int32_t id = -1;
  PhysicsBuiltin_ForEachTarget(target, self, other, [&](CInstance* i) {
    id = RoomPhysics_Bind(world, f, i, offsetX, offsetY, false);
  });
  return id;
}

PHYSICS_BUILTIN(F_PhysicsFixtureBind) {
  PhysicsBuiltin_Real(result, -1);
  PhysicsBuiltin_Real(result,
                      Physics_BindFixture(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), 0, 0));
}

PHYSICS_BUILTIN(F_PhysicsFixtureBindExt) {
  PhysicsBuiltin_Real(result, -1);
  PhysicsBuiltin_Real(result, Physics_BindFixture(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1),
                                                  Arg_GetFloat(args, 2), Arg_GetFloat(args, 3)));
}
