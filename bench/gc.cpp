// The collector over a heap of a million live objects (half structs, half
// arrays): the per-frame step, which must fit in a 16.7 ms frame with room to
// spare (the goal is a pause under 2 ms), and a complete collection.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/code/runner_globals.h"
#include "core/code/variable_names.h"
#include "core/gc/collector.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/memory/thread.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kLivePairs = 500000;  // a struct and the array it holds
constexpr int32_t kPerBlock = 1000;
constexpr int64_t kFrameMicroseconds = 16667;

// Frames of BM_FrameStep: 600 by default; KK_GC_BENCH_FRAMES asks for more,
// so that the runs over a young heap complete several collections.
int64_t FrameCount() {
  const char* frames = std::getenv("KK_GC_BENCH_FRAMES");
  return frames && std::atoi(frames) > 0 ? std::atoi(frames) : 600;
}

// The heap of a loaded game: blocks of structs, each struct holding a small
// array, all reachable from the global object.
void BuildHeap(bool duringLoading, bool threaded = true) {
  // This thread is the main one, as start-up marks it: the value slots the
  // collector thread frees are handed out again only there.
  static bool started = (MemoryManager_Init(), Thread_MarkMainThread(), true);
  (void)started;
  GC_Init();
  GC_SetLoading(true);
  ObjectContainer_Create();
  if (!Object_GlobalObject()) {
    RValue holder;
    Object_GlobalObject() = Struct_New(&holder);
  }
  // The method names a game's data brings and a running game: with them,
  // every collection looks for dispose methods among the objects it is
  // about to free.
  Code_Variable_FindAllocSlot("@@Dispose@@");
  Code_Variable_FindAllocSlot("dispose");
  Runner_Running() = true;
  GC_SetLoading(duringLoading);
  if (threaded) {
    GC_StartThread();
  } else {
    GC_StopThread();
  }
  KKObjectBase* global = Object_GlobalObject();
  for (int32_t b = 0; b < kLivePairs / kPerBlock; ++b) {
    RValue block;
    RValue_NewArray(&block, kPerBlock);
    KKObjectBase_AddValue(global, ("block" + std::to_string(b)).c_str(), &block, 0);
    GCRootGuard root(block.array->thing);
    for (int32_t i = 0; i < kPerBlock; ++i) {
      RValue s;
      KKObjectBase* object = Struct_New(&s);
      RValue numbers;
      RValue_NewArray(&numbers, 2);
      KKObjectBase_AddValue(object, "numbers", &numbers, 0);
      RValue_CopyAssign(&block.array->items[i], &s);
    }
  }
  GC_SetLoading(false);
}

// At run time, with no root pushed, every struct gets one more array: each
// struct, made while loading, holds a young array, so half a million
// arrays sit in generation 0's remembered set (and the structs in those of
// generations 1-3).
void AddLooseArrays() {
  KKObjectBase* global = Object_GlobalObject();
  for (int32_t b = 0; b < kLivePairs / kPerBlock; ++b) {
    RValue* block = KKObjectBase_FindVarRefByName(global, ("block" + std::to_string(b)).c_str());
    for (int32_t i = 0; i < kPerBlock; ++i) {
      RValue loose;
      RValue_NewArray(&loose, 1);
      KKObjectBase_AddValue(block->array->items[i].obj, "loose", &loose, 0);
    }
  }
}

// One frame of script work: short-lived structs, a few stored into the old
// heap (through the write barrier).
void FrameGarbage(int frame) {
  KKObjectBase* global = Object_GlobalObject();
  for (int i = 0; i < 2000; ++i) {
    RValue s;
    KKObjectBase* object = Struct_New(&s);
    object->AddReal("x", i, 0);
    if (i % 100 == 0) KKObjectBase_AddValue(global, ("recent" + std::to_string(i / 100)).c_str(), &s, 0);
  }
  (void)frame;
}

void TearDownHeap() {
  GC_ReleaseGlobals();
  GC_CollectAll();
  GC_ResetGenerations();
  ObjectPool_FreeAll();
}

// This thread's processor time in microseconds: on a loaded machine the
// wall-clock step also counts the time the thread was not running.
int64_t ThreadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

// This thread's involuntary switches (another task took the processor)
// and page faults so far.
struct ThreadCounts {
  long switches;
  long faults;
};
ThreadCounts Counts() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt};
}

// A step's length, whether another task took the processor during it and
// the page faults it took.
struct Step {
  int64_t us;
  bool preempted;
  long faults;
};

// Times step(); the counts are read outside the timed span.
template <typename F>
Step TimeStep(F step, int64_t* endOut = nullptr) {
  const ThreadCounts before = Counts();
  const int64_t start = platform::Clock_Microseconds();
  step();
  const int64_t end = platform::Clock_Microseconds();
  if (endOut) *endOut = end;
  const ThreadCounts after = Counts();
  return {end - start, after.switches != before.switches, after.faults - before.faults};
}

