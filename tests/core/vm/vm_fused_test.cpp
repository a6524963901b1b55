// Runs of instructions that dispatch preparation fuses into one handler
// give what the same words give one at a time: each run is checked against
// a form the preparation leaves alone (the local read through push.v),
// over values that take the fast way and values that must not (an unset
// local is not among them: the two read forms word its error differently).
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/code/host_hooks.h"
#include "core/code/variable_names.h"
#include "core/values/operators.h"
#include "core/vm/exec/vm_fast.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "value_makers.h"
#include "vm_env.h"

namespace {

using datafile::CmpKind;

KKObjectBase* Self() {
  return GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
}

// One entry "main" of one argument and one local (x).
VMProgram::Entry MainWithX(Asm& a) {
  return {"main", a.Finish(), 1, 1};
}

Asm& PushArgument(Asm& a, uint16_t slot) {
  return a.Word(0xC005FFF3).Word(0xA0000000u | slot);
}

// Pushes local x by the fused form (pushloc) or by push.v, which no run starts with.
Asm& PushX(Asm& a, bool fused) {
  return fused ? a.PushLocal("x") : a.PushVar(vmscope::kLocal, "x");
}

// Argument 0 into local x, unless the case leaves x unset.
Asm& StoreX(Asm& a, bool store) {
  if (store) PushArgument(a, 0).PopVar(vmscope::kLocal, "x");
  return a;
}

Asm& ReturnFlag(Asm& a) {
  auto no = a.NewLabel();
  a.Bf(no).PushI(1).Conv(VmType::I, VmType::V).Ret(VmType::V);
  a.Bind(no);
  return a.PushI(0).Conv(VmType::I, VmType::V).Ret(VmType::V);
}

struct Shape {
  const char* name;
  void (*build)(Asm& a, bool fused);
};

const Shape kShapes[] = {
    {"less",
     [](Asm& a, bool fused) {
       ReturnFlag(PushX(a, fused).PushI(3).Cmp(CmpKind::Less, VmType::I, VmType::V));
     }},
    {"equal",
     [](Asm& a, bool fused) {
       ReturnFlag(PushX(a, fused).PushInt(3).Cmp(CmpKind::Equal, VmType::I, VmType::V));
     }},
    {"sub", [](Asm& a, bool fused) { PushX(a, fused).PushI(3).Sub(VmType::I, VmType::V).Ret(VmType::V); }},
    {"mul", [](Asm& a, bool fused) { PushX(a, fused).PushInt(-2).Mul(VmType::I, VmType::V).Ret(VmType::V); }},
    // The records make a subtraction an addition of the negated constant, or
    // of 0 a multiplication by 1; the least int has no negation.
    {"sub 0", [](Asm& a, bool fused) { PushX(a, fused).PushI(0).Sub(VmType::I, VmType::V).Ret(VmType::V); }},
    {"sub least",
     [](Asm& a, bool fused) { PushX(a, fused).PushInt(INT32_MIN).Sub(VmType::I, VmType::V).Ret(VmType::V); }},
    {"update by 0",
     [](Asm& a, bool fused) {
       PushX(a, fused).PushI(0).Sub(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x");
       a.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
     }},
    {"update",
     [](Asm& a, bool fused) {
       PushX(a, fused).PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x");
       a.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
     }},
    {"index",
     [](Asm& a, bool fused) {
       PushX(a, fused).Conv(VmType::V, VmType::I).Conv(VmType::I, VmType::V).Ret(VmType::V);
     }},
};

struct Input {
  const char* name;
  RValue value;
  bool set;
};

// Each shape, built fused and unfused and run on each input (argument 0,
// stored in x), gives the same result or the same error.
template <size_t kShapeCount, size_t kInputCount>
void ExpectFusedAsUnfused(const Shape (&shapes)[kShapeCount], const Input (&inputs)[kInputCount],
                          uint16_t locals, std::string (*errorOf)(const std::function<void()>&)) {
  for (const Shape& shape : shapes) {
    for (const Input& input : inputs) {
      std::string results[2];
      for (bool fused : {false, true}) {
        Asm a;
        StoreX(a, input.set);
        shape.build(a, fused);
        VMProgram program({{"main", a.Finish(), locals, 1}});
        std::string error =
            errorOf([&] { results[fused] = VM_Describe(program.Run("main", Self(), {input.value})); });
        if (!error.empty()) results[fused] = "error " + error;
      }
      EXPECT_EQ(results[1], results[0]) << shape.name << " of " << input.name;
    }
  }
}

TEST_F(VMTest, FusedRunsGiveWhatTheirWordsGiveOneAtATime) {
  const Input inputs[] = {
      {"int", I32(3), true},
      {"int max", I32(INT32_MAX), true},
      {"real", Real(2.5), true},
      {"near 3", Real(3.000001), true},
      {"nan", Real(NAN), true},
      {"huge", Real(-1e300), true},
      {"string", Str("a"), true},
      {"minus zero", Real(-0.0), true},
      {"int min", I32(INT32_MIN), true},
  };
  ExpectFusedAsUnfused(kShapes, inputs, 1, ErrorOf);
}

TEST_F(VMTest, FusedRunsTakeTheirFastWayWithTheExpectedResults) {
  struct Case {
    const char* shape;
    RValue x;
    std::string expected;
  };
  const Case cases[] = {
      {"less", Real(2.5), "real 1.000000"},
      {"less", I32(3), "real 0.000000"},
      {"equal", Real(3.000001), "real 1.000000"},
      {"sub", I32(INT32_MIN), "int 2147483645"},
      {"sub", Real(2.5), "real -0.500000"},
      {"mul", I32(4), "int -8"},
      {"update", I32(INT32_MAX), "int -2147483648"},
      {"update", Real(1.5), "real 2.500000"},
      {"index", Real(-2.7), "real -2.000000"},
      {"sub 0", Real(-0.0), "real -0.000000"},
      {"update by 0", Real(-0.0), "real -0.000000"},
      {"sub least", I32(1), "int -2147483647"},
      {"sub least", Real(0.5), "real 2147483648.500000"},
  };
  for (const Case& c : cases) {
    for (const Shape& shape : kShapes) {
      if (std::string(shape.name) != c.shape) continue;
      Asm a;
      StoreX(a, true);
      shape.build(a, true);
      VMProgram program({MainWithX(a)});
      EXPECT_EQ(VM_Describe(program.Run("main", Self(), {c.x})), c.expected) << c.shape;
    }
  }
}

TEST_F(VMTest, FusedRunsReadArgumentsAndReportUnsetLocalsAsTheirFirstWord) {
  Asm test;
  ReturnFlag(PushArgument(test, 0).PushI(2).Cmp(CmpKind::Less, VmType::I, VmType::V));
  Asm sub;
  PushArgument(sub, 0).PushI(1).Sub(VmType::I, VmType::V).Ret(VmType::V);
  Asm unset;
  unset.PushLocal("x")
      .PushI(1)
      .Add(VmType::I, VmType::V)
      .PopVar(vmscope::kLocal, "x")
      .PushI(0)
      .Ret(VmType::I);
  VMProgram program(
      {{"test", test.Finish(), 0, 1}, {"sub", sub.Finish(), 0, 1}, {"unset", unset.Finish(), 1}});
  EXPECT_EQ(VM_Describe(program.Run("test", Self(), {Real(1.5)})), "real 1.000000");
  EXPECT_EQ(VM_Describe(program.Run("sub", Self(), {I32(7)})), "int 6");
  EXPECT_EQ(VM_Describe(program.Run("sub", Self(), {Real(0.5)})), "real -0.500000");
  // The test programs' local slots are named as the runtime names that id.
  const char* name = Code_Variable_GetName(0);
  EXPECT_EQ(ErrorOf([&] { program.Run("unset", Self()); }), std::string("local variable ") +
                                                                (name ? name : "<unknown variable>") +
                                                                "(0) not set before reading it.");
}

// A branch into the middle of a run runs the words from there with their
// own handlers.
TEST_F(VMTest, AJumpIntoAFusedRunRunsItsLaterWords) {
  Asm a;
  auto mid = a.NewLabel();
  StoreX(a, true);
  a.PushLocal("x").PushI(10).B(mid);
  a.PushLocal("x").PushI(2);
  a.Bind(mid);
  ReturnFlag(a.Cmp(CmpKind::Less, VmType::I, VmType::V));
  VMProgram program({MainWithX(a)});
  EXPECT_EQ(VM_Describe(program.Run("main", Self(), {Real(5)})), "real 1.000000");
}

// An array in the local that an add-then-store run writes goes the general way.
TEST_F(VMTest, AddThenStoreIntoALocalOfEveryKind) {
  Asm a;
  StoreX(a, true);
  a.PushLocal("x").PushLocal("x").Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "x");
  a.PushLocal("x").Ret(VmType::V);
  VMProgram program({MainWithX(a)});
  EXPECT_EQ(VM_Describe(program.Run("main", Self(), {I32(3)})), "int 6");
  EXPECT_EQ(VM_Describe(program.Run("main", Self(), {Real(1.25)})), "real 2.500000");
  EXPECT_EQ(VM_Describe(program.Run("main", Self(), {Str("ab")})), "string abab");
}

// arr = [10, 20, 30] in local "arr", stored one element at a time.
Asm& FillArray(Asm& a) {
  for (int16_t k = 0; k < 3; ++k) {
    a.PushI(static_cast<int16_t>(10 * (k + 1))).Conv(VmType::I, VmType::V).PushI(k);
    a.PopVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V, VmType::V);
  }
  return a;
}

