// Member reads and writes of a struct on the stack or of self (push.v and
// pop.v.v without an index), which the interpreter does in place when the
// member is a plain one: every form gives the value or the error the general
// instruction gives, and a member instruction that has seen one object or
// slot reads the right one when the object, its members or its prototype's
// change.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/code/variable_names.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_fast.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "value_makers.h"
#include "vm_env.h"

namespace {

using datafile::kRefNoIndex;
using datafile::kRefScopeIsOperand;

Asm& PushArgument(Asm& a, uint16_t slot) {
  return a.Word(0xC005FFF3).Word(0xA0000000u | slot);
}
Asm& Member(Asm& a, const char* name) {
  return a.PushVarRef(vmscope::kStackTarget, kRefScopeIsOperand | kRefNoIndex, name, vmscope::kStackTarget);
}
Asm& SetMember(Asm& a, const char* name) {
  return a.PopVarRef(vmscope::kStackTarget, kRefScopeIsOperand | kRefNoIndex, name, vmscope::kStackTarget,
                     VmType::V, VmType::V);
}

int32_t Id(const char* name) {
  return Code_Variable_FindAllocSlot(name);
}
KKObjectBase* NewStruct() {
  return GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
}
void Put(KKObjectBase* object, const char* name, const RValue& value) {
  RValue_CopyAssign(object->GetOwnVarRef(Id(name)), &value);
}
RValue Held(KKObjectBase* object) {
  RValue v;
  RValue_SetObject(&v, object);
  return v;
}

RValue& ReadSeven(CInstance*, CInstance*, RValue& result, int, RValue**) {
  RValue_AssignReal(&result, 7);
  return result;
}

// Entries taking the struct as argument 0 (and a value as argument 1):
//   get(o)           o.x, the read fused with the argument's
//   get_self()       self.x
//   call_get_self()  get_self() called from byte code (its read returned at once)
//   get_apart(o)     o.me.x (o.me is o): the read of x not fused
//   set(o, v)        o.x = v, fused with the argument's read; then o.x
//   set_apart(o, v)  o.me.x = v, then o.me.x
//   set_self(v)      self.x = v; then self.x
std::vector<VMProgram::Entry> Entries() {
  std::vector<VMProgram::Entry> entries;
  {
    Asm a;
    Member(PushArgument(a, 0), "x").Ret(VmType::V);
    entries.push_back({"get", a.Finish(), 0, 1});
  }
  {
    Asm a;
    a.PushVar(vmscope::kSelf, "x").Ret(VmType::V);
    entries.push_back({"get_self", a.Finish(), 0, 0});
  }
  {
    Asm a;
    a.Call("get_self", 0).Ret(VmType::V);
    entries.push_back({"call_get_self", a.Finish(), 0, 0});
  }
  {
    Asm a;
    PushArgument(a, 1);
    SetMember(PushArgument(a, 0), "x");
    Member(PushArgument(a, 0), "x").Ret(VmType::V);
    entries.push_back({"set", a.Finish(), 0, 2});
  }
  {
    Asm a;
    Member(Member(PushArgument(a, 0), "me"), "x").Ret(VmType::V);
    entries.push_back({"get_apart", a.Finish(), 0, 1});
  }
  {
    Asm a;
    PushArgument(a, 1);
    SetMember(Member(PushArgument(a, 0), "me"), "x");
    Member(Member(PushArgument(a, 0), "me"), "x").Ret(VmType::V);
    entries.push_back({"set_apart", a.Finish(), 0, 2});
  }
  {
    Asm a;
    PushArgument(a, 0).PopVar(vmscope::kSelf, "x");
    a.PushVar(vmscope::kSelf, "x").Ret(VmType::V);
    entries.push_back({"set_self", a.Finish(), 0, 1});
  }
  return entries;
}

class VMMemberTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    program_ = std::make_unique<VMProgram>(Entries());
  }
  std::unique_ptr<VMProgram> program_;

  // o.x through each read form, twice (the second run meets what the first
  // left), as "value" or "error message".
  std::vector<std::string> Reads(KKObjectBase* o) {
    std::vector<std::string> seen;
    for (int round = 0; round < 2; ++round) {
      for (const char* entry : {"get", "get_apart"})
        seen.push_back(Outcome([&] { return program_->Run(entry, NewStruct(), {Held(o)}); }));
      for (const char* entry : {"get_self", "call_get_self"})
        seen.push_back(Outcome([&] { return program_->Run(entry, o); }));
    }
    return seen;
  }
  std::string Outcome(const std::function<RValue()>& run) {
    RValue result;
    std::string error = ErrorOf([&] { result = run(); });
    return error.empty() ? VM_Describe(result) : "error " + error;
  }
};

