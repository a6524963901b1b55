#include "core/code/variables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "object_env.h"

namespace {

bool GetNothing(CInstance*, int32_t, RValue* out) {
  RValue_ConstructFromReal(out, 0);
  return true;
}
bool SetNothing(CInstance*, int32_t, RValue*) {
  return true;
}

// One instance builtin and one read-only global builtin, under names no
// other test uses, so that the name map has not handed them out as user ids
// already.
void RegisterTestBuiltins() {
  Instance_ModelHooks().registerInstanceVariables = [] {
    Variable_BuiltIn_Register("vt_x", GetNothing, SetNothing);
  };
  Instance_ModelHooks().registerGlobalVariables = [] {
    Variable_BuiltIn_Register("vt_score", GetNothing, nullptr);
  };
  Variable_BuiltIn_Init();
}

class VariablesTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    RegisterTestBuiltins();
    xId_ = Variable_BuiltIn_Find("vt_x");
    savedGlobal_ = Object_GlobalObject();
    global_ = NewStruct();
    global_->slotCount = 16;
    Object_GlobalObject() = global_;
  }
  void TearDown() override {
    Object_GlobalObject() = savedGlobal_;
    g_RollbackGameActive = false;
    g_RollbackManagedLock = 0;
    Variable_GlobalCount() = 0;
    Variable_GlobalFlags_Free();
  }

  static KKObjectBase* NewStruct() {
    RValue holder;
    return Struct_New(&holder);
  }
  static RValue Real(double d) { return RValue(d); }
  static RValue StructValue(KKObjectBase* o) {
    RValue v;
    RValue_SetObject(&v, o);
    return v;
  }

  KKObjectBase* global_ = nullptr;
  KKObjectBase* savedGlobal_ = nullptr;
  int32_t xId_ = -1;
};

TEST_F(VariablesTest, BuiltinRegistryNamesAndLimit) {
  EXPECT_EQ(xId_, 0);
  EXPECT_EQ(Variable_BuiltIn_FirstGlobal(), 1);
  EXPECT_EQ(Variable_BuiltIn_Find("vt_score"), 1);
  EXPECT_EQ(Variable_BuiltIn_Find("no_such_builtin"), -1);
  EXPECT_STREQ(Variable_BuiltIn_GetName(1), "vt_score");
  EXPECT_STREQ(Code_Variable_GetName(-1, 7), "<unknown built-in variable>");
  EXPECT_STREQ(Code_Variable_GetName(-1, kUserVariableBase + 9999999), "<unknown variable>");
  EXPECT_FALSE(Variable_BuiltIn_Entry(1)->canSet);

  static char names[kBuiltinVariableCapacity][24];
  for (int i = Variable_BuiltIn_Count(); i < kBuiltinVariableCapacity; ++i) {
    std::snprintf(names[i], sizeof(names[i]), "filler_%d", i);
    Variable_BuiltIn_Register(names[i], nullptr, nullptr);
  }
  EXPECT_EQ(Variable_BuiltIn_Count(), kBuiltinVariableCapacity);
  testing::internal::CaptureStderr();
  Variable_BuiltIn_Register("one_too_many", nullptr, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("INTERNAL ERROR: Adding too many variables"),
            std::string::npos);
  EXPECT_EQ(Variable_BuiltIn_Count(), kBuiltinVariableCapacity);
  EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
}

TEST_F(VariablesTest, UserIdsByName) {
  int32_t id = Code_Variable_FindAllocSlot("vt_fresh_name");
  EXPECT_GE(id, kUserVariableBase);
  EXPECT_EQ(Code_Variable_FindAllocSlot("vt_fresh_name"), id);
  EXPECT_EQ(Code_Variable_FindSlot("vt_fresh_name"), id);
  EXPECT_STREQ(Code_Variable_GetName(-1, id), "vt_fresh_name");
  EXPECT_EQ(Code_Variable_FindSlot("vt_never_named"), -1);
  // A member named like a builtin is stored under the builtin's id, and found
  // there when read back by name.
  EXPECT_EQ(Code_Variable_FindAllocSlot("vt_score"), 1);
  EXPECT_EQ(Code_Variable_FindSlot("vt_score"), 1);
  EXPECT_EQ(Code_Variable_FindByKind("vt_fresh_name", 1), id);
  EXPECT_EQ(Code_Variable_FindByKind("vt_fresh_name", 3), -1);
  EXPECT_EQ(Code_Variable_FindByKind("vt_x", 3), xId_);
}