Asm& PushArrayElement(Asm& a) {
  return a.PushVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal);
}

// Counted loops, element reads and element stores at a local index give the
// same results, errors included, whether or not their runs are fused.
TEST_F(VMTest, LoopsAndLocalIndexRunsGiveWhatTheirWordsGive) {
  const Shape shapes[] = {
      {"count to 3",
       [](Asm& a, bool fused) {
         auto top = a.NewLabel(), done = a.NewLabel();
         a.Bind(top);
         PushX(a, fused).PushI(3).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
         PushX(a, fused).PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x").B(top);
         a.Bind(done);
         a.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
       }},
      {"read arr[x]",
       [](Asm& a, bool fused) {
         PushArrayElement(PushX(FillArray(a), fused).Conv(VmType::V, VmType::I)).Ret(VmType::V);
       }},
      {"arr[x] = 7",
       [](Asm& a, bool fused) {
         FillArray(a).PushI(7).Conv(VmType::I, VmType::V);
         PushX(a, fused).Conv(VmType::V, VmType::I);
         a.PopVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V,
                     VmType::V);
         a.PushVar(vmscope::kLocal, "x").Conv(VmType::V, VmType::I);
         PushArrayElement(a).Ret(VmType::V);
       }},
      {"arr[x] = x",
       [](Asm& a, bool fused) {
         PushX(PushX(FillArray(a), fused), fused).Conv(VmType::V, VmType::I);
         a.PopVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V,
                     VmType::V);
         a.PushVar(vmscope::kLocal, "x").Conv(VmType::V, VmType::I);
         PushArrayElement(a).Ret(VmType::V);
       }},
      {"x = x + arr[x]",
       [](Asm& a, bool fused) {
         PushX(PushX(FillArray(a), fused), fused).Conv(VmType::V, VmType::I);
         PushArrayElement(a).Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "x");
         a.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
       }},
  };
  const Input inputs[] = {
      {"int 0", I32(0), true},  {"real 1.7", Real(1.7), true},    {"int 3", I32(3), true},
      {"int 5", I32(5), true},  {"int -1", I32(-1), true},        {"int max", I32(INT32_MAX), true},
      {"nan", Real(NAN), true}, {"undefined", Undefined(), true},
  };
  // Undefined rather than a string: a run that an error ends leaves its
  // stack entries unreleased (typed entries carry no kind to release by).
  ExpectFusedAsUnfused(shapes, inputs, 2, ErrorOf);
}

// A called script that returns a read at once (an argument, or a local by
// either read) gives the caller the value, strings included, after its own
// slots are released.
TEST_F(VMTest, AReadReturnedAtOnceReachesTheCaller) {
  Asm argument;
  PushArgument(argument, 0).Ret(VmType::V);
  Asm local;
  PushArgument(local, 0).PopVar(vmscope::kLocal, "x");
  local.PushLocal("x").Ret(VmType::V);
  Asm value;
  PushArgument(value, 0).PopVar(vmscope::kLocal, "x");
  value.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
  std::vector<VMProgram::Entry> entries = {{"argument", argument.Finish(), 0, 1},
                                           {"local", local.Finish(), 1, 1},
                                           {"value", value.Finish(), 1, 1}};
  for (const char* callee : {"argument", "local", "value"}) {
    Asm main;
    PushArgument(main, 0).Call(callee, 1).Ret(VmType::V);
    entries.push_back({std::string("main_") + callee, main.Finish(), 0, 1});
  }
  VMProgram program(entries);
  for (const char* callee : {"argument", "local", "value"}) {
    for (const RValue& input : {I32(7), Real(2.5), Str("abc")}) {
      EXPECT_EQ(VM_Describe(program.Run(std::string("main_") + callee, Self(), {input})), VM_Describe(input))
          << callee;
    }
  }
}

// A string constant made a value (push.s, conv.s.v) is its text on every
// run, whatever an earlier run's value went through; the runs share one
// string, which the program's end releases.
TEST_F(VMTest, AStringConstantMadeAValueIsItsTextOnEveryRun) {
  Asm plain;
  plain.PushS("abc").Conv(VmType::S, VmType::V).Ret(VmType::V);
  Asm joined;
  joined.PushS("abc").Conv(VmType::S, VmType::V).PushS("x").Conv(VmType::S, VmType::V);
  joined.Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm typed;  // conv.s.i: not a value, left to the handler
  typed.PushS("12").Conv(VmType::S, VmType::I).Conv(VmType::I, VmType::V).Ret(VmType::V);
  VMProgram program({{"plain", plain.Finish()}, {"joined", joined.Finish()}, {"typed", typed.Finish()}});
  RValue first = program.Run("plain", Self());
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(VM_Describe(program.Run("joined", Self())), "string abcx");
    RValue again = program.Run("plain", Self());
    EXPECT_EQ(VM_Describe(again), "string abc");
    EXPECT_EQ(again.str, first.str);
    EXPECT_EQ(VM_Describe(program.Run("typed", Self())), "real 12.000000");
  }
  EXPECT_EQ(VM_Describe(first), "string abc");
}

// A real constant made a value (push.d, conv.d.v) keeps every bit of the
// constant; made a typed int first it is truncated as conv.d.i does.
TEST_F(VMTest, ARealConstantMadeAValueKeepsItsBits) {
  for (double d : {2.5, -0.0, 1e300, -4.9e-324, std::nan("")}) {
    Asm value;
    value.PushD(d).Conv(VmType::D, VmType::V).Ret(VmType::V);
    Asm typed;
    typed.PushD(d).Conv(VmType::D, VmType::I).Conv(VmType::I, VmType::V).Ret(VmType::V);
    VMProgram program({{"value", value.Finish()}, {"typed", typed.Finish()}});
    for (int round = 0; round < 2; ++round) {
      RValue v = program.Run("value", Self());
      ASSERT_EQ(v.Kind(), VALUE_REAL);
      EXPECT_EQ(std::memcmp(&v.real, &d, sizeof(d)), 0) << d;
      EXPECT_EQ(program.Run("typed", Self()).Kind(), VALUE_REAL) << d;
    }
  }
}

// Code whose size is not a whole number of words ends in a malformed
// instruction report, not a read past the code.
TEST_F(VMTest, ATrailingPartWordIsReportedAsMalformed) {
  Asm a;
  a.PushI(1).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x");
  datafile::CodeBlob code = a.Finish();
  code.bytes.push_back(0);
  code.bytes.push_back(0);
  VMProgram program({{"main", code, 1}});
  EXPECT_NE(ErrorOf([&] { program.Run("main", Self()); }).find("Malformed instruction"), std::string::npos);
}

}  // namespace

