// A method called through a member of self (push.v of the member, dup.v,
// call.v), which the plain loop does as one record with the method's code,
// declared length and bound arguments kept per record, and script calls,
// which keep the script lookup's answer per record: each gives what the
// numbered handlers give (the loop a stepping debugger runs), and a kept
// answer follows every change that can alter it.
#include <string>
#include <vector>

#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/gc/collector.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "value_makers.h"
#include "vm_env.h"

namespace {

Asm& PushArgumentSlot(Asm& a, uint16_t slot) {
  return a.Word(0xC005FFF3).Word(0xA0000000u | slot);
}

constexpr uint16_t kNoLocalsFlag = 4 << 13;

// The script of a program's entry: a method standing for it runs its byte
// code, as the runner finds a method's code through its script.
CScript* ScriptOf(const char* entry) {
  return Script_Get(Script_FindIndex(entry));
}

class VMMethodCallTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    self_ = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ObjectContainer_Add(self_);
  }
  void TearDown() override {
    for (CScriptRef* method : made_) method->script = nullptr;
    VMTest::TearDown();
  }

  // A method value in self's member name standing for the script of entry
  // (bound to bound when not null).
  CScriptRef* AddMethod(const char* name, const char* entry, KKObjectBase* bound) {
    RValue fn;
    Method_CreateValue(&fn, nullptr, bound);
    auto* method = static_cast<CScriptRef*>(fn.obj);
    made_.push_back(method);
    SetScript(method, entry);
    KKObjectBase_AddValue(self_, name, &fn, 0);
    return method;
  }
  static void SetScript(CScriptRef* method, const char* entry) {
    method->script = ScriptOf(entry);
    ASSERT_NE(method->script, nullptr) << entry;
  }

  // The caller's result (or its error) in the plain loop or the numbered one.
  std::string Run(VMProgram& program, bool numbered, const char* name, std::vector<RValue> args = {}) {
    const bool saved = VM_SteppingRequested();
    VM_SteppingRequested() = numbered;
    std::string result;
    const std::string error =
        ErrorOf([&] { result = VM_Describe(program.Run(name, self_, std::move(args))); });
    VM_SteppingRequested() = saved;
    return error.empty() ? result : "error " + error;
  }
  // The same in both loops, returned.
  std::string RunBoth(VMProgram& program, const char* name, std::vector<RValue> args = {}) {
    const std::string numbered = Run(program, true, name, args);
    const std::string plain = Run(program, false, name, args);
    EXPECT_EQ(plain, numbered) << name;
    return plain;
  }

  KKObjectBase* self_ = nullptr;
  std::vector<CScriptRef*> made_;
};

// Callers of self.m with argument 0 passed on, twice (the second call runs
// with the records' caches filled), the two results added.
VMProgram::Entry CallTwice(const char* entry, const char* member) {
  Asm a;
  PushArgumentSlot(a, 0).PushVar(vmscope::kSelf, member).Dup(VmType::V).CallMethod(1);
  PushArgumentSlot(a, 0).PushVar(vmscope::kSelf, member).Dup(VmType::V).CallMethod(1);
  a.Add(VmType::V, VmType::V).Ret(VmType::V);
  return {entry, a.Finish(), 0, 1};
}

