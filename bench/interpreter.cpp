// The byte-code interpreter against Lua 5.4 and LuaJIT's interpreter on the
// same small programs: recursive Fibonacci, a loop that writes an array and
// sums it, string concatenation in a loop, binary trees of structs, n-body on
// structs of reals, and calls through bound method values. Each interpreter
// benchmark also times the Lua version of its program on both and reports
// the ratios as the counters "vs_lua" and "vs_luajit" (the interpreter's
// fastest batch over the other's fastest, the batches of the three taken in
// turn; below 1 is faster).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/code/builtin_table.h"
#include "core/code/internal_builtins.h"
#include "core/code/script.h"
#include "core/gc/collector.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/memory/thread.h"
#include "core/objects/method_value.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"
#include "core/vm/exec/vm_exec.h"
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
constexpr int kTreeDepth = 14;
constexpr int kTreeRounds = 4;  // trees built and walked per run
constexpr int kBodySteps = 20000;
constexpr int kMethodRounds = 333334;  // three calls a round
constexpr double kStepDt = 0.01;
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

// i++, back to the loop's test, and after it return s.
void CountedLoopEnd(Asm& a, Asm::Label loop, Asm::Label done) {
  a.PushLocal("i").PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.B(loop);
  a.Bind(done);
  a.PushLocal("s").Ret(VmType::V);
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
  CountedLoopEnd(a, loop, done);
  return {"concat", a.Finish(), 2};
}

// ---- binary trees: make(d) builds a complete tree of structs {l, r} (leaves
// hold 0, 0), check(t, d) counts its nodes; trees() does it kTreeRounds times.

using datafile::kRefNoIndex;
using datafile::kRefScopeIsOperand;

// Member read of the struct on top of the stack.
Asm& Member(Asm& a, std::string_view name) {
  return a.PushVarRef(vmscope::kStackTarget, kRefScopeIsOperand | kRefNoIndex, name, vmscope::kStackTarget);
}
// Member write: the value below, the struct on top.
Asm& SetMember(Asm& a, std::string_view name) {
  return a.PopVarRef(vmscope::kStackTarget, kRefScopeIsOperand | kRefNoIndex, name, vmscope::kStackTarget,
                     VmType::V, VmType::V);
}
Asm& PushName(Asm& a, std::string_view name) {
  return a.PushS(name).Conv(VmType::S, VmType::V);
}

VMProgram::Entry TreeMake() {
  Asm a;
  auto inner = a.NewLabel();
  PushArg(a, 0).PushI(0).Cmp(CmpKind::LessEqual, VmType::I, VmType::V).Bf(inner);
  a.PushI(0).Conv(VmType::I, VmType::V);
  PushName(a, "r");
  a.PushI(0).Conv(VmType::I, VmType::V);
  PushName(a, "l");
  a.Call("@@NewObject@@", 4).Ret(VmType::V);
  a.Bind(inner);
  PushArg(a, 0).PushI(1).Sub(VmType::I, VmType::V).Call("tree_make", 1);
  PushName(a, "r");
  PushArg(a, 0).PushI(1).Sub(VmType::I, VmType::V).Call("tree_make", 1);
  PushName(a, "l");
  a.Call("@@NewObject@@", 4).Ret(VmType::V);
  return {"tree_make", a.Finish(), 0, static_cast<uint16_t>(1 | kNoLocals)};
}

// check(t, d): arguments t (slot 0) and d (slot 1); pushed last-first.
VMProgram::Entry TreeCheck() {
  Asm a;
  auto inner = a.NewLabel();
  PushArg(a, 1).PushI(0).Cmp(CmpKind::LessEqual, VmType::I, VmType::V).Bf(inner);
  a.PushI(1).Conv(VmType::I, VmType::V).Ret(VmType::V);
  a.Bind(inner);
  a.PushI(1).Conv(VmType::I, VmType::V);
  PushArg(a, 1).PushI(1).Sub(VmType::I, VmType::V);
  Member(PushArg(a, 0), "l").Call("tree_check", 2).Add(VmType::V, VmType::V);
  PushArg(a, 1).PushI(1).Sub(VmType::I, VmType::V);
  Member(PushArg(a, 0), "r").Call("tree_check", 2).Add(VmType::V, VmType::V);
  a.Ret(VmType::V);
  return {"tree_check", a.Finish(), 0, static_cast<uint16_t>(2 | kNoLocals)};
}