// Runs an entry of a program by the plain loop or by the numbered handlers
// (the loop a stepping debugger runs): the result, or "error " and its text.
// errorOf: the fixture's ErrorOf. The stepping state is put back when the
// runner goes.
class LoopRunner {
 public:
  LoopRunner(VMProgram& program, std::string (*errorOf)(const std::function<void()>&))
      : program_(program), errorOf_(errorOf) {}
  ~LoopRunner() { VM_SteppingRequested() = saved_; }
  LoopRunner(const LoopRunner&) = delete;
  LoopRunner& operator=(const LoopRunner&) = delete;
  std::string operator()(bool numbered, const char* name, std::vector<RValue> args) {
    VM_SteppingRequested() = numbered;
    std::string result;
    const std::string error = errorOf_([&] { result = VM_Describe(program_.Run(name, Self(), args)); });
    VM_SteppingRequested() = false;
    return error.empty() ? result : "error " + error;
  }

 private:
  VMProgram& program_;
  std::string (*errorOf_)(const std::function<void()>&);
  bool saved_ = VM_SteppingRequested();
};

// The typed records of a division of two values and of a real constant
// added to, taken from or multiplied with the value under it give what the
// numbered handlers give (the loop a stepping debugger runs), for numbers of
// both kinds, zero divisors and values that are no numbers.
TEST_F(VMTest, DivisionAndRealConstantRecordsGiveWhatTheHandlersGive) {
  Asm div;
  PushArgument(div, 0);
  PushArgument(div, 1).Div(VmType::V, VmType::V).Ret(VmType::V);
  Asm mul, add, sub;
  PushArgument(mul, 0).PushD(0.5).Mul(VmType::D, VmType::V).Ret(VmType::V);
  PushArgument(add, 0).PushD(-1.25).Add(VmType::D, VmType::V).Ret(VmType::V);
  PushArgument(sub, 0).PushD(3.0).Sub(VmType::D, VmType::V).Ret(VmType::V);
  VMProgram program({{"div", div.Finish(), 0, 2},
                     {"mul", mul.Finish(), 0, 1},
                     {"add", add.Finish(), 0, 1},
                     {"sub", sub.Finish(), 0, 1}});
  const std::pair<const char*, RValue> values[] = {
      {"int 7", I32(7)},     {"int 0", I32(0)},  {"real 2.5", Real(2.5)}, {"real 0", Real(0.0)},
      {"real -4", Real(-4)}, {"nan", Real(NAN)}, {"string", Str("a")},    {"int min", I32(INT32_MIN)},
  };
  LoopRunner run(program, ErrorOf);
  for (const auto& [xName, x] : values) {
    for (const char* name : {"mul", "add", "sub"})
      EXPECT_EQ(run(false, name, {x}), run(true, name, {x})) << name << " of " << xName;
    for (const auto& [yName, y] : values)
      EXPECT_EQ(run(false, "div", {x, y}), run(true, "div", {x, y})) << xName << " / " << yName;
  }
  EXPECT_EQ(run(false, "div", {I32(7), Real(2)}), "real 3.500000");
  EXPECT_EQ(run(false, "mul", {I32(7)}), "real 3.500000");
}

// An append one past the end of a local array (held once, or shared with a
// second local, which must keep its three elements), and a call whose last
// argument a fused run computes, give what the numbered handlers give, for
// values of every kind the fast ways take or leave.
TEST_F(VMTest, AppendsAndComputedCallArgumentsGiveWhatTheHandlersGive) {
  auto appendAt = [](Asm& a, int16_t at) {
    PushArgument(a, 0).PushI(at);
    a.PopVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V, VmType::V);
    a.PushI(at);
    return &PushArrayElement(a);
  };
  Asm once;
  appendAt(FillArray(once), 3)->Ret(VmType::V);
  Asm past;
  appendAt(FillArray(past), 4)->Ret(VmType::V);
  Asm shared;
  FillArray(shared).PushLocal("arr").PopVar(vmscope::kLocal, "b");
  appendAt(shared, 3)->PushI(2);
  shared.PushVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "b", vmscope::kLocal);
  shared.Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm callee;
  PushArgument(callee, 0).Ret(VmType::V);
  Asm caller;
  PushArgument(caller, 0).PushI(1).Sub(VmType::I, VmType::V).Call("callee", 1);
  caller.PushI(2).Conv(VmType::I, VmType::V).Mul(VmType::V, VmType::V).Ret(VmType::V);
  VMProgram program({{"once", once.Finish(), 1, 1},
                     {"past", past.Finish(), 1, 1},
                     {"shared", shared.Finish(), 2, 1},
                     {"callee", callee.Finish(), 0, 1},
                     {"caller", caller.Finish(), 0, 1}});
  LoopRunner run(program, ErrorOf);
  const std::pair<const char*, RValue> values[] = {
      {"int 7", I32(7)},          {"real 2.5", Real(2.5)},     {"nan", Real(NAN)},   {"string", Str("ab")},
      {"undefined", Undefined()}, {"int min", I32(INT32_MIN)}, {"bool", Bool(true)},
  };
  for (const auto& [xName, x] : values)
    for (const char* name : {"once", "past", "shared", "caller"})
      EXPECT_EQ(run(false, name, {x}), run(true, name, {x})) << name << " of " << xName;
  EXPECT_EQ(run(false, "once", {Str("ab")}), "string ab");
  EXPECT_EQ(run(false, "shared", {I32(7)}), "real 37.000000");
  EXPECT_EQ(run(false, "caller", {Real(2.5)}), "real 3.000000");
}

// A read that an element arithmetic store takes as its left side (a local
// or an argument, the local stored into among them) gives what the numbered
// handlers give (the loop a stepping debugger runs), for left sides of every
// kind, indices inside and outside the array, an array a second local
// shares, a target that is no array and a store into the array's own local.
TEST_F(VMTest, AReadTakenByAnElementStoreGivesWhatTheHandlersGive) {
  // s = argument 0, i = argument 1, arr = 10, 20, 30; then the shape.
  auto start = [](Asm& a) -> Asm& {
    PushArgument(a, 0).PopVar(vmscope::kLocal, "s");
    PushArgument(a, 1).PopVar(vmscope::kLocal, "i");
    return FillArray(a);
  };
  auto elementOf = [](Asm& a, const char* array) -> Asm& {
    a.PushLocal("i").Conv(VmType::V, VmType::I);
    return a.PushVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, array, vmscope::kLocal);
  };
  Asm same;  // s = s + arr[i]
  elementOf(start(same).PushLocal("s"), "arr").Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "s");
  same.PushVar(vmscope::kLocal, "s").Ret(VmType::V);
  Asm other;  // t = s - arr[i]
  elementOf(start(other).PushLocal("s"), "arr").Sub(VmType::V, VmType::V).PopVar(vmscope::kLocal, "t");
  other.PushVar(vmscope::kLocal, "t").Ret(VmType::V);
  Asm argument;  // s = argument 0 * arr[i]
  elementOf(PushArgument(start(argument), 0), "arr").Mul(VmType::V, VmType::V).PopVar(vmscope::kLocal, "s");
  argument.PushVar(vmscope::kLocal, "s").Ret(VmType::V);
  Asm shared;  // b = arr; s = s + arr[i]; s + b[i]
  start(shared).PushLocal("arr").PopVar(vmscope::kLocal, "b");
  elementOf(shared.PushLocal("s"), "arr").Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "s");
  elementOf(shared.PushVar(vmscope::kLocal, "s"), "b").Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm notArray;  // s = s + s[i]
  elementOf(start(notArray).PushLocal("s"), "s").Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "s");
  notArray.PushVar(vmscope::kLocal, "s").Ret(VmType::V);
  Asm intoArray;  // arr = s + arr[i]
  elementOf(start(intoArray).PushLocal("s"), "arr").Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, "arr");
  intoArray.PushVar(vmscope::kLocal, "arr").Ret(VmType::V);
  VMProgram program({{"same", same.Finish(), 3, 2},
                     {"other", other.Finish(), 4, 2},
                     {"argument", argument.Finish(), 3, 2},
                     {"shared", shared.Finish(), 4, 2},
                     {"notArray", notArray.Finish(), 3, 2},
                     {"intoArray", intoArray.Finish(), 3, 2}});
  LoopRunner run(program, ErrorOf);
  // No strings: a run that an error ends leaves its stack entries unreleased.
  const std::pair<const char*, RValue> lefts[] = {
      {"int 7", I32(7)},          {"real 2.5", Real(2.5)},     {"nan", Real(NAN)},
      {"undefined", Undefined()}, {"int max", I32(INT32_MAX)}, {"bool", Bool(true)},
  };
  const std::pair<const char*, RValue> indices[] = {
      {"0", I32(0)}, {"2", I32(2)}, {"1.7", Real(1.7)}, {"3", I32(3)}, {"-1", I32(-1)},
  };
  for (const auto& [leftName, left] : lefts)
    for (const auto& [indexName, index] : indices)
      for (const char* name : {"same", "other", "argument", "shared", "notArray", "intoArray"})
        EXPECT_EQ(run(false, name, {left, index}), run(true, name, {left, index}))
            << name << " of " << leftName << " at " << indexName;
  EXPECT_EQ(run(false, "same", {I32(7), I32(1)}), "real 27.000000");
  EXPECT_EQ(run(false, "other", {Real(2.5), I32(2)}), "real -27.500000");
  EXPECT_EQ(run(false, "shared", {I32(1), I32(0)}), "real 21.000000");
}

