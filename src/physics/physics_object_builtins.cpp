// Forces, impulses, torque, mass, the material of single fixtures, fixture
// removal and the overlap test, all on self's body. Positions are pixels
// (scaled); forces, impulses, torques, masses and inertia pass unscaled.
#include <algorithm>
#include <cmath>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "physics/physics_builtin_parts.h"
#include "physics/physics_kit.h"
#include "physics/physics_world.h"

namespace {

// Self's body and the current world, checked in that order.
bool SelfInWorld(CInstance* self, CPhysicsObject** o, CPhysicsWorld** world) {
  *o = PhysicsBuiltin_Self(self);
  if (!*o) return false;
  *world = PhysicsBuiltin_World();
  return *world != nullptr;
}

enum class Push { kForce, kImpulse };

void ApplyAt(CInstance* self, const RValue* args, Push kind, bool local) {
  CPhysicsObject* o = nullptr;
  CPhysicsWorld* world = nullptr;
  if (!SelfInWorld(self, &o, &world)) return;
  b2Vec2 point(Arg_GetFloat(args, 0) * world->Scale(), Arg_GetFloat(args, 1) * world->Scale());
  b2Vec2 push(Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
  if (local) {
    point = o->body->GetWorldPoint(point);
    push = o->body->GetWorldVector(push);
  }
  if (kind == Push::kForce)
    o->body->ApplyForce(push, point, true);
  else
    o->body->ApplyLinearImpulse(push, point, true);
}

enum class Material { kDensity, kFriction, kRestitution };

void GetMaterial(RValue& result, CInstance* self, const RValue* args, Material m) {
  PhysicsBuiltin_Real(result, -1);
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (!o) return;
  const b2Fixture* f = o->Fixture(Arg_GetInt32(args, 0));
  if (!f) {
    PhysicsBuiltin_Real(result, 0);
    return;
  }
  const float v = m == Material::kDensity    ? f->GetDensity()
                  : m == Material::kFriction ? f->GetFriction()
                                             : f->GetRestitution();
  PhysicsBuiltin_Real(result, v);
}

// The kit's set-mass-data asserts that the inertia about the centre of
// mass stays positive.
bool MassDataAccepted(const b2Body* body, const b2MassData& m) {
  if (body->GetType() != b2_dynamicBody || body->IsFixedRotation() || m.I <= 0) return true;
  const float mass = m.mass > 0 ? m.mass : 1.0f;
  return m.I - mass * b2Dot(m.center, m.center) > 0;
}

}  // namespace

PHYSICS_BUILTIN(F_PhysicsApplyForce) {
  ApplyAt(self, args, Push::kForce, false);
}

PHYSICS_BUILTIN(F_PhysicsApplyImpulse) {
  ApplyAt(self, args, Push::kImpulse, false);
}

PHYSICS_BUILTIN(F_PhysicsApplyLocalForce) {
  ApplyAt(self, args, Push::kForce, true);
}

PHYSICS_BUILTIN(F_PhysicsApplyLocalImpulse) {
  ApplyAt(self, args, Push::kImpulse, true);
}

PHYSICS_BUILTIN(F_PhysicsApplyAngularImpulse) {
  CPhysicsObject* o = nullptr;
  CPhysicsWorld* world = nullptr;
  if (SelfInWorld(self, &o, &world)) o->body->ApplyAngularImpulse(Arg_GetFloat(args, 0), true);
}

PHYSICS_BUILTIN(F_PhysicsApplyTorque) {
  if (CPhysicsObject* o = PhysicsBuiltin_Self(self)) o->body->ApplyTorque(Arg_GetFloat(args, 0), true);
}

PHYSICS_BUILTIN(F_PhysicsMassProperties) {
  CPhysicsObject* o = nullptr;
  CPhysicsWorld* world = nullptr;
  if (!SelfInWorld(self, &o, &world)) return;
  b2MassData m;
  m.mass = Arg_GetFloat(args, 0);
  m.center.Set(Arg_GetFloat(args, 1) * world->Scale(), Arg_GetFloat(args, 2) * world->Scale());
  m.I = Arg_GetFloat(args, 3);
  if (!MassDataAccepted(o->body, m)) {
    Physics_Refuse("physics_mass_properties: the inertia must exceed the mass times the squared centre distance");
    return;
  }
  o->body->SetMassData(&m);
}

PHYSICS_BUILTIN(F_PhysicsGetDensity) {
  GetMaterial(result, self, args, Material::kDensity);
}

PHYSICS_BUILTIN(F_PhysicsGetFriction) {
  GetMaterial(result, self, args, Material::kFriction);
}

PHYSICS_BUILTIN(F_PhysicsGetRestitution) {
  GetMaterial(result, self, args, Material::kRestitution);
}

PHYSICS_BUILTIN(F_PhysicsSetDensity) {
  PhysicsBuiltin_Real(result, 0);
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (!o) return;
  b2Fixture* f = o->Fixture(Arg_GetInt32(args, 0));
  if (!f) return;
  const float density = Arg_GetFloat(args, 1);
  if (!(density >= 0) || !std::isfinite(density)) {
    Physics_Refuse("physics_set_density: the density must be a number of at least 0");
    return;
  }
  f->SetDensity(density);
  o->body->ResetMassData();
}

PHYSICS_BUILTIN(F_PhysicsSetFriction) {
  PhysicsBuiltin_Real(result, 0);
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (!o) return;
  if (b2Fixture* f = o->Fixture(Arg_GetInt32(args, 0))) f->SetFriction(std::max(0.0f, Arg_GetFloat(args, 1)));
}

PHYSICS_BUILTIN(F_PhysicsSetRestitution) {
  PhysicsBuiltin_Real(result, 0);
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (!o) return;
  if (b2Fixture* f = o->Fixture(Arg_GetInt32(args, 0))) f->SetRestitution(Arg_GetFloat(args, 1));
}

// Fixture ids are never reused: removing one twice finds it once.
PHYSICS_BUILTIN(F_PhysicsRemoveFixture) {
  PhysicsBuiltin_Real(result, -1);
  if (!PhysicsBuiltin_World()) return;
  const int32_t target = Arg_GetInt32(args, 0), id = Arg_GetInt32(args, 1);
  PhysicsBuiltin_ForEachTarget(target, self, other, [&](CInstance* i) {
    CPhysicsObject* o = i->physicsObject;
    if (!o || !o->body) return;
    const bool found = o->Fixture(id) != nullptr;
    PhysicsBuiltin_Real(result, found ? 1 : 0);
    if (found) o->world->DestroyFixture(o, id);
  });
}

// Self's fixtures at the trial transform against each selected body's
// fixtures where they are.
PHYSICS_BUILTIN(F_PhysicsTestOverlap) {
  PhysicsBuiltin_Real(result, 0);
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (!o) return;
  int32_t target = Arg_GetInt32(args, 3);
  if (target == -1) target = self->id;
  CPhysicsWorld* world = PhysicsBuiltin_World();
  if (!world) return;
  const b2Transform trial(b2Vec2(Arg_GetFloat(args, 0) * world->Scale(), Arg_GetFloat(args, 1) * world->Scale()),
                          b2Rot(Arg_GetFloat(args, 2) * kPhysicsPi / 180.0f));
  bool overlap = false;
  PhysicsBuiltin_ForEachTarget(target, self, other, [&](CInstance* i) {
    const CPhysicsObject* p = i->physicsObject;
    if (overlap || !p || !p->body) return;
    for (b2Fixture* a = o->body->GetFixtureList(); a && !overlap; a = a->GetNext())
      for (b2Fixture* b = p->body->GetFixtureList(); b && !overlap; b = b->GetNext())
        overlap = b2TestOverlap(a->GetShape(), 0, b->GetShape(), 0, trial, p->body->GetTransform());
  });
  if (overlap) PhysicsBuiltin_Real(result, 1);
}
