// How fast the writer builds a data file of many small chunks and texts.
#include "shell/writer/container/data_writer.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_WriteManyTexts(benchmark::State& state) {
  for (auto _ : state) {
    datafile::DataWriter w;
    w.BeginChunk("TEST");
    for (int i = 0; i < state.range(0); ++i) w.String("name_" + std::to_string(i % 1000));
    w.EndChunk();
    auto image = w.Finish();
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_WriteManyTexts)->Arg(10000);
