// The collision stage and the tree queries over 4,096 moving instances of
// 32 x 32 boxes on a 30-pixel grid (each overlapping its neighbours), with a
// collision event of the object with itself.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "core/code.h"
#include "core/keep_alive.h"
#include "core/object_base.h"
#include "instance/collision_hooks.h"
#include "instance/collision_index.h"
#include "instance/collision_queries.h"
#include "instance/event_dispatch.h"
#include "instance/instance.h"
#include "instance/instance_ids.h"
#include "instance/object.h"
#include "instance/object_lists.h"
#include "instance/room_hooks.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/object_chunk.h"

namespace {

constexpr int kSide = 64;  // 64 x 64 = 4,096 instances
CRoom* const kRoom = reinterpret_cast<CRoom*>(0x1000);
CInstance* g_first = nullptr;
int64_t g_events = 0;

RValue& CollisionEvent(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_events;
  return result;
}

bool FindChunk(const std::vector<uint8_t>& image, const char* tag, size_t* offset, size_t* size) {
  for (size_t at = 8; at + 8 <= image.size();) {
    uint32_t chunkSize;
    std::memcpy(&chunkSize, image.data() + at + 4, 4);
    if (std::memcmp(image.data() + at, tag, 4) == 0) {
      *offset = at + 8;
      *size = chunkSize;
      return true;
    }
    at += 8 + chunkSize;
  }
  return false;
}

bool Sprite(int32_t sprite, CollisionSprite* out) {
  if (sprite != 0) return false;
  *out = CollisionSprite{};
  out->frameCount = 1;
  out->width = out->height = 32;
  out->originX = out->originY = 16;
  out->bboxRight = out->bboxBottom = 31;
  return true;
}

std::vector<CInstance*> SetUpRoom() {
  ObjectModel_InstallValueHooks();
  ObjectContainer_Create();
  datafile::ObjectDef def;
  def.name = "obj_box";
  def.events.resize(5);
  def.events[EV_COLLISION].push_back({0, 1});
  std::vector<std::optional<datafile::ObjectDef>> defs = {def};
  datafile::DataWriter w;
  datafile::WriteOBJT(w, defs, 17);
  std::vector<uint8_t> image = w.Finish();
  size_t offset = 0, size = 0;
  FindChunk(image, "OBJT", &offset, &size);
  Object_Init();
  Object_LoadAll(image, offset, size);
  Object_BuildEventLists();
  static const CompiledScriptEntry entry{"obj_box_Collision_0", CollisionEvent, nullptr};
  Object_Get(0)->GetEvent(EV_COLLISION, 0)->code->entry = &entry;
  Events_Install();
  Collision_Hooks().sprites.get = Sprite;
  Room_Hooks().current = [] { return kRoom; };
  Room_Hooks().firstActive = [](CRoom*) { return g_first; };
  Collision_ResetTree();
  std::vector<CInstance*> instances;
  for (int k = 0; k < kSide * kSide; ++k) {
    auto* i = new CInstance(static_cast<float>(k % kSide) * 30, static_cast<float>(k / kSide) * 30,
                            Instance_NextId(), 0, true);
    i->sprite_index = 0;
    if (!instances.empty()) instances.back()->roomNext = i;
    instances.push_back(i);
    Collision_AddInstance(i);
  }
  g_first = instances.front();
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
