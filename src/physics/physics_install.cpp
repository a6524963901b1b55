// The physics layer's places in the lower modules: the body an instance
// gets from its object's physics properties, the release of its record,
// the world scale the instance code reads, and the physics step in the
// update pass.
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"

namespace {

// The definition made for one binding is deleted by its id on every way
// out, errors included.
struct TemporaryFixture {
  CPhysicsFixture* fixture = CPhysicsFixture::Create();
  ~TemporaryFixture() { CPhysicsFixture::Delete(fixture->id); }
};

void CopyShape(const PhysicsFixtureDef* def, CPhysicsFixture* f) {
  if (def->shape == 0) {
    f->SetCircle(def->radius);
  } else if (def->shape == 1) {
    f->SetPolygon();
    for (int32_t k = 0; k < def->pointCount; ++k) f->AddPoint(def->points[2 * k], def->points[2 * k + 1]);
  }
}

// An object's own shape: the body sits where the offset puts it (a
// circle's centre), and the instance keeps the offset.
CPhysicsObject* CreateObjectBody(CRoom* room, const PhysicsFixtureDef* def, CInstance* instance, float offsetX,
                                 float offsetY) {
  CPhysicsWorld* world = Physics_WorldOf(room);
  if (!world) return instance->physicsObject;
  TemporaryFixture temp;
  CPhysicsFixture* f = temp.fixture;
  CopyShape(def, f);
  f->linearDamping = def->linearDamping;
  f->angularDamping = def->angularDamping;
  f->kit.isSensor = def->sensor;
  f->kit.filter.groupIndex = def->group;
  f->kit.density = def->density;
  f->kit.restitution = def->restitution;
  f->kit.friction = def->friction;
  f->awake = def->awake;
  if (def->kinematic) f->kinematic = true;
  world->CreateBody(f, instance, offsetX, offsetY, true);
  return instance->physicsObject;
}

// The record goes with its body, through the world that made it.
void DestroyObjectBody(CRoom*, CPhysicsObject* object) {
  if (!object) return;
  object->Destroy();
  delete object;
}

bool WorldScale(CRoom* room, float* scale) {
  CPhysicsWorld* world = Physics_WorldOf(room);
  if (!world) return false;
  *scale = world->Scale();
  return true;
}

bool AnyPathAssigned() {
  for (CInstance* i = Room_FirstActive(Room_Current()); i; i = i->roomNext)
    if (!i->OutOfPlay() && i->pathTimeline && i->pathTimeline->path_index >= 0) return true;
  return false;
}

void PhysicsStage() {
  if (CPhysicsWorld* world = Physics_CurrentWorld()) world->Update(Physics_FrameSpeed(), AnyPathAssigned());
}

}  // namespace

void Physics_Install() {
  InstancePhysicsHooks& h = Instance_Hooks().physics;
  h.worldScale = WorldScale;
  h.createBody = CreateObjectBody;
  h.destroyBody = DestroyObjectBody;
  DispatchHooks& d = Dispatch_Hooks();
  d.roomHasPhysics = [] { return Physics_CurrentWorld() != nullptr; };
  d.physicsStep = PhysicsStage;
  PhysicsVariables_Install();
}
