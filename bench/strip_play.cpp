// One frame of clip playback from sample strips for 200 characters: each
// plays the strip of a 64-bone clip at its own time into its own sample
// (update_sample: the frame lookup and sample_lerp between the two
// neighbouring frames), called as game code calls the method. The strip's
// frames are made before timing. The same frame is also done as a plain
// C++ loop over the frames cached as float arrays (the same lookup and the
// same sign-aligned blend); the counter "vs_plain" is the median ratio of
// the method's time over the loop's, and "heap_bytes_per_call" what the
// memory manager's statistics grew by per call (0: nothing allocated).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/memory/memory_manager.h"
#include "game/anim/clip_scripts.h"
#include "game/anim/strip_scripts.h"
#include "game/game_runtime_env.h"
#include "game/rig/rig_scripts.h"
#include "game_bench.h"
#include "vs_plain.h"

namespace {

using benchgame::BytesInUse;
using benchgame::Call;
using benchgame::NewStruct;
using benchgame::Reals;

constexpr int kBones = 64;
constexpr int kNodes = kBones + 1;
constexpr int kKeyframes = 8;
constexpr int kCharacters = 200;

struct World {
  RValue rig, clip, strip;
  CInstance* self = nullptr;
  double steps = 0;
  std::vector<RValue> pose;  // per character
  // The plain loop's copies: the frames as floats, a pose per character.
  std::vector<std::array<float, 8 * kBones>> frames;
  std::vector<std::array<float, 8 * kBones>> plainPose;
};

World& Game() {
  static World* world = [] {
    MemoryManager_Init();
    Misc_RegisterBuiltins();
    if (!GameRuntime_Start()) std::abort();
    auto* w = new World;
    CInstance* global = AsInstance(Object_GlobalObject());
    w->rig = NewStruct("pmf_rig", {});
    for (int n = 0; n < kNodes; ++n)
      Call(tql_Script_rig_add_node, global,
           {w->rig, Reals({0.1 * n, std::sin(0.3 * n), 0.05 * n * n}), RValue(n - 1.0), RValue(n > 0)});
    w->clip = NewStruct("pmf_anim", {RValue("walk")});
    *KKObjectBase_GetOwnVarRef(w->clip.obj, Code_Variable_FindSlot("nodeNum")) = RValue(kNodes);
    const RValue grid = *KKObjectBase_FindVarRef(w->clip.obj, Code_Variable_FindSlot("keyframeGrid"));
    for (int k = 0; k < kKeyframes; ++k) {
      const RValue row = Call(tql_Method_pmf_anim_keyframe_add, AsInstance(w->clip.obj),
                              {RValue(static_cast<double>(k) / kKeyframes)});
      RValue pose;
      RValue_ConstructUndefined(&pose);
      RValue g = grid, one(1), r = row;
      RValue* a[3] = {&g, &one, &r};
      Builtin_Call(nullptr, nullptr, pose, 3, Code_Function_FindBuiltin("ds_grid_get"), a);
      for (int n = 0; n < kNodes; ++n) {
        const double angle = 0.3 * std::sin(0.7 * k + 0.1 * n);
        const double q[8] = {0, 0, std::sin(angle / 2), std::cos(angle / 2), 0, 0, 0, 0};
        for (int c = 0; c < 8; ++c) pose.array->items[n].array->items[c].real = q[c];
      }
    }
    w->strip = NewStruct("pmf_samplestrip", {w->rig, w->clip});
    w->self = AsInstance(w->strip.obj);
    w->steps = KKObjectBase_FindVarRef(w->strip.obj, Code_Variable_FindSlot("steps"))->real;
    for (int f = 0; f <= w->steps; ++f) {
      const RValue frame = Call(tql_Method_pmf_samplestrip_get_sample, w->self, {RValue(f)});
      std::array<float, 8 * kBones> copy;
      for (int i = 0; i < 8 * kBones; ++i) copy[i] = static_cast<float>(frame.array->items[i].real);
      w->frames.push_back(copy);
    }
    for (int ch = 0; ch < kCharacters; ++ch) {
      w->pose.push_back(Reals(std::vector<double>(8 * kBones, 0)));
      ObjectContainer_Add(w->pose.back().array->thing);
    }
    w->plainPose.resize(kCharacters);
    return w;
  }();
  return *world;
}

double TimeOf(int ch) {
  return std::fmod(0.37 + ch * 0.0049, 1.0);
}

void MethodFrame(World& w) {
  for (int ch = 0; ch < kCharacters; ++ch) {
    RValue time(TimeOf(ch)), smooth(true);
    RValue* args[3] = {&time, &w.pose[ch], &smooth};
    RValue result;
    RValue_ConstructUndefined(&result);
    tql_Method_pmf_samplestrip_update_sample(w.self, w.self, result, 3, args);
  }
}

void PlainFrame(World& w) {
  for (int ch = 0; ch < kCharacters; ++ch) {
    const double pos = TimeOf(ch) * w.steps;
    const int f = static_cast<int>(pos);
    const float amount = static_cast<float>(pos - f);
    const float* a = w.frames[f].data();
    const float* b = w.frames[f + 1 <= w.steps ? f + 1 : f].data();
    float* t = w.plainPose[ch].data();
    for (int i = 0; i < 8 * kBones; i += 8) {
      const float d = a[i] * b[i] + a[i + 1] * b[i + 1] + a[i + 2] * b[i + 2] + a[i + 3] * b[i + 3];
      const float s = d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
      for (int k = 0; k < 8; ++k) t[i + k] = (b[i + k] * s - a[i + k]) * amount + a[i + k];
    }
  }
}

void BM_StripUpdateSample_Frame(benchmark::State& state) {
  World& w = Game();
  MethodFrame(w);
  const int64_t before = BytesInUse();
  int64_t frames = 0;
  for (auto _ : state) {
    MethodFrame(w);
    ++frames;
  }
  state.counters["heap_bytes_per_call"] =
      static_cast<double>(BytesInUse() - before) / (static_cast<double>(frames) * kCharacters);
  state.counters["vs_plain"] = bench::MedianRatio([&] { MethodFrame(w); }, [&] { PlainFrame(w); });
}
BENCHMARK(BM_StripUpdateSample_Frame)->Unit(benchmark::kMicrosecond);

void BM_PlainStripLoop_Frame(benchmark::State& state) {
  World& w = Game();
  for (auto _ : state) {
    PlainFrame(w);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainStripLoop_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