// s = 0; for (i = 0; i < rounds; i++) { t = make(depth); s += check(t, depth); } return s
VMProgram::Entry Trees() {
  Asm a;
  auto loop = a.NewLabel(), done = a.NewLabel();
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "s");
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.Bind(loop);
  a.PushLocal("i").PushI(kTreeRounds).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
  a.PushI(kTreeDepth).Conv(VmType::I, VmType::V).Call("tree_make", 1).PopVar(vmscope::kLocal, "t");
  a.PushLocal("s");
  a.PushI(kTreeDepth).Conv(VmType::I, VmType::V).PushLocal("t").Call("tree_check", 2);
  a.Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "s");
  CountedLoopEnd(a, loop, done);
  return {"trees", a.Finish(), 3};
}

// ---- n-body: five bodies as structs {x, y, z, vx, vy, vz, m}, the pairs
// unrolled (the Lua side is generated from the same list, so both do the
// same operations in the same order); returns the sum of the coordinates.

struct Body {
  double x, y, z, vx, vy, vz, m;
};
constexpr double kPi = 3.141592653589793, kSolarMass = 4 * kPi * kPi, kDaysPerYear = 365.24;
const Body kBodies[5] = {
    {0, 0, 0, 0, 0, 0, kSolarMass},
    {4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
     1.66007664274403694e-03 * kDaysPerYear, 7.69901118419740425e-03 * kDaysPerYear,
     -6.90460016972063023e-05 * kDaysPerYear, 9.54791938424326609e-04 * kSolarMass},
    {8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
     -2.76742510726862411e-03 * kDaysPerYear, 4.99852801234917238e-03 * kDaysPerYear,
     2.30417297573763929e-05 * kDaysPerYear, 2.85885980666130812e-04 * kSolarMass},
    {1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
     2.96460137564761618e-03 * kDaysPerYear, 2.37847173959480950e-03 * kDaysPerYear,
     -2.96589568540237556e-05 * kDaysPerYear, 4.36624404335156298e-05 * kSolarMass},
    {1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
     2.68067772490389322e-03 * kDaysPerYear, 1.62824170038242295e-03 * kDaysPerYear,
     -9.51592254519715870e-05 * kDaysPerYear, 5.15138902046611451e-05 * kSolarMass},
};
const char* const kFields[7] = {"x", "y", "z", "vx", "vy", "vz", "m"};
const char* const kBodyNames[5] = {"b0", "b1", "b2", "b3", "b4"};

