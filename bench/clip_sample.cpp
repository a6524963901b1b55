// One frame of clip playback for 200 characters: each samples a 30-keyframe
// clip of a 64-bone rig with quadratic interpolation (generate_sample,
// called as game code calls the method). The same frame is also done by a
// plain C++ sampler on float arrays (the same lookup, blend, normalisation
// and hierarchy walk); the counter "vs_plain" is the median ratio of the
// method's time over the plain sampler's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/memory/memory_manager.h"
#include "game/anim/clip_scripts.h"
#include "game/game_runtime_env.h"
#include "game/rig/rig_scripts.h"
#include "game_bench.h"
#include "plain_dq.h"
#include "vs_plain.h"

namespace {

using benchgame::Call;
using benchgame::NewStruct;
using benchgame::Reals;

constexpr int kBones = 64;
constexpr int kNodes = kBones + 1;
constexpr int kKeyframes = 30;
constexpr int kCharacters = 200;

using F8 = std::array<float, 8>;

F8 Mul(const F8& a, const F8& b) {
  return bench::PlainDQMul(a, b);
}

F8 Normalize(F8 q) {
  const float inv = 1 / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (float& v : q) v *= inv;
  const float along = q[0] * q[4] + q[1] * q[5] + q[2] * q[6] + q[3] * q[7];
  for (int k = 0; k < 4; ++k) q[4 + k] -= q[k] * along;
  return q;
}

struct World {
  RValue rig, clip;
  CInstance* self = nullptr;
  // The plain sampler's copies.
  std::vector<float> times;
  std::vector<std::array<F8, kNodes>> keys;
  std::array<F8, kNodes> local, inverse;
  std::array<int, kNodes> parent;
  std::vector<std::array<float, 8 * kBones>> plainOut;
};

World& Game() {
  static World* world = [] {
    MemoryManager_Init();
    Misc_RegisterBuiltins();
    if (!GameRuntime_Start()) std::abort();
    auto* w = new World;
    w->rig = NewStruct("pmf_rig", {});
    for (int n = 0; n < kNodes; ++n)
      Call(tql_Script_rig_add_node, AsInstance(Object_GlobalObject()),
           {w->rig, Reals({0.1 * n, std::sin(0.3 * n), 0.05 * n * n}), RValue(n - 1.0), RValue(n > 0)});
    w->clip = NewStruct("pmf_anim", {RValue("walk")});
    w->self = AsInstance(w->clip.obj);
    *KKObjectBase_GetOwnVarRef(w->clip.obj, Code_Variable_FindSlot("nodeNum")) = RValue(kNodes);
    const RValue grid = *KKObjectBase_FindVarRef(w->clip.obj, Code_Variable_FindSlot("keyframeGrid"));
    for (int k = 0; k < kKeyframes; ++k) {
      const double t = static_cast<double>(k) / kKeyframes;
      const RValue row = Call(tql_Method_pmf_anim_keyframe_add, w->self, {RValue(t)});
      RValue pose;
      RValue_ConstructUndefined(&pose);
      RValue g = grid, one(1), r = row;
      RValue* a[3] = {&g, &one, &r};
      Builtin_Call(nullptr, nullptr, pose, 3, Code_Function_FindBuiltin("ds_grid_get"), a);
      std::array<F8, kNodes> keys;
      for (int n = 0; n < kNodes; ++n) {
        const double angle = 0.3 * std::sin(0.7 * k + 0.1 * n);
        const double q[8] = {0, 0, std::sin(angle / 2), std::cos(angle / 2), 0, 0, 0, 0};
        for (int c = 0; c < 8; ++c) {
          pose.array->items[n].array->items[c].real = q[c];
          keys[n][c] = static_cast<float>(q[c]);
        }
      }
      w->times.push_back(static_cast<float>(std::floor(t * 1000) / 1000));
      w->keys.push_back(keys);
    }
    const RValue list = *KKObjectBase_FindVarRef(w->rig.obj, Code_Variable_FindSlot("nodeList"));
    for (int n = 0; n < kNodes; ++n) {
      RValue record, l = list, index(n);
      RValue_ConstructUndefined(&record);
      RValue* a[2] = {&l, &index};
      Builtin_Call(nullptr, nullptr, record, 2, Code_Function_FindBuiltin("ds_list_find_value"), a);
      for (int c = 0; c < 8; ++c) {
        w->local[n][c] = static_cast<float>(record.array->items[2].array->items[c].real);
        w->inverse[n][c] = static_cast<float>(record.array->items[3].array->items[c].real);
      }
      w->parent[n] = static_cast<int>(record.array->items[5].real);
    }
    w->plainOut.resize(kCharacters);
    return w;
  }();
  return *world;
}

double TimeOf(int ch) {
  return std::fmod(0.37 + ch * 0.0049, 1.0);
}

void MethodFrame(World& w) {
  for (int ch = 0; ch < kCharacters; ++ch) {
    RValue s = Call(tql_Method_pmf_anim_generate_sample, w.self, {w.rig, RValue(TimeOf(ch)), RValue(2)});
    benchmark::DoNotOptimize(s.array);
  }
}

void PlainFrame(World& w) {
  const int n = kKeyframes;
  for (int ch = 0; ch < kCharacters; ++ch) {
    const float time = static_cast<float>(TimeOf(ch));
    int a = 0, b = 0, c = 0;
    float amount = 0;
    for (int i = 0; i < n; ++i) {
      a = i, b = (i + 1) % n, c = (i + 2) % n;
      float t0 = w.times[a], t1 = w.times[b], t2 = w.times[c];
      if (time > t2) {
        if (t1 < t0) t1 += 1;
        if (t2 < t1) t2 += 1;
      }
      if (t1 > t2) t1 -= 1;
      if (t0 > t1) t0 -= 1;
      if (time >= (t0 + t1) * 0.5f && time <= (t1 + t2) * 0.5f) {
        amount = time < t1 ? (time - (t0 + t1) * 0.5f) / (t1 - t0) : 0.5f + (time - t1) / (t2 - t1);
        break;
      }
    }
    const float w1 = 0.5f * (1 - amount) * (1 - amount), w2 = 2 * amount * (1 - amount),
                w3 = 0.5f * amount * amount;
    std::array<F8, kNodes> world;
    float* out = w.plainOut[ch].data();
    int bone = 0;
    for (int i = 0; i < kNodes; ++i) {
      const F8& A = w.keys[a][i];
      const F8& B = w.keys[b][i];
      const F8& C = w.keys[c][i];
      F8 q;
      for (int k = 0; k < 8; ++k) q[k] = w1 * (A[k] + B[k]) + w3 * (B[k] + C[k]) + w2 * B[k];
      q = Mul(w.local[i], Normalize(q));
      world[i] = Mul(i == 0 ? w.local[0] : world[w.parent[i]], q);
      if (i > 0) {
        const F8 s = Normalize(Mul(world[i], w.inverse[i]));
        std::copy(s.begin(), s.end(), out + 8 * bone++);
      }
    }
  }
}

void BM_ClipGenerateSample_Frame(benchmark::State& state) {
  World& w = Game();
  MethodFrame(w);
  for (auto _ : state) MethodFrame(w);
  const bench::PairedRatios r = bench::Ratios([&] { MethodFrame(w); }, [&] { PlainFrame(w); });
  state.counters["vs_plain"] = r.median;
  state.counters["vs_plain_best"] = r.best;
}
BENCHMARK(BM_ClipGenerateSample_Frame)->Unit(benchmark::kMillisecond);

void BM_PlainClipSampler_Frame(benchmark::State& state) {
  World& w = Game();
  for (auto _ : state) {
    PlainFrame(w);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainClipSampler_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