KKObjectBase* g_ownerSeen = nullptr;
RValue& OwnerRecordingGetter(CInstance*, CInstance*, RValue& result, int, RValue**) {
  g_ownerSeen = VariableOwner;
  return result;
}

TEST_F(VariablesTest, StructReadsMissingMembersAndPrototypes) {
  KKObjectBase* s = NewStruct();
  int32_t id = Code_Variable_FindAllocSlot("vt_missing");
  RValue out;
  EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Variable_GetFromObject(s, id, kNoArrayIndex, &out, false, false)); }),
            "");
  EXPECT_TRUE(out.IsUnset());

  EXPECT_TRUE(Variable_GetFromObject(s, id, 0, &out, true, true));
  RValue* member = KKObjectBase_FindVarRef(s, id);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->Kind(), VALUE_ARRAY);
  EXPECT_EQ(out.Kind(), VALUE_PTR);  // the element slot handed out for writing
  out = RValue();

  KKObjectBase* proto = NewStruct();
  s->prototype = proto;
  int32_t shared = Code_Variable_FindAllocSlot("vt_shared");
  RValue four = Real(4);
  KKObjectBase_SetVariable(proto, shared, kNoArrayIndex, &four);
  EXPECT_TRUE(Variable_GetFromObject(s, shared, kNoArrayIndex, &out, false, false));
  EXPECT_EQ(out.real, 4);
  EXPECT_EQ(VariableOwner, nullptr);  // only set during the access

  // The prototype holds the slot, so it is the owner while it is read.
  int32_t computed = Code_Variable_FindAllocSlot("vt_owner_seen");
  RValue_SetObject(proto->GetOwnVarRef(computed), Property_Create(nullptr, OwnerRecordingGetter, nullptr));
  g_ownerSeen = nullptr;
  EXPECT_TRUE(Variable_GetFromObject(s, computed, kNoArrayIndex, &out, false, false));
  EXPECT_EQ(g_ownerSeen, proto);
  EXPECT_EQ(VariableOwner, nullptr);
}

RValue g_setterSaw;
RValue& RecordingSetter(CInstance*, CInstance*, RValue& result, int, RValue** args) {
  g_setterSaw = *args[0];
  return result;
}
RValue& UnusedGetter(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}

TEST_F(VariablesTest, PropertyAccessorOnlyOnTheDirectPrototype) {
  int32_t id = Code_Variable_FindAllocSlot("vt_property");
  KKObjectBase* proto = NewStruct();
  RValue_SetObject(proto->GetOwnVarRef(id), Property_Create(nullptr, UnusedGetter, RecordingSetter));
  KKObjectBase* child = NewStruct();
  child->prototype = proto;
  RValue six = Real(6);
  EXPECT_TRUE(KKObjectBase_SetVariable(child, id, kNoArrayIndex, &six));
  EXPECT_EQ(g_setterSaw.real, 6);
  EXPECT_EQ(KKObjectBase_FindVarRef(child, id), nullptr);

  g_setterSaw = RValue();
  KKObjectBase* grandchild = NewStruct();
  grandchild->prototype = child;
  EXPECT_TRUE(KKObjectBase_SetVariable(grandchild, id, kNoArrayIndex, &six));
  EXPECT_TRUE(g_setterSaw.IsUnset());
  ASSERT_NE(KKObjectBase_FindVarRef(grandchild, id), nullptr);
  EXPECT_EQ(KKObjectBase_FindVarRef(grandchild, id)->real, 6);
}

