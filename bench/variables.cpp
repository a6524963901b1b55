// Variable access by id on the paths compiled scripts take every frame: a
// struct member read and write, a global read, and a builtin variable read.
#include "core/code/variables.h"

#include <benchmark/benchmark.h>

#include <string>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);

KKObjectBase* StructWithMembers(RValue* holder, int count) {
  KKObjectBase* s = Struct_New(holder);
  for (int i = 0; i < count; ++i) s->AddReal(("bv_m" + std::to_string(i)).c_str(), i, 0);
  return s;
}

void BM_GetFromObject(benchmark::State& state) {
  RValue holder;
  KKObjectBase* s = StructWithMembers(&holder, static_cast<int>(state.range(0)));
  int32_t id = Code_Variable_FindSlot("bv_m0");
  RValue out;
  for (auto _ : state) {
    Variable_GetFromObject(s, id, kNoArrayIndex, &out, false, false);
    benchmark::DoNotOptimize(out.real);
  }
}
BENCHMARK(BM_GetFromObject)->Arg(4)->Arg(64);

void BM_SetVariable(benchmark::State& state) {
  RValue holder;
  KKObjectBase* s = StructWithMembers(&holder, 16);
  int32_t id = Code_Variable_FindSlot("bv_m3");
  RValue value(2.5);
  for (auto _ : state) benchmark::DoNotOptimize(KKObjectBase_SetVariable(s, id, kNoArrayIndex, &value));
}
BENCHMARK(BM_SetVariable);

void BM_GlobalGet(benchmark::State& state) {
  RValue holder;
  KKObjectBase* global = StructWithMembers(&holder, 16);
  global->slotCount = 16;
  Object_GlobalObject() = global;
  int32_t id = Code_Variable_FindSlot("bv_m5");
  RValue out;
  for (auto _ : state) {
    Variable_Global_Get(id, kNoArrayIndex, &out, false, false);
    benchmark::DoNotOptimize(out.real);
  }
  Object_GlobalObject() = nullptr;
}
BENCHMARK(BM_GlobalGet);

bool ReadConstant(CInstance*, int32_t, RValue* out) {
  RValue_ConstructFromReal(out, 1);
  return true;
}

void BM_BuiltinVariableGet(benchmark::State& state) {
  Instance_ModelHooks().registerInstanceVariables = [] {
    Variable_BuiltIn_Register("bv_builtin", ReadConstant, nullptr);
  };
  Variable_BuiltIn_Init();
  int32_t index = Variable_BuiltIn_Find("bv_builtin");
  RValue out;
  for (auto _ : state) {
    Variable_BuiltIn_Get(nullptr, index, kNoArrayIndex, &out);
    benchmark::DoNotOptimize(out.real);
  }
}
BENCHMARK(BM_BuiltinVariableGet);

}  // namespace
