// Member reads and writes of a struct on the stack or of self (push.v and
// pop.v.v without an index), which the interpreter does in place when the
// member is a plain one: every form gives the value or the error the general
// instruction gives, and a member instruction that has seen one object or
// slot reads the right one when the object, its members or its prototype's
// change.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/code/variable_names.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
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
      seen.push_back(Outcome([&] { return program_->Run("get_self", o); }));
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
  for (const char* entry : {"get", "get_apart", "get_self"}) {
    RValue read = std::string(entry) == "get_self" ? program_->Run(entry, o)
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
      EXPECT_NE(error.find(message), std::string::npos) << entry << " of kind " << t.target.Kind() << ": " << error;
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
  Put(proto, "x", Real(7));
  KKObjectBase* c = NewStruct();
  c->SetPrototype(proto);
  EXPECT_EQ(Number(program_->Run("get_self", c)), 7);
  Put(c, "x", Real(8));
  EXPECT_EQ(Number(program_->Run("get_self", c)), 8);
  Put(proto, "x", Real(9));
  EXPECT_EQ(Number(program_->Run("get_self", c)), 8);
}

}  // namespace
