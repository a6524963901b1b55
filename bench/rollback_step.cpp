// One single-player rollback frame of a room of 200 managed instances whose
// compiled Step moves them and counts in a user variable, beside the
// runner's own pass of the same room (the Step events alone). The rollback
// frame adds the random-state switch, the default input packing, the
// session's poll, input hand-over and advance, and the managed guard of the
// draw. The counter "vs_runner" is the rollback frame's time over the
// runner pass's, both timed alternately in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_support.h"
#include "core/code/code.h"
#include "core/code/variables.h"
#include "core/memory/memory_manager.h"
#include "rollback/rollback_game.h"
#include "world/events/event_dispatch.h"
#include "world/instance_ids.h"
#include "world/object_lists.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);

constexpr int kInstances = 200;
constexpr int32_t kCounterId = 100000;

RValue& StepEvent(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  self->x += self->hspeed;
  self->y += self->vspeed;
  self->GetOwnVarRef(kCounterId)->real += 1;
  return result;
}

void RunnerPass() {
  Run_StepEvents(EV_STEP_NORMAL);
}

void SetUp() {
  bench::LoadOneObject("obj_player", EV_STEP);
  static const CompiledScriptEntry entry{"obj_player_Step_0", StepEvent, nullptr};
  Object_Get(0)->GetEvent(EV_STEP, 0)->code->entry = &entry;
  Object_Get(0)->flags |= OBJECT_MANAGED;
  Object_BuildEventLists();
  Events_Install();
  bench::InstallRoom();
  std::vector<CInstance*> instances;
  for (int k = 0; k < kInstances; ++k) {
    auto* i = new CInstance(static_cast<float>(k), 0, Instance_NextId(), 0, true);
    i->instanceFlags |= INSTANCE_MANAGED;
    i->hspeed = 0.5f;
    i->vspeed = 0.25f;
    RValue_ConstructFromReal(i->GetOwnVarRef(kCounterId), 0);
    instances.push_back(i);
  }
  bench::LinkRoom(instances);

  RollbackFrameStages& h = Rollback_FrameStages();
  h.update = RunnerPass;
  h.beginStep = [] {};
  h.ioStage = [] {};
  h.drawStage = [] {};
  h.collectStage = [] {};
  h.processRoomChange = [] { return false; };
  RValue args[2] = {RValue(1.0), RValue(false)};
  Rollback_CreateGame(nullptr, 2, args);
  // The benchmark's room has no layers: no player objects are made.
  Rollback_State().needPlayerObjects = false;
  Rollback_Step();  // running, and the start event
}

using Clock = std::chrono::steady_clock;

void BM_RollbackFrameVersusRunnerPass(benchmark::State& state) {
  static const bool ready = (SetUp(), true);
  (void)ready;
  double rollbackSeconds = 0, runnerSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Rollback_Step();
    auto t1 = Clock::now();
    RunnerPass();
    auto t2 = Clock::now();
    rollbackSeconds += std::chrono::duration<double>(t1 - t0).count();
    runnerSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rollback_us"] = rollbackSeconds * 1e6 / n;
  state.counters["runner_us"] = runnerSeconds * 1e6 / n;
  state.counters["vs_runner"] = rollbackSeconds / runnerSeconds;
}
BENCHMARK(BM_RollbackFrameVersusRunnerPass)->Unit(benchmark::kMicrosecond);

}  // namespace