VMProgram::Entry NBody() {
  Asm a;
  for (int b = 0; b < 5; ++b) {
    const double* v = &kBodies[b].x;
    for (int f = 6; f >= 0; --f) {
      a.PushD(v[f]).Conv(VmType::D, VmType::V);
      PushName(a, kFields[f]);
    }
    a.Call("@@NewObject@@", 14).PopVar(vmscope::kLocal, kBodyNames[b]);
  }
  auto get = [&](int b, const char* field) { Member(a.PushLocal(kBodyNames[b]), field); };
  auto set = [&](int b, const char* field) { SetMember(a.PushLocal(kBodyNames[b]), field); };
  auto loop = a.NewLabel(), done = a.NewLabel();
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "step");
  a.Bind(loop);
  a.PushLocal("step").PushInt(kBodySteps).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
  const char* d[3] = {"dx", "dy", "dz"};
  for (int i = 0; i < 5; ++i) {
    for (int j = i + 1; j < 5; ++j) {
      for (int k = 0; k < 3; ++k) {
        get(i, kFields[k]);
        get(j, kFields[k]);
        a.Sub(VmType::V, VmType::V).PopVar(vmscope::kLocal, d[k]);
      }
      // d2 = dx*dx + dy*dy + dz*dz; mag = dt / (d2 * sqrt(d2))
      a.PushLocal("dx").PushLocal("dx").Mul(VmType::V, VmType::V);
      a.PushLocal("dy").PushLocal("dy").Mul(VmType::V, VmType::V).Add(VmType::V, VmType::V);
      a.PushLocal("dz").PushLocal("dz").Mul(VmType::V, VmType::V).Add(VmType::V, VmType::V);
      a.PopVar(vmscope::kLocal, "d2");
      a.PushD(kStepDt).Conv(VmType::D, VmType::V);
      a.PushLocal("d2").PushLocal("d2").Call("bench_sqrt", 1).Mul(VmType::V, VmType::V);
      a.Div(VmType::V, VmType::V).PopVar(vmscope::kLocal, "mag");
      for (int k = 0; k < 3; ++k) {
        // bi.v -= d * bj.m * mag; bj.v += d * bi.m * mag
        get(i, kFields[3 + k]);
        a.PushLocal(d[k]);
        get(j, "m");
        a.Mul(VmType::V, VmType::V).PushLocal("mag").Mul(VmType::V, VmType::V).Sub(VmType::V, VmType::V);
        set(i, kFields[3 + k]);
        get(j, kFields[3 + k]);
        a.PushLocal(d[k]);
        get(i, "m");
        a.Mul(VmType::V, VmType::V).PushLocal("mag").Mul(VmType::V, VmType::V).Add(VmType::V, VmType::V);
        set(j, kFields[3 + k]);
      }
    }
  }
  for (int b = 0; b < 5; ++b) {
    for (int k = 0; k < 3; ++k) {  // b.x += dt * b.vx
      get(b, kFields[k]);
      a.PushD(kStepDt).Conv(VmType::D, VmType::V);
      get(b, kFields[3 + k]);
      a.Mul(VmType::V, VmType::V).Add(VmType::V, VmType::V);
      set(b, kFields[k]);
    }
  }
  a.PushLocal("step").PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "step");
  a.B(loop);
  a.Bind(done);
  a.PushI(0).Conv(VmType::I, VmType::V);
  for (int b = 0; b < 5; ++b) {
    for (int k = 0; k < 3; ++k) {
      get(b, kFields[k]);
      a.Add(VmType::V, VmType::V);
    }
  }
  a.Ret(VmType::V);
  return {"nbody", a.Finish(), 11};
}

std::string NBodyLua() {
  std::string s = "function nbody()\n";
  for (int b = 0; b < 5; ++b) {
    char line[512];
    const Body& v = kBodies[b];
    std::snprintf(line, sizeof(line),
                  "  local %s = {x=%.17g, y=%.17g, z=%.17g, vx=%.17g, vy=%.17g, vz=%.17g, m=%.17g}\n",
                  kBodyNames[b], v.x, v.y, v.z, v.vx, v.vy, v.vz, v.m);
    s += line;
  }
  s += "  local sqrt = math.sqrt\n  for step = 1, NBODY_STEPS do\n";
  const char* d[3] = {"dx", "dy", "dz"};
  for (int i = 0; i < 5; ++i) {
    for (int j = i + 1; j < 5; ++j) {
      std::string bi = kBodyNames[i], bj = kBodyNames[j];
      s += "    do\n";
      for (int k = 0; k < 3; ++k)
        s += "      local " + std::string(d[k]) + " = " + bi + "." + kFields[k] + " - " + bj + "." +
             kFields[k] + "\n";
      s += "      local d2 = dx * dx + dy * dy + dz * dz\n";
      s += "      local mag = 0.01 / (d2 * sqrt(d2))\n";
      for (int k = 0; k < 3; ++k) {
        std::string v = kFields[3 + k];
        s += "      " + bi + "." + v + " = " + bi + "." + v + " - " + d[k] + " * " + bj + ".m * mag\n";
        s += "      " + bj + "." + v + " = " + bj + "." + v + " + " + d[k] + " * " + bi + ".m * mag\n";
      }
      s += "    end\n";
    }
  }
  for (int b = 0; b < 5; ++b) {
    for (int k = 0; k < 3; ++k) {
      std::string p = std::string(kBodyNames[b]) + "." + kFields[k];
      s += "    " + p + " = " + p + " + 0.01 * " + kBodyNames[b] + "." + kFields[3 + k] + "\n";
    }
  }
  s += "  end\n  local s = 0\n";
  for (int b = 0; b < 5; ++b)
    for (int k = 0; k < 3; ++k) s += "  s = s + " + std::string(kBodyNames[b]) + "." + kFields[k] + "\n";
  s += "  return s\nend\n";
  return s;
}