// The methods: "twice" gives its argument doubled; "self_n" gives self.n
// plus its argument; "second" gives its second argument's kind as a
// number (1 when it was padded to undefined); "with_locals" needs a locals
// object.
std::vector<VMProgram::Entry> Entries() {
  Asm twice;
  PushArgumentSlot(twice, 0).PushI(2).Conv(VmType::I, VmType::V).Mul(VmType::V, VmType::V).Ret(VmType::V);
  Asm selfN;
  selfN.PushVar(vmscope::kSelf, "n");
  PushArgumentSlot(selfN, 0).Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm second;
  PushArgumentSlot(second, 1).Ret(VmType::V);
  Asm withLocals;
  PushArgumentSlot(withLocals, 0).PopVar(vmscope::kLocal, "t");
  withLocals.PushLocal("t").Ret(VmType::V);
  std::vector<VMProgram::Entry> entries = {
      {"twice", twice.Finish(), 0, static_cast<uint16_t>(1 | kNoLocalsFlag)},
      {"self_n", selfN.Finish(), 0, static_cast<uint16_t>(1 | kNoLocalsFlag)},
      {"second", second.Finish(), 0, static_cast<uint16_t>(2 | kNoLocalsFlag)},
      {"with_locals", withLocals.Finish(), 1, 1},
      CallTwice("call_m", "m"),
      CallTwice("call_missing", "missing"),
  };
  Asm callOne;
  PushArgumentSlot(callOne, 0).PushVar(vmscope::kSelf, "m").Dup(VmType::V).CallMethod(1).Ret(VmType::V);
  entries.push_back({"call_once", callOne.Finish(), 0, 1});
  return entries;
}

RValue HeldObject(KKObjectBase* object) {
  RValue v;
  RValue_SetObject(&v, object);
  return v;
}

TEST_F(VMMethodCallTest, AMethodOfSelfsMemberRunsWithItsBoundSelfOrItself) {
  VMProgram program(Entries());
  KKObjectBase* bound = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  ObjectContainer_Add(bound);
  bound->AddReal("n", 100, 0);
  CScriptRef* method = AddMethod("m", "self_n", bound);
  EXPECT_EQ(RunBoth(program, "call_m", {Real(1.5)}), "real 203.000000");
  // Bound to another self between two runs: the next call sees it.
  KKObjectBase* other = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  ObjectContainer_Add(other);
  other->AddReal("n", -1, 0);
  RValue_SetObject(&method->boundSelf, other);
  EXPECT_EQ(RunBoth(program, "call_m", {Real(1)}), "real 0.000000");
  // Unbound: the target, the member's own value, is self, and it has no n.
  RValue_Release(&method->boundSelf);
  RValue_ConstructUndefined(&method->boundSelf);
  EXPECT_EQ(Run(program, false, "call_m", {Real(1)}), Run(program, true, "call_m", {Real(1)}));
  method->AddReal("n", 10, 0);
  EXPECT_EQ(RunBoth(program, "call_m", {Real(1)}), "real 22.000000");
}

// A member that holds no method, or none at all, reports what the general
// call.v reports; so does a method whose code changes to none.
TEST_F(VMMethodCallTest, AMemberThatIsNoMethodReportsAsTheGeneralCallDoes) {
  VMProgram program(Entries());
  self_->AddReal("m", 3, 0);
  const std::string number = RunBoth(program, "call_m", {Real(1)});
  EXPECT_EQ(number.rfind("error ", 0), 0u) << number;
  const std::string missing = RunBoth(program, "call_missing", {Real(1)});
  EXPECT_EQ(missing.rfind("error ", 0), 0u) << missing;
  RValue text = Str("not a method");
  KKObjectBase_AddValue(self_, "m", &text, 0);
  const std::string string = RunBoth(program, "call_m", {Real(1)});
  EXPECT_EQ(string.rfind("error ", 0), 0u) << string;
  RValue plain = HeldObject(self_);
  KKObjectBase_AddValue(self_, "m", &plain, 0);
  const std::string object = RunBoth(program, "call_m", {Real(1)});
  EXPECT_EQ(object.rfind("error ", 0), 0u) << object;
}

