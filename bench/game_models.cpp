// The start-up's model loading on the generated OBJ files: the 87 loads the
// start-up makes (the key 40 times, every other model once) read by a plain
// C++ reader (std::from_chars into vectors) that makes the same 36-byte
// vertices as the game's reader. The game's own InitModels belongs beside
// it: until the start-up's scripts are in, its case says so and skips.
// Target: the whole load, which the player waits through, under a second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "content/models/prop_models.h"
#include "obj_plain_reader.h"

namespace {

struct Load {
  std::string text;
  int times;
};

const std::vector<Load>& Loads() {
  static const std::vector<Load> loads = [] {
    std::vector<Load> out;
    for (int k = 0; k < props::kPropModelCount; ++k)
      out.push_back({props::Props_Text(props::kPropModels[k]), k == 0 ? 40 : 1});
    return out;
  }();
  return loads;
}

void BM_PlainReader(benchmark::State& state) {
  size_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (const Load& l : Loads())
      for (int k = 0; k < l.times; ++k) {
        const objrules::Result r = objrules::Read(l.text);
        vertices += r.vertices.size();
        benchmark::DoNotOptimize(r.vertices.data());
      }
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_PlainReader)->Unit(benchmark::kMillisecond);

void BM_InitModels(benchmark::State& state) {
  state.SkipWithError("InitModels and model_load are not in yet: nothing to time");
  for (auto _ : state) {
  }
}
BENCHMARK(BM_InitModels)->Unit(benchmark::kMillisecond);

}  // namespace
