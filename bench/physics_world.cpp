// The physics world's frame: 400 boxes of 20 x 20 pixels fall from a grid
// onto a floor and pile up; each frame is the world's update (the kit's
// step, the write-back to 400 instances, the contact stack and the
// collision events of the boxes with the floor and each other, run through
// event dispatch). The baseline steps the same bodies in a bare Box2D world
// with the same step length and iterations and no listener; vs_plain is the
// median ratio of the two (target: within 1.5).
#include "physics/physics_world.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "physics/physics_fixture.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/scene/object_chunk.h"
#include "vs_plain.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/physics/room_physics.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int kSide = 20;  // boxes per row and rows
constexpr float kScale = 0.1f;
constexpr float kHalf = 10;  // pixels
int64_t g_events = 0;

RValue& CountEvent(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_events;
  return result;
}

// Object 0 (box) has collision events with itself and object 1 (floor).
void LoadObjects() {
  datafile::ObjectDef box, floor;
  box.name = "box";
  box.physics.enabled = true;
  box.events.resize(EV_COLLISION + 1);
  box.events[EV_COLLISION] = {{0, 0}, {1, 1}};
  floor.name = "floor";
  floor.physics.enabled = true;
  datafile::DataWriter w;
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{box, floor}, 17);
  const std::vector<uint8_t> image = w.Finish();
  const auto chunk = datafile::FindChunk(image, "OBJT");
  Object_Init();
  Object_LoadAll(image, chunk->data, chunk->size);
  static const CompiledScriptEntry entry{"count_event", CountEvent, nullptr};
  Object_ForEach([](CObjectTQ* o) {
    o->events->ForEach([](EventMap::Element& e) {
      if (!e.value->code) e.value->code = new CCode(-1, 0);
      e.value->code->entry = &entry;
    });
  });
  Object_BuildEventLists();
}

b2Vec2 GridPlace(int k) {
  return b2Vec2(100 + (k % kSide) * 25.0f + (k / kSide % 2) * 5.0f, 40 + (k / kSide) * 25.0f);
}

// The runner's side: instances bound to box definitions in a world.
struct RunnerScene {
  CPhysicsWorld world{kScale, 60};
  std::vector<CInstance*> instances;
  RunnerScene() {
    CPhysicsFixture* box = CPhysicsFixture::Create();
    box->SetBox(kHalf * kScale, kHalf * kScale);
    box->kit.density = 1;
    CPhysicsFixture* floor = CPhysicsFixture::Create();
    floor->SetBox(400 * kScale, kHalf * kScale);
    for (int k = 0; k < kSide * kSide; ++k) {
      const b2Vec2 at = GridPlace(k);
      instances.push_back(new CInstance(at.x, at.y, 100001 + k, 0, true));
      RoomPhysics_Bind(&world, box, instances.back(), 0, 0, false);
    }
    instances.push_back(new CInstance(350, 700, 200000, 1, true));
    RoomPhysics_Bind(&world, floor, instances.back(), 0, 0, false);
    CPhysicsFixture::Delete(box->id);
    CPhysicsFixture::Delete(floor->id);
  }
  ~RunnerScene() {
    for (CInstance* i : instances) delete i;
  }
};

// The same bodies in a bare kit world.
struct BareScene {
  b2World world{b2Vec2(0, 10)};
  BareScene() {
    b2PolygonShape box;
    box.SetAsBox(kHalf * kScale, kHalf * kScale);
    for (int k = 0; k < kSide * kSide; ++k) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.position = kScale * GridPlace(k);
      b2FixtureDef fd;
      fd.shape = &box;
      fd.density = 1;
      fd.friction = 0.2f;
      world.CreateBody(&bd)->CreateFixture(&fd);
    }
    b2PolygonShape floor;
    floor.SetAsBox(400 * kScale, kHalf * kScale);
    b2BodyDef bd;
    bd.position.Set(35, 70);
    world.CreateBody(&bd)->CreateFixture(&floor, 0);
  }
  void Frame() { world.Step(1 / 60.0f, 10, 10); }
};

void SetUpRunner() {
  static bool done = false;
  if (done) return;
  done = true;
  ObjectContainer_Create();
  Events_Install();
  Runner_InitGlobals();
  // Events run only in a running room; the world needs nothing else of it.
  auto* room = new CRoom();
  room->Construct();
  Room_SetCurrent(room);
  LoadObjects();
}

void BM_PhysicsWorldUpdate(benchmark::State& state) {
  SetUpRunner();
  RunnerScene scene;
  for (auto _ : state) RoomPhysics_Update(&scene.world, 60, false);
  state.counters["events_per_frame"] =
      static_cast<double>(g_events) / static_cast<double>(state.iterations());
  g_events = 0;
}
BENCHMARK(BM_PhysicsWorldUpdate)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_BareKitStep(benchmark::State& state) {
  BareScene scene;
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_BareKitStep)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Both scenes run the same frames in pairs of five-frame batches from the
// same start, so that they pile up alike.
void BM_PhysicsVsPlain(benchmark::State& state) {
  SetUpRunner();
  for (auto _ : state) {
    RunnerScene runner;
    BareScene bare;
    state.counters["vs_plain"] = bench::MedianRatio([&] { RoomPhysics_Update(&runner.world, 60, false); },
                                                    [&] { bare.Frame(); }, [] {});
  }
}
BENCHMARK(BM_PhysicsVsPlain)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
