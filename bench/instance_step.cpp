// One game step of 200 animated characters, each an instance of one model
// playing a looping 64-bone clip: its step method fetched from the instance
// and called with 1, as the characters' step events call it. Half of them
// are in the middle of a cross-fade from the pose the last switch froze
// (the fade held there by a speed too small to end it while timed). The
// strips' frames are made before timing. The same step is also done as a
// plain C++ loop over the frames cached as float arrays: the frame lookup,
// the sign-aligned blend of the two neighbouring frames, the blend from the
// frozen pose for the fading half and the wrapped advance of the time. The
// counter "vs_plain" is the median ratio of the method's time over the
// loop's; "heap_bytes_per_step" what the memory manager's statistics grew
// by per instance step (0: nothing allocated).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/memory/memory_manager.h"
#include "game/anim/clip_scripts.h"
#include "game/anim/instance_scripts.h"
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
constexpr double kSpeed = 0.0137;
constexpr double kFade = 1e-9;  // keeps a fade at its middle while timed

using Pose = std::array<float, 8 * kBones>;

struct World {
  RValue rig, model;
  std::vector<RValue> instances;
  int32_t stepId = -1;
  // The plain loop's copies: each clip's frames as floats, and per
  // character its time, fade, own pose and frozen pose.
  std::vector<Pose> frames[2];
  double steps = 0;
  struct Plain {
    int clip;
    double timer, fade;
    bool fading;
    Pose pose, frozen;
  };
  std::vector<Plain> plain;
};

void SetMember(const RValue& s, const char* name, const RValue& value) {
  RValue_Assign(KKObjectBase_GetOwnVarRef(s.obj, Code_Variable_FindSlot(name)), &value);
}
RValue Member(const RValue& s, const char* name) {
  return *KKObjectBase_FindInChain(s.obj, Code_Variable_FindSlot(name));
}
RValue CallMethod(const RValue& s, const char* name, std::vector<RValue> values) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  Method_Call(AsInstance(s.obj), AsInstance(s.obj), result, static_cast<int>(pointers.size()),
              Member(s, name), pointers.data());
  return result;
}
RValue Builtin(const char* name, std::vector<RValue> values) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Code_Function_FindBuiltin(name),
               pointers.data());
  return result;
}

// A looping clip whose node n turns about z by a phase of its own.
RValue Clip(const char* name, double phase) {
  RValue clip = NewStruct("pmf_anim", {RValue(name)});
  SetMember(clip, "nodeNum", RValue(kNodes));
  SetMember(clip, "loop", RValue(true));
  const RValue grid = Member(clip, "keyframeGrid");
  for (int k = 0; k < kKeyframes; ++k) {
    const RValue row = Call(tql_Method_pmf_anim_keyframe_add, AsInstance(clip.obj),
                            {RValue(static_cast<double>(k) / kKeyframes)});
    const RValue pose = Builtin("ds_grid_get", {grid, RValue(1), row});
    for (int n = 0; n < kNodes; ++n) {
      const double angle = 0.3 * std::sin(0.7 * k + 0.1 * n + phase);
      const double q[8] = {0, 0, std::sin(angle / 2), std::cos(angle / 2), 0, 0, 0, 0};
      for (int c = 0; c < 8; ++c) pose.array->items[n].array->items[c].real = q[c];
    }
  }
  return clip;
}