namespace {

// A struct holding member x (a copy of *x), or no x when x is null.
RValue StructWithX(const RValue* x) {
  KKObjectBase* o = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  if (x) RValue_CopyAssign(o->GetOwnVarRef(Code_Variable_FindAllocSlot("x")), x);
  RValue held;
  RValue_SetObject(&held, o);
  return held;
}

}  // namespace

// A read that an add, sub or mul takes as its right side (a local by either
// read, an argument, a member of an argument or of a local), an arithmetic
// result written straight into a member, and a plain pop into a local give
// what the numbered handlers give (the loop a stepping debugger runs), for
// numbers of both kinds, NaN, values that are no numbers, a member the
// struct lacks, and a pop into a local holding an array.
TEST_F(VMTest, ArithmeticOperandRecordsGiveWhatTheHandlersGive) {
  // Arguments: 0 a struct o, 1 and 2 values.
  auto member = [](Asm& a) -> Asm& {
    return a.PushVarRef(vmscope::kStackTarget, datafile::kRefScopeIsOperand | datafile::kRefNoIndex, "x",
                        vmscope::kStackTarget);
  };
  Asm local;  // x = argument 2; argument 1 * x
  PushArgument(local, 2).PopVar(vmscope::kLocal, "x");
  PushArgument(local, 1).PushLocal("x").Mul(VmType::V, VmType::V).Ret(VmType::V);
  Asm value;  // the same through push.v, as a subtraction
  PushArgument(value, 2).PopVar(vmscope::kLocal, "x");
  PushArgument(value, 1).PushVar(vmscope::kLocal, "x").Sub(VmType::V, VmType::V).Ret(VmType::V);
  Asm argument;  // argument 1 + argument 2
  PushArgument(argument, 1);
  PushArgument(argument, 2).Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm ofArgument;  // argument 1 - o.x
  PushArgument(ofArgument, 1);
  member(PushArgument(ofArgument, 0)).Sub(VmType::V, VmType::V).Ret(VmType::V);
  Asm ofLocal;  // x = o; argument 1 * x.x
  PushArgument(ofLocal, 0).PopVar(vmscope::kLocal, "x");
  PushArgument(ofLocal, 1);
  member(ofLocal.PushLocal("x")).Mul(VmType::V, VmType::V).Ret(VmType::V);
  Asm write;  // o.x = argument 1 - argument 2; o.x
  PushArgument(write, 1);
  PushArgument(PushArgument(write, 2).Sub(VmType::V, VmType::V), 0);
  write.PopVarRef(vmscope::kStackTarget, datafile::kRefScopeIsOperand | datafile::kRefNoIndex, "x",
                  vmscope::kStackTarget, VmType::V, VmType::V);
  member(PushArgument(write, 0)).Ret(VmType::V);
  Asm pop;  // x = argument 1 / argument 2; x
  PushArgument(pop, 1);
  PushArgument(pop, 2).Div(VmType::V, VmType::V).PopVar(vmscope::kLocal, "x");
  pop.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
  Asm popArray;  // arr = 10, 20, 30; arr = argument 1; arr
  PushArgument(FillArray(popArray), 1).PopVar(vmscope::kLocal, "arr");
  popArray.PushVar(vmscope::kLocal, "arr").Ret(VmType::V);
  Asm popRead;  // x = argument 1; x
  PushArgument(popRead, 1).PopVar(vmscope::kLocal, "x");
  popRead.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
  VMProgram program({{"local", local.Finish(), 1, 3},
                     {"value", value.Finish(), 1, 3},
                     {"argument", argument.Finish(), 0, 3},
                     {"ofArgument", ofArgument.Finish(), 0, 3},
                     {"ofLocal", ofLocal.Finish(), 1, 3},
                     {"write", write.Finish(), 0, 3},
                     {"pop", pop.Finish(), 1, 3},
                     {"popArray", popArray.Finish(), 1, 3},
                     {"popRead", popRead.Finish(), 1, 3}});
  LoopRunner run(program, ErrorOf);
  // No strings where a run may end in an error: its stack entries stay unreleased.
  const std::pair<const char*, RValue> values[] = {
      {"int 7", I32(7)},          {"real 2.5", Real(2.5)},     {"nan", Real(NAN)},
      {"undefined", Undefined()}, {"int max", I32(INT32_MAX)}, {"bool", Bool(true)},
  };
  for (const auto& [memberName, x] : values) {
    for (const auto& [leftName, left] : values) {
      for (const auto& [rightName, right] : values) {
        for (const char* name : {"local", "value", "argument", "ofArgument", "ofLocal", "write", "pop"}) {
          // A fresh struct for each run: a write changes its member.
          EXPECT_EQ(run(false, name, {StructWithX(&x), left, right}),
                    run(true, name, {StructWithX(&x), left, right}))
              << name << " of " << memberName << ", " << leftName << ", " << rightName;
        }
      }
    }
  }
  const RValue three = I32(3);
  for (const char* name : {"ofArgument", "ofLocal", "write"}) {
    EXPECT_EQ(run(false, name, {StructWithX(nullptr), three, three}),
              run(true, name, {StructWithX(nullptr), three, three}))
        << name << " of a struct without x";
  }
  // A string is popped the general way (it holds a count), as is any value
  // into a local that holds an array.
  for (const RValue& v : {Str("ab"), I32(4), Undefined()}) {
    for (const char* name : {"popArray", "popRead"})
      EXPECT_EQ(run(false, name, {StructWithX(nullptr), v, v}), run(true, name, {StructWithX(nullptr), v, v}))
          << name;
  }
  EXPECT_EQ(run(false, "ofLocal", {StructWithX(&three), Real(2.5), three}), "real 7.500000");
  EXPECT_EQ(run(false, "write", {StructWithX(&three), Real(2.5), I32(1)}), "real 1.500000");
  EXPECT_EQ(run(false, "pop", {StructWithX(nullptr), Real(7), I32(2)}), "real 3.500000");
}

