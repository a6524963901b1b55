// Lookups in the Robin Hood integer map against std::unordered_map, on the
// same keys in the same order: variable-id-like keys (100000 + k) and random
// keys, every lookup a hit, and a run of misses.
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/values/hash.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);

std::vector<int32_t> Keys(int64_t count, bool random) {
  std::vector<int32_t> keys;
  std::mt19937 generator(42);
  for (int64_t i = 0; i < count; ++i) {
    keys.push_back(random ? static_cast<int32_t>(generator() & 0x7FFFFFFF)
                          : static_cast<int32_t>(100000 + i));
  }
  return keys;
}

std::vector<int32_t> Probes(const std::vector<int32_t>& keys, bool hits) {
  std::vector<int32_t> probes;
  std::mt19937 generator(7);
  for (int i = 0; i < 4096; ++i) {
    int32_t key = keys[generator() % keys.size()];
    probes.push_back(hits ? key : -key - 1);
  }
  return probes;
}

void BM_RobinHood(benchmark::State& state) {
  auto keys = Keys(state.range(0), state.range(1) != 0);
  IntHashMap map(8);
  for (int32_t key : keys) map.Insert(key, key);
  auto probes = Probes(keys, state.range(2) != 0);
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t key : probes) sum += map.FindIndex(key);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}

void BM_StdUnorderedMap(benchmark::State& state) {
  auto keys = Keys(state.range(0), state.range(1) != 0);
  std::unordered_map<int32_t, int32_t> map;
  for (int32_t key : keys) map.emplace(key, key);
  auto probes = Probes(keys, state.range(2) != 0);
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t key : probes) {
      auto it = map.find(key);
      sum += it == map.end() ? -1 : it->second;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
}

// Arguments: key count, random keys (else 100000 + k), hits (else misses).
void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"keys", "random", "hits"});
  for (int64_t count : {64, 4096, 262144}) {
    b->Args({count, 0, 1});
    b->Args({count, 1, 1});
  }
  b->Args({4096, 1, 0});
}

}  // namespace

BENCHMARK(BM_RobinHood)->Apply(Cases);
BENCHMARK(BM_StdUnorderedMap)->Apply(Cases);
