// The room's side of its physics world: which instance a body is, the
// collision categories that the objects' collision events claim, and the
// frame's update around the kit's steps.
#include "world/physics/room_physics.h"

#include <cmath>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/debug_counters.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"

namespace {

const char* ObjectName(int32_t objectIndex) {
  const CObjectTQ* o = Object_Get(objectIndex);
  return o && o->name ? o->name : "";
}

// The objects that object o has a collision pair with; a pair with itself
// names o.
std::vector<int32_t> Partners(int32_t o) {
  std::vector<int32_t> out;
  for (uint64_t key : Object_CollisionPairs()) {
    const auto hi = static_cast<int32_t>(key >> 32), lo = static_cast<int32_t>(key & 0xFFFFFFFF);
    const int32_t partner = hi == o ? lo : lo == o ? hi : -1;
    if (partner != -1) out.push_back(partner);
  }
  return out;
}

// The effective object walks up while each parent has as many partners:
// a child that adds no collision events shares its ancestor's slot.
PhysicsCategoryClaim ClaimOf(int32_t o) {
  PhysicsCategoryClaim claim;
  claim.partners = Partners(o);
  if (claim.partners.empty()) return claim;
  int32_t e = o;
  for (int32_t steps = Object_Count(); steps-- > 0;) {
    const CObjectTQ* object = Object_Get(e);
    const int32_t parent = object ? object->parentIndex : -1;
    if (parent < 0 || !Object_Get(parent) || Partners(parent).size() != claim.partners.size()) break;
    e = parent;
  }
  claim.object = e;
  claim.objectName = ObjectName(e);
  return claim;
}

// Instances with a path follow it even while the world is paused; a body
// that the kit does not move (static or kinematic) is carried along.
void FollowPaths(CPhysicsWorld* world) {
  const float scale = world->Scale();
  for (CInstance* i = Room_FirstActive(Run_Room()); i;) {
    CInstance* next = i->roomNext;
    if (i->pathTimeline) {
      if (i->AdvancePath()) Perform_Event(i, i, EV_OTHER, EV_OTHER_END_OF_PATH);
      CPhysicsObject* o = i->physicsObject;
      if (o && o->body && o->body->GetType() != b2_dynamicBody) o->SetPosition(i->x * scale, i->y * scale);
    }
    i = next;
  }
}

void ReleaseDeleted(CPhysicsWorld* world) {
  for (b2Body* b = world->World().GetBodyList(); b;) {
    b2Body* next = b->GetNext();
    CInstance* i = Physics_InstanceOf(b);
    if (i && i->physicsObject && i->Has(INSTANCE_DELETED)) Physics_ReleaseObject(i);
    b = next;
  }
}

void ReportRunaways(const CPhysicsWorld* world) {
  for (const CPhysicsObject* o : world->Runaways()) {
    const auto* i = static_cast<const CInstance*>(o ? o->owner : nullptr);
    const CObjectTQ* object = i ? i->objectRecord : nullptr;
    DebugConsole->Output(
        "Physics: the body of %s left the range the kit can step; it is put back, stopped and loses "
        "its joints\n",
        object && object->name ? object->name : "");
  }
}

// The position is written directly: a body that did not move still marks
// its instance's box out of date.
void WriteBack(CPhysicsWorld* world) {
  const float scale = world->Scale();
  for (b2Body* b = world->World().GetBodyList(); b; b = b->GetNext()) {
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
    i->x = b->GetPosition().x / scale + ox;
    i->y = b->GetPosition().y / scale + oy;
    i->SetImageAngle(-a * 180.0f / kPhysicsPi);
    i->SetFlag(INSTANCE_BBOX_DIRTY, true);
    i->QueueCollisionUpdate();
  }
}

// Frees the current contact on every way out of the events.
struct CurrentContactScope {
  CPhysicsWorld* world;
  ~CurrentContactScope() { world->SetCurrentContact(nullptr); }
};

// Last pushed first. The instances are taken before the first event runs:
// an event may take the bodies away (the record then forgets them), but an
// instance lives on until the stage ends.
void PerformCollisionEvents(CPhysicsWorld* world) {
  CurrentContactScope scope{world};
  while (PhysicsContactRecord* r = world->Contacts().Pop()) {
    if (!r->fixtureA || !r->fixtureB) continue;
    CInstance* a = Physics_InstanceOf(r->fixtureA->GetBody());
    CInstance* b = Physics_InstanceOf(r->fixtureB->GetBody());
    if (!a || !b || a->Has(INSTANCE_GONE) || b->Has(INSTANCE_GONE)) continue;
    world->SetCurrentContact(r);
    Perform_Event(a, b, EV_COLLISION, b->object_index);
    Perform_Event(b, a, EV_COLLISION, a->object_index);
    world->SetCurrentContact(nullptr);
  }
}

bool AnyPathAssigned() {
  for (CInstance* i = Room_FirstActive(Run_Room()); i; i = i->roomNext)
    if (!i->OutOfPlay() && i->pathTimeline && i->pathTimeline->path_index >= 0) return true;
  return false;
}

}  // namespace

