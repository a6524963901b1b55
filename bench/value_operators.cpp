// The hot paths of compiled scripts on values: number arithmetic through the
// compound operators (no call on the number-with-number path), comparisons
// under the epsilon, struct member reads by id, and number-to-text.
#include <benchmark/benchmark.h>

#include <string>

#include "core/code/variable_names.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/js_conversions.h"
#include "core/values/operators.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);

void BM_AddAssignNumbers(benchmark::State& state) {
  RValue sum(0.0), step(1.5);
  for (auto _ : state) {
    RValue_AddAssign(&sum, &step);
    benchmark::DoNotOptimize(sum.real);
  }
}
BENCHMARK(BM_AddAssignNumbers);

void BM_LessNumbers(benchmark::State& state) {
  RValue a(1.0), b(2.0);
  for (auto _ : state) benchmark::DoNotOptimize(RValue_Less(&a, &b));
}
BENCHMARK(BM_LessNumbers);

void BM_MemberReadById(benchmark::State& state) {
  RValue holder;
  KKObjectBase* s = Struct_New(&holder);
  for (int i = 0; i < state.range(0); ++i) {
    // Appended rather than "m" + text: GCC 12 warns (-Wrestrict) falsely on
    // that operator+ at -O3.
    std::string name = "m";
    name += std::to_string(i);
    s->AddReal(name.c_str(), i, 0);
  }
  int32_t id = Code_Variable_FindSlot("m0");
  for (auto _ : state) benchmark::DoNotOptimize(s->GetVarRef(id));
}
BENCHMARK(BM_MemberReadById)->Arg(4)->Arg(32);

void BM_NumberToString(benchmark::State& state) {
  RValue n(0.1 + 0.2), out;
  for (auto _ : state) {
    JS_ToString(&out, &n);
    benchmark::DoNotOptimize(out.str);
  }
}
BENCHMARK(BM_NumberToString);

}  // namespace