TEST_F(VariablesTest, FailedReadOfAStructValueNamesTheVariable) {
  KKObjectBase* s = NewStruct();
  RValue target = StructValue(s);
  int32_t id = Code_Variable_FindAllocSlot("vt_absent");
  RValue out;
  char expected[128];
  std::snprintf(expected, sizeof(expected), "Unable to get variable vt_absent from object %p\n",
                static_cast<void*>(s));
  EXPECT_EQ(
      ErrorOf([&] { EXPECT_FALSE(Variable_GetOnTarget(&target, id, kNoArrayIndex, &out, false, false)); }),
      expected);
}

TEST_F(VariablesTest, GlobalsKeepTheirAttributesAndFlags) {
  int32_t id = Code_Variable_FindAllocSlot("vt_global");
  RValue one = Real(1);
  Variable_Global_Set(id, kNoArrayIndex, &one);
  EXPECT_EQ(KKObjectBase_FindVarRef(global_, id)->flags, RVALUE_FLAG_ALL_ATTRIBUTES);
  KKObjectBase_FindVarRef(global_, id)->flags = RVALUE_FLAG_ENUMERABLE;
  Variable_Global_Set(id, kNoArrayIndex, &one);
  EXPECT_EQ(KKObjectBase_FindVarRef(global_, id)->flags, RVALUE_FLAG_ENUMERABLE);

  RValue out;
  EXPECT_TRUE(Variable_Global_Get(id, kNoArrayIndex, &out, false, false));
  EXPECT_EQ(out.real, 1);
  EXPECT_TRUE(Variable_GetFromId(TARGET_GLOBAL, id, kNoArrayIndex, &out, false, false));

  Variable_Global_Init();
  EXPECT_EQ(Variable_GlobalFlagsLength(), 10000);
  EXPECT_EQ(Variable_GlobalFlag(kUserVariableBase), 0);
  EXPECT_EQ(Variable_GlobalFlag(5), 0);

  global_->slotCount = 0;
  EXPECT_FALSE(Variable_Global_Get(id, kNoArrayIndex, &out, false, false));
}

void TestBuiltin(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, 5);
}

TEST_F(VariablesTest, UnsetGlobalNamedLikeABuiltinIsItsMethod) {
  Code_Function_Add("vt_builtin_function", TestBuiltin, 0);
  int32_t id = Code_Variable_FindAllocSlot("vt_builtin_function");
  RValue out;
  EXPECT_TRUE(Variable_Global_Get(id, kNoArrayIndex, &out, false, false));
  CScriptRef* method = Value_GetMethod(&out);
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->builtinEntry, TestBuiltin);

  RValue plain;
  EXPECT_TRUE(Variable_Global_Get(Code_Variable_FindAllocSlot("vt_plain_global"), kNoArrayIndex, &plain,
                                  false, false));
  EXPECT_TRUE(plain.IsUnset());
}

class GlobalsSaveTest : public VariablesTest {
 protected:
  void SetUp() override {
    VariablesTest::SetUp();
    Variable_GlobalCount() = 3;
    Variable_Global_Init();
    for (int32_t id = 0; id < 3; ++id) RValue_AssignReal(global_->GetOwnVarRef(id), id + 10);
    RValue_SetString(global_->GetOwnVarRef(2), "two");
  }
  std::vector<uint8_t> Saved() {
    Buffer_Standard buffer(0, buffer_grow, 1);
    Variable_Global_Save(&buffer);
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.usedSize);
  }
  static Buffer_Standard Over(std::vector<uint8_t>& bytes) {
    return Buffer_Standard(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
  }
};

TEST_F(GlobalsSaveTest, RestoresValuesAndFlags) {
  std::vector<uint8_t> saved = Saved();
  Buffer_Standard buffer = Over(saved);
  RValue_AssignReal(global_->GetOwnVarRef(0), 99);
  RValue_AssignReal(global_->GetOwnVarRef(2), 99);
  Variable_GlobalFlags_Free();
  ASSERT_TRUE(Variable_Global_Load(&buffer));
  EXPECT_EQ(KKObjectBase_FindVarRef(global_, 0)->real, 10);
  EXPECT_STREQ(KKObjectBase_FindVarRef(global_, 2)->Text(), "two");
  EXPECT_EQ(Variable_GlobalFlagsLength(), 10000);
}