// A local stored into a local array's element at a local index (the value
// itself the index among them) gives what the numbered handlers give, for
// values and indices of every kind, an index one past the end and beyond,
// and an array a second local shares (which sees the write: copy-on-write
// is off).
TEST_F(VMTest, AStoredReadAtALocalIndexGivesWhatTheHandlersGive) {
  // x = argument 0, i = argument 1, arr = 10, 20, 30; then the shape.
  auto start = [](Asm& a) -> Asm& {
    PushArgument(a, 0).PopVar(vmscope::kLocal, "x");
    PushArgument(a, 1).PopVar(vmscope::kLocal, "i");
    return FillArray(a);
  };
  auto storeAt = [](Asm& a, const char* index) -> Asm& {
    a.PushLocal("x").PushLocal(index).Conv(VmType::V, VmType::I);
    return a.PopVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V,
                       VmType::V);
  };
  auto elementAt = [](Asm& a, const char* array, const char* index) -> Asm& {
    a.PushLocal(index).Conv(VmType::V, VmType::I);
    return a.PushVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, array, vmscope::kLocal);
  };
  Asm atIndex;  // arr[i] = x; arr[i]
  elementAt(storeAt(start(atIndex), "i"), "arr", "i").Ret(VmType::V);
  Asm atItself;  // arr[x] = x; arr[x]
  elementAt(storeAt(start(atItself), "x"), "arr", "x").Ret(VmType::V);
  Asm shared;  // b = arr; arr[i] = x; b[i]
  start(shared).PushLocal("arr").PopVar(vmscope::kLocal, "b");
  elementAt(storeAt(shared, "i"), "b", "i").Ret(VmType::V);
  VMProgram program({{"atIndex", atIndex.Finish(), 3, 2},
                     {"atItself", atItself.Finish(), 3, 2},
                     {"shared", shared.Finish(), 4, 2}});
  LoopRunner run(program, ErrorOf);
  // No strings where a run may end in an error: its stack entries stay unreleased.
  const std::pair<const char*, RValue> values[] = {
      {"int 1", I32(1)},          {"real 2", Real(2)}, {"real 1.7", Real(1.7)}, {"nan", Real(NAN)},
      {"undefined", Undefined()}, {"real 3", Real(3)}, {"real -1", Real(-1)},   {"bool", Bool(true)},
  };
  const std::pair<const char*, RValue> indices[] = {
      {"0", I32(0)},  {"2", Real(2)},   {"1.7", Real(1.7)}, {"3", Real(3)},
      {"4", Real(4)}, {"-1", Real(-1)}, {"nan", Real(NAN)},
  };
  for (const auto& [valueName, value] : values)
    for (const auto& [indexName, index] : indices)
      for (const char* name : {"atIndex", "atItself", "shared"})
        EXPECT_EQ(run(false, name, {value, index}), run(true, name, {value, index}))
            << name << " of " << valueName << " at " << indexName;
  for (const char* name : {"atIndex", "shared"})
    EXPECT_EQ(run(false, name, {Str("ab"), I32(1)}), run(true, name, {Str("ab"), I32(1)})) << name;
  EXPECT_EQ(run(false, "atIndex", {Real(2.5), Real(3)}), "real 2.500000");
  EXPECT_EQ(run(false, "shared", {Real(2.5), Real(1)}), "real 2.500000");
  EXPECT_EQ(run(false, "shared", {Real(2.5), Real(3)}), "real 2.500000");
}

// A real loop counter stepped and tested in one record gives what the words
// give one at a time, a step that makes a NaN (infinity times 0) included.
TEST_F(VMTest, ARealCounterSteppedAndTestedGivesWhatItsWordsGive) {
  const Shape shapes[] = {
      {"while x > 3: x = x * 0",
       [](Asm& a, bool fused) {
         auto top = a.NewLabel(), done = a.NewLabel();
         a.Bind(top);
         PushX(a, fused).PushI(3).Cmp(CmpKind::Greater, VmType::I, VmType::V).Bf(done);
         PushX(a, fused).PushI(0).Mul(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x").B(top);
         a.Bind(done);
         a.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
       }},
      {"while x < 10: x = x - -2",
       [](Asm& a, bool fused) {
         auto top = a.NewLabel(), done = a.NewLabel();
         a.Bind(top);
         PushX(a, fused).PushI(10).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
         PushX(a, fused).PushI(-2).Sub(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x").B(top);
         a.Bind(done);
         a.PushVar(vmscope::kLocal, "x").Ret(VmType::V);
       }},
  };
  const Input inputs[] = {
      {"real 5", Real(5), true},        {"real 1.5", Real(1.5), true}, {"infinity", Real(INFINITY), true},
      {"nan", Real(NAN), true},         {"int 4", I32(4), true},       {"real 9.99999", Real(9.99999), true},
      {"undefined", Undefined(), true},
  };
  ExpectFusedAsUnfused(shapes, inputs, 2, ErrorOf);
}

namespace {

// Counted loops whose whole body is one element record, which the update
// record at their end runs round after round: s = s + arr[i] and its
// variants, and arr[i] = x.
struct ArrayLoops {
  // s = argument 0, i = argument 1, arr = 10, 20, 30 with arr[1] = argument 2.
  static Asm& Start(Asm& a) {
    PushArgument(a, 0).PopVar(vmscope::kLocal, "s");
    PushArgument(a, 1).PopVar(vmscope::kLocal, "i");
    FillArray(a);
    PushArgument(a, 2).PushI(1);
    return a.PopVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V,
                       VmType::V);
  }
  // while (counter < bound) { body; counter = counter + 1 }
  static Asm& Loop(Asm& a, const char* counter, int16_t bound, const std::function<void(Asm&)>& body) {
    auto top = a.NewLabel(), done = a.NewLabel();
    a.Bind(top);
    a.PushLocal(counter).PushI(bound).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
    body(a);
    a.PushLocal(counter).PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, counter).B(top);
    a.Bind(done);
    return a;
  }
  // into = left + array[index]
  static std::function<void(Asm&)> Add(const char* into, const char* left, const char* array,
                                       const char* index) {
    return [=](Asm& a) {
      a.PushLocal(left).PushLocal(index).Conv(VmType::V, VmType::I);
      a.PushVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, array, vmscope::kLocal);
      a.Add(VmType::V, VmType::V).PopVar(vmscope::kLocal, into);
    };
  }
  // arr[index] = value
  static std::function<void(Asm&)> Store(const char* value, const char* index) {
    return [=](Asm& a) {
      a.PushLocal(value).PushLocal(index).Conv(VmType::V, VmType::I);
      a.PopVarRef(vmscope::kLocal, datafile::kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V,
                  VmType::V);
    };
  }
  // local = 0 (a real, as conv.i.v makes it)
  static Asm& Zero(Asm& a, const char* local) {
    return a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, local);
  }
  // Returns the sum of array[0..count) (the sum loop itself, counted by k).
  static void ReturnTotal(Asm& a, const char* array, int16_t count) {
    Zero(Zero(a, "k"), "t");
    Loop(a, "k", count, Add("t", "t", array, "k"));
    a.PushVar(vmscope::kLocal, "t").Ret(VmType::V);
  }
  static void ReturnLocal(Asm& a, const char* local) { a.PushVar(vmscope::kLocal, local).Ret(VmType::V); }
};

}  // namespace

