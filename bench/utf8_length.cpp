// Counting the characters of 1 MB of ASCII: the aligned word form against the
// bytewise form that sanitizer builds use.
#include <benchmark/benchmark.h>

#include <string>

#include "core/values/utf8.h"

namespace {

const std::string& Text() {
  static const std::string text(1 << 20, 'a');
  return text;
}

void BM_Utf8LengthWords(benchmark::State& state) {
  const char* text = Text().c_str();
  for (auto _ : state) benchmark::DoNotOptimize(UTF8_LengthWords(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_Utf8LengthWords);

void BM_Utf8LengthBytewise(benchmark::State& state) {
  const char* text = Text().c_str();
  for (auto _ : state) benchmark::DoNotOptimize(UTF8_LengthBytewise(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_Utf8LengthBytewise);

}  // namespace
