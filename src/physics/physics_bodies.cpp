// Bodies of owners, the fixtures bound to them and the collision
// categories. Which fixtures touch is not the script's choice: every
// object with collision events owns one of the world's 32 categories, and
// its mask holds the categories of exactly the objects it has collision
// events with (the binding's claim names them). An object without
// collision events touches nothing (unless a shared positive group says
// otherwise).
#include <cmath>
#include <vector>

#include "core/errors/error.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joints.h"
#include "physics/physics_kit.h"
#include "physics/physics_world.h"

namespace {

b2Vec2 Rotated(b2Vec2 v, float angle) {
  if (v.x == 0 && v.y == 0) return v;
  const float c = std::cos(angle), s = std::sin(angle);
  return b2Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

float BodyAngle(const PhysicsBinding& b) {
  return -b.angle * kPhysicsPi / 180.0f;
}

b2BodyType TypeOf(const CPhysicsFixture* d) {
  if (d->kit.density > 0) return b2_dynamicBody;
  return d->kinematic ? b2_kinematicBody : b2_staticBody;
}

// The kit fixture: the definition's material on its shape (already moved
// into place), with the 32-bit filter in its user data.
b2Fixture* MakeFixture(b2Body* body, const CPhysicsFixture* d, const b2Shape* shape) {
  b2FixtureDef fd = d->kit;
  fd.shape = shape;
  // The kit takes no negative density: its mass would turn inside out.
  fd.density = std::fmax(0.0f, d->kit.density);
  fd.userData.pointer = PhysicsFilter_UserData(d->categoryBits, d->maskBits);
  return body->CreateFixture(&fd);
}

// What the kit would assert on, or overflow with, is refused before it is
// given any of it: the material, where the owner stands, the shape in place
// and, for a body the kit moves, the mass the new fixture leaves.
bool BindingIsSound(const CPhysicsFixture* d, const PhysicsBinding& i, const b2Vec2& at, const b2Shape* shape,
                    const b2Body* body, b2BodyType type) {
  const char* name = i.name;
  if (!Physics_Within(
          {d->kit.density, d->kit.friction, d->kit.restitution, d->linearDamping, d->angularDamping},
          kPhysicsMaxAmount) ||
      d->linearDamping < 0 || d->angularDamping < 0)
    return Physics_RefuseF("The fixture's material for %s is out of range (damping from 0 to 1e9)", name);
  if (!Physics_Within({at.x, at.y}, kPhysicsMaxMetres) || !Physics_Within({i.angle}, kPhysicsMaxAmount))
    return Physics_RefuseF("The instance of %s stands too far out for a physics body", name);
  if (!shape || !Physics_ShapeIsSound(*shape))
    return Physics_RefuseF("The fixture's shape for %s is out of range or has no extent", name);
  if (type != b2_dynamicBody) return true;
  std::vector<PhysicsShapeMass> parts;
  if (body) parts = Physics_BodyParts(body);
  parts.push_back({shape, std::fmax(0.0f, d->kit.density)});
  if (!Physics_MassIsSound(parts, body && body->IsFixedRotation()))
    return Physics_RefuseF("The fixture for %s would give its body a mass or inertia out of range", name);
  return true;
}

}  // namespace

CPhysicsObject* Physics_ObjectOf(const b2Body* body) {
  return reinterpret_cast<CPhysicsObject*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

int32_t CPhysicsWorld::TakeCategory(const PhysicsCategoryClaim& claim, bool* failed) {
  *failed = false;
  const std::vector<int32_t>& partners = claim.partners;
  if (partners.empty()) return -1;
  const int32_t e = claim.object;
  int32_t r = -1;
  for (int32_t k = 0; k < kPhysicsCategoryCount && r < 0; ++k)
    if (categories_[k].object == e) r = k;
  for (int32_t k = 0; k < kPhysicsCategoryCount && r < 0; ++k) {
    if (categories_[k].object != -1) continue;
    categories_[k] = {e, 1u << k, 0};
    filtersChanged_ = true;
    r = k;
  }
  if (r < 0) {
    *failed = true;
    Error_Report(
        "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
        "overheads where possible.",
        claim.objectName ? claim.objectName : "");
    return -1;
  }
  for (int32_t partner : partners) {
    for (PhysicsCategory& k : categories_) {
      if (k.object != partner) continue;
      const uint32_t mask = categories_[r].mask | k.bits, other = k.mask | categories_[r].bits;
      if (mask != categories_[r].mask || other != k.mask) filtersChanged_ = true;
      categories_[r].mask = mask;
      k.mask = other;
    }
  }
  return r;
}

int32_t CPhysicsWorld::AssignCollisionCategory(const PhysicsCategoryClaim& claim) {
  bool failed = false;
  return TakeCategory(claim, &failed);
}

// Fixtures made before a binding that took a slot or grew a mask take the
// new bits.
void CPhysicsWorld::RefreshFilters() {
  if (!filtersChanged_) return;
  filtersChanged_ = false;
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    const CPhysicsObject* o = Physics_ObjectOf(b);
    if (!o || o->category < 0) continue;
    const PhysicsCategory& c = categories_[o->category];
    const uintptr_t word = PhysicsFilter_UserData(c.bits, c.mask);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      if (f->GetUserData().pointer == word) continue;
      f->GetUserData().pointer = word;
      f->Refilter();
    }
  }
}