// The method's script, the declared length and the bound arguments change
// between two runs of the same records: each run follows.
TEST_F(VMMethodCallTest, AKeptMethodAnswerFollowsItsCodeLengthAndBoundArguments) {
  VMProgram program(Entries());
  CScriptRef* method = AddMethod("m", "twice", self_);
  EXPECT_EQ(RunBoth(program, "call_once", {Real(4)}), "real 8.000000");
  SetScript(method, "second");  // the same method now stands for another script
  // Its declared count pads the second argument: undefined.
  EXPECT_EQ(RunBoth(program, "call_once", {Real(4)}), "kind 5");
  SetScript(method, "with_locals");
  EXPECT_EQ(RunBoth(program, "call_once", {Real(4)}), "real 4.000000");
  SetScript(method, "twice");
  EXPECT_EQ(RunBoth(program, "call_once", {Real(4)}), "real 8.000000");
  // A declared length above the passed count pads to it; below it, nothing.
  method->AddReal("length", 0, 0);
  EXPECT_EQ(RunBoth(program, "call_once", {Real(5)}), "real 10.000000");
  SetScript(method, "second");
  RValue_AssignReal(method->GetOwnVarRef(Code_Variable_FindAllocSlot("length")), 3);
  EXPECT_EQ(RunBoth(program, "call_once", {Real(5)}), "kind 5");
  // Bound arguments go before the passed one.
  const double seven = 7;
  RValue bound;
  RValue_ConstructUndefined(&bound);
  ASSERT_NE(RValue_NewArrayOfReals(&bound, &seven, 1), nullptr);
  KKObjectBase_AddValue(method, "[[BoundArgs]]", &bound, 0);
  RValue_Release(&bound);
  EXPECT_EQ(RunBoth(program, "call_once", {Real(5)}), "real 5.000000");
}

// A method replaced in the member by another (the first collected, so the
// second may take its address) runs the second's code: the code is found by
// the method's script.
TEST_F(VMMethodCallTest, AMethodReplacedInItsMemberRunsTheNewMethodsCode) {
  VMProgram program(Entries());
  // The member holds the only count of each method.
  auto put = [&](const char* entry) {
    RValue fn;
    Method_CreateValue(&fn, nullptr, self_);
    static_cast<CScriptRef*>(fn.obj)->script = ScriptOf(entry);
    KKObjectBase_AddValue(self_, "m", &fn, 0);
    RValue_Release(&fn);
  };
  put("twice");
  EXPECT_EQ(RunBoth(program, "call_once", {Real(3)}), "real 6.000000");
  put("second");
  GC_CollectAll();
  EXPECT_EQ(RunBoth(program, "call_once", {Real(3)}), "kind 5");
  for (int k = 0; k < 4; ++k) {
    put(k % 2 ? "second" : "twice");
    GC_CollectAll();
    EXPECT_EQ(Run(program, false, "call_once", {Real(3)}), k % 2 ? "kind 5" : "real 6.000000") << k;
  }
}

// Script calls keep the lookup's answer per record until the script table
// changes: a script given another code object (as preparation makes them)
// answers with it at the next call, one left without a code object names no
// script, and code freed under a kept answer is found gone.
TEST_F(VMMethodCallTest, AScriptCallFollowsTheLookupsAnswerWhenItChanges) {
  Asm one, two, caller;
  one.PushI(1).Conv(VmType::I, VmType::V).Ret(VmType::V);
  two.PushI(2).Conv(VmType::I, VmType::V).Ret(VmType::V);
  caller.Call("one", 0).Ret(VmType::V);
  VMProgram program({{"one", one.Finish()}, {"two", two.Finish()}, {"caller", caller.Finish()}});
  EXPECT_EQ(RunBoth(program, "caller"), "real 1.000000");
  CScript* script = ScriptOf("one");
  script->codeIndex = 1;  // the code entry of "two"
  ASSERT_TRUE(script->CreateCode());
  EXPECT_EQ(RunBoth(program, "caller"), "real 2.000000");
  delete script->code;
  script->code = nullptr;
  EXPECT_EQ(RunBoth(program, "caller"), "error call to non-existent script\n");
  script->codeIndex = 0;
  ASSERT_TRUE(script->CreateCode());
  EXPECT_EQ(RunBoth(program, "caller"), "real 1.000000");
  // Code freed under a kept answer: the call finds no byte code.
  program.FreeCode("one");
  EXPECT_EQ(RunBoth(program, "caller"), "error call to non-existent script\n");
}

}  // namespace