TEST_F(GlobalsSaveTest, RefusesAnotherLayoutOrDamageWithoutChangingAnything) {
  std::vector<uint8_t> good = Saved();
  std::vector<std::vector<uint8_t>> bad(4, good);
  bad[0][0] = 4;                   // saved with another G
  bad[1].resize(20);               // cut inside the values
  bad[2].resize(good.size() - 8);  // cut inside the flags
  // A flag count far beyond the record.
  size_t countAt = good.size() - 10000 * 4 - 4;
  bad[3][countAt + 3] = 0x7F;
  RValue_AssignReal(global_->GetOwnVarRef(0), 77);
  // A value cut short is the value reader's own report.
  const char* messages[] = {"Save game format has changed", "Saved value is damaged or truncated",
                            "Save game format has changed", "Save game format has changed"};
  for (size_t i = 0; i < bad.size(); ++i) {
    Buffer_Standard buffer = Over(bad[i]);
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Variable_Global_Load(&buffer)); }), messages[i]) << i;
    EXPECT_EQ(KKObjectBase_FindVarRef(global_, 0)->real, 77) << i;
    EXPECT_EQ(Variable_GlobalFlagsLength(), 10000) << i;
  }
  // With errors suppressed the reports return, and still nothing is taken.
  ErrorSuppressGuard suppressed;
  for (size_t i = 0; i < bad.size(); ++i) {
    Buffer_Standard buffer = Over(bad[i]);
    EXPECT_FALSE(Variable_Global_Load(&buffer)) << i;
    EXPECT_EQ(KKObjectBase_FindVarRef(global_, 0)->real, 77) << i;
    EXPECT_EQ(Variable_GlobalFlagsLength(), 10000) << i;
  }
}

// Code_Variable_Init and the old name list change process-wide tables, so
// these run in a child process.
TEST(VariableNameTablesDeathTest, ResolverOfTheVariableChunk) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A failed check names itself on standard error, which the death
        // test shows when the exit code is not 0.
        bool ok = true;
        auto check = [&ok](bool good, const char* what) {
          if (good) return;
          std::fprintf(stderr, "failed: %s\n", what);
          ok = false;
        };
        int32_t kept = Code_Variable_FindAllocSlot("vn_before_init");
        Code_Variable_Init(2, 1);
        int32_t next = kUserVariableBase + Code_Variable_SlotNameCount();
        Code_Variable_AddGlobalName("g_first");
        Code_Variable_AddGlobalName("g_second");
        check(Code_Variable_FindAllocByKind("g_second", 0) == 1, "global name keeps its index");
        // Past the capacity the loader gave, the table grows.
        int32_t a = Code_Variable_FindAllocByKind("vn_a", 1);
        int32_t b = Code_Variable_FindAllocByKind("vn_b", 1);
        int32_t c = Code_Variable_FindAllocByKind("vn_c", -6);
        check(a == next && b == a + 1 && c == a + 2, "new names take the next slots");
        check(Code_Variable_FindSlot("vn_before_init") == kept, "a name made before init is kept");
        check(Code_Variable_FindAllocByKind("vn_b", 0) == b, "a known name is found again");
        int32_t capacity = Code_Variable_SlotNameCapacity();
        for (int i = 0; Code_Variable_SlotNameCount() <= capacity; ++i) {
          std::string name = "vn_fill_" + std::to_string(i);
          int32_t id = Code_Variable_FindAllocByKind(name.c_str(), 1);
          check(std::strcmp(Code_Variable_GetName(-1, id), name.c_str()) == 0, "growing keeps the names");
        }
        check(std::strcmp(Code_Variable_GetName(-1, c), "vn_c") == 0, "an early name survives growth");
        check(Code_Variable_FindAllocByName("old_a") == kUserVariableBase, "old list: first name");
        check(Code_Variable_FindAllocByName("old_b") == kUserVariableBase + 1, "old list: second name");
        check(Code_Variable_FindAllocByName("old_a") == kUserVariableBase, "old list: found again");
        Code_Variable_SetNewFormat(false);
        check(std::strcmp(Code_Variable_GetName(-1, kUserVariableBase + 1), "old_b") == 0, "old list names");
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