int32_t CPhysicsWorld::CreateBody(CPhysicsFixture* d, const PhysicsBinding& binding, float offsetX,
                                  float offsetY, bool offsetMovesBody, CPhysicsObject** made) {
  const PhysicsShapeReady ready = d->Prepare(binding.name);
  if (ready == PhysicsShapeReady::kFailed) return -1;
  if (ready == PhysicsShapeReady::kNoShape) {
    Error_Report("No fixture shape data present for %s\n", binding.name);
    return -1;
  }
  const b2BodyType fixtureType = TypeOf(d);
  const float h = BodyAngle(binding);
  const b2Vec2 offset(offsetX, offsetY);
  CPhysicsObject* existing = binding.existing;
  b2Vec2 at(binding.x, binding.y);
  if (!existing && offsetMovesBody) at -= Rotated(offset, h);
  at = scale_ * at;
  const b2Vec2 shift = existing || !offsetMovesBody ? Rotated(scale_ * offset, h) : b2Vec2_zero;
  std::unique_ptr<b2Shape> shape = Physics_Within({shift.x, shift.y}, kPhysicsMaxMetres)
                                       ? PhysicsShape_MovedCopy(*d->Shape(), shift)
                                       : nullptr;
  const b2Body* body = existing ? existing->body : nullptr;
  const b2BodyType type = body && body->GetFixtureList() ? body->GetType() : fixtureType;
  if (!BindingIsSound(d, binding, body ? body->GetPosition() : at, shape.get(), body, type)) return -1;

  bool failed = false;
  const int32_t c = TakeCategory(binding.category, &failed);
  if (failed) return -1;
  d->categoryBits = c >= 0 ? categories_[c].bits : 0;
  d->maskBits = c >= 0 ? categories_[c].mask : 0;

  if (CPhysicsObject* o = existing) {
    if (o->body->GetFixtureList() == nullptr) o->body->SetType(type);
    const int32_t id = o->AddFixture(MakeFixture(o->body, d, shape.get()));
    RefreshFilters();
    return id;
  }

  b2BodyDef bd;
  bd.type = type;
  bd.angle = h;
  bd.linearDamping = d->linearDamping;
  bd.angularDamping = d->angularDamping;
  bd.allowSleep = true;
  bd.awake = d->awake;
  bd.position = at;
  auto* o = new CPhysicsObject();
  bd.userData.pointer = reinterpret_cast<uintptr_t>(o);
  b2Body* kitBody = world_->CreateBody(&bd);
  o->world = this;
  o->body = kitBody;
  o->owner = binding.owner;
  if (offsetMovesBody) {
    o->offsetX = offsetX;
    o->offsetY = offsetY;
  }
  o->prevX = bd.position.x;
  o->prevY = bd.position.y;
  o->category = c;
  *made = o;
  const int32_t id = o->AddFixture(MakeFixture(kitBody, d, shape.get()));
  RefreshFilters();
  return id;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* o) {
  if (!o->body || o->world != this) return;
  std::vector<int32_t> joints;
  for (b2JointEdge* j = o->body->GetJointList(); j; j = j->next)
    if (CPhysicsJoint* record = Joint_FindByKitJoint(j->joint)) joints.push_back(record->id);
  for (int32_t id : joints) DeleteJoint(id);
  for (b2Fixture* f = o->body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
  world_->DestroyBody(o->body);
  o->body = nullptr;
}

void CPhysicsWorld::DestroyFixture(CPhysicsObject* o, int32_t fixtureId) {
  b2Fixture* f = nullptr;
  if (!o->fixtures.Remove(fixtureId, &f) || !f) return;
  ForgetFixture(f);
  o->body->DestroyFixture(f);
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
  const int32_t id = nextFixtureId++;
  bool onBody = fixture == nullptr;
  for (b2Fixture* f = body->GetFixtureList(); f && !onBody; f = f->GetNext()) onBody = f == fixture;
  if (onBody) fixtures.Insert(id, fixture);
  return id;
}

void CPhysicsObject::Destroy() {
  if (world) world->DestroyBody(this);
  fixtures.Clear(static_cast<CHash<b2Fixture>::ClearMode>(0));
}

// Each setter refuses what the kit could not step with: a number past the
// bounds (or none) would come back from the step as NaN.
void CPhysicsObject::SetPosition(float x, float y) {
  if (!Physics_Within({x, y}, kPhysicsMaxMetres)) {
    Physics_Refuse("phy_position: the position is out of range");
    return;
  }
  body->SetTransform(b2Vec2(x, y), body->GetAngle());
  body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
  if (!Physics_Within({degrees}, kPhysicsMaxAmount)) {
    Physics_Refuse("phy_rotation: the angle is out of range");
    return;
  }
  body->SetTransform(body->GetPosition(), degrees * kPhysicsPi / 180.0f);
  body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float x, float y) {
  if (!Physics_Within({x, y}, kPhysicsMaxAmount)) {
    Physics_Refuse("phy_speed: the velocity is out of range");
    return;
  }
  if (x * x + y * y > 0 && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
  body->SetLinearVelocity(b2Vec2(x, y));
  body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
  if (!Physics_Within({degreesPerSecond}, kPhysicsMaxAmount)) {
    Physics_Refuse("phy_angular_velocity: the velocity is out of range");
    return;
  }
  body->SetAngularVelocity(degreesPerSecond * kPhysicsPi / 180.0f);
  body->SetAwake(true);
}

void CPhysicsObject::SetDamping(bool angular, float value) {
  if (!Physics_Within({value}, kPhysicsMaxAmount) || value < 0) {
    Physics_Refuse("phy_damping: the damping must be a number from 0 to 1e9");
    return;
  }
  if (angular)
    body->SetAngularDamping(value);
  else
    body->SetLinearDamping(value);
}

// Letting a body turn again has the kit reset its mass about the centre.
void CPhysicsObject::SetFixedRotation(bool fixed) {
  if (!fixed && body->GetType() == b2_dynamicBody && !Physics_MassIsSound(Physics_BodyParts(body), false)) {
    Physics_Refuse("phy_fixed_rotation: the body's inertia is out of range");
    return;
  }
  body->SetFixedRotation(fixed);
}
