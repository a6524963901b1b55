// How fast compiled scripts copy and release values and call builtins by
// index: the inner loop of all game code.
#include <benchmark/benchmark.h>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/values/value.h"

namespace {

void AddOne(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, args[0].real + 1);
}

}  // namespace

static void BM_AssignStringValues(benchmark::State& state) {
  RValue text("shared text");
  RValue slots[64];
  for (auto _ : state) {
    for (RValue& slot : slots) RValue_Assign(&slot, &text);
    for (RValue& slot : slots) RValue_AssignReal(&slot, 1.0);
    benchmark::DoNotOptimize(slots);
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_AssignStringValues);

static void BM_BuiltinCallByIndex(benchmark::State& state) {
  Code_Function_Add("add_one", AddOne, 1);
  int index = g_BuiltinCount - 1;
  RValue arg(1.0);
  RValue* args[] = {&arg};
  RValue result;
  for (auto _ : state) {
    Builtin_Call(nullptr, nullptr, result, 1, index, args);
    benchmark::DoNotOptimize(result.real);
  }
  Code_Function_Free();
}
BENCHMARK(BM_BuiltinCallByIndex);

static void BM_ScriptFramePushPop(benchmark::State& state) {
  for (auto _ : state) {
    ScriptFrame frame("tql_Script_bench");
    frame.Line(3);
    benchmark::DoNotOptimize(g_StackTraceHead);
  }
}
BENCHMARK(BM_ScriptFramePushPop);
