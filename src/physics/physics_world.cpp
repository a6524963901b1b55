// The world record and its steps: the kit's sub-steps with the particles
// and the check for runaway bodies after each.
#include "physics/physics_world.h"

#include <cmath>
#include <vector>

#include "core/memory/memory_manager.h"
#include "physics/physics_contacts.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_joints.h"
#include "physics/physics_kit.h"
#include "physics/physics_particles.h"

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
    : world_(new b2World(b2Vec2(0, 10))), updateSpeed_(updateSpeed), scale_(scale) {
  SetUp();
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& tmpl)
    : world_(new b2World(tmpl.world_->GetGravity())),
      updateSpeed_(tmpl.updateSpeed_),
      iterations_(tmpl.iterations_),
      scale_(tmpl.scale_) {
  SetUp();
}

void CPhysicsWorld::SetUp() {
  paused_ = false;
  currentContact_ = nullptr;
  listener_ = new CRunnerContactListener(this);
  world_->SetContactListener(listener_);
  filter_ = new PhysicsCategoryFilter();
  world_->SetContactFilter(filter_);
  for (PhysicsCategory& c : categories_) c = PhysicsCategory{};
  drawer_ = new CPhysicsDebugRender(this);
  world_->SetDebugDraw(drawer_);
  particles_ = new CPhysicsParticleSystem(world_);
  pendingGroup_ = new PhysicsParticleGroupDef();
}

// The owners release their records first (the room's world goes through
// RoomPhysics_DeleteWorld); a record still here loses its body and world,
// so that a late release touches neither. Then the registered joints go
// through the registry, and the kit takes the rest.
CPhysicsWorld::~CPhysicsWorld() {
  for (int32_t k = 0; k < particleGroupCapacity_; ++k) FreeParticleGroupSlot(k);
  world_->SetContactListener(nullptr);
  delete listener_;
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    if (CPhysicsObject* o = Physics_ObjectOf(b)) {
      o->body = nullptr;
      o->world = nullptr;
      o->fixtures.Clear(static_cast<CHash<b2Fixture>::ClearMode>(0));
    }
  }
  std::vector<int32_t> joints;
  for (b2Joint* j = world_->GetJointList(); j; j = j->GetNext())
    if (CPhysicsJoint* record = Joint_FindByKitJoint(j)) joints.push_back(record->id);
  for (int32_t id : joints) DeleteJoint(id);
  world_->SetContactFilter(nullptr);
  world_->SetDebugDraw(nullptr);
  delete particles_;
  delete pendingGroup_;
  delete world_;
  delete filter_;
  delete drawer_;
  KK_FREE(particleGroups_);
}

void CPhysicsWorld::SetGravity(float x, float y) {
  world_->SetGravity(b2Vec2(x, y));
  if (x == 0 && y == 0) return;
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

CPhysicsJoint* CPhysicsWorld::CreateJoint(const b2JointDef& definition, int32_t type) {
  if (world_->IsLocked()) return nullptr;
  b2Joint* joint = world_->CreateJoint(&definition);
  return Joint_Register(this, joint, type != 0 ? type : definition.type);
}

bool CPhysicsWorld::DeleteJoint(int32_t id) {
  CPhysicsJoint* record = Joint_Find(id);
  if (!record) return false;
  if (record->world != this) return record->world->DeleteJoint(id);
  b2Joint* joint = record->joint;
  std::vector<b2Joint*> gears;
  for (b2Joint* j = world_->GetJointList(); j; j = j->GetNext()) {
    if (j->GetType() != e_gearJoint) continue;
    auto* gear = static_cast<b2GearJoint*>(j);
    if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) gears.push_back(j);
  }
  for (b2Joint* gear : gears) {
    if (CPhysicsJoint* g = Joint_FindByKitJoint(gear))
      DeleteJoint(g->id);
    else
      world_->DestroyJoint(gear);
  }
  Joint_Unregister(id);
  world_->DestroyJoint(joint);
  return true;
}