// ---- method calls: a counter struct whose three methods (add, half, get)
// are method values bound to it; calls() runs with the counter as self.
//   self.n = 0; s = 0; for (i = 0; i < rounds; i++) { self.add(i); self.half(); s += self.get(); } return s

VMProgram::Entry MethodAdd() {
  Asm a;
  a.PushVar(vmscope::kSelf, "n");
  PushArg(a, 0).Add(VmType::V, VmType::V).PopVar(vmscope::kSelf, "n");
  a.PushI(0).Conv(VmType::I, VmType::V).Ret(VmType::V);
  return {"method_add", a.Finish(), 0, static_cast<uint16_t>(1 | kNoLocals)};
}

VMProgram::Entry MethodHalf() {
  Asm a;
  a.PushVar(vmscope::kSelf, "n").PushD(0.5).Mul(VmType::D, VmType::V).PopVar(vmscope::kSelf, "n");
  a.PushI(0).Conv(VmType::I, VmType::V).Ret(VmType::V);
  return {"method_half", a.Finish(), 0, kNoLocals};
}

VMProgram::Entry MethodGet() {
  Asm a;
  a.PushVar(vmscope::kSelf, "n").Ret(VmType::V);
  return {"method_get", a.Finish(), 0, kNoLocals};
}

VMProgram::Entry Calls() {
  Asm a;
  auto loop = a.NewLabel(), done = a.NewLabel();
  auto call = [&](const char* method, uint16_t argc) {
    // One member read, as Lua's o.add; the copy below it is the target, which
    // the bound self overrides.
    a.PushVar(vmscope::kSelf, method).Dup(VmType::V).CallMethod(argc);
  };
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kSelf, "n");
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "s");
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.Bind(loop);
  a.PushLocal("i").PushInt(kMethodRounds).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
  a.PushLocal("i");
  call("add", 1);
  a.Popz(VmType::V);
  call("half", 0);
  a.Popz(VmType::V);
  a.PushLocal("s");
  call("get", 0);
  a.Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "s");
  CountedLoopEnd(a, loop, done);
  return {"calls", a.Finish(), 2};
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
local function tree_make(d)
  if d <= 0 then return {l = 0, r = 0} end
  return {l = tree_make(d - 1), r = tree_make(d - 1)}
end
local function tree_check(t, d)
  if d <= 0 then return 1 end
  return 1 + tree_check(t.l, d - 1) + tree_check(t.r, d - 1)
end
function trees()
  local s = 0
  for i = 1, TREE_ROUNDS do
    local t = tree_make(TREE_DEPTH)
    s = s + tree_check(t, TREE_DEPTH)
  end
  return s
end
local counter = {n = 0}
counter.add = function(d) counter.n = counter.n + d return 0 end
counter.half = function() counter.n = counter.n * 0.5 return 0 end
counter.get = function() return counter.n end
function calls()
  local o = counter
  o.n = 0
  local s = 0
  for i = 0, METHOD_ROUNDS - 1 do
    o.add(i)
    o.half()
    s = s + o.get()
  end
  return s
end
)";