CPhysicsWorld* Physics_WorldOf(CRoom* room) {
  return room ? room->physicsWorld : nullptr;
}

CPhysicsWorld* Physics_CurrentWorld() {
  return Physics_WorldOf(Run_Room());
}

int32_t Physics_FrameSpeed() {
  if (Object_GameData().headerVersion > 1)
    return static_cast<int32_t>(GameClock_GetFPS(&Runner_Globals().clock));
  RoomSettings* room = Room_Settings(Run_Room());
  return room ? room->speed : 0;
}

CInstance* Physics_InstanceOf(const b2Body* body) {
  const CPhysicsObject* o = Physics_ObjectOf(body);
  return o ? static_cast<CInstance*>(o->owner) : nullptr;
}

void Physics_ReleaseObject(CInstance* instance) {
  CPhysicsObject* o = instance->physicsObject;
  if (!o) return;
  instance->physicsObject = nullptr;
  o->Destroy();
  delete o;
}

// Whatever list an instance is on, its record goes before the body does.
void RoomPhysics_DeleteWorld(CPhysicsWorld* world) {
  if (!world) return;
  std::vector<CInstance*> owners;
  for (b2Body* b = world->World().GetBodyList(); b; b = b->GetNext()) {
    CInstance* i = Physics_InstanceOf(b);
    if (i && i->physicsObject && i->physicsObject->body == b) owners.push_back(i);
  }
  for (CInstance* i : owners) Physics_ReleaseObject(i);
  delete world;
}

int32_t RoomPhysics_Bind(CPhysicsWorld* world, CPhysicsFixture* definition, CInstance* instance,
                         float offsetX, float offsetY, bool offsetMovesBody) {
  PhysicsBinding binding;
  binding.owner = instance;
  binding.existing = instance->physicsObject;
  binding.x = instance->x;
  binding.y = instance->y;
  binding.angle = instance->image_angle;
  binding.name = ObjectName(instance->object_index);
  binding.category = ClaimOf(instance->object_index);
  CPhysicsObject* made = nullptr;
  const int32_t id = world->CreateBody(definition, binding, offsetX, offsetY, offsetMovesBody, &made);
  if (made) instance->physicsObject = made;
  return id;
}

int32_t RoomPhysics_AssignCategory(CPhysicsWorld* world, int32_t objectIndex) {
  return world->AssignCollisionCategory(ClaimOf(objectIndex));
}

void RoomPhysics_Update(CPhysicsWorld* world, int32_t speed, bool pathsActive) {
  ProfilerScope profile(6, 6);
  if (speed <= 0) return;
  if (pathsActive) FollowPaths(world);
  if (world->Paused()) return;
  ReleaseDeleted(world);
  world->Step(speed);
  ReportRunaways(world);
  WriteBack(world);
  PerformCollisionEvents(world);
}

void RoomPhysics_Stage() {
  if (CPhysicsWorld* world = Physics_CurrentWorld())
    RoomPhysics_Update(world, Physics_FrameSpeed(), AnyPathAssigned());
}
