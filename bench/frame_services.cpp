// The frame services' cost: the overlay's frame start and end with the
// frame's timing bars while the overlay is hidden (no UI, no device), beside
// the same frame without them; and one profiler Push/Pop pair beside the two
// clock reads it cannot avoid. Target: under 10 microseconds a frame.
#include <benchmark/benchmark.h>

#include "debug/debug_overlay.h"
#include "debug/profiler.h"
#include "debug/timing_bars.h"
#include "world/variables/global_variables.h"

namespace {

// The bars the frame code opens, without the stages between them.
void Bars() {
  for (const char* label : {"TimingWait", "IO&Kestrel", "Update", "Draw", "Scroll", "Garbage Collector"}) {
    DebugOverlay_TimingBegin(kBarUpdateColour, label);
    DebugOverlay_TimingEnd();
  }
}

void BM_FrameWithoutServices(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Timing_Time());
}

void BM_FrameWithOverlayAndBars(benchmark::State& state) {
  DebugOverlayFlags = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Timing_Time());
    DebugOverlay_BeginFrame();
    Bars();
    DebugOverlay_EndFrame();
  }
  state.counters["fps_real"] = Runner_Globals().fpsReal;
}

void BM_TwoClockReads(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Timing_Time());
    benchmark::DoNotOptimize(Timing_Time());
  }
}

void BM_ProfilerPushPop(benchmark::State& state) {
  Profiler& p = Profiler_Get();
  p.Start(nullptr, 0);
  p.SetEnabled(true);
  p.FrameBegin();
  for (auto _ : state) {
    p.Push(kProfileRunner, 4);
    p.Pop();
  }
  p.FrameEnd();
  p.Free();
}

}  // namespace

BENCHMARK(BM_FrameWithoutServices);
BENCHMARK(BM_FrameWithOverlayAndBars);
BENCHMARK(BM_TwoClockReads);
BENCHMARK(BM_ProfilerPushPop);
