// Sorting a million reals three ways: a list (ds_list_sort) and an array
// (array_sort(a, true)), both with the data structures' merge sort, which is
// safe for any answers of the value comparison, against std::sort of the same
// doubles. The figure to watch is each ratio to std::sort, which should stay
// at or below three.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "ds/collections/ds_list.h"
#include "ds/language/array_builtins.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int32_t kCount = 1000000;

std::vector<double> Reals() {
  std::vector<double> reals(kCount);
  std::mt19937_64 generator(42);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  for (double& r : reals) r = d(generator);
  return reals;
}

void BM_ListSort(benchmark::State& state) {
  const std::vector<double> reals = Reals();
  CDS_List list;
  for (double r : reals) {
    RValue v(r);
    list.Add(&v);
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; i < kCount; ++i) list.GetItem(i)->real = reals[i];
    state.ResumeTiming();
    list.Sort(true);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ArraySort(benchmark::State& state) {
  const std::vector<double> reals = Reals();
  RValue args[2];
  RValue_NewArray(&args[0], kCount);
  args[1] = RValue(true);
  RValue result;
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; i < kCount; ++i) args[0].array->items[i].real = reals[static_cast<size_t>(i)];
    state.ResumeTiming();
    F_Array_sort(result, nullptr, nullptr, 2, args);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_StdSort(benchmark::State& state) {
  const std::vector<double> reals = Reals();
  std::vector<double> work(kCount);
  for (auto _ : state) {
    state.PauseTiming();
    work = reals;
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraySort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond);

}  // namespace