// The loop records give what the numbered handlers give (the loop a
// stepping debugger runs), for counters, indices, left sides, stored values
// and elements of every kind (NaN and infinity among them), an index inside,
// one past and beyond the end, a local holding an array on the left side and
// a store into the array's own local, an array a second local shares, and an
// array the body appends to past its room.
TEST_F(VMTest, LoopsOverAnArrayGiveWhatTheHandlersGive) {
  using L = ArrayLoops;
  Asm sum;  // while i < 3: s = s + arr[i]
  L::ReturnLocal(L::Loop(L::Start(sum), "i", 3, L::Add("s", "s", "arr", "i")), "s");
  Asm past;  // while i < 4: s = s + arr[i] (one past the end)
  L::ReturnLocal(L::Loop(L::Start(past), "i", 4, L::Add("s", "s", "arr", "i")), "s");
  Asm other;  // j = i; i = 0; while i < 3: t = s + arr[j]
  L::Start(other).PushLocal("i").PopVar(vmscope::kLocal, "j");
  L::ReturnLocal(L::Loop(L::Zero(other, "i"), "i", 3, L::Add("t", "s", "arr", "j")), "t");
  Asm counter;  // z = 0; while i < 100: i = i + arr[z]
  L::ReturnLocal(L::Loop(L::Zero(L::Start(counter), "z"), "i", 100, L::Add("i", "i", "arr", "z")), "i");
  Asm arrayLeft;  // while i < 3: s = arr + arr[i]
  L::ReturnLocal(L::Loop(L::Start(arrayLeft), "i", 3, L::Add("s", "arr", "arr", "i")), "s");
  Asm intoArray;  // while i < 3: arr = s + arr[i]
  L::ReturnLocal(L::Loop(L::Start(intoArray), "i", 3, L::Add("arr", "s", "arr", "i")), "arr");
  Asm shared;  // b = arr; while i < 3: s = s + b[i]; s + arr[1]
  L::Start(shared).PushLocal("arr").PopVar(vmscope::kLocal, "b");
  L::Loop(shared, "i", 3, L::Add("s", "s", "b", "i")).PushLocal("s").PushI(1);
  PushArrayElement(shared).Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm fill;  // while i < 40: arr[i] = i; the sum of arr[0..40)
  L::ReturnTotal(L::Loop(L::Start(fill), "i", 40, L::Store("i", "i")), "arr", 40);
  Asm fillValue;  // while i < 40: arr[i] = s; the sum of arr[0..40)
  L::ReturnTotal(L::Loop(L::Start(fillValue), "i", 40, L::Store("s", "i")), "arr", 40);
  Asm fillShared;  // b = arr; while i < 40: arr[i] = i; the sum of b[0..40)
  L::Start(fillShared).PushLocal("arr").PopVar(vmscope::kLocal, "b");
  L::ReturnTotal(L::Loop(fillShared, "i", 40, L::Store("i", "i")), "b", 40);
  const char* const names[] = {"sum",       "past",   "other", "counter",   "arrayLeft",
                               "intoArray", "shared", "fill",  "fillValue", "fillShared"};
  std::vector<VMProgram::Entry> entries;
  for (Asm* a :
       {&sum, &past, &other, &counter, &arrayLeft, &intoArray, &shared, &fill, &fillValue, &fillShared})
    entries.push_back({names[entries.size()], a->Finish(), 8, 3});
  VMProgram program(std::move(entries));
  LoopRunner run(program, ErrorOf);
  // Each loop's update is a loop record (the return's sum loop one too).
  for (const char* name : names) {
    run(false, name, {Real(0), Real(0), Real(20)});
    int loops = 0;
    for (const VMFastOp* f = program.Code(name)->buffer->fast; f->kind != VM_FAST_END; ++f)
      loops += f->kind == VM_FAST_LOOP_ELEMENT_UPDATE || f->kind == VM_FAST_LOOP_STORE_READ;
    EXPECT_EQ(loops, std::string(name).starts_with("fill") ? 2 : 1) << name;
  }
  // No strings: a run that an error ends leaves its stack entries unreleased.
  const std::pair<const char*, RValue> values[] = {
      {"int 7", I32(7)},          {"real 2.5", Real(2.5)}, {"nan", Real(NAN)}, {"infinity", Real(INFINITY)},
      {"undefined", Undefined()}, {"bool", Bool(true)},
  };
  const std::pair<const char*, RValue> starts[] = {
      {"int 0", I32(0)},  {"0", Real(0)},
      {"1.7", Real(1.7)}, {"-0.5", Real(-0.5)},
      {"-1", Real(-1)},   {"2", Real(2)},
      {"3", Real(3)},     {"4", Real(4)},
      {"nan", Real(NAN)}, {"infinity", Real(INFINITY)},
  };
  for (const auto& [valueName, value] : values)
    for (const auto& [startName, start] : starts)
      for (const auto& [elementName, element] : values)
        for (const char* name : names)
          EXPECT_EQ(run(false, name, {value, start, element}), run(true, name, {value, start, element}))
              << name << " of " << valueName << " from " << startName << ", arr[1] " << elementName;
  // Strings where no error ends the run: a stored string and a string element.
  for (const char* name : {"fillValue", "shared"})
    EXPECT_EQ(run(false, name, {Real(1), Real(0), Str("ab")}), run(true, name, {Real(1), Real(0), Str("ab")}))
        << name;
  EXPECT_EQ(run(false, "sum", {Real(1), Real(0), Real(20)}), "real 61.000000");
  EXPECT_EQ(run(false, "counter", {Real(0), Real(0), Real(20)}), "real 110.000000");
  EXPECT_EQ(run(false, "fill", {Real(0), Real(0), Real(20)}), "real 780.000000");
  EXPECT_EQ(run(false, "fill", {Real(0), Real(3), Real(20)}), "real 837.000000");
  EXPECT_EQ(run(false, "fillValue", {Real(2), Real(3), Real(20)}), "real 134.000000");
}

namespace {

int& MessageCalls() {
  static int calls = 0;
  return calls;
}

}  // namespace

// Rounds run in a loop record count their branches as the words do: the
// shell's messages come as often, and after the same branches.
TEST_F(VMTest, LoopRecordsProcessMessagesAsTheirWordsDo) {
  using L = ArrayLoops;
  Asm fill;  // while i < 30000: arr[i] = i; the sum of arr[0..30000)
  L::ReturnTotal(L::Loop(L::Start(fill), "i", 30000, L::Store("i", "i")), "arr", 30000);
  VMProgram program({{"fill", fill.Finish(), 8, 3}});
  LoopRunner run(program, ErrorOf);
  auto saved = Host_Hooks().processMessages;
  Host_Hooks().processMessages = [] { ++MessageCalls(); };
  int calls[2];
  std::string results[2];
  for (bool numbered : {false, true}) {
    MessageCalls() = 0;
    VM_GetState().branchCounter = 0;
    results[numbered] = run(numbered, "fill", {Real(0), Real(0), Real(20)});
    calls[numbered] = MessageCalls();
  }
  Host_Hooks().processMessages = saved;
  EXPECT_EQ(results[0], "real 449985000.000000");
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(calls[0], calls[1]);
  EXPECT_GT(calls[0], 20);
}

// An array shortened in place (as a deletion leaves it) keeps its room, and
// the elements past its length still hold numbers there: a loop record reads
// and appends only inside the length, as the handlers do.
TEST_F(VMTest, LoopRecordsKeepInsideTheLengthOfAShortenedArray) {
  using L = ArrayLoops;
  auto start = [](Asm& a) -> Asm& {
    PushArgument(a, 0).PopVar(vmscope::kLocal, "s");
    PushArgument(a, 1).PopVar(vmscope::kLocal, "i");
    return PushArgument(a, 2).PopVar(vmscope::kLocal, "arr");
  };
  Asm sum;  // while i < 5: s = s + arr[i]
  L::ReturnLocal(L::Loop(start(sum), "i", 5, L::Add("s", "s", "arr", "i")), "s");
  Asm fill;  // while i < 5: arr[i] = i; the sum of arr[0..5)
  L::ReturnTotal(L::Loop(start(fill), "i", 5, L::Store("i", "i")), "arr", 5);
  VMProgram program({{"sum", sum.Finish(), 8, 3}, {"fill", fill.Finish(), 8, 3}});
  LoopRunner run(program, ErrorOf);
  // 1, 2, 3 with the room of five, the last two holding 4 and 5.
  auto shortened = [] {
    RValue held;
    const double values[] = {1, 2, 3, 4, 5};
    RValue_NewArrayOfReals(&held, values, 5);
    held.array->length = 3;
    return held;
  };
  for (const RValue& from : {Real(0), Real(1), Real(3), I32(0)}) {
    EXPECT_EQ(run(false, "sum", {Real(0), from, shortened()}),
              run(true, "sum", {Real(0), from, shortened()}));
    EXPECT_EQ(run(false, "fill", {Real(0), from, shortened()}),
              run(true, "fill", {Real(0), from, shortened()}));
  }
  EXPECT_EQ(run(false, "sum", {Real(0), Real(0), shortened()}).rfind("error ", 0), 0u);
  EXPECT_EQ(run(false, "fill", {Real(0), Real(0), shortened()}), "real 10.000000");
  EXPECT_EQ(run(false, "fill", {Real(0), Real(1), shortened()}), "real 11.000000");
}