double TimeOf(int ch) {
  return std::fmod(0.37 + ch * 0.0049, 1.0);
}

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
    w->model = NewStruct("pmf_model", {});
    SetMember(w->model, "rig", w->rig);
    const RValue clips[2] = {Clip("walk", 0), Clip("run", 1.3)};
    SetMember(w->model, "animations", Builtin("@@NewTQLArray@@", {clips[0], clips[1]}));
    SetMember(w->model, "sampleStrips", Reals({0, 0}));
    Builtin("ds_map_set", {Member(w->model, "animMap"), RValue("walk"), RValue(0)});
    Builtin("ds_map_set", {Member(w->model, "animMap"), RValue("run"), RValue(1)});
    w->stepId = Code_Variable_FindSlot("step");

    for (int ch = 0; ch < kCharacters; ++ch) {
      RValue inst = NewStruct("pmf_instance", {w->model});
      const bool fading = ch % 2 == 1;
      CallMethod(inst, "play", {RValue("walk"), RValue(kSpeed), RValue(1), RValue(false)});
      CallMethod(inst, "step", {RValue(1)});
      if (fading) {
        CallMethod(inst, "play", {RValue("run"), RValue(kSpeed), RValue(kFade), RValue(false)});
        CallMethod(inst, "step", {RValue(1)});
        SetMember(inst, "animLerp", RValue(0.5));
      }
      SetMember(inst, "timer", RValue(TimeOf(ch)));
      w->instances.push_back(inst);
    }
    // Every frame of both strips made, and copied for the plain loop.
    for (int c = 0; c < 2; ++c) {
      const RValue strip = Member(w->model, "sampleStrips").array->items[c];
      w->steps = Member(strip, "steps").real;
      for (int f = 0; f <= w->steps; ++f) {
        const RValue frame = Call(tql_Method_pmf_samplestrip_get_sample, AsInstance(strip.obj), {RValue(f)});
        Pose copy;
        for (int i = 0; i < 8 * kBones; ++i) copy[i] = static_cast<float>(frame.array->items[i].real);
        w->frames[c].push_back(copy);
      }
    }
    for (int ch = 0; ch < kCharacters; ++ch) {
      World::Plain p;
      p.fading = ch % 2 == 1;
      p.clip = p.fading ? 1 : 0;
      p.timer = TimeOf(ch);
      p.fade = 0.5;
      const RValue frozen = Member(w->instances[ch], "prevSample");
      for (int i = 0; i < 8 * kBones; ++i) {
        p.frozen[i] = static_cast<float>(frozen.array->items[i].real);
        p.pose[i] = 0;
      }
      w->plain.push_back(p);
    }
    return w;
  }();
  return *world;
}

// Each character's step event: mainInst.step(1).
void MethodStep(World& w) {
  for (RValue& inst : w.instances) {
    RValue method;
    RValue_ConstructUndefined(&method);
    Variable_GetOnTarget(&inst, w.stepId, kNoArrayIndex, &method, false, false);
    RValue one(1.0);
    RValue* args[1] = {&one};
    RValue result;
    RValue_ConstructUndefined(&result);
    Method_Call(AsInstance(inst.obj), AsInstance(inst.obj), result, 1, method, args);
  }
}

// t = (b * sign(a . b) - a) * amount + a, bone by bone.
void Blend(const float* a, const float* b, float amount, float* t) {
  for (int i = 0; i < 8 * kBones; i += 8) {
    const float d = a[i] * b[i] + a[i + 1] * b[i + 1] + a[i + 2] * b[i + 2] + a[i + 3] * b[i + 3];
    const float s = d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
    for (int k = 0; k < 8; ++k) t[i + k] = (b[i + k] * s - a[i + k]) * amount + a[i + k];
  }
}

void PlainStep(World& w) {
  for (World::Plain& p : w.plain) {
    const std::vector<Pose>& frames = w.frames[p.clip];
    const double pos = (p.timer - std::floor(p.timer)) * w.steps;
    const int f = static_cast<int>(pos);
    const float amount = static_cast<float>(pos - f);
    Blend(frames[f].data(), frames[f + 1 <= w.steps ? f + 1 : f].data(), amount, p.pose.data());
    if (p.fading && p.fade < 1) {
      p.fade = std::fmin(1, p.fade + kFade);
      Blend(p.frozen.data(), p.pose.data(), static_cast<float>(p.fade), p.pose.data());
    }
    const double t = p.timer + kSpeed + 1;
    p.timer = t - std::trunc(t);
  }
}

void BM_InstanceStep_Frame(benchmark::State& state) {
  World& w = Game();
  MethodStep(w);
  const int64_t before = BytesInUse();
  int64_t frames = 0;
  for (auto _ : state) {
    MethodStep(w);
    ++frames;
  }
  state.counters["heap_bytes_per_step"] =
      static_cast<double>(BytesInUse() - before) / (static_cast<double>(frames) * kCharacters);
  state.counters["vs_plain"] = bench::MedianRatio([&] { MethodStep(w); }, [&] { PlainStep(w); });
}
BENCHMARK(BM_InstanceStep_Frame)->Unit(benchmark::kMicrosecond);

void BM_PlainInstanceLoop_Frame(benchmark::State& state) {
  World& w = Game();
  for (auto _ : state) {
    PlainStep(w);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainInstanceLoop_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
