// The byte-code interpreter against Lua 5.4 on the same small programs:
// recursive Fibonacci, a loop that writes an array and sums it, and string
// concatenation in a loop. Each interpreter benchmark also times the Lua
// version of its program and reports the ratio as the counter "vs_lua"
// (the median over alternating pairs of batches of the interpreter's time
// over Lua's; below 1 is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "core/code/builtin_table.h"
#include "core/gc/collector.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/vm/vm_exec.h"
#include "vm_program.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

const bool kManagerStarted = (MemoryManager_Init(), true);

using datafile::Asm;
using datafile::CmpKind;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

constexpr int kFibN = 27;
constexpr int kArrayN = 100000;
constexpr int kConcatN = 20000;
constexpr uint16_t kNoLocals = 4 << 13;

// ---- the programs as byte code ------------------------------------------------

Asm& PushArg(Asm& a, uint16_t slot) {
  return a.Word(0xC005FFF3).Word(0xA0000000u | slot);
}

VMProgram::Entry Fib() {
  Asm a;
  auto recurse = a.NewLabel();
  PushArg(a, 0).PushI(2).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(recurse);
  PushArg(a, 0).Ret(VmType::V);
  a.Bind(recurse);
  PushArg(a, 0).PushI(1).Sub(VmType::I, VmType::V).Call("fib", 1);
  PushArg(a, 0).PushI(2).Sub(VmType::I, VmType::V).Call("fib", 1);
  a.Add(VmType::V, VmType::V).Ret(VmType::V);
  return {"fib", a.Finish(), 0, static_cast<uint16_t>(1 | kNoLocals)};
}

VMProgram::Entry FibMain() {
  Asm a;
  a.PushI(kFibN).Conv(VmType::I, VmType::V).Call("fib", 1).Ret(VmType::V);
  return {"fib_main", a.Finish()};
}

// for (i = 0; i < n; i++) a[i] = i;  s = 0; for (i = 0; i < n; i++) s += a[i];  return s
VMProgram::Entry ArraySum() {
  Asm a;
  auto fill = a.NewLabel(), filled = a.NewLabel(), sum = a.NewLabel(), done = a.NewLabel();
  using datafile::kRefScopeIsOperand;
  auto setI = [&](int16_t v) { a.PushI(v).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i"); };
  auto nextI = [&] { a.PushLocal("i").PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i"); };
  setI(0);
  a.Bind(fill);
  a.PushLocal("i").PushInt(kArrayN).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(filled);
  a.PushLocal("i").PushLocal("i").Conv(VmType::V, VmType::I);
  a.PopVarRef(vmscope::kLocal, kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V, VmType::V);
  nextI();
  a.B(fill);
  a.Bind(filled);
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "s");
  setI(0);
  a.Bind(sum);
  a.PushLocal("i").PushInt(kArrayN).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
  a.PushLocal("s").PushLocal("i").Conv(VmType::V, VmType::I);
  a.PushVarRef(vmscope::kLocal, kRefScopeIsOperand, "arr", vmscope::kLocal);
  a.Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "s");
  nextI();
  a.B(sum);
  a.Bind(done);
  a.PushLocal("s").Ret(VmType::V);
  return {"array_sum", a.Finish(), 3};
}

// s = ""; for (i = 0; i < n; i++) s = s + "x"; return s
VMProgram::Entry Concat() {
  Asm a;
  auto loop = a.NewLabel(), done = a.NewLabel();
  a.PushS("").Conv(VmType::S, VmType::V).PopVar(vmscope::kLocal, "s");
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.Bind(loop);
  a.PushLocal("i").PushInt(kConcatN).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
  a.PushLocal("s").PushS("x").Add(VmType::S, VmType::V).PopVar(vmscope::kLocal, "s");
  a.PushLocal("i").PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.B(loop);
  a.Bind(done);
  a.PushLocal("s").Ret(VmType::V);
  return {"concat", a.Finish(), 2};
}

// ---- the same programs in Lua -------------------------------------------------------

const char* kLuaSource = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function fib_main() return fib(FIB_N) end
function array_sum()
  local a = {}
  for i = 0, ARRAY_N - 1 do a[i] = i end
  local s = 0
  for i = 0, ARRAY_N - 1 do s = s + a[i] end
  return s
end
function concat()
  local s = ""
  for i = 1, CONCAT_N do s = s .. "x" end
  return s
end
)";

