// Save plus load of one rollback frame state: 500 managed instances with ten
// variables each (numbers, a string, an int64, an array of eight numbers, a
// struct of three members and a bool), all still live, so the load reads
// every record back into its instance. Beside it, a memcpy of the same
// number of bytes: the floor a state copy cannot go below. "state_bytes" is
// the size of the instance section.
#include "rollback/rollback_state.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "core/buffers/value_buffer.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "world/instance_ids.h"

namespace {

constexpr int kInstances = 500;

void Set(KKObjectBase* o, const char* name, const RValue& v) {
  KKObjectBase_AddValue(o, name, &v, RVALUE_FLAG_ALL_ATTRIBUTES);
}

std::vector<CInstance*> SetUpRoom() {
  bench::LoadOneObject("obj_player", 0);
  Object_Get(0)->flags |= OBJECT_MANAGED;
  bench::InstallRoom();
  std::vector<CInstance*> instances;
  for (int k = 0; k < kInstances; ++k) {
    auto* i = new CInstance(static_cast<float>(k), 0, Instance_NextId(), 0, true);
    i->instanceFlags |= INSTANCE_MANAGED;
    Set(i, "hp", RValue(100.0 + k));
    Set(i, "ammo", RValue(12.0));
    Set(i, "speed_boost", RValue(0.25));
    Set(i, "label", RValue("player"));
    RValue big;
    RValue_ConstructFromInt64(&big, 1234567890123LL + k);
    Set(i, "score", big);
    RValue list;
    RValue_NewArray(&list, 8);
    for (int e = 0; e < 8; ++e) RValue_ArrayElement(&list, e)->real = e * 0.5;
    Set(i, "history", list);
    KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    KKObjectBase_InitAsStruct(s);
    Set(s, "a", RValue(1.0));
    Set(s, "b", RValue(2.0));
    Set(s, "c", RValue("c"));
    RValue sv;
    RValue_SetObject(&sv, s);
    Set(i, "stats", sv);
    Set(i, "alive", RValue(true));
    Set(i, "dx", RValue(0.5));
    Set(i, "dy", RValue(-0.5));
    // Kept alive as a room keeps its instances, for the run with the collector.
    ObjectContainer_Add(i);
    instances.push_back(i);
  }
  bench::LinkRoom(instances);
  return instances;
}

// One frame's state saved into the buffer and loaded back; its size.
int64_t SaveThenLoad(Buffer_Standard& buffer) {
  buffer.position = 0;
  int32_t* ids = nullptr;
  int32_t size = 0, stats[1];
  RollbackState_Save(&buffer, &ids, &size, stats);
  const int64_t bytes = buffer.position;
  buffer.position = 0;
  RollbackState_Load(&buffer, ids);
  MemoryManager_Free(ids);
  benchmark::DoNotOptimize(buffer.data);
  return bytes;
}

void BM_SaveAndLoad(benchmark::State& state) {
  static std::vector<CInstance*> instances = SetUpRoom();
  Buffer_Standard buffer(128, buffer_grow, 1);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = SaveThenLoad(buffer);
  }
  state.counters["state_bytes"] = static_cast<double>(bytes);
}
// Each load makes new arrays and structs that only the collector, not run
// here, would free: a fixed count of iterations bounds what they hold.
BENCHMARK(BM_SaveAndLoad)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(3);

// The same with the collector run between frames (outside the timing), as
// in a running game: the objects a load replaces are freed and their memory
// made again by the next load, where above every load takes fresh memory.
void BM_SaveAndLoadCollected(benchmark::State& state) {
  static std::vector<CInstance*> instances = [] {
    std::vector<CInstance*> made = SetUpRoom();
    GC_Init();
    GC_CollectAll();
    return made;
  }();
  Buffer_Standard buffer(128, buffer_grow, 1);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = SaveThenLoad(buffer);
    state.PauseTiming();
    GC_CollectAll();
    state.ResumeTiming();
  }
  state.counters["state_bytes"] = static_cast<double>(bytes);
  state.counters["live_objects"] = GC_LiveCount();
}

// The save alone (it makes nothing, so any number of iterations will do).
void BM_Save(benchmark::State& state) {
  static std::vector<CInstance*> instances = SetUpRoom();
  Buffer_Standard buffer(128, buffer_grow, 1);
  for (auto _ : state) {
    buffer.position = 0;
    int32_t* ids = nullptr;
    int32_t size = 0, stats[1];
    RollbackState_Save(&buffer, &ids, &size, stats);
    MemoryManager_Free(ids);
    benchmark::DoNotOptimize(buffer.data);
  }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The same byte count copied twice (out and back), as the save and the load
// each move the state once.
void BM_MemcpyBaseline(benchmark::State& state) {
  static std::vector<CInstance*> instances = SetUpRoom();
  Buffer_Standard buffer(128, buffer_grow, 1);
  int32_t* ids = nullptr;
  int32_t size = 0, stats[1];
  RollbackState_Save(&buffer, &ids, &size, stats);
  MemoryManager_Free(ids);
  std::vector<uint8_t> copy(static_cast<size_t>(buffer.position));
  for (auto _ : state) {
    std::memcpy(copy.data(), buffer.data, copy.size());
    benchmark::ClobberMemory();
    std::memcpy(buffer.data, copy.data(), copy.size());
    benchmark::ClobberMemory();
  }
  state.counters["state_bytes"] = static_cast<double>(copy.size());
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond)->Repetitions(3);
// Last: the collector, once started, stays on for the process.
BENCHMARK(BM_SaveAndLoadCollected)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(3);

}  // namespace