// The sizes the Lua programs read as globals.
const std::pair<const char*, int> kLuaGlobals[] = {
    {"FIB_N", kFibN},
    {"ARRAY_N", kArrayN},
    {"CONCAT_N", kConcatN},
    {"TREE_DEPTH", kTreeDepth},
    {"TREE_ROUNDS", kTreeRounds},
    {"NBODY_STEPS", kBodySteps},
    {"METHOD_ROUNDS", kMethodRounds},
};

lua_State* Lua() {
  static lua_State* L = [] {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    for (const auto& [name, value] : kLuaGlobals) {
      lua_pushinteger(state, value);
      lua_setglobal(state, name);
    }
    if (luaL_dostring(state, kLuaSource) != LUA_OK) std::abort();
    if (luaL_dostring(state, NBodyLua().c_str()) != LUA_OK) std::abort();
    return state;
  }();
  return L;
}

// The run's result as a number (NaN when it is none).
double RunLua(const char* function) {
  lua_State* L = Lua();
  lua_getglobal(L, function);
  lua_call(L, 0, 1);
  double result = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : std::nan("");
  lua_pop(L, 1);
  return result;
}

// ---- LuaJIT's interpreter ----------------------------------------------------------

// It cannot share this process with Lua 5.4's library (the two export the
// same C names), so it runs as a child: "luajit -joff" loads the same
// programs, then runs a batch whenever a line "name runs" arrives on its
// input and answers "seconds-a-run result". It times the batch itself with
// CLOCK_MONOTONIC, steady_clock's clock, so its start-up and the pipe stay
// out of the figure as they do for the two in-process sides.
const char* kLuaJitDriver = R"(
local ffi = require("ffi")
ffi.cdef[[
typedef struct { long sec; long nsec; } bench_time;
int clock_gettime(int clock, bench_time* t);
]]
local t = ffi.new("bench_time")
local function now()
  ffi.C.clock_gettime(1, t)
  return tonumber(t.sec) + tonumber(t.nsec) * 1e-9
end
for line in io.stdin:lines() do
  local name, runs = line:match("^(%S+) (%d+)$")
  local fn = name and _G[name]
  if type(fn) ~= "function" then
    io.write("error\n")
  else
    runs = tonumber(runs)
    local r
    local start = now()
    for _ = 1, runs do r = fn() end
    local seconds = (now() - start) / runs
    if type(r) == "number" then
      io.write(string.format("%.17g %.17g\n", seconds, r))
    else
      io.write(string.format("%.17g nan\n", seconds))
    end
  end
  io.flush()
end
)";

class LuaJitChild {
 public:
  // Started at the first use; nullptr when luajit cannot be run, which is
  // said once on stderr.
  static LuaJitChild* Get() {
    static LuaJitChild* child = [] {
      auto* started = new LuaJitChild;
      if (started->Start()) return started;
      std::fprintf(stderr,
                   "luajit could not be run (is the luajit package installed?): no vs_luajit figures\n");
      delete started;
      return static_cast<LuaJitChild*>(nullptr);
    }();
    return child;
  }

  struct Batch {
    double seconds;  // a run
    double result;   // the last run's (NaN when not a number)
  };
  std::optional<Batch> Run(const char* function, int runs) {
    if (!in_ || !out_) return std::nullopt;
    std::fprintf(in_, "%s %d\n", function, runs);
    std::fflush(in_);
    char line[128];
    Batch batch{};
    if (!std::fgets(line, sizeof(line), out_) ||
        std::sscanf(line, "%lf %lf", &batch.seconds, &batch.result) != 2)
      return std::nullopt;
    return batch;
  }