lua_State* Lua() {
  static lua_State* L = [] {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    lua_pushinteger(state, kFibN);
    lua_setglobal(state, "FIB_N");
    lua_pushinteger(state, kArrayN);
    lua_setglobal(state, "ARRAY_N");
    lua_pushinteger(state, kConcatN);
    lua_setglobal(state, "CONCAT_N");
    if (luaL_dostring(state, kLuaSource) != LUA_OK) std::abort();
    return state;
  }();
  return L;
}

void RunLua(const char* function) {
  lua_State* L = Lua();
  lua_getglobal(L, function);
  lua_call(L, 0, 1);
  lua_pop(L, 1);
}

// Seconds per run of a batch of runs of fn.
template <typename Fn>
double BatchSeconds(Fn&& fn) {
  constexpr int kRuns = 3;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) fn();
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kRuns;
}

// The ratio of a's time to b's: batches of the two alternate, each pair of
// neighbouring batches gives one ratio, and the median of those is
// reported, so that a busy spell on a shared machine falls on both sides
// of the pairs it touches and the spells do not decide the figure.
template <typename A, typename B>
double MedianRatio(A&& a, B&& b) {
  constexpr int kPairs = 15;
  std::array<double, kPairs> ratios;
  for (double& ratio : ratios) ratio = BatchSeconds(a) / BatchSeconds(b);
  std::nth_element(ratios.begin(), ratios.begin() + kPairs / 2, ratios.end());
  return ratios[kPairs / 2];
}

// ---- the interpreter's side ---------------------------------------------------------

// The collector runs as in the runner: active, with its thread.
VMProgram& Program() {
  static VMProgram* program = [] {
    ObjectModel_InstallValueHooks();
    GC_Init();
    ObjectContainer_Create();
    GC_SetLoading(false);
    GC_StartThread();
    return new VMProgram({Fib(), FibMain(), ArraySum(), Concat()});
  }();
  return *program;
}

// Game code always runs with an instance or struct as self (kept alive, as
// instances are).
KKObjectBase* Self() {
  static KKObjectBase* self = [] {
    KKObjectBase* object = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ObjectContainer_Add(object);
    return object;
  }();
  return self;
}

// One run is one frame's script work, and the frame's collector step, which
// frees the arrays and strings the run left behind, belongs to it as Lua's
// own collector belongs to the Lua timings.
RValue RunFrame(VMProgram& program, const char* name) {
  RValue result = program.Run(name, Self());
  GC_Collect(-1);
  return result;
}

void RunInterpreter(benchmark::State& state, const char* name, double expected) {
  VMProgram& program = Program();
  RValue check = program.Run(name, Self());
  if (expected >= 0 && !(check.Kind() == VALUE_REAL && check.real == expected)) {
    std::string message = "the interpreter's result is wrong: kind " + std::to_string(check.Kind()) +
                          " value " + std::to_string(check.real);
    state.SkipWithError(message.c_str());
    return;
  }
  for (auto _ : state) {
    RValue result = RunFrame(program, name);
    benchmark::DoNotOptimize(result.kind);
  }
  state.counters["vs_lua"] =
      MedianRatio([&] { RValue result = RunFrame(program, name); }, [&] { RunLua(name); });
}

double Fibonacci(int n) {
  return n < 2 ? n : Fibonacci(n - 1) + Fibonacci(n - 2);
}

void BM_Interpreter_Fib(benchmark::State& state) {
  RunInterpreter(state, "fib_main", Fibonacci(kFibN));
}
BENCHMARK(BM_Interpreter_Fib)->Unit(benchmark::kMillisecond);

void BM_Interpreter_ArraySum(benchmark::State& state) {
  RunInterpreter(state, "array_sum", static_cast<double>(kArrayN) * (kArrayN - 1) / 2);
}
BENCHMARK(BM_Interpreter_ArraySum)->Unit(benchmark::kMillisecond);

void BM_Interpreter_Concat(benchmark::State& state) {
  RunInterpreter(state, "concat", -1);
}
BENCHMARK(BM_Interpreter_Concat)->Unit(benchmark::kMillisecond);

void BM_Lua(benchmark::State& state, const char* function) {
  for (auto _ : state) RunLua(function);
}
BENCHMARK_CAPTURE(BM_Lua, Fib, "fib_main")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, ArraySum, "array_sum")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, Concat, "concat")->Unit(benchmark::kMillisecond);

}  // namespace
