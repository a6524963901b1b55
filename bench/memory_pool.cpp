// Small-block allocation and free: the memory manager's pools against the
// system allocator, side by side in one run.
//
//   Single: allocate one block and free it at once (the system allocator's
//           best case: its per-thread cache).
//   Batch:  allocate 1000 blocks, then free them in allocation order, as a
//           frame's temporary objects come and go.
//   Mixed:  the same with sizes spread over every small class (8 to 512
//           bytes), freed in a shuffled order.
#include "core/memory/memory_pool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);

// The runner always has its job workers running, so the system allocator
// takes its multi-threaded paths there; measure under the same condition.
// KK_BENCH_NO_WORKERS=1 leaves them out.
struct Workers {
  Workers() {
    manager.Init();
    manager.StartThreads();
  }
  JobManager manager;  // stopped and joined at exit
};
const std::unique_ptr<Workers> g_workers(std::getenv("KK_BENCH_NO_WORKERS") ? nullptr : new Workers);
constexpr int kBatch = 1000;

struct System {
  static void* Alloc(size_t n) { return std::malloc(n); }
  static void Free(void* p) { std::free(p); }
};

struct Manager {
  static void* Alloc(size_t n) { return MemoryManager_Allocate(n, __FILE__, __LINE__, false); }
  static void Free(void* p) { MemoryManager_Free(p); }
};

struct Pool32 {
  static CBucket<32, 262144, false>& Bucket() {
    static CBucket<32, 262144, false>* bucket = [] {
      auto* b = new CBucket<32, 262144, false>;
      b->Init();
      return b;
    }();
    return *bucket;
  }
  static void* Alloc(size_t) { return Bucket().Alloc(false); }
  static void Free(void* p) { Bucket().Free(p); }
};

template <typename A>
void BM_Single(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = A::Alloc(size);
    benchmark::DoNotOptimize(p);
    A::Free(p);
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename A>
void BM_Batch(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (void*& p : blocks) p = A::Alloc(size);
    benchmark::DoNotOptimize(blocks.data());
    for (void* p : blocks) A::Free(p);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

template <typename A>
void BM_Mixed(benchmark::State& state) {
  std::mt19937 random(3);
  std::vector<size_t> sizes(kBatch);
  for (size_t& size : sizes) size = 8 + random() % 505;
  std::vector<int> order(kBatch);
  for (int i = 0; i < kBatch; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) blocks[i] = A::Alloc(sizes[i]);
    benchmark::DoNotOptimize(blocks.data());
    for (int i : order) A::Free(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Mixed, System);
BENCHMARK_TEMPLATE(BM_Mixed, Manager);
BENCHMARK_TEMPLATE(BM_Single, System)->Arg(32)->Arg(200);
BENCHMARK_TEMPLATE(BM_Single, Manager)->Arg(32)->Arg(200);
BENCHMARK_TEMPLATE(BM_Single, Pool32)->Arg(32);
BENCHMARK_TEMPLATE(BM_Batch, System)->Arg(32)->Arg(200);
BENCHMARK_TEMPLATE(BM_Batch, Manager)->Arg(32)->Arg(200);
BENCHMARK_TEMPLATE(BM_Batch, Pool32)->Arg(32);
