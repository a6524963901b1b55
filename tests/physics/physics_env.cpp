#include "physics_env.h"

#include "core/code/builtin_table.h"
#include "physics/physics_kit.h"
#include "world/events/event_stages.h"
#include "world/motion/path_builtins.h"
#include "world/motion/path_table.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"

void PhysicsTest::SetUp() {
  EventTest::SetUp();
  static const bool registered = (Physics_RegisterBuiltins(), true);
  (void)registered;
  Physics_ResetGlobals();
  Object_GameData().headerVersion = 1;  // frame speed = room speed
  Path_Init();
}

void PhysicsTest::TearDown() {
  EventTest::TearDown();  // the room, its instances and its world go first
  Path_FreeAll();
  CPhysicsFixture::DeleteAll();
  Physics_ResetGlobals();
}

CPhysicsWorld* PhysicsTest::MakeWorld(float scale, int32_t updateSpeed) {
  RoomPhysics_DeleteWorld(room_->room->physicsWorld);
  room_->room->physicsWorld = new CPhysicsWorld(scale, updateSpeed);
  return room_->room->physicsWorld;
}

CPhysicsWorld* PhysicsTest::World() {
  return room_->room->physicsWorld;
}

int32_t PhysicsTest::Box(float halfWidth, float halfHeight, float density) {
  CPhysicsFixture* f = CPhysicsFixture::Create();
  f->SetBox(halfWidth * World()->Scale(), halfHeight * World()->Scale());
  f->kit.density = density;
  return f->id;
}

int32_t PhysicsTest::Circle(float radius, float density) {
  CPhysicsFixture* f = CPhysicsFixture::Create();
  f->SetCircle(radius * World()->Scale());
  f->kit.density = density;
  return f->id;
}

CInstance* PhysicsTest::Body(int32_t object, float x, float y, int32_t fixture) {
  CInstance* i = room_->Add(object, x, y);
  EXPECT_GE(Physics_BindFixture(i, i, fixture, i->id, 0, 0), 0);
  return i;
}

void PhysicsTest::LoadObjects(const std::vector<std::vector<int32_t>>& collisionsWith,
                              std::vector<int32_t> parents) {
  std::vector<std::optional<datafile::ObjectDef>> defs;
  int32_t code = 0;
  for (size_t k = 0; k < collisionsWith.size(); ++k) {
    datafile::ObjectDef o =
        Obj(std::string("o").append(std::to_string(k)), k < parents.size() ? parents[k] : -1);
    o.physics.enabled = true;
    for (int32_t other : collisionsWith[k]) AddEvent(o, EV_COLLISION, other, code++);
    AddEvent(o, EV_OTHER, EV_OTHER_END_OF_PATH, code++);
    defs.push_back(o);
  }
  Object_CollisionPairs().clear();  // a rebuild only adds pairs
  Load(defs);
}

void PhysicsTest::Frames(int n, int32_t roomSpeed) {
  room_->settings.speed = roomSpeed;
  int32_t count = 0;
  const UpdateStage* stages = Run_UpdateStages(&count);
  for (int k = 0; k < n; ++k)
    for (int32_t s = 0; s < count; ++s)
      if (std::string(stages[s].name) == "motion") stages[s].run();
}

std::vector<std::pair<int32_t, int32_t>> PhysicsTest::Collisions() const {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const EventRun& r : Log())
    if (r.type == EV_COLLISION) out.emplace_back(r.instanceId, r.number);
  return out;
}

std::string PhysicsTest::Printed(const std::function<void()>& fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

RValue PhysicsTest::CallOn(CInstance* self, const char* name, std::initializer_list<RValue> args) {
  return CallBuiltin(name, args, self, self);
}
