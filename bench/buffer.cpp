// One million signed 32-bit values written into a buffer and read back
// through the typed access, against a plain memcpy loop over the same bytes.
// items_per_second counts values (writes and reads alike).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int32_t kValues = 1000000;

void BM_BufferS32WriteRead(benchmark::State& state) {
  const int32_t alignment = static_cast<int32_t>(state.range(0));
  Buffer_Standard buffer(kValues * 4, buffer_fixed, alignment);
  RValue value(0.0), out;
  int64_t sum = 0;
  for (auto _ : state) {
    buffer.Seek(0, 0);
    for (int32_t i = 0; i < kValues; ++i) {
      value.real = i;
      buffer.WriteValue(BUFFER_S32, &value);
    }
    buffer.Seek(0, 0);
    for (int32_t i = 0; i < kValues; ++i) {
      buffer.ReadValue(BUFFER_S32, &out);
      sum += out.i32;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kValues * 2);
}
BENCHMARK(BM_BufferS32WriteRead)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The same values as a growing buffer builds them from empty.
void BM_BufferS32GrowFromEmpty(benchmark::State& state) {
  RValue value(0.0);
  for (auto _ : state) {
    Buffer_Standard buffer(0, buffer_grow, 4);
    for (int32_t i = 0; i < kValues; ++i) {
      value.real = i;
      buffer.WriteValue(BUFFER_S32, &value);
    }
    benchmark::DoNotOptimize(buffer.data);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_BufferS32GrowFromEmpty)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes moved with memcpy, no buffer.
void BM_PlainS32WriteRead(benchmark::State& state) {
  std::vector<uint8_t> bytes(kValues * 4);
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kValues; ++i) {
      const auto v = static_cast<int32_t>(static_cast<double>(i));
      std::memcpy(bytes.data() + 4 * i, &v, 4);
    }
    benchmark::ClobberMemory();
    for (int32_t i = 0; i < kValues; ++i) {
      int32_t v;
      std::memcpy(&v, bytes.data() + 4 * i, 4);
      sum += v;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kValues * 2);
}
BENCHMARK(BM_PlainS32WriteRead)->Unit(benchmark::kMillisecond);

}  // namespace
