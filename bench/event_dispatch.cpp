// Dispatching a Step event to 10,000 instances, side by side with a
// hand-written loop doing the same work on plain structs. The compiled
// event moves the instance (x += hspeed, y += vspeed) and advances a
// counter held in a user variable; the plain loop does the same on structs
// with a double member for the counter. A third loop calls the event body
// straight on the same instances, which separates the cost of dispatch from
// the cost of the instances' own storage (objects apart on the heap, user
// variables in their member maps); a fourth calls it through its entry
// pointer, as a walk must, without any dispatch work.
#include "world/events/event_dispatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_support.h"
#include "core/code/code.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"

namespace {

// The runner starts the memory manager before anything is made, so that
// instances, list nodes and member maps come from its pools.
const bool kManagerStarted = (MemoryManager_Init(), true);

constexpr int kInstances = 10000;
constexpr int32_t kCounterId = 100000;

bool g_userVariable = true;

RValue& StepEvent(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  self->x += self->hspeed;
  self->y += self->vspeed;
  if (g_userVariable) {
    RValue* counter = self->GetOwnVarRef(kCounterId);
    counter->real += 1;
  } else {
    self->image_index += 1;
  }
  return result;
}

struct PlainInstance {
  float x, y, hspeed, vspeed;
  double counter;
};

// One object with a Step event, its instances in a room of their own.
std::vector<CInstance*> SetUpRoom() {
  bench::LoadOneObject("obj_mover", EV_STEP);
  static const CompiledScriptEntry entry{"obj_mover_Step_0", StepEvent, nullptr};
  Object_Get(0)->GetEvent(EV_STEP, 0)->code->entry = &entry;
  Object_BuildEventLists();
  Events_Install();
  bench::InstallRoom();
  std::vector<CInstance*> instances;
  for (int k = 0; k < kInstances; ++k) {
    auto* i = new CInstance(static_cast<float>(k), 0, Instance_NextId(), 0, true);
    i->hspeed = 0.5f;
    i->vspeed = 0.25f;
    RValue_ConstructFromReal(i->GetOwnVarRef(kCounterId), 0);
    instances.push_back(i);
  }
  bench::LinkRoom(instances);
  return instances;
}

void PlainStep(std::vector<PlainInstance>& plain) {
  for (PlainInstance& p : plain) {
    p.x += p.hspeed;
    p.y += p.vspeed;
    p.counter += 1;
  }
}

using Clock = std::chrono::steady_clock;

// The event body called straight on the same instances, in the same
// order, without dispatch: what the work itself costs on instances.
void DirectStep(const std::vector<CInstance*>& instances) {
  RValue result;
  for (CInstance* i : instances) StepEvent(i, i, result, 0, nullptr);
}

// The event body called through its entry pointer, opaque to the compiler
// as it is to the dispatcher: the least any walk that runs compiled events
// one instance at a time can cost.
void IndirectStep(const std::vector<CInstance*>& instances, TQL_CompiledFunction function) {
  benchmark::DoNotOptimize(function);
  RValue result;
  for (CInstance* i : instances) function(i, i, result, 0, nullptr);
}

// The loops in one run, alternating, so that machine noise falls on all of
// them; each loop's figure is its fastest pass, since a shared machine's
// load only ever adds time (the means are reported beside).
// Argument 1: the counter is a user variable; 0: a builtin field.
void BM_StepDispatchVersusPlainLoop(benchmark::State& state) {
  static std::vector<CInstance*> instances = SetUpRoom();
  g_userVariable = state.range(0) != 0;
  std::vector<PlainInstance> plain(kInstances, PlainInstance{0, 0, 0.5f, 0.25f, 0});
  enum { kDispatch, kPlain, kDirect, kIndirect, kLoops };
  double total[kLoops] = {}, fastest[kLoops];
  for (double& f : fastest) f = 1e30;
  for (auto _ : state) {
    Clock::time_point t[kLoops + 1];
    t[0] = Clock::now();
    Run_StepEvents(EV_STEP_NORMAL);
    t[1] = Clock::now();
    PlainStep(plain);
    benchmark::DoNotOptimize(plain.data());
    benchmark::ClobberMemory();
    t[2] = Clock::now();
    DirectStep(instances);
    t[3] = Clock::now();
    IndirectStep(instances, StepEvent);
    t[4] = Clock::now();
    for (int k = 0; k < kLoops; ++k) {
      double seconds = std::chrono::duration<double>(t[k + 1] - t[k]).count();
      total[k] += seconds;
      fastest[k] = std::min(fastest[k], seconds);
    }
  }
  double n = static_cast<double>(state.iterations()) * kInstances;
  state.counters["dispatch_ns"] = fastest[kDispatch] * 1e9 / kInstances;
  state.counters["plain_struct_ns"] = fastest[kPlain] * 1e9 / kInstances;
  state.counters["direct_call_ns"] = fastest[kDirect] * 1e9 / kInstances;
  state.counters["indirect_call_ns"] = fastest[kIndirect] * 1e9 / kInstances;
  state.counters["ratio_to_plain"] = fastest[kDispatch] / fastest[kPlain];
  state.counters["ratio_to_direct"] = fastest[kDispatch] / fastest[kDirect];
  state.counters["mean_dispatch_ns"] = total[kDispatch] * 1e9 / n;
  state.counters["mean_ratio_to_direct"] = total[kDispatch] / total[kDirect];
}
BENCHMARK(BM_StepDispatchVersusPlainLoop)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_StepDispatch(benchmark::State& state) {
  static std::vector<CInstance*> instances = SetUpRoom();
  g_userVariable = true;
  for (auto _ : state) Run_StepEvents(EV_STEP_NORMAL);
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_StepDispatch)->Unit(benchmark::kMicrosecond);

}  // namespace