// A local read by pushloc that a read's arithmetic takes as its left side
// (y * x, y * y, y - argument, y * z.x) gives what the numbered handlers give,
// for numbers of both kinds, NaN, values that are no numbers, a member the
// struct lacks and a local holding an array on the left.
TEST_F(VMTest, ALocalLeftOfAReadsArithmeticGivesWhatTheHandlersGive) {
  // Arguments: 0 a struct o, 1 and 2 values; y = argument 1 in each.
  auto member = [](Asm& a) -> Asm& {
    return a.PushVarRef(vmscope::kStackTarget, datafile::kRefScopeIsOperand | datafile::kRefNoIndex, "x",
                        vmscope::kStackTarget);
  };
  auto start = [](Asm& a) -> Asm& { return PushArgument(a, 1).PopVar(vmscope::kLocal, "y"); };
  Asm locals;  // x = argument 2; y * x
  PushArgument(start(locals), 2).PopVar(vmscope::kLocal, "x");
  locals.PushLocal("y").PushLocal("x").Mul(VmType::V, VmType::V).Ret(VmType::V);
  Asm same;  // y * y
  start(same).PushLocal("y").PushLocal("y").Mul(VmType::V, VmType::V).Ret(VmType::V);
  Asm value;  // x = argument 2; y - x, x read by push.v
  PushArgument(start(value), 2).PopVar(vmscope::kLocal, "x");
  value.PushLocal("y").PushVar(vmscope::kLocal, "x").Sub(VmType::V, VmType::V).Ret(VmType::V);
  Asm argument;  // y + argument 2
  PushArgument(start(argument).PushLocal("y"), 2).Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm ofLocal;  // z = o; y * z.x
  PushArgument(start(ofLocal), 0).PopVar(vmscope::kLocal, "z");
  member(ofLocal.PushLocal("y").PushLocal("z")).Mul(VmType::V, VmType::V).Ret(VmType::V);
  Asm ofArgument;  // y - o.x
  member(PushArgument(start(ofArgument).PushLocal("y"), 0)).Sub(VmType::V, VmType::V).Ret(VmType::V);
  Asm arrayLeft;  // arr = 10, 20, 30; arr + argument 2
  PushArgument(FillArray(start(arrayLeft)).PushLocal("arr"), 2).Add(VmType::V, VmType::V).Ret(VmType::V);
  const char* const names[] = {"locals", "same", "value", "argument", "ofLocal", "ofArgument", "arrayLeft"};
  std::vector<VMProgram::Entry> entries;
  for (Asm* a : {&locals, &same, &value, &argument, &ofLocal, &ofArgument, &arrayLeft})
    entries.push_back({names[entries.size()], a->Finish(), 4, 3});
  VMProgram program(std::move(entries));
  LoopRunner run(program, ErrorOf);
  const RValue three = I32(3);
  // Each program's arithmetic is one of the two records.
  for (const char* name : names) {
    run(false, name, {StructWithX(&three), three, three});
    int combined = 0;
    for (const VMFastOp* f = program.Code(name)->buffer->fast; f->kind != VM_FAST_END; ++f)
      combined += f->kind == VM_FAST_LOCAL_READ_ARITH || f->kind == VM_FAST_LOCAL_MEMBER_ARITH;
    EXPECT_EQ(combined, 1) << name;
  }
  // No strings where a run may end in an error: its stack entries stay unreleased.
  const std::pair<const char*, RValue> values[] = {
      {"int 7", I32(7)},          {"real 2.5", Real(2.5)},
      {"nan", Real(NAN)},         {"infinity", Real(INFINITY)},
      {"undefined", Undefined()}, {"int max", I32(INT32_MAX)},
      {"bool", Bool(true)},
  };
  for (const auto& [memberName, x] : values)
    for (const auto& [leftName, left] : values)
      for (const auto& [rightName, right] : values)
        for (const char* name : names)
          EXPECT_EQ(run(false, name, {StructWithX(&x), left, right}),
                    run(true, name, {StructWithX(&x), left, right}))
              << name << " of " << memberName << ", " << leftName << ", " << rightName;
  for (const char* name : {"ofLocal", "ofArgument"})
    EXPECT_EQ(run(false, name, {StructWithX(nullptr), three, three}),
              run(true, name, {StructWithX(nullptr), three, three}))
        << name << " of a struct without x";
  EXPECT_EQ(run(false, "locals", {StructWithX(nullptr), Real(2.5), I32(4)}), "real 10.000000");
  EXPECT_EQ(run(false, "same", {StructWithX(nullptr), I32(-3), I32(0)}), "int 9");
  EXPECT_EQ(run(false, "ofLocal", {StructWithX(&three), Real(2.5), three}), "real 7.500000");
  EXPECT_EQ(run(false, "ofArgument", {StructWithX(&three), I32(10), three}), "int 7");
}

// A constant returned at once from a called script (an int made a value,
// the largest and a negative one, and a real) reaches the caller as a real,
// the callee's arguments released, as the numbered handlers give it; as the
// outermost frame the ret's handler runs. Each callee's return is one record.
TEST_F(VMTest, AConstantReturnedAtOnceGivesWhatTheHandlersGive) {
  const std::pair<const char*, std::function<void(Asm&)>> constants[] = {
      {"seven", [](Asm& a) { a.PushI(7).Conv(VmType::I, VmType::V); }},
      {"most", [](Asm& a) { a.PushI(32767).Conv(VmType::I, VmType::V); }},
      {"negative", [](Asm& a) { a.PushI(-32768).Conv(VmType::I, VmType::V); }},
      {"real", [](Asm& a) { a.PushD(-2.75).Conv(VmType::D, VmType::V); }},
  };
  std::vector<VMProgram::Entry> entries;
  for (const auto& [name, push] : constants) {
    Asm callee;
    push(callee);
    callee.Ret(VmType::V);
    entries.push_back({name, callee.Finish(), 0, 2});
    // callee(x, y) + x: the caller's own argument read after the return.
    Asm main;
    PushArgument(main, 0);
    PushArgument(main, 1).Call(name, 2);
    PushArgument(main, 0).Add(VmType::V, VmType::V).Ret(VmType::V);
    entries.push_back({std::string("main_") + name, main.Finish(), 0, 2});
  }
  VMProgram program(entries);
  LoopRunner run(program, ErrorOf);
  for (const auto& [name, push] : constants) {
    const std::string main = std::string("main_") + name;
    for (const RValue& x : {Real(1), I32(2), Str("ab")}) {
      EXPECT_EQ(run(false, main.c_str(), {x, Str("cd")}), run(true, main.c_str(), {x, Str("cd")})) << main;
      EXPECT_EQ(run(false, name, {x, Str("cd")}), run(true, name, {x, Str("cd")})) << name;
    }
    int returns = 0;
    for (const VMFastOp* f = program.Code(name)->buffer->fast; f->kind != VM_FAST_END; ++f)
      returns += f->kind == VM_FAST_RETURN_REAL;
    EXPECT_EQ(returns, 1) << name;
  }
  EXPECT_EQ(run(false, "main_seven", {Real(0.5), I32(1)}), "real 7.500000");
  EXPECT_EQ(run(false, "main_most", {I32(1), I32(1)}), "real 32768.000000");
  EXPECT_EQ(run(false, "main_negative", {Real(0), I32(1)}), "real -32768.000000");
  EXPECT_EQ(run(false, "main_real", {Real(0.25), I32(1)}), "real -2.500000");
  EXPECT_EQ(run(false, "main_real", {Str("ab"), I32(1)}), run(true, "main_real", {Str("ab"), I32(1)}));
}