TEST_F(VMMemberTest, ReadsOfEveryKindOfMemberGiveWhatTheGeneralReadGives) {
  KKObjectBase* proto = NewStruct();
  Put(proto, "x", Real(4));
  KKObjectBase* property = Property_Create(nullptr, ReadSeven, nullptr);
  struct Case {
    const char* name;
    std::function<void(KKObjectBase*)> make;
    std::string expected;
  } cases[] = {
      {"real", [](KKObjectBase* o) { Put(o, "x", Real(2.5)); }, "real 2.500000"},
      {"int", [](KKObjectBase* o) { Put(o, "x", I32(-3)); }, "int -3"},
      {"string", [](KKObjectBase* o) { Put(o, "x", Str("abc")); }, "string abc"},
      {"undefined", [](KKObjectBase* o) { Put(o, "x", Undefined()); },
       "kind " + std::to_string(VALUE_UNDEFINED)},
      {"the prototype's", [&](KKObjectBase* o) { o->SetPrototype(proto); }, "real 4.000000"},
      {"a property", [&](KKObjectBase* o) { Put(o, "x", Held(property)); }, "real 7.000000"},
      {"missing", [](KKObjectBase*) {}, "error"},
  };
  for (const Case& c : cases) {
    KKObjectBase* o = NewStruct();
    Put(o, "me", Held(o));
    c.make(o);
    for (const std::string& seen : Reads(o)) {
      if (c.expected == "error") {
        EXPECT_NE(seen.find("not set before reading it"), std::string::npos) << c.name << ": " << seen;
      } else {
        EXPECT_EQ(seen, c.expected) << c.name;
      }
    }
  }
}

TEST_F(VMMemberTest, AnArrayMemberIsReadAsItsArray) {
  KKObjectBase* o = NewStruct();
  RValue* slot = o->GetOwnVarRef(Id("x"));
  RValue element = Real(9);
  Array_SetValue(slot, &element, o, 0);
  ASSERT_EQ(slot->Kind(), VALUE_ARRAY);
  Put(o, "me", Held(o));
  for (const char* entry : {"get", "get_apart", "get_self", "call_get_self"}) {
    RValue read = std::string(entry).ends_with("get_self") ? program_->Run(entry, o)
                                                           : program_->Run(entry, NewStruct(), {Held(o)});
    ASSERT_EQ(read.Kind(), VALUE_ARRAY) << entry;
    EXPECT_EQ(read.array, slot->array) << entry;
  }
}

TEST_F(VMMemberTest, TargetsThatAreNoStructReportAsTheGeneralReadDoes) {
  // A number names an instance; a kind that names none is looked up by its
  // number on a read and cannot take a write (set_apart reads o.me first).
  const struct {
    RValue target;
    const char* read;
    const char* write;
  } targets[] = {
      {Undefined(), "cannot be resolved", "cannot be resolved"},
      {Real(3), "Unable to find instance for object index 3", "Unable to find instance for object index 3"},
      {Null(), "Unable to get object for index 0\n", "cannot be resolved"},
  };
  for (const auto& t : targets) {
    for (const char* entry : {"get", "get_apart", "set", "set_apart"}) {
      const char* message = std::string(entry) == "set" ? t.write : t.read;
      std::string error = ErrorOf([&] { program_->Run(entry, NewStruct(), {t.target, Real(1)}); });
      EXPECT_NE(error.find(message), std::string::npos)
          << entry << " of kind " << t.target.Kind() << ": " << error;
    }
  }
}

