// Forces, impulses, torque, mass, the material of single fixtures, fixture
// removal and the overlap test, all on self's body. Positions are pixels
// (scaled); forces, impulses, torques, masses and inertia pass unscaled.
#include <algorithm>
#include <cmath>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "physics/physics_kit.h"
#include "physics/physics_world.h"
#include "world/physics/physics_builtin_parts.h"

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
  if (!Physics_Within({point.x, point.y}, kPhysicsMaxMetres) ||
      !Physics_Within({push.x, push.y}, kPhysicsMaxAmount)) {
    Physics_Refuse(kind == Push::kForce ? "physics_apply_force: the point or the force is out of range"
                                        : "physics_apply_impulse: the point or the impulse is out of range");
    return;
  }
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

// Every amount an apply builtin passes on unscaled.
bool AmountAccepted(const char* name, float value) {
  if (Physics_Within({value}, kPhysicsMaxAmount)) return true;
  return Physics_RefuseF("%s: the value is out of range", name);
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
  if (SelfInWorld(self, &o, &world) && AmountAccepted("physics_apply_angular_impulse", Arg_GetFloat(args, 0)))
    o->body->ApplyAngularImpulse(Arg_GetFloat(args, 0), true);
}

PHYSICS_BUILTIN(F_PhysicsApplyTorque) {
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (o && AmountAccepted("physics_apply_torque", Arg_GetFloat(args, 0)))
    o->body->ApplyTorque(Arg_GetFloat(args, 0), true);
}

PHYSICS_BUILTIN(F_PhysicsMassProperties) {
  CPhysicsObject* o = nullptr;
  CPhysicsWorld* world = nullptr;
  if (!SelfInWorld(self, &o, &world)) return;
  b2MassData m;
  m.mass = Arg_GetFloat(args, 0);
  m.center.Set(Arg_GetFloat(args, 1) * world->Scale(), Arg_GetFloat(args, 2) * world->Scale());
  m.I = Arg_GetFloat(args, 3);
  // Only a body the kit moves takes mass data; the kit asserts that the
  // inertia about the centre of mass stays positive.
  if (o->body->GetType() == b2_dynamicBody && (!Physics_Within({m.center.x, m.center.y}, kPhysicsMaxMetres) ||
                                               !Physics_MassDataIsSound(m, o->body->IsFixedRotation()))) {
    Physics_Refuse(
        "physics_mass_properties: the inertia must exceed the mass times the squared centre distance");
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
  if (!(density >= 0) || density > kPhysicsMaxAmount) {
    Physics_Refuse("physics_set_density: the density must be a number from 0 to 1e9");
    return;
  }
  if (o->body->GetType() == b2_dynamicBody &&
      !Physics_MassIsSound(Physics_BodyParts(o->body, nullptr, f, density), o->body->IsFixedRotation())) {
    Physics_Refuse("physics_set_density: the body's mass or inertia would be out of range");
    return;
  }
  f->SetDensity(density);
  o->body->ResetMassData();
}

PHYSICS_BUILTIN(F_PhysicsSetFriction) {
  PhysicsBuiltin_Real(result, 0);
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (!o) return;
  b2Fixture* f = o->Fixture(Arg_GetInt32(args, 0));
  if (f && AmountAccepted("physics_set_friction", Arg_GetFloat(args, 1)))
    f->SetFriction(std::max(0.0f, Arg_GetFloat(args, 1)));
}

PHYSICS_BUILTIN(F_PhysicsSetRestitution) {
  PhysicsBuiltin_Real(result, 0);
  CPhysicsObject* o = PhysicsBuiltin_Self(self);
  if (!o) return;
  b2Fixture* f = o->Fixture(Arg_GetInt32(args, 0));
  if (f && AmountAccepted("physics_set_restitution", Arg_GetFloat(args, 1)))
    f->SetRestitution(Arg_GetFloat(args, 1));
}

// Fixture ids are never reused: removing one twice finds it once.
PHYSICS_BUILTIN(F_PhysicsRemoveFixture) {
  PhysicsBuiltin_Real(result, -1);
  if (!PhysicsBuiltin_World()) return;
  const int32_t target = Arg_GetInt32(args, 0), id = Arg_GetInt32(args, 1);
  PhysicsBuiltin_ForEachTarget(target, self, other, [&](CInstance* i) {
    CPhysicsObject* o = i->physicsObject;
    if (!o || !o->body) return;
    const b2Fixture* f = o->Fixture(id);
    PhysicsBuiltin_Real(result, f ? 1 : 0);
    // The kit resets the mass of what is left, which must stay sound.
    if (f && o->body->GetType() == b2_dynamicBody &&
        !Physics_MassIsSound(Physics_BodyParts(o->body, f), o->body->IsFixedRotation())) {
      Physics_Refuse("physics_remove_fixture: the rest of the body would have an inertia out of range");
      PhysicsBuiltin_Real(result, 0);
      return;
    }
    if (f) o->world->DestroyFixture(o, id);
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
  const float x = Arg_GetFloat(args, 0) * world->Scale(), y = Arg_GetFloat(args, 1) * world->Scale();
  if (!Physics_Within({x, y}, kPhysicsMaxMetres) ||
      !Physics_Within({Arg_GetFloat(args, 2)}, kPhysicsMaxAmount)) {
    Physics_Refuse("physics_test_overlap: the position or the angle is out of range");
    return;
  }
  const b2Transform trial(
      b2Vec2(Arg_GetFloat(args, 0) * world->Scale(), Arg_GetFloat(args, 1) * world->Scale()),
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