// Returns made in place from a called script (the last argument returned
// where it lies, another argument returned, a sum or product returned at
// once, an argument returned when a test of it does not branch) give what
// the numbered handlers give, for values of every kind the
// fast ways take or leave, called from byte code and run as the outermost
// frame (where the ret's handler runs); the caller's arguments are its own
// again after the call, and a recursion returns through every frame.
TEST_F(VMTest, ReturnsMadeInPlaceGiveWhatTheHandlersGive) {
  Asm last, first, sum, product;
  PushArgument(last, 1).Ret(VmType::V);
  PushArgument(first, 0).Ret(VmType::V);
  PushArgument(sum, 0);
  PushArgument(sum, 1).Add(VmType::V, VmType::V).Ret(VmType::V);
  PushArgument(product, 0);
  PushArgument(product, 1).Mul(VmType::V, VmType::V).Ret(VmType::V);
  // if (argument < 2) return argument; return 9: of the last argument and
  // of another.
  auto below = [](uint16_t slot) {
    Asm a;
    auto more = a.NewLabel();
    PushArgument(a, slot).PushI(2).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(more);
    PushArgument(a, slot).Ret(VmType::V);
    a.Bind(more);
    a.PushI(9).Conv(VmType::I, VmType::V).Ret(VmType::V);
    return a.Finish();
  };
  std::vector<VMProgram::Entry> entries = {
      {"last", last.Finish(), 0, 2},       {"first", first.Finish(), 0, 2}, {"sum", sum.Finish(), 0, 2},
      {"product", product.Finish(), 0, 2}, {"below_last", below(1), 0, 2},  {"below_first", below(0), 0, 2}};
  const char* callees[] = {"last", "first", "sum", "product", "below_last", "below_first"};
  for (const char* callee : callees) {
    // callee(y, x) + x: the caller reads its own argument after the return.
    Asm main;
    PushArgument(main, 0);
    PushArgument(main, 1).Call(callee, 2);
    PushArgument(main, 0).Add(VmType::V, VmType::V).Ret(VmType::V);
    entries.push_back({std::string("main_") + callee, main.Finish(), 0, 2});
  }
  // fib(n) as the benchmark's: a test, the last argument returned, and the
  // sum of two calls returned.
  Asm fib;
  auto recurse = fib.NewLabel();
  PushArgument(fib, 0).PushI(2).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(recurse);
  PushArgument(fib, 0).Ret(VmType::V);
  fib.Bind(recurse);
  PushArgument(fib, 0).PushI(1).Sub(VmType::I, VmType::V).Call("fib", 1);
  PushArgument(fib, 0).PushI(2).Sub(VmType::I, VmType::V).Call("fib", 1);
  fib.Add(VmType::V, VmType::V).Ret(VmType::V);
  entries.push_back({"fib", fib.Finish(), 0, 1});
  VMProgram program(entries);
  LoopRunner run(program, ErrorOf);
  const std::pair<const char*, RValue> values[] = {
      {"int 7", I32(7)},          {"real 2.5", Real(2.5)},     {"nan", Real(NAN)},   {"string", Str("ab")},
      {"undefined", Undefined()}, {"int max", I32(INT32_MAX)}, {"bool", Bool(true)},
  };
  for (const auto& [xName, x] : values) {
    for (const auto& [yName, y] : values) {
      for (const char* callee : callees) {
        const std::string main = std::string("main_") + callee;
        EXPECT_EQ(run(false, main.c_str(), {x, y}), run(true, main.c_str(), {x, y}))
            << main << " of " << xName << ", " << yName;
        EXPECT_EQ(run(false, callee, {x, y}), run(true, callee, {x, y}))
            << callee << " of " << xName << ", " << yName;
      }
    }
  }
  EXPECT_EQ(run(false, "main_last", {Real(2.5), I32(7)}), "real 5.000000");
  EXPECT_EQ(run(false, "main_first", {Str("ab"), Str("cd")}), "string cdab");
  EXPECT_EQ(run(false, "main_sum", {Real(1), Real(2)}), "real 4.000000");
  EXPECT_EQ(run(false, "main_below_last", {Real(1.5), I32(7)}), "real 3.000000");
  EXPECT_EQ(run(false, "main_below_first", {Real(1.5), I32(7)}), "real 10.500000");
  EXPECT_EQ(run(false, "fib", {Real(15)}), "real 610.000000");
  EXPECT_EQ(run(false, "fib", {Real(15)}), run(true, "fib", {Real(15)}));
  EXPECT_EQ(run(false, "fib", {I32(12)}), run(true, "fib", {I32(12)}));
  EXPECT_EQ(run(false, "fib", {I32(12)}), "int 144");
}

// A test of a local or an argument against a constant, for every comparison
// with bt and bf (the "less" ones get a record of their own), and the test
// that returns its argument, give what the numbered handlers give: numbers
// of both kinds on either side of the constant and within the epsilon of
// it, the epsilon changed between runs, and values that are no numbers.
TEST_F(VMTest, TestsOfEveryComparisonGiveWhatTheHandlersGive) {
  std::vector<VMProgram::Entry> entries;
  std::vector<std::string> names;
  const CmpKind kinds[] = {CmpKind::Less,     CmpKind::LessEqual,    CmpKind::Equal,
                           CmpKind::NotEqual, CmpKind::GreaterEqual, CmpKind::Greater};
  for (const CmpKind kind : kinds) {
    for (const bool onTrue : {false, true}) {
      for (const bool local : {false, true}) {
        // x CMP 3 branching to one of two results.
        Asm a;
        auto other = a.NewLabel();
        if (local) {
          StoreX(a, true);
          a.PushLocal("x");
        } else {
          PushArgument(a, 0);
        }
        a.PushI(3).Cmp(kind, VmType::I, VmType::V);
        if (onTrue) {
          a.Bt(other);
        } else {
          a.Bf(other);
        }
        a.PushI(1).Conv(VmType::I, VmType::V).Ret(VmType::V);
        a.Bind(other);
        a.PushI(0).Conv(VmType::I, VmType::V).Ret(VmType::V);
        names.push_back("test " + std::to_string(static_cast<int>(kind)) + (onTrue ? " bt" : " bf") +
                        (local ? " local" : " argument"));
        entries.push_back({names.back(), a.Finish(), 1, 1});
      }
      // if (argument CMP 3) return argument; return 9, called from byte
      // code so that the return is made in place.
      Asm r;
      auto more = r.NewLabel();
      PushArgument(r, 0).PushI(3).Cmp(kind, VmType::I, VmType::V);
      if (onTrue) {
        r.Bt(more);
      } else {
        r.Bf(more);
      }
      PushArgument(r, 0).Ret(VmType::V);
      r.Bind(more);
      r.PushI(9).Conv(VmType::I, VmType::V).Ret(VmType::V);
      const std::string callee =
          "return " + std::to_string(static_cast<int>(kind)) + (onTrue ? " bt" : " bf");
      entries.push_back({callee, r.Finish(), 0, 1});
      Asm main;
      PushArgument(main, 0).Call(callee, 1).Ret(VmType::V);
      names.push_back("main " + callee);
      entries.push_back({names.back(), main.Finish(), 0, 1});
    }
  }
  VMProgram program(entries);
  LoopRunner run(program, ErrorOf);
  const std::pair<const char*, RValue> values[] = {
      {"int 2", I32(2)},
      {"int 3", I32(3)},
      {"int 4", I32(4)},
      {"int min", I32(INT32_MIN)},
      {"int max", I32(INT32_MAX)},
      {"real 2.5", Real(2.5)},
      {"just under 3", Real(3 - 5e-6)},
      {"under 3", Real(3 - 3e-5)},
      {"just over 3", Real(3 + 5e-6)},
      {"over 3", Real(3 + 3e-5)},
      {"real 3.4", Real(3.4)},
      {"nan", Real(NAN)},
      {"string", Str("3")},
      {"undefined", Undefined()},
  };
  const double saved = Math_Epsilon();
  for (const double eps : {1e-5, 0.5}) {
    Math_Epsilon() = eps;
    for (const std::string& name : names) {
      for (const auto& [xName, x] : values) {
        EXPECT_EQ(run(false, name.c_str(), {x}), run(true, name.c_str(), {x}))
            << name << " of " << xName << ", epsilon " << eps;
      }
    }
  }
  // The fast ways' answers themselves, for "less" (bf: the branch is taken
  // unless less), at an epsilon of 1e-5 and at 0.5.
  Math_Epsilon() = 1e-5;
  EXPECT_EQ(run(false, "test 1 bf argument", {Real(3 - 5e-6)}), "real 0.000000");
  EXPECT_EQ(run(false, "test 1 bf argument", {Real(3 - 3e-5)}), "real 1.000000");
  EXPECT_EQ(run(false, "test 1 bt local", {I32(2)}), "real 0.000000");
  EXPECT_EQ(run(false, "main return 1 bf", {Real(2.5)}), "real 2.500000");
  EXPECT_EQ(run(false, "main return 1 bf", {I32(3)}), "real 9.000000");
  EXPECT_EQ(run(false, "main return 5 bt", {I32(3)}), "real 9.000000");
  Math_Epsilon() = 0.5;
  EXPECT_EQ(run(false, "test 1 bf local", {Real(2.5)}), "real 0.000000");
  EXPECT_EQ(run(false, "test 1 bf local", {Real(2.4)}), "real 1.000000");
  Math_Epsilon() = saved;
}
