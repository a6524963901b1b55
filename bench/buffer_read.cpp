// One million f32 values read through buffer_read the way compiled scripts
// call it (Builtin_Call by table index with the buffer and the value type),
// beside the same reads through the buffer's typed access and through a
// plain memcpy loop. items_per_second counts values read.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/memory/memory_manager.h"
#include "io/buffers/buffer_table.h"
#include "io/files/io_builtins.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int32_t kValues = 1000000;

// A fixed buffer of the values 0, 1, 2 ... as f32, aligned to 4.
int32_t FilledBuffer() {
  const int32_t index = Buffer_Create(kValues * 4, buffer_fixed, 4);
  IBuffer* b = Buffer_Get(index);
  for (int32_t i = 0; i < kValues; ++i) {
    const auto v = static_cast<float>(i);
    std::memcpy(b->data + 4 * i, &v, 4);
  }
  return index;
}

void BM_BufferReadBuiltin(benchmark::State& state) {
  IO_RegisterBufferBuiltins();
  const int32_t read = Code_Function_FindBuiltin("buffer_read");
  const int32_t index = FilledBuffer();
  IBuffer* b = Buffer_Get(index);
  RValue buffer(index), type(static_cast<int>(BUFFER_F32)), result;
  RValue* args[] = {&buffer, &type};
  double sum = 0;
  for (auto _ : state) {
    b->Seek(0, 0);
    for (int32_t i = 0; i < kValues; ++i) {
      Builtin_Call(nullptr, nullptr, result, 2, read, args);
      sum += result.real;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kValues);
  Buffer_FreeAll();
  Code_Function_Free();
}
BENCHMARK(BM_BufferReadBuiltin)->Unit(benchmark::kMillisecond);

// Baseline: the buffer's typed access called directly.
void BM_BufferReadValueDirect(benchmark::State& state) {
  const int32_t index = FilledBuffer();
  IBuffer* b = Buffer_Get(index);
  RValue result;
  double sum = 0;
  for (auto _ : state) {
    b->Seek(0, 0);
    for (int32_t i = 0; i < kValues; ++i) {
      b->ReadValue(BUFFER_F32, &result);
      sum += result.real;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kValues);
  Buffer_FreeAll();
}
BENCHMARK(BM_BufferReadValueDirect)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes read with memcpy, no buffer.
void BM_PlainF32Read(benchmark::State& state) {
  std::vector<uint8_t> bytes(kValues * 4);
  for (int32_t i = 0; i < kValues; ++i) {
    const auto v = static_cast<float>(i);
    std::memcpy(bytes.data() + 4 * i, &v, 4);
  }
  double sum = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kValues; ++i) {
      float v;
      std::memcpy(&v, bytes.data() + 4 * i, 4);
      sum += v;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_PlainF32Read)->Unit(benchmark::kMillisecond);

}  // namespace