int32_t CPhysicsWorld::AddParticleGroup(CPhysicsParticleGroup* group) {
  for (int32_t k = 0; k < particleGroupCapacity_; ++k)
    if (!particleGroups_[k]) {
      particleGroups_[k] = group;
      return k;
    }
  const int32_t slot = particleGroupCapacity_;
  const int32_t capacity = (particleGroupCapacity_ * 3 + 3) / 2;
  auto* grown = static_cast<CPhysicsParticleGroup**>(KK_CALLOC(sizeof(CPhysicsParticleGroup*) * capacity));
  for (int32_t k = 0; k < particleGroupCapacity_; ++k) grown[k] = particleGroups_[k];
  KK_FREE(particleGroups_);
  particleGroups_ = grown;
  particleGroupCapacity_ = capacity;
  particleGroups_[slot] = group;
  return slot;
}

CPhysicsParticleGroup* CPhysicsWorld::ParticleGroup(int32_t slot) const {
  return slot >= 0 && slot < particleGroupCapacity_ ? particleGroups_[slot] : nullptr;
}

// The group's particles go at the next step; its record goes now.
void CPhysicsWorld::FreeParticleGroupSlot(int32_t slot) {
  CPhysicsParticleGroup* group = ParticleGroup(slot);
  if (!group) return;
  particleGroups_[slot] = nullptr;
  particles_->DestroyGroup(group);
}

void CPhysicsWorld::JoinParticleGroups(int32_t slotA, int32_t slotB) {
  CPhysicsParticleGroup* a = ParticleGroup(slotA);
  CPhysicsParticleGroup* b = ParticleGroup(slotB);
  if (!a || !b || a == b) return;
  particleGroups_[slotB] = nullptr;
  particles_->JoinGroups(a, b);
}

void CPhysicsWorld::RememberPositions() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    if (CPhysicsObject* o = Physics_ObjectOf(b)) {
      o->prevX = b->GetPosition().x;
      o->prevY = b->GetPosition().y;
    }
  }
}

// Every value the kit is given is within its bounds, but together (a far
// anchor on a long lever, a near-singular joint) they can still throw a
// body out of range or to NaN in a step. Such a body goes back to where it
// was before this frame's steps, stopped, and loses its joints: their kept
// impulses would throw it again at the next step. Its record joins the
// runaways, for the room to say whose body it was.
void CPhysicsWorld::ContainRunaways() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    if (Physics_Within({p.x, p.y}, kPhysicsMaxMetres) &&
        Physics_Within({v.x, v.y, b->GetAngularVelocity(), b->GetAngle()}, kPhysicsMaxAmount))
      continue;
    const CPhysicsObject* o = Physics_ObjectOf(b);
    b2Vec2 back = o ? b2Vec2(o->prevX, o->prevY) : b2Vec2_zero;
    if (!Physics_Within({back.x, back.y}, kPhysicsMaxMetres)) back.SetZero();
    runaways_.push_back(o);
    // One at a time from the list as it stands: a joint's deletion takes
    // the gears over it too.
    while (b2JointEdge* j = b->GetJointList()) {
      if (CPhysicsJoint* record = Joint_FindByKitJoint(j->joint))
        DeleteJoint(record->id);
      else
        world_->DestroyJoint(j->joint);
    }
    b->SetTransform(back, Physics_Within({b->GetAngle()}, kPhysicsMaxAmount) ? b->GetAngle() : 0.0f);
    b->SetLinearVelocity(b2Vec2_zero);
    b->SetAngularVelocity(0);
  }
}

void CPhysicsWorld::Step(int32_t speed) {
  runaways_.clear();
  if (speed <= 0) return;
  RememberPositions();
  if (updateSpeed_ > 0) {
    const float dt = 1.0f / static_cast<float>(updateSpeed_);
    for (float e = static_cast<float>(updateSpeed_) / static_cast<float>(speed); e > 0; e -= 1.0f) {
      const float step = e > 1 ? dt : e * dt;
      world_->Step(step, iterations_, iterations_);
      ContainRunaways();
      particles_->Step(step);
    }
  }
  world_->ClearForces();
}