  ~LuaJitChild() {
    if (in_) std::fclose(in_);  // its loop ends at the end of its input
    if (out_) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

 private:
  bool Start() {
    // A child that died must fail the next write, not end the benchmark.
    signal(SIGPIPE, SIG_IGN);
    std::string source;
    for (const auto& [name, value] : kLuaGlobals)
      source += std::string(name) + " = " + std::to_string(value) + "\n";
    source += kLuaSource;
    source += NBodyLua();
    source += kLuaJitDriver;
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>("luajit"), const_cast<char*>("-joff"), const_cast<char*>("-e"),
                    source.data(), nullptr};
    const int spawned = posix_spawnp(&pid_, "luajit", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(toChild[1]);
      close(fromChild[0]);
      return false;
    }
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
    // One short run proves that it loaded the programs and can time them.
    return Run("fib_main", 0).has_value();
  }

  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

// ---- timing -------------------------------------------------------------------------

constexpr int kBatchRuns = 3;

// Seconds per run of a batch of runs of fn.
template <typename Fn>
double BatchSeconds(Fn&& fn) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBatchRuns; ++i) fn();
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kBatchRuns;
}

// Batches of the interpreter, Lua and LuaJIT are taken in turn, and each
// side's fastest batch stands for it: the host's other work can only slow a
// batch, so the fastest is the one it disturbed least, and every side gets
// the same number of chances at one (a median still moves with the load when
// the load lasts longer than a few batches).
struct RoundTimes {
  double oursMs;
  double luaMs;
  double luaJitMs;      // NaN without LuaJIT
  double luaJitResult;  // its last batch's result
};
template <typename Ours, typename Lua>
RoundTimes FastestBatches(Ours&& ours, Lua&& lua, LuaJitChild* luaJit, const char* function) {
  constexpr int kRounds = 15;
  RoundTimes best{INFINITY, INFINITY, luaJit ? INFINITY : NAN, NAN};
  for (int i = 0; i < kRounds; ++i) {
    best.oursMs = std::min(best.oursMs, BatchSeconds(ours) * 1e3);
    best.luaMs = std::min(best.luaMs, BatchSeconds(lua) * 1e3);
    if (!luaJit) continue;
    const auto batch = luaJit->Run(function, kBatchRuns);
    if (!batch) {
      best.luaJitMs = NAN;
      luaJit = nullptr;
      continue;
    }
    best.luaJitMs = std::min(best.luaJitMs, batch->seconds * 1e3);
    best.luaJitResult = batch->result;
  }
  return best;
}

// ---- the interpreter's side ---------------------------------------------------------

void BenchSqrt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructFromReal(&result, std::sqrt(RValue_AsReal(&args[0])));
}

// The collector runs as in the runner: active, with its thread, and this
// thread marked as the main one (as start-up marks it), without which the
// value slots that the collector thread frees are never handed out again.
VMProgram& Program() {
  static VMProgram* program = [] {
    Thread_MarkMainThread();
    GC_Init();
    ObjectContainer_Create();
    GC_SetLoading(false);
    GC_StartThread();
    InternalBuiltins_Register();
    Code_Function_Add("bench_sqrt", BenchSqrt, 1);
    return new VMProgram({Fib(), FibMain(), ArraySum(), Concat(), TreeMake(), TreeCheck(), Trees(), NBody(),
                          MethodAdd(), MethodHalf(), MethodGet(), Calls()});
  }();
  return *program;
}

// The counter of the method-call program: its methods are method values
// bound to it, each standing for its script, whose byte code the
// interpreter finds through the script as in the runner.
KKObjectBase* Counter() {
  static KKObjectBase* counter = [] {
    Program();
    KKObjectBase* object = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ObjectContainer_Add(object);
    RValue zero;
    RValue_ConstructFromReal(&zero, 0);
    KKObjectBase_AddValue(object, "n", &zero, 0);
    const char* names[3] = {"add", "half", "get"};
    const char* codes[3] = {"method_add", "method_half", "method_get"};
    for (int i = 0; i < 3; ++i) {
      RValue fn;
      Method_CreateValue(&fn, nullptr, object);
      auto* method = static_cast<CScriptRef*>(fn.obj);
      method->script = Script_Get(Script_FindIndex(codes[i]));
      KKObjectBase_AddValue(object, names[i], &fn, 0);
    }
    return object;
  }();
  return counter;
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
// The longest of those steps since the last report.
double& LongestStepMicroseconds() {
  static double longest = 0;
  return longest;
}
// The longest in this thread's processor time: on a loaded machine the
// wall-clock step also counts the time the thread was not running.
double& LongestStepCpuMicroseconds() {
  static double longest = 0;
  return longest;
}
double ThreadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}
struct ProcessUsage {
  double processCpuUs;
  double threadCpuUs;
  double minorFaults;
};
ProcessUsage ReadProcessUsage() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  auto us = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
  };
  return {us(usage.ru_utime) + us(usage.ru_stime), ThreadCpuMicroseconds(),
          static_cast<double>(usage.ru_minflt)};
}
// The most objects registered after any of those steps.
int32_t& MostLiveObjects() {
  static int32_t most = 0;
  return most;
}