void ReportSteps(benchmark::State& state, const std::vector<Step>& timed) {
  // Other tasks of a shared machine preempting the thread show in the wall
  // time of a step; the longest step that ran without losing the processor
  // is what the work alone took, unless the host took the whole virtual
  // processor (which nothing inside it can see: a long step without page
  // faults points there).
  std::vector<int64_t> steps;
  Step unswitched{0, false, 0};
  int preempted = 0, longUnswitched = 0;
  for (const Step& s : timed) {
    steps.push_back(s.us);
    if (s.preempted) {
      ++preempted;
      continue;
    }
    if (s.us > 2000) ++longUnswitched;
    if (s.us > unswitched.us) unswitched = s;
  }
  state.counters["steps_over_2ms_unswitched"] = longUnswitched;
  state.counters["step_max_unswitched_us"] = static_cast<double>(unswitched.us);
  state.counters["step_max_unswitched_faults"] = static_cast<double>(unswitched.faults);
  state.counters["steps_preempted"] = preempted;
  std::sort(steps.begin(), steps.end());
  double sum = 0;
  for (int64_t s : steps) sum += static_cast<double>(s);
  state.counters["step_mean_us"] = sum / static_cast<double>(steps.size());
  state.counters["step_p99_us"] = static_cast<double>(steps[steps.size() * 99 / 100]);
  state.counters["step_max_us"] = static_cast<double>(steps.back());
  // On a virtual machine a single step can stall for a millisecond on its
  // own (a page fault, the host taking the processor): how many went over
  // the 2 ms aimed at tells those apart from a phase that overruns.
  state.counters["steps_over_2ms"] =
      static_cast<double>(steps.end() - std::upper_bound(steps.begin(), steps.end(), int64_t{2000}));
}

}  // namespace

// Per-frame steps (depth -1, the default 100 us budget) while scripts make
// garbage every frame. First arg 1: the heap was made while loading
// (generation 4), 0: at run time (promoted as the schedule decides). Second
// arg 1: the collector thread frees, 0: the main thread does (single-threaded
// mode). Third arg 1: half a million arrays were then made outside a pushed
// root. The run covers several whole collections; step_max_us is the
// longest pause of any frame.
static void BM_FrameStep(benchmark::State& state) {
  BuildHeap(state.range(0) == 1, state.range(1) == 1);
  if (state.range(2) == 1) AddLooseArrays();
  state.counters["remembered_gen0"] = GC_RememberedCount(0);
  std::vector<Step> steps;
  int frame = 0;
  int collections = 0;
  int64_t maxCpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int64_t frameStart = platform::Clock_Microseconds();
    FrameGarbage(frame++);
    state.ResumeTiming();
    const int64_t cpuStart = ThreadCpuMicroseconds();
    int64_t end = 0;
    steps.push_back(TimeStep([] { GC_Collect(-1); }, &end));
    maxCpu = std::max(maxCpu, ThreadCpuMicroseconds() - cpuStart);
    collections += GC_StepCompleted() ? 1 : 0;
    // The rest of a 60 Hz frame, as the runner would wait for vertical sync;
    // the collector thread does its job meanwhile.
    state.PauseTiming();
    platform::Clock_SleepMicroseconds(kFrameMicroseconds - (end - frameStart));
    state.ResumeTiming();
  }
  ReportSteps(state, steps);
  state.counters["live_objects"] = GC_LiveCount();
  state.counters["collections"] = collections;
  state.counters["step_max_cpu_us"] = static_cast<double>(maxCpu);
  TearDownHeap();
}
BENCHMARK(BM_FrameStep)
    ->Args({1, 1, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 0})
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Iterations(FrameCount())
    ->Unit(benchmark::kMicrosecond);

// The same frames with a plain step in place of the collector's: a fixed
// loop of scattered reads over 64 MB, sized to last about 1 ms, the mean
// step of the cases above that keep the collector busiest. Its longest step is what the machine alone adds to
// a step of that length (the host taking the processor, frequency changes),
// to read step_max_us of BM_FrameStep against.
static void BM_PlainStep(benchmark::State& state) {
  std::vector<uint8_t> memory(64 << 20, 1);
  uint64_t seed = 1;
  uint64_t sink = 0;
  auto work = [&](int64_t reads) {
    for (int64_t i = 0; i < reads; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      sink += memory[(seed >> 20) % memory.size()];
    }
  };
  // Reads per millisecond, from the median of a few timed runs.
  std::vector<int64_t> probes;
  for (int i = 0; i < 15; ++i) {
    int64_t start = platform::Clock_Microseconds();
    work(20000);
    probes.push_back(std::max<int64_t>(1, platform::Clock_Microseconds() - start));
  }
  std::sort(probes.begin(), probes.end());
  const int64_t reads = 20000 * 1000 / probes[probes.size() / 2];
  std::vector<Step> steps;
  for (auto _ : state) {
    steps.push_back(TimeStep([&] { work(reads); }));
    state.PauseTiming();
    platform::Clock_SleepMicroseconds(kFrameMicroseconds - steps.back().us);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(sink);
  ReportSteps(state, steps);
}
BENCHMARK(BM_PlainStep)->Iterations(FrameCount())->Unit(benchmark::kMicrosecond);

// A forced collection of generations 0..3 (what gc_collect asks for) and a
// complete collection of all five generations over the same heap.
static void BM_FullCollection(benchmark::State& state) {
  BuildHeap(state.range(0) == 1);
  for (auto _ : state) {
    if (state.range(1) == 4) {
      GC_CollectAll();
    } else {
      GC_Collect(3);
    }
  }
  state.counters["live_objects"] = GC_LiveCount();
  TearDownHeap();
}
BENCHMARK(BM_FullCollection)
    ->Args({1, 3})
    ->Args({1, 4})
    ->Args({0, 3})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
