// Event lookup in object maps (inheritance resolved at load, so one probe
// sequence per lookup) and a walk of a per-event object list, over a table
// of objects built in memory.
#include <benchmark/benchmark.h>

#include "core/memory/memory_manager.h"
#include "world/object.h"
#include "world/object_lists.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);

// count objects in chains of four, each defining a few events of its own
// and inheriting the rest from its ancestors.
void BuildObjects(int32_t count) {
  Object_Init();
  Object_SetCount(count);
  for (int32_t i = 0; i < count; ++i) {
    auto* o = new CObjectTQ(i);
    if (i % 4 != 0) o->parentIndex = i - 1;
    for (int32_t n = 0; n < 3; ++n) {
      auto* e = new CEvent();
      e->owner = i;
      o->events->Insert(Event_Key(n == 0 ? 3 : 8, (i % 4) * 3 + n), e);
    }
    Object_Table()->Insert(i, o);
  }
  Object_LinkParents();
}

void BM_GetInheritedEvent(benchmark::State& state) {
  BuildObjects(static_cast<int32_t>(state.range(0)));
  int32_t n = Object_Count();
  int32_t i = 0;
  for (auto _ : state) {
    CObjectTQ* o = Object_Get(i);
    benchmark::DoNotOptimize(o->GetEvent(8, 1));
    benchmark::DoNotOptimize(o->GetEvent(3, 0));
    i = (i + 1) % n;
  }
  Object_FreeAll();
}
BENCHMARK(BM_GetInheritedEvent)->Arg(64)->Arg(4096);

void BM_WalkStepList(benchmark::State& state) {
  BuildObjects(static_cast<int32_t>(state.range(0)));
  Object_BuildEventLists();
  for (auto _ : state) {
    ObjectEventList list = Object_EventList(3, 0);
    int64_t sum = 0;
    for (int32_t k = 0; k < list.count; ++k) sum += Object_Get(list.items[k])->index;
    benchmark::DoNotOptimize(sum);
  }
  Object_FreeEventLists();
  Object_FreeAll();
}
BENCHMARK(BM_WalkStepList)->Arg(4096);

}  // namespace