TEST_F(VMMemberTest, WritesOfEveryKindGiveWhatTheGeneralWriteGives) {
  KKObjectBase* proto = NewStruct();
  Put(proto, "x", Real(4));
  struct Case {
    const char* name;
    std::function<void(KKObjectBase*)> make;
    RValue value;
    std::string expected;
  } cases[] = {
      {"real over real", [](KKObjectBase* o) { Put(o, "x", Real(1)); }, Real(8), "real 8.000000"},
      {"int over string", [](KKObjectBase* o) { Put(o, "x", Str("a")); }, I32(5), "int 5"},
      {"string over real", [](KKObjectBase* o) { Put(o, "x", Real(1)); }, Str("b"), "string b"},
      {"into a new member", [](KKObjectBase*) {}, Real(2), "real 2.000000"},
      {"over the prototype's", [&](KKObjectBase* o) { o->SetPrototype(proto); }, Real(6), "real 6.000000"},
      {"over an array",
       [](KKObjectBase* o) {
         RValue element = Real(9);
         Array_SetValue(o->GetOwnVarRef(Id("x")), &element, o, 0);
       },
       Real(3), "real 3.000000"},
  };
  for (const Case& c : cases) {
    for (const char* entry : {"set", "set_apart", "set_self"}) {
      KKObjectBase* o = NewStruct();
      Put(o, "me", Held(o));
      c.make(o);
      for (int round = 0; round < 2; ++round) {
        std::string seen = std::string(entry) == "set_self"
                               ? Outcome([&] { return program_->Run(entry, o, {c.value}); })
                               : Outcome([&] {
                                   return program_->Run(entry, NewStruct(), {Held(o), c.value});
                                 });
        EXPECT_EQ(seen, c.expected) << c.name << " by " << entry;
      }
    }
  }
  EXPECT_EQ(KKObjectBase_FindVarRef(proto, Id("x"))->real, 4);  // the prototype keeps its own
}

TEST_F(VMMemberTest, AMemberInstructionFollowsItsObjectsAndTheirSlots) {
  KKObjectBase* a = NewStruct();
  KKObjectBase* b = NewStruct();
  Put(a, "x", Real(1));
  Put(b, "x", Real(2));
  // One instruction over two objects in turn.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Number(program_->Run("get", NewStruct(), {Held(a)})), 1);
    EXPECT_EQ(Number(program_->Run("get", NewStruct(), {Held(b)})), 2);
  }
  // The members released and made again: x in a new slot, its old one (the
  // pool's next) given to another member.
  EXPECT_EQ(Number(program_->Run("get", NewStruct(), {Held(a)})), 1);
  EXPECT_EQ(Number(program_->Run("set", NewStruct(), {Held(a), Real(1)})), 1);
  a->ReleaseMembers(nullptr);
  Put(a, "y", Real(0));
  Put(a, "x", Real(5));
  EXPECT_EQ(Number(program_->Run("get", NewStruct(), {Held(a)})), 5);
  EXPECT_EQ(Number(program_->Run("set", NewStruct(), {Held(a), Real(6)})), 6);
  // The struct pooled and taken again at the same address, its kept slots
  // given to its new members in the other order: once, y gets x's old slot.
  bool swapped = false;
  for (const bool yFirst : {true, false}) {
    RValue* oldX = a->GetOwnVarRef(Id("x"));
    ObjectPool_Return(a);
    ASSERT_EQ(NewStruct(), a);
    Put(a, yFirst ? "y" : "x", Real(yFirst ? 10 : 20));
    Put(a, yFirst ? "x" : "y", Real(yFirst ? 20 : 10));
    swapped = swapped || a->GetOwnVarRef(Id("y")) == oldX;
    EXPECT_EQ(Number(program_->Run("get", NewStruct(), {Held(a)})), 20);
    EXPECT_EQ(Number(program_->Run("set", NewStruct(), {Held(a), Real(21)})), 21);
    EXPECT_EQ(a->GetOwnVarRef(Id("y"))->real, 10);
  }
  EXPECT_TRUE(swapped);
  // A member read from the prototype, then one of the object's own.
  KKObjectBase* proto = NewStruct();
  for (const char* entry : {"get_self", "call_get_self"}) {
    KKObjectBase* c = NewStruct();
    c->SetPrototype(proto);
    Put(proto, "x", Real(7));
    EXPECT_EQ(Number(program_->Run(entry, c)), 7) << entry;
    Put(c, "x", Real(8));
    EXPECT_EQ(Number(program_->Run(entry, c)), 8) << entry;
    Put(proto, "x", Real(9));
    EXPECT_EQ(Number(program_->Run(entry, c)), 8) << entry;
    // Another self at once, then x released and made again.
    EXPECT_EQ(Number(program_->Run(entry, b)), 2) << entry;
    c->ReleaseMembers(nullptr);
    Put(c, "y", Real(0));
    Put(c, "x", Real(3));
    EXPECT_EQ(Number(program_->Run(entry, c)), 3) << entry;
  }
  // The read returned at once from a called frame is one record.
  int returns = 0;
  for (const VMFastOp* f = program_->Code("get_self")->buffer->fast; f->kind != VM_FAST_END; ++f)
    returns += f->kind == VM_FAST_RETURN_MEMBER;
  EXPECT_EQ(returns, 1);
}

}  // namespace