RValue RunFrame(VMProgram& program, const char* name, KKObjectBase* self) {
  RValue result = program.Run(name, self);
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuMicroseconds();
  GC_Collect(-1);
  const double cpu = ThreadCpuMicroseconds() - cpuStart;
  const std::chrono::duration<double, std::micro> step = std::chrono::steady_clock::now() - start;
  LongestStepMicroseconds() = std::max(LongestStepMicroseconds(), step.count());
  LongestStepCpuMicroseconds() = std::max(LongestStepCpuMicroseconds(), cpu);
  MostLiveObjects() = std::max(MostLiveObjects(), GC_LiveCount());
  return result;
}

// expected: the result the run must give, checked against Lua's own result
// too (NaN: no number to check, as for concatenation).
void RunInterpreter(benchmark::State& state, const char* name, double expected,
                    KKObjectBase* self = nullptr) {
  VMProgram& program = Program();
  if (!self) self = Self();
  RValue check = program.Run(name, self);
  const double lua = RunLua(name);
  auto same = [](double a, double b) { return a == b || std::fabs(a - b) <= 1e-12 * std::fabs(b); };
  if (!std::isnan(expected) &&
      !(check.Kind() == VALUE_REAL && same(check.real, expected) && same(lua, expected))) {
    std::string message = "the results differ: interpreter kind " + std::to_string(check.Kind()) + " value " +
                          std::to_string(check.real) + ", Lua " + std::to_string(lua) + ", expected " +
                          std::to_string(expected);
    state.SkipWithError(message.c_str());
    return;
  }
  LuaJitChild* luaJit = LuaJitChild::Get();
  auto luaJitDiffers = [&](double result) { return !std::isnan(expected) && !same(result, expected); };
  if (luaJit) {
    const auto batch = luaJit->Run(name, 1);
    if (!batch || luaJitDiffers(batch->result)) {
      std::string message = batch ? "the results differ: LuaJIT " + std::to_string(batch->result) +
                                        ", expected " + std::to_string(expected)
                                  : std::string("LuaJIT gave no answer");
      state.SkipWithError(message.c_str());
      return;
    }
  } else {
    state.SetLabel("no luajit");
  }
  LongestStepMicroseconds() = 0;
  LongestStepCpuMicroseconds() = 0;
  MostLiveObjects() = 0;
  const ProcessUsage before = ReadProcessUsage();
  for (auto _ : state) {
    RValue result = RunFrame(program, name, self);
    benchmark::DoNotOptimize(result.kind);
  }
  const ProcessUsage after = ReadProcessUsage();
  const double runs = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  // What a run costs beyond this thread's time: the collector thread's
  // processor time (the only other thread) and the page faults of the
  // process, both over the timed runs.
  state.counters["gc_thread_cpu_ms"] =
      ((after.processCpuUs - after.threadCpuUs) - (before.processCpuUs - before.threadCpuUs)) / 1e3 / runs;
  state.counters["main_cpu_ms"] = (after.threadCpuUs - before.threadCpuUs) / 1e3 / runs;
  state.counters["page_faults"] = (after.minorFaults - before.minorFaults) / runs;
  // The collector's longest frame step after a run (the budgeted step the
  // runner takes each frame), over the timed runs.
  state.counters["gc_step_max_us"] = LongestStepMicroseconds();
  state.counters["gc_step_max_cpu_us"] = LongestStepCpuMicroseconds();
  // What the collector keeps registered after the runs: garbage it falls
  // behind on shows here (and in the resident size) as growth.
  state.counters["live_objects"] = GC_LiveCount();
  state.counters["live_objects_max"] = MostLiveObjects();
  {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  const RoundTimes best = FastestBatches([&] { RValue result = RunFrame(program, name, self); },
                                         [&] { RunLua(name); }, luaJit, name);
  state.counters["vs_lua"] = best.oursMs / best.luaMs;
  state.counters["fastest_ms"] = best.oursMs;
  state.counters["fastest_lua_ms"] = best.luaMs;
  if (luaJit) {
    if (std::isnan(best.luaJitMs) || luaJitDiffers(best.luaJitResult)) {
      state.SkipWithError("LuaJIT stopped answering or its result changed");
      return;
    }
    state.counters["vs_luajit"] = best.oursMs / best.luaJitMs;
    state.counters["fastest_luajit_ms"] = best.luaJitMs;
  }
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
  RunInterpreter(state, "concat", std::nan(""));
}
BENCHMARK(BM_Interpreter_Concat)->Unit(benchmark::kMillisecond);

// A complete tree of depth d has 2^(d+1) - 1 nodes.
void BM_Interpreter_BinaryTrees(benchmark::State& state) {
  RunInterpreter(state, "trees", static_cast<double>(kTreeRounds) * ((2 << kTreeDepth) - 1));
}
BENCHMARK(BM_Interpreter_BinaryTrees)->Unit(benchmark::kMillisecond);

// The same steps in C++, in the same order of operations.
double NBodyNative() {
  Body b[5];
  std::copy(std::begin(kBodies), std::end(kBodies), b);
  for (int step = 0; step < kBodySteps; ++step) {
    for (int i = 0; i < 5; ++i) {
      for (int j = i + 1; j < 5; ++j) {
        double dx = b[i].x - b[j].x, dy = b[i].y - b[j].y, dz = b[i].z - b[j].z;
        double d2 = dx * dx + dy * dy + dz * dz;
        double mag = kStepDt / (d2 * std::sqrt(d2));
        b[i].vx = b[i].vx - dx * b[j].m * mag;
        b[j].vx = b[j].vx + dx * b[i].m * mag;
        b[i].vy = b[i].vy - dy * b[j].m * mag;
        b[j].vy = b[j].vy + dy * b[i].m * mag;
        b[i].vz = b[i].vz - dz * b[j].m * mag;
        b[j].vz = b[j].vz + dz * b[i].m * mag;
      }
    }
    for (Body& body : b) {
      body.x = body.x + kStepDt * body.vx;
      body.y = body.y + kStepDt * body.vy;
      body.z = body.z + kStepDt * body.vz;
    }
  }
  double s = 0;
  for (const Body& body : b) s = ((s + body.x) + body.y) + body.z;
  return s;
}

void BM_Interpreter_NBody(benchmark::State& state) {
  RunInterpreter(state, "nbody", NBodyNative());
}
BENCHMARK(BM_Interpreter_NBody)->Unit(benchmark::kMillisecond);

double CallsNative() {
  double n = 0, s = 0;
  for (int i = 0; i < kMethodRounds; ++i) {
    n = n + i;
    n = n * 0.5;
    s = s + n;
  }
  return s;
}

void BM_Interpreter_MethodCalls(benchmark::State& state) {
  RunInterpreter(state, "calls", CallsNative(), Counter());
}
BENCHMARK(BM_Interpreter_MethodCalls)->Unit(benchmark::kMillisecond);

void BM_Lua(benchmark::State& state, const char* function) {
  for (auto _ : state) RunLua(function);
}
BENCHMARK_CAPTURE(BM_Lua, Fib, "fib_main")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, ArraySum, "array_sum")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, Concat, "concat")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, BinaryTrees, "trees")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, NBody, "nbody")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Lua, MethodCalls, "calls")->Unit(benchmark::kMillisecond);

}  // namespace
