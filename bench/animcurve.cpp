// A million animcurve_channel_evaluate calls made the way compiled scripts
// make them (Builtin_Call by table index, the channel as a struct value and
// a position), on a smooth channel of 8 points whose cache is built once,
// beside a plain C++ binary search and lerp over a std::vector of the same
// samples. items_per_second counts evaluations; target: within 3 x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence_builtins.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);
constexpr int32_t kCalls = 1000000;

CAnimCurveChannel* SmoothChannel() {
  auto* c = new CAnimCurveChannel();
  c->type = ANIMCURVE_SMOOTH;
  std::vector<CCurvePoint*> points;
  for (int32_t k = 0; k < 8; ++k) {
    auto* p = new CCurvePoint();
    p->posx = static_cast<float>(k) / 7.0f;
    p->value = static_cast<float>((k * 37) % 11) * 10.0f;
    points.push_back(p);
  }
  c->SetPoints(std::move(points));
  c->Evaluate(0);  // the cache, built once
  return c;
}

// The positions: a stride through 0..1 that touches every segment.
float Position(int32_t i) {
  return static_cast<float>((static_cast<uint32_t>(i) * 7919u) % 10007u) / 10006.0f;
}

void BM_AnimcurveEvaluateBuiltin(benchmark::State& state) {
  AnimCurve_RegisterBuiltins();
  const int32_t evaluate = Code_Function_FindBuiltin("animcurve_channel_evaluate");
  CAnimCurveChannel* channel = SmoothChannel();
  RValue self, x(0.0), result;
  RValue_SetObject(&self, channel);
  RValue* args[] = {&self, &x};
  double sum = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kCalls; ++i) {
      x.real = Position(i);
      Builtin_Call(nullptr, nullptr, result, 2, evaluate, args);
      sum += result.real;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["samples"] = static_cast<double>(channel->samples.size());
  self.kind = VALUE_UNDEFINED;
  Code_Function_Free();
}
BENCHMARK(BM_AnimcurveEvaluateBuiltin)->Unit(benchmark::kMillisecond);

// Baseline: the same samples in a vector, std::upper_bound and a lerp.
void BM_PlainSearchAndLerp(benchmark::State& state) {
  const CAnimCurveChannel* channel = SmoothChannel();
  std::vector<float> xs, ys;
  for (const CurveSample& s : channel->samples) {
    xs.push_back(s.x);
    ys.push_back(s.y);
  }
  double sum = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kCalls; ++i) {
      const float at = Position(i);
      size_t k = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), at) - xs.begin());
      k = std::clamp<size_t>(k, 1, xs.size() - 1) - 1;
      const float dx = xs[k + 1] - xs[k];
      sum += dx == 0 ? ys[k] : (at - xs[k]) / dx * (ys[k + 1] - ys[k]) + ys[k];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PlainSearchAndLerp)->Unit(benchmark::kMillisecond);

}  // namespace