namespace {

// self.x = self.x op y, which the plain loop does as one record (the member
// read in place, the result written back into its slot), and the same with
// another member written, which it does not combine. Each entry gives
// self.x, or self.y for "other".
std::vector<VMProgram::Entry> UpdateEntries() {
  auto update = [](Asm& a, const char* written) -> Asm& {
    return a.PopVar(vmscope::kSelf, written).PushVar(vmscope::kSelf, written).Ret(VmType::V);
  };
  Asm argument;  // self.x = self.x + argument 0
  update(PushArgument(argument.PushVar(vmscope::kSelf, "x"), 0).Add(VmType::V, VmType::V), "x");
  Asm local;  // t = argument 0; self.x = self.x - t
  PushArgument(local, 0).PopVar(vmscope::kLocal, "t");
  update(local.PushVar(vmscope::kSelf, "x").PushLocal("t").Sub(VmType::V, VmType::V), "x");
  Asm real;  // self.x = self.x * 0.5
  update(real.PushVar(vmscope::kSelf, "x").PushD(0.5).Mul(VmType::D, VmType::V), "x");
  Asm other;  // self.y = self.x + argument 0
  update(PushArgument(other.PushVar(vmscope::kSelf, "x"), 0).Add(VmType::V, VmType::V), "y");
  return {{"argument", argument.Finish(), 0, 1},
          {"local", local.Finish(), 1, 1},
          {"real", real.Finish(), 0, 1},
          {"other", other.Finish(), 0, 1}};
}

// What a run of entry over self gives, then what self's x holds, in the
// plain loop or the numbered one (the loop a stepping debugger runs).
std::string RunOver(VMProgram& program, bool numbered, const char* entry, KKObjectBase* self, const RValue& y,
                    std::string (*errorOf)(const std::function<void()>&)) {
  const bool saved = VM_SteppingRequested();
  VM_SteppingRequested() = numbered;
  std::string result;
  const std::string error = errorOf([&] { result = VM_Describe(program.Run(entry, self, {y})); });
  VM_SteppingRequested() = saved;
  const RValue* x = KKObjectBase_FindVarRef(self, Id("x"));
  return (error.empty() ? result : "error " + error) + "; x " + (x ? VM_Describe(*x) : "missing");
}

}  // namespace

