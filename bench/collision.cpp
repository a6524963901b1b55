// The collision stage and the tree queries over 4,096 moving instances of
// 32 x 32 boxes on a 30-pixel grid (each overlapping its neighbours), with a
// collision event of the object with itself.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_support.h"
#include "core/code/code.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/collision_index.h"
#include "world/collision/collision_queries.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"

namespace {

constexpr int kSide = 64;  // 64 x 64 = 4,096 instances
int64_t g_events = 0;

RValue& CollisionEvent(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_events;
  return result;
}

// Sprite 0: a 32 x 32 box about its centre.
void MakeSprite() {
  Sprite_ResetTable();
  CSprite* s = Sprite_Get(Sprite_CreateEmpty());
  s->frameCount = 1;
  s->width = s->height = 32;
  s->originX = s->originY = 16;
  s->bboxLeft = s->bboxTop = 0;
  s->bboxRight = s->bboxBottom = 31;
  s->collisionKind = COLLISION_KIND_BOX;
}

std::vector<CInstance*> SetUpRoom() {
  bench::LoadOneObject("obj_box", EV_COLLISION);
  Object_BuildEventLists();
  static const CompiledScriptEntry entry{"obj_box_Collision_0", CollisionEvent, nullptr};
  Object_Get(0)->GetEvent(EV_COLLISION, 0)->code->entry = &entry;
  Events_Install();
  MakeSprite();
  bench::InstallRoom();
  Collision_ResetTree();
  std::vector<CInstance*> instances;
  for (int k = 0; k < kSide * kSide; ++k) {
    auto* i = new CInstance(static_cast<float>(k % kSide) * 30, static_cast<float>(k / kSide) * 30,
                            Instance_NextId(), 0, true);
    i->sprite_index = 0;
    instances.push_back(i);
    Collision_AddInstance(i);
  }
  bench::LinkRoom(instances);
  return instances;
}

std::vector<CInstance*>& Room() {
  static std::vector<CInstance*> instances = SetUpRoom();
  return instances;
}

void BM_CollisionStageWithEveryInstanceMoving(benchmark::State& state) {
  std::vector<CInstance*>& instances = Room();
  float jitter = 1;
  g_events = 0;
  for (auto _ : state) {
    jitter = -jitter;
    for (CInstance* i : instances) i->SetPosition(i->x + jitter, i->y);
    Collision_PerformEvents();
  }
  state.counters["events_per_pass"] =
      static_cast<double>(g_events) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["instances"] = static_cast<double>(instances.size());
}
BENCHMARK(BM_CollisionStageWithEveryInstanceMoving)->Unit(benchmark::kMicrosecond);

void BM_RectangleQueryThroughTheTree(benchmark::State& state) {
  std::vector<CInstance*>& instances = Room();
  int k = 0;
  for (auto _ : state) {
    const float x = static_cast<float>((k * 37) % (kSide * 30)),
                y = static_cast<float>((k * 53) % (kSide * 30));
    benchmark::DoNotOptimize(
        Command_CollisionRectangle(instances[0], x, y, x + 20, y + 20, 0, false, false, nullptr));
    ++k;
  }
}
BENCHMARK(BM_RectangleQueryThroughTheTree);

}  // namespace
