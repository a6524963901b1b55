// One frame of pose work for 200 animated characters on a 64-bone rig:
// each blends two poses into its own (sample_lerp) and asks for every
// bone's world dual quaternion (sample_get_node_dq into a kept target), the
// compiled scripts called as game code calls them. The same frame is also
// done as a plain C++ loop on float[8] arrays with the same arithmetic; the
// counter "vs_plain" is the median ratio of the scripts' time over the
// loop's, and "heap_bytes_per_call" what the memory manager's statistics
// grew by per script call (0: nothing allocated). Two more ratios take the
// gap apart: "layout_vs_plain" for the arithmetic alone on the scripts'
// arrays (LayoutFrame), "calls_vs_plain" for it behind calls of the
// scripts' form that check nothing (CallsFrame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/code/script.h"
#include "core/errors/console.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "ds/collections/ds_builtins.h"
#include "ds/language/math_module.h"
#include "game/game_runtime_env.h"
#include "game/rig/rig_scripts.h"
#include "game/sample/sample_scripts.h"
#include "game_bench.h"
#include "io/files/io_builtins.h"
#include "shell/builtins/misc_builtins.h"
#include "vs_plain.h"

namespace {

using benchgame::BytesInUse;
using benchgame::Reals;

constexpr int kBones = 64;
constexpr int kCharacters = 200;
constexpr double kAmount = 0.3;

// A call as compiled code makes it: the argument pointers on the stack.
template <typename... Args>
RValue Call(TQL_CompiledFunction script, Args*... args) {
  RValue result;
  RValue_ConstructUndefined(&result);
  CInstance* global = AsInstance(Object_GlobalObject());
  RValue* pointers[] = {args...};
  script(global, global, result, sizeof...(args), pointers);
  return result;
}

// A unit dual quaternion: a turn about z, then a translation.
std::array<double, 8> Pose(double angle, double x, double y, double z) {
  const double s = std::sin(angle / 2), c = std::cos(angle / 2);
  const double r[4] = {0, 0, s, c};
  const double t[4] = {x, y, z, 0};
  auto mul = [](const double* a, const double* b, int k) {
    const double q[4] = {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                         a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                         a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                         a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    return q[k];
  };
  std::array<double, 8> out = {r[0], r[1], r[2], r[3]};
  for (int k = 0; k < 4; ++k) out[4 + k] = 0.5 * mul(t, r, k);
  return out;
}

struct World {
  RValue rig;
  std::vector<RValue> from, to, pose, node;  // per character
  // The plain loop's copies.
  std::vector<std::array<float, 8 * kBones>> plainFrom, plainTo, plainPose;
  std::vector<std::array<float, 8>> plainBind;
  std::vector<std::array<float, 8 * kBones>> plainNode;
  std::vector<const RValue*> bindItems;  // each bone's bind transform in the rig
};

// The runtime as in a game whose data has loaded and whose global scripts
// have run; a chain rig of a root and 64 bones, and the characters' poses.
World& Game() {
  static World* world = [] {
    MemoryManager_Init();
    if (!GameRuntime_Start()) std::abort();

    auto* w = new World;
    const RValue* constructor = KKObjectBase_FindVarRefByName(Object_GlobalObject(), "pmf_rig");
    RValue c = *constructor;
    RValue_ConstructUndefined(&w->rig);
    RValue* newArgs[1] = {&c};
    Builtin_Call(nullptr, nullptr, w->rig, 1, Code_Function_FindBuiltin("@@NewTQLObject@@"), newArgs);
    ObjectContainer_Add(w->rig.obj);
    for (int n = 0; n <= kBones; ++n) {
      RValue position = Reals({0.1 * n, std::sin(0.3 * n), 0.05 * n * n});
      RValue parent(n - 1.0), bone(n > 0);
      Call(tql_Script_rig_add_node, &w->rig, &position, &parent, &bone);
    }
    for (int ch = 0; ch < kCharacters; ++ch) {
      std::vector<double> a, b;
      std::array<float, 8 * kBones> fa, fb;
      for (int bn = 0; bn < kBones; ++bn) {
        const auto p = Pose(0.01 * (bn + ch), 0.1, 0, 0),
                   q = Pose(0.4 + 0.02 * bn, 0, 0.2 * ch / kCharacters, 0);
        for (int k = 0; k < 8; ++k) {
          a.push_back(p[k]);
          b.push_back(q[k]);
          fa[8 * bn + k] = static_cast<float>(p[k]);
          fb[8 * bn + k] = static_cast<float>(q[k]);
        }
      }
      w->from.push_back(Reals(a));
      w->to.push_back(Reals(b));
      w->pose.push_back(Reals(a));
      w->node.push_back(Reals(std::vector<double>(8, 0)));
      for (RValue* v : {&w->from.back(), &w->to.back(), &w->pose.back(), &w->node.back()})
        ObjectContainer_Add(v->array->thing);
      w->plainFrom.push_back(fa);
      w->plainTo.push_back(fb);
      w->plainPose.push_back(fa);
      w->plainNode.push_back({});
    }
    // The bind transforms the scripts read from the rig's records.
    const RValue* list = KKObjectBase_FindVarRefByName(w->rig.obj, "nodeList");
    for (int n = 1; n <= kBones; ++n) {
      RValue index(n), l = *list;
      RValue record;
      RValue_ConstructUndefined(&record);
      RValue* args[2] = {&l, &index};
      Builtin_Call(nullptr, nullptr, record, 2, Code_Function_FindBuiltin("ds_list_find_value"), args);
      std::array<float, 8> bind;
      for (int k = 0; k < 8; ++k) bind[k] = static_cast<float>(record.array->items[1].array->items[k].real);
      w->plainBind.push_back(bind);
      w->bindItems.push_back(record.array->items[1].array->items);
    }
    return w;
  }();
  return *world;
}

// The frame as game code calls it: per character a blend, then a query of
// every bone's node.
[[gnu::always_inline]] inline void CallFrame(World& w, TQL_CompiledFunction blend,
                                             TQL_CompiledFunction query) {
  RValue amount(kAmount);
  for (int ch = 0; ch < kCharacters; ++ch) {
    Call(blend, &w.from[ch], &w.to[ch], &amount, &w.pose[ch]);
    for (int n = 1; n <= kBones; ++n) {
      RValue node(n);
      Call(query, &w.rig, &node, &w.pose[ch], &w.node[ch]);
    }
  }
}

[[gnu::noinline]] void ScriptsFrame(World& w) {
  CallFrame(w, tql_Script_sample_lerp, tql_Script_sample_get_node_dq);
}

// The same frame on floats: the sign-aligned lerp per bone, then each
// bone's entry times its bind transform (node n is bone n - 1).
[[gnu::noinline]] void PlainFrame(World& w) {
  for (int ch = 0; ch < kCharacters; ++ch) {
    const float* a = w.plainFrom[ch].data();
    const float* b = w.plainTo[ch].data();
    float* t = w.plainPose[ch].data();
    for (int i = 0; i < 8 * kBones; i += 8) {
      const float d = a[i] * b[i] + a[i + 1] * b[i + 1] + a[i + 2] * b[i + 2] + a[i + 3] * b[i + 3];
      const float s = d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
      for (int k = 0; k < 8; ++k)
        t[i + k] = (b[i + k] * s - a[i + k]) * static_cast<float>(kAmount) + a[i + k];
    }
    for (int bn = 0; bn < kBones; ++bn) {
      const float* s = t + 8 * bn;
      const float* q = w.plainBind[bn].data();
      float* o = w.plainNode[ch].data() + 8 * bn;
      o[0] = s[3] * q[0] + s[0] * q[3] + s[1] * q[2] - s[2] * q[1];
      o[1] = s[3] * q[1] - s[0] * q[2] + s[1] * q[3] + s[2] * q[0];
      o[2] = s[3] * q[2] + s[0] * q[1] - s[1] * q[0] + s[2] * q[3];
      o[3] = s[3] * q[3] - s[0] * q[0] - s[1] * q[1] - s[2] * q[2];
      o[4] = s[3] * q[4] + s[0] * q[7] + s[1] * q[6] - s[2] * q[5] + s[7] * q[0] + s[4] * q[3] + s[5] * q[2] -
             s[6] * q[1];
      o[5] = s[3] * q[5] - s[0] * q[6] + s[1] * q[7] + s[2] * q[4] + s[7] * q[1] - s[4] * q[2] + s[5] * q[3] +
             s[6] * q[0];
      o[6] = s[3] * q[6] + s[0] * q[5] - s[1] * q[4] + s[2] * q[7] + s[7] * q[2] + s[4] * q[1] - s[5] * q[0] +
             s[6] * q[3];
      o[7] = s[3] * q[7] - s[0] * q[4] - s[1] * q[5] - s[2] * q[6] + s[7] * q[3] - s[4] * q[0] - s[5] * q[1] -
             s[6] * q[2];
    }
  }
}

// The frame's arithmetic in doubles straight on the runtime's arrays, as
// the scripts hold them, with no check of kinds, lengths or indices: the
// blend of one character's pose, and one bone's product with its bind
// transform into o.
[[gnu::always_inline]] inline void BareBlend(const RValue* a, const RValue* b, RValue* t, double amount) {
  for (int i = 0; i < 8 * kBones; i += 8) {
    const double d = a[i].real * b[i].real + a[i + 1].real * b[i + 1].real + a[i + 2].real * b[i + 2].real +
                     a[i + 3].real * b[i + 3].real;
    const double s = d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0);
    for (int k = 0; k < 8; ++k) t[i + k].real = (b[i + k].real * s - a[i + k].real) * amount + a[i + k].real;
  }
}
[[gnu::always_inline]] inline void BareProduct(const RValue* sv, const RValue* qv, RValue* o) {
  double s[8], q[8];
  for (int k = 0; k < 8; ++k) {
    s[k] = sv[k].real;
    q[k] = qv[k].real;
  }
  o[0].real = s[3] * q[0] + s[0] * q[3] + s[1] * q[2] - s[2] * q[1];
  o[1].real = s[3] * q[1] - s[0] * q[2] + s[1] * q[3] + s[2] * q[0];
  o[2].real = s[3] * q[2] + s[0] * q[1] - s[1] * q[0] + s[2] * q[3];
  o[3].real = s[3] * q[3] - s[0] * q[0] - s[1] * q[1] - s[2] * q[2];
  o[4].real = s[3] * q[4] + s[0] * q[7] + s[1] * q[6] - s[2] * q[5] + s[7] * q[0] + s[4] * q[3] +
              s[5] * q[2] - s[6] * q[1];
  o[5].real = s[3] * q[5] - s[0] * q[6] + s[1] * q[7] + s[2] * q[4] + s[7] * q[1] - s[4] * q[2] +
              s[5] * q[3] + s[6] * q[0];
  o[6].real = s[3] * q[6] + s[0] * q[5] - s[1] * q[4] + s[2] * q[7] + s[7] * q[2] + s[4] * q[1] -
              s[5] * q[0] + s[6] * q[3];
  o[7].real = s[3] * q[7] - s[0] * q[4] - s[1] * q[5] - s[2] * q[6] + s[7] * q[3] - s[4] * q[0] -
              s[5] * q[1] - s[6] * q[2];
}

// The frame's arithmetic alone on the runtime's arrays: what is left
// between this and the plain loop is the cost of the values' layout (16-byte
// tagged slots against packed floats). Counter "layout_vs_plain".
[[gnu::noinline]] void LayoutFrame(World& w) {
  for (int ch = 0; ch < kCharacters; ++ch) {
    RValue* t = w.pose[ch].array->items;
    BareBlend(w.from[ch].array->items, w.to[ch].array->items, t, kAmount);
    for (int n = 1; n <= kBones; ++n)
      BareProduct(t + 8 * (n - 1), w.bindItems[n - 1], w.node[ch].array->items);
  }
}

// The same arithmetic behind the scripts' calls: functions of the compiled
// scripts' form, called as ScriptsFrame calls the scripts, each with its
// stack-trace frame and returning its target, but checking nothing. What is
// left between this and LayoutFrame is the calls; between this and the
// scripts, their checks. Counter "calls_vs_plain".
const World* g_bareWorld = nullptr;
TQL_SCRIPT(BareBlendScript) {
  ScriptFrame frame("BareBlendScript");
  BareBlend(args[0]->array->items, args[1]->array->items, args[3]->array->items, args[2]->real);
  RValue_Assign(&result, args[3]);
  return result;
}
TQL_SCRIPT(BareNodeScript) {
  ScriptFrame frame("BareNodeScript");
  const int n = static_cast<int>(args[1]->real);
  BareProduct(args[2]->array->items + 8 * (n - 1), g_bareWorld->bindItems[n - 1], args[3]->array->items);
  RValue_Assign(&result, args[3]);
  return result;
}
[[gnu::noinline]] void CallsFrame(World& w) {
  g_bareWorld = &w;
  CallFrame(w, BareBlendScript, BareNodeScript);
}

void BM_SampleScripts_Frame(benchmark::State& state) {
  World& w = Game();
  ScriptsFrame(w);
  const int64_t before = BytesInUse();
  int64_t frames = 0;
  for (auto _ : state) {
    ScriptsFrame(w);
    ++frames;
  }
  const double calls = static_cast<double>(frames) * kCharacters * (kBones + 1);
  state.counters["heap_bytes_per_call"] = static_cast<double>(BytesInUse() - before) / calls;
  const bench::PairedRatios r = bench::Ratios([&] { ScriptsFrame(w); }, [&] { PlainFrame(w); });
  state.counters["vs_plain"] = r.median;
  state.counters["vs_plain_best"] = r.best;
  state.counters["calls_vs_plain"] = bench::MedianRatio([&] { CallsFrame(w); }, [&] { PlainFrame(w); });
  state.counters["layout_vs_plain"] = bench::MedianRatio([&] { LayoutFrame(w); }, [&] { PlainFrame(w); });
}
BENCHMARK(BM_SampleScripts_Frame)->Unit(benchmark::kMillisecond);

void BM_PlainLoop_Frame(benchmark::State& state) {
  World& w = Game();
  for (auto _ : state) {
    PlainFrame(w);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainLoop_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
