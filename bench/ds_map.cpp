// Looking up string keys in a map of 1,000 entries (ds_map_find_value's
// work without the builtin call). The figure to watch is items per second:
// at least 5 million lookups a second.
#include "ds/collections/ds_map.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/memory/memory_manager.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int32_t kEntries = 1000;

void BM_MapFindStringKey(benchmark::State& state) {
  CDS_Map map;
  std::vector<RValue> keys;
  for (int32_t i = 0; i < kEntries; ++i) {
    keys.emplace_back(("key_" + std::to_string(i) + "_name").c_str());
    RValue value(static_cast<double>(i));
    map.Add(&keys.back(), &value);
  }
  // Lookups through fresh key values, as scripts pass them.
  std::vector<RValue> probes;
  for (int32_t i = 0; i < kEntries; ++i)
    probes.emplace_back(("key_" + std::to_string((i * 7) % kEntries) + "_name").c_str());
  double sum = 0;
  for (auto _ : state) {
    for (const RValue& probe : probes) sum += map.Find(&probe)->value.real;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_MapFindStringKey);

}  // namespace
