// Debug references: variables held weakly, elements of arrays through
// parents, indices through other references, ref_create's texts and the
// table's growth.
#include "debug/dbg_ref.h"

#include <gtest/gtest.h>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/collector_env.h"
#include "core/gc/collector.h"
#include "core/gc/weak_ref.h"
#include "core/objects/array.h"

namespace {

class DbgRefTest : public CollectorTest {
 protected:
  bool UseThread() const override { return false; }
  void SetUp() override {
    CollectorTest::SetUp();
    if (Code_Function_FindBuiltin("ref_create") < 0) Code_Function_Add("ref_create", F_RefCreate, -1);
    DbgRef_FreeAll();
    holder_ = NewStruct();
    ObjectContainer_Add(holder_);
  }
  void TearDown() override {
    DbgRef_FreeAll();
    CollectorTest::TearDown();
  }
  static RValue RefCreate(std::vector<RValue> args) {
    const int32_t index = Code_Function_FindBuiltin("ref_create");
    RValue result;
    RValue_ConstructUndefined(&result);
    g_CurrentBuiltin = &g_BuiltinFunctions[index];
    F_RefCreate(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
  }
  static RValue Object(KKObjectBase* o) {
    RValue v;
    v.obj = o;
    v.kind = VALUE_OBJECT;
    return v;
  }
  static RValue Str(const char* s) { return RValue(s); }
  void SetVar(KKObjectBase* o, const char* name, const RValue& v) {
    o->SetVariable(Code_Variable_FindAllocSlot(name), kNoArrayIndex, &v);
  }
  static double Read(const RValue& ref) {
    RValue out;
    DbgRef* r = DbgRef_At(DbgRef_IndexOf(&ref));
    EXPECT_NE(r, nullptr);
    if (r == nullptr || !r->Get(&out)) return -999;
    return out.real;
  }
  static bool Readable(const RValue& ref) {
    RValue out;
    DbgRef* r = DbgRef_At(DbgRef_IndexOf(&ref));
    return r != nullptr && r->Get(&out);
  }

  KKObjectBase* holder_ = nullptr;
};

TEST_F(DbgRefTest, AVariableIsReadAndWrittenUntilItsOwnerDies) {
  KKObjectBase* owner = NewStruct();
  SetVar(owner, "hp", RValue(5.0));
  const RValue ref = RefCreate({Object(owner), Str("hp")});
  ASSERT_EQ(ref.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint64_t>(ref.i64) >> 32, REF_DBGREF);
  EXPECT_EQ(Read(ref), 5);
  EXPECT_STREQ(DbgRef_At(DbgRef_IndexOf(&ref))->name, "hp");
  const RValue seven(7.0);
  EXPECT_TRUE(DbgRef_At(DbgRef_IndexOf(&ref))->Set(&seven));
  EXPECT_EQ(Read(ref), 7);
  // By slot id, the name is the slot's.
  const RValue byId =
      RefCreate({Object(owner), RValue(static_cast<double>(Code_Variable_FindAllocSlot("hp")))});
  EXPECT_STREQ(DbgRef_At(DbgRef_IndexOf(&byId))->name, "hp");
  // The reference does not keep its owner alive.
  CollectTo(kGCGenerationCount - 1);
  EXPECT_FALSE(Readable(ref));
  EXPECT_FALSE(DbgRef_At(DbgRef_IndexOf(&ref))->Set(&seven));
}

TEST_F(DbgRefTest, ElementsFollowTheArrayAndTheIndexReferenceOfEachRead) {
  RValue array;
  RValueArray* items = RValue_NewArray(&array, 4);
  for (int i = 0; i < 4; ++i) items->items[i].real = 10.0 * (i + 1);
  SetVar(holder_, "list", array);
  SetVar(holder_, "at", RValue(1.0));
  const RValue list = RefCreate({Object(holder_), Str("list")});
  const RValue at = RefCreate({Object(holder_), Str("at")});
  const RValue third = RefCreate({list, RValue(3.0)});
  const RValue indexed = RefCreate({list, at});
  EXPECT_EQ(Read(third), 40);
  EXPECT_EQ(Read(indexed), 20);
  EXPECT_STREQ(DbgRef_At(DbgRef_IndexOf(&indexed))->name, "list");  // the parent's name
  SetVar(holder_, "at", RValue(2.0));
  EXPECT_EQ(Read(indexed), 30);
  const RValue written(99.0);
  EXPECT_TRUE(DbgRef_At(DbgRef_IndexOf(&indexed))->Set(&written));
  EXPECT_EQ(Read(third), 40);
  EXPECT_EQ(Read(indexed), 99);
  // A parent that holds no array reads nothing.
  SetVar(holder_, "list", RValue(1.0));
  EXPECT_FALSE(Readable(third));
  // An element of a variable by a third argument.
  SetVar(holder_, "list", array);
  const RValue direct = RefCreate({Object(holder_), Str("list"), RValue(0.0)});
  EXPECT_EQ(Read(direct), 10);
  const RValue throughAt = RefCreate({Object(holder_), Str("list"), at});
  EXPECT_EQ(Read(throughAt), 99);
}

TEST_F(DbgRefTest, BadTargetsRaiseTheirTexts) {
  RValue list;
  RValue_ConstructRefTyped(&list, REF_DS_LIST, 0);
  RValue outside;
  DbgRef_MakeValue(&outside, 1000);  // no entry of the table
  const RValue good = RefCreate({Object(holder_), Str("x")});
  struct Row {
    std::vector<RValue> args;
    std::string error;
  } rows[] = {
      {{list, Str("x")},
       std::string("argument 0 invalid handle, expecting dbgref got ") + RefType_Name(REF_DS_LIST)},
      {{good, list},
       std::string("argument 1 invalid handle, expecting dbgref got ") + RefType_Name(REF_DS_LIST)},
      {{outside, RValue(1.0)}, "Unable to create a ref"},
      {{good, outside}, "Unable to create a ref"},
      {{RValue(-1.0), Str("x")}, "Unable to create a ref"},  // no self
  };
  for (Row& r : rows) {
    const int32_t before = DbgRef_Count();
    EXPECT_EQ(ErrorOf([&] { RefCreate(r.args); }), r.error);
    EXPECT_EQ(DbgRef_Count(), before) << r.error;
  }
}

TEST_F(DbgRefTest, TheSixteenthReferenceGrowsTheTableByHalf) {
  for (int i = 0; i < 15; ++i) RefCreate({Object(holder_), Str("x")});
  EXPECT_EQ(DbgRef_Count(), 15);
  EXPECT_EQ(DbgRef_Capacity(), 15);
  const DbgRef* first = DbgRef_At(0);
  const RValue sixteenth = RefCreate({Object(holder_), Str("x")});
  EXPECT_EQ(DbgRef_IndexOf(&sixteenth), 15);
  EXPECT_EQ(DbgRef_Capacity(), 22);
  EXPECT_EQ(DbgRef_At(0), first);  // entries never move or go
}

}  // namespace
