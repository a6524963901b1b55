// Frame pacing: the intervals between frame starts when the wait is spent
// in the precise sleep, at 30 and 60 frames per second. Reported: the mean
// interval against the frame time, and the share of intervals within 1 ms
// of it (targets: mean within 1%, 99% within 1 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "shell/loop/frame_loop.h"
#include "world/variables/global_variables.h"

namespace {

// A frame body of some work, so that the wait is what is left of the frame.
void Work(int64_t us) {
  int64_t until = Timing_Time() + us;
  while (Timing_Time() < until) {
  }
}

void BM_FramePacing(benchmark::State& state) {
  const auto rate = static_cast<int32_t>(state.range(0));
  Timing_PumpHook() = nullptr;
  std::vector<int64_t> intervals;
  int64_t frameStart = Timing_Time();
  for (auto _ : state) {
    int64_t elapsed = Timing_Time() - frameStart;
    Timing_Sleep(Frame_Wait(rate, elapsed, false), true);
    int64_t now = Timing_Time();
    intervals.push_back(now - frameStart);
    frameStart = now;
    Work(2000 + std::rand() % 3000);
  }
  const double frame = 1000000.0 / rate;
  double sum = 0;
  int64_t within = 0;
  for (int64_t i : intervals) {
    sum += static_cast<double>(i);
    if (std::abs(static_cast<double>(i) - frame) <= 1000.0) ++within;
  }
  const double mean = sum / static_cast<double>(intervals.size());
  state.counters["frame_us"] = frame;
  state.counters["mean_us"] = mean;
  state.counters["mean_error_pct"] = 100.0 * std::abs(mean - frame) / frame;
  state.counters["within_1ms_pct"] =
      100.0 * static_cast<double>(within) / static_cast<double>(intervals.size());
}

BENCHMARK(BM_FramePacing)->Arg(30)->Iterations(150)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePacing)->Arg(60)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
