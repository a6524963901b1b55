// The world record and its per-frame update: paths, the kit's sub-steps,
// the write-back of bodies to their instances, then the collision events
// of the contacts the steps gathered.
#include "physics/physics_world.h"

#include <cmath>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/debug_counters.h"
#include "core/memory/memory_manager.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room_hooks.h"
#include "world/variables/global_variables.h"
#include "physics/physics_contacts.h"
#include "physics/physics_debug_draw.h"
#include "physics/physics_joints.h"
#include "physics/physics_kit.h"
#include "physics/physics_particles.h"

namespace {

// Frees the current contact on every way out of the events.
struct CurrentContactScope {
  CPhysicsWorld* world;
  ~CurrentContactScope() { world->SetCurrentContact(nullptr); }
};

}  // namespace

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

// Every instance whose body is in this world loses its physics record
// first, whatever list it is on, so that no record outlives its body; then
// the registered joints go through the registry, and the kit takes the rest.
CPhysicsWorld::~CPhysicsWorld() {
  for (int32_t k = 0; k < particleGroupCapacity_; ++k) FreeParticleGroupSlot(k);
  world_->SetContactListener(nullptr);
  delete listener_;
  std::vector<CInstance*> owners;
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_InstanceOf(b);
    if (i && i->physicsObject && i->physicsObject->body == b) owners.push_back(i);
  }
  for (CInstance* i : owners) Physics_ReleaseObject(i);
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

// Instances with a path follow it even while the world is paused; a body
// that the kit does not move (static or kinematic) is carried along.
void CPhysicsWorld::FollowPaths() {
  for (CInstance* i = Room_FirstActive(Room_Current()); i;) {
    CInstance* next = i->roomNext;
    if (i->pathTimeline) {
      if (i->AdvancePath()) Perform_Event(i, i, EV_OTHER, EV_OTHER_END_OF_PATH);
      CPhysicsObject* o = i->physicsObject;
      if (o && o->body && o->body->GetType() != b2_dynamicBody) o->SetPosition(i->x * scale_, i->y * scale_);
    }
    i = next;
  }
}

void CPhysicsWorld::DropDeletedAndRemember() {
  for (b2Body* b = world_->GetBodyList(); b;) {
    b2Body* next = b->GetNext();
    CInstance* i = Physics_InstanceOf(b);
    if (i && i->physicsObject) {
      if (i->Has(INSTANCE_DELETED)) {
        Physics_ReleaseObject(i);
      } else {
        i->physicsObject->prevX = b->GetPosition().x;
        i->physicsObject->prevY = b->GetPosition().y;
      }
    }
    b = next;
  }
}

// Every value the kit is given is within its bounds, but together (a far
// anchor on a long lever, a near-singular joint) they can still throw a
// body out of range or to NaN in a step. Such a body goes back to where it
// was before this frame's steps, stopped, and loses its joints: their kept
// impulses would throw it again at the next step.
void CPhysicsWorld::ContainRunaways() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    if (Physics_Within({p.x, p.y}, kPhysicsMaxMetres) &&
        Physics_Within({v.x, v.y, b->GetAngularVelocity(), b->GetAngle()}, kPhysicsMaxAmount))
      continue;
    CInstance* i = Physics_InstanceOf(b);
    const CPhysicsObject* o = i ? i->physicsObject : nullptr;
    b2Vec2 back = o ? b2Vec2(o->prevX, o->prevY) : b2Vec2_zero;
    if (!Physics_Within({back.x, back.y}, kPhysicsMaxMetres)) back.SetZero();
    const CObjectTQ* object = i ? i->objectRecord : nullptr;
    DebugConsole->Output("Physics: the body of %s left the range the kit can step; it is put back, stopped and loses "
                         "its joints\n",
                         object && object->name ? object->name : "");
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

// The position is written directly: a body that did not move still marks
// its instance's box out of date.
void CPhysicsWorld::WriteBack() {
  for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_InstanceOf(b);
    if (!i || !i->physicsObject) continue;
    const float a = b->GetAngle();
    float ox = i->physicsObject->offsetX, oy = i->physicsObject->offsetY;
    if (ox != 0 || oy != 0) {
      const float c = std::cos(a), s = std::sin(a);
      const float rx = ox * c - oy * s, ry = ox * s + oy * c;
      ox = rx;
      oy = ry;
    }
    i->x = b->GetPosition().x / scale_ + ox;
    i->y = b->GetPosition().y / scale_ + oy;
    i->SetImageAngle(-a * 180.0f / kPhysicsPi);
    i->SetFlag(INSTANCE_BBOX_DIRTY, true);
    i->QueueCollisionUpdate();
  }
}

// Last pushed first. The instances are taken before the first event runs:
// an event may take the bodies away (the record then forgets them), but an
// instance lives on until the stage ends.
void CPhysicsWorld::PerformCollisionEvents() {
  CurrentContactScope scope{this};
  while (PhysicsContactRecord* r = contacts_.Pop()) {
    if (!r->fixtureA || !r->fixtureB) continue;
    CInstance* a = Physics_InstanceOf(r->fixtureA->GetBody());
    CInstance* b = Physics_InstanceOf(r->fixtureB->GetBody());
    if (!a || !b || a->Has(INSTANCE_GONE) || b->Has(INSTANCE_GONE)) continue;
    currentContact_ = r;
    Perform_Event(a, b, EV_COLLISION, b->object_index);
    Perform_Event(b, a, EV_COLLISION, a->object_index);
    currentContact_ = nullptr;
  }
}

void CPhysicsWorld::Update(int32_t speed, bool pathsActive) {
  ProfilerScope profile(6, 6);
  if (speed <= 0) return;
  if (pathsActive) FollowPaths();
  if (paused_) return;
  DropDeletedAndRemember();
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
  WriteBack();
  PerformCollisionEvents();
}

PhysicsHooks& Physics_Hooks() {
  static PhysicsHooks hooks;
  return hooks;
}

CPhysicsWorld* Physics_WorldOf(CRoom* room) {
  auto worldOf = Physics_Hooks().worldOf;
  return room && worldOf ? worldOf(room) : nullptr;
}

CPhysicsWorld* Physics_CurrentWorld() {
  return Physics_WorldOf(Room_Current());
}

int32_t Physics_FrameSpeed() {
  if (Object_GameData().headerVersion > 1)
    return static_cast<int32_t>(GameClock_GetFPS(&Runner_Globals().clock));
  RoomSettings* room = Room_Settings(Room_Current());
  return room ? room->speed : 0;
}