// Every case of a member updated from itself gives the value or the error,
// and leaves the member, as the numbered handlers do: numbers of both kinds
// (an int sum that wraps, NaN), members and values that are no numbers, a
// missing member and one only the prototype has (read there, written into
// self's own).
TEST_F(VMMemberTest, AMemberUpdatedFromItselfGivesWhatTheHandlersGive) {
  VMProgram program(UpdateEntries());
  const char* const entries[] = {"argument", "local", "real", "other"};
  // The three combined updates are one record each, the other none.
  for (const char* entry : entries) {
    KKObjectBase* self = NewStruct();
    Put(self, "x", Real(1));
    program.Run(entry, self, {Real(1)});
    int updates = 0;
    for (const VMFastOp* f = program.Code(entry)->buffer->fast; f->kind != VM_FAST_END; ++f)
      updates += f->kind == VM_FAST_MEMBER_UPDATE;
    EXPECT_EQ(updates, std::string(entry) == "other" ? 0 : 1) << entry;
  }
  KKObjectBase* proto = NewStruct();
  Put(proto, "x", Real(4));
  // No strings where a run may end in an error: its stack entries stay unreleased.
  const std::pair<const char*, RValue> values[] = {
      {"int 7", I32(7)},           {"real 2.5", Real(2.5)}, {"nan", Real(NAN)}, {"undefined", Undefined()},
      {"int max", I32(INT32_MAX)}, {"bool", Bool(true)},    {"int64", I64(5)},
  };
  auto withX = [&](const RValue* x, bool inherited) {
    KKObjectBase* o = NewStruct();
    if (inherited) o->SetPrototype(proto);
    if (x) Put(o, "x", *x);
    return o;
  };
  for (const char* entry : entries) {
    for (const auto& [yName, y] : values) {
      for (const auto& [xName, x] : values) {
        // A fresh self for each run, twice (the second meets the caches the first left).
        std::string seen[2][2];
        for (const bool numbered : {false, true}) {
          KKObjectBase* self = withX(&x, false);
          for (std::string& round : seen[numbered])
            round = RunOver(program, numbered, entry, self, y, ErrorOf);
        }
        EXPECT_EQ(seen[0][0], seen[1][0]) << entry << " of " << xName << ", " << yName;
        EXPECT_EQ(seen[0][1], seen[1][1]) << entry << " of " << xName << ", " << yName << ", again";
      }
      for (const bool inherited : {false, true}) {
        std::string seen[2];
        for (const bool numbered : {false, true})
          seen[numbered] = RunOver(program, numbered, entry, withX(nullptr, inherited), y, ErrorOf);
        EXPECT_EQ(seen[0], seen[1]) << entry << (inherited ? " of the prototype's x, " : " of no x, ")
                                    << yName;
      }
    }
  }
  EXPECT_EQ(KKObjectBase_FindVarRef(proto, Id("x"))->real, 4);  // written into self's own x only
  // A string member is added to by the general instructions.
  KKObjectBase* text = NewStruct();
  Put(text, "x", Str("ab"));
  EXPECT_EQ(RunOver(program, false, "argument", text, Str("c"), ErrorOf), "string abc; x string abc");
  const RValue three = I32(3);
  EXPECT_EQ(RunOver(program, false, "argument", withX(&three, false), I32(4), ErrorOf), "int 7; x int 7");
  EXPECT_EQ(RunOver(program, false, "real", withX(&three, false), Real(0), ErrorOf),
            "real 1.500000; x real 1.500000");
  EXPECT_EQ(RunOver(program, false, "local", withX(&three, true), Real(0.5), ErrorOf),
            "real 2.500000; x real 2.500000");
}

// The record's slot follows self and its members: two selves in turn, x
// released and made again in another slot, and x taken away, read from the
// prototype then written into self's own.
TEST_F(VMMemberTest, AMemberUpdateFollowsSelfAndItsSlots) {
  VMProgram program(UpdateEntries());
  KKObjectBase* a = NewStruct();
  KKObjectBase* b = NewStruct();
  Put(a, "x", Real(1));
  Put(b, "x", Real(100));
  for (int round = 1; round <= 3; ++round) {
    EXPECT_EQ(Number(program.Run("argument", a, {Real(1)})), 1 + round);
    EXPECT_EQ(Number(program.Run("argument", b, {Real(1)})), 100 + round);
  }
  a->ReleaseMembers(nullptr);
  Put(a, "y", Real(0));
  Put(a, "x", Real(10));
  EXPECT_EQ(Number(program.Run("argument", a, {Real(1)})), 11);
  EXPECT_EQ(a->GetOwnVarRef(Id("y"))->real, 0);
  KKObjectBase* proto = NewStruct();
  Put(proto, "x", Real(50));
  a->ReleaseMembers(nullptr);
  a->SetPrototype(proto);
  EXPECT_EQ(Number(program.Run("argument", a, {Real(1)})), 51);
  EXPECT_EQ(Number(program.Run("argument", a, {Real(1)})), 52);
  EXPECT_EQ(KKObjectBase_FindVarRef(proto, Id("x"))->real, 50);
}
