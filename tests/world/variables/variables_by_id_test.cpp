// Variable access by id, by object index and on instances: the runtime's
// reads and writes reaching real instances, objects and the pending lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "event_env.h"
#include "world/activation.h"
#include "world/instance_ids.h"
#include "world/object.h"

namespace {

class VariablesById : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    Variable_BuiltIn_Init();
    xId_ = Variable_BuiltIn_Find("x");
  }
  void TearDown() override {
    g_RollbackGameActive = false;
    g_RollbackManagedLock = 0;
    EventTest::TearDown();
  }

  static KKObjectBase* NewStruct() {
    RValue holder;
    return Struct_New(&holder);
  }
  static RValue Real(double d) { return RValue(d); }

  int32_t xId_ = -1;
};

TEST_F(VariablesById, BuiltinIdsGoToAccessorsOnInstancesAndToMembersOnStructs) {
  Load({Obj("obj_a")});
  CInstance* instance = room_->Add(0);
  instance->x = 12;
  RValue out;
  EXPECT_TRUE(Variable_GetFromObject(instance, xId_, kNoArrayIndex, &out, false, false));
  EXPECT_EQ(out.real, 12);

  KKObjectBase* s = NewStruct();
  EXPECT_EQ(Code_Variable_FindAllocSlot("x"), xId_);
  RValue five = Real(5);
  EXPECT_TRUE(KKObjectBase_SetVariable(s, xId_, kNoArrayIndex, &five));
  ASSERT_NE(KKObjectBase_FindVarRef(s, xId_), nullptr);
  EXPECT_EQ(KKObjectBase_FindVarRef(s, xId_)->real, 5);

  // The checked write calls the setter; the unchecked one stores a member.
  RValue seven = Real(7);
  EXPECT_TRUE(Variable_SetOnIdChecked(instance->id, xId_, kNoArrayIndex, &seven));
  EXPECT_EQ(instance->x, 7);
  RValue nine = Real(9);
  EXPECT_TRUE(Variable_SetOnId(instance->id, xId_, kNoArrayIndex, &nine));
  EXPECT_EQ(instance->x, 7);
  EXPECT_EQ(KKObjectBase_FindVarRef(instance, xId_)->real, 9);

  // A read-only global builtin.
  int32_t scoreId = Variable_BuiltIn_Find("debug_mode");
  ASSERT_GE(scoreId, Variable_BuiltIn_FirstGlobal());
  EXPECT_EQ(ErrorOf([&] { KKObjectBase_SetVariable(instance, scoreId, kNoArrayIndex, &five); }), "");
  EXPECT_EQ(KKObjectBase_FindVarRef(instance, scoreId)->real, 5);  // global builtins are members here
}

TEST_F(VariablesById, ReadsByTargetId) {
  Load({Obj("obj_empty"), Obj("obj_b")});
  int32_t empty = 0;
  int32_t id = Code_Variable_FindAllocSlot("vt_by_id");
  RValue out = Real(3);
  EXPECT_TRUE(Variable_GetFromId(TARGET_NOONE, id, kNoArrayIndex, &out, false, false));
  EXPECT_TRUE(out.IsUndefined());
  out = Real(3);
  EXPECT_TRUE(Variable_GetFromId(empty, id, kNoArrayIndex, &out, false, false));
  EXPECT_EQ(out.real, 3);  // untouched
  EXPECT_EQ(ErrorOf([&] { Variable_GetFromId(TARGET_OTHER, id, kNoArrayIndex, &out, false, false); }),
            "Variable Get -2 (" + std::to_string(id) + ", -2147483648)");

  RValue target = Real(empty);
  EXPECT_EQ(ErrorOf([&] { Variable_GetOnTargetScoped(&target, id, kNoArrayIndex, &out, nullptr, nullptr); }),
            "Unable to find any instance for object index '" + std::to_string(empty) + "' name 'obj_empty'");

  // Self and other become the instance ids of the scoped read.
  CInstance* a = room_->Add(1);
  RValue eight = Real(8);
  Variable_SetOnId(a->id, id, kNoArrayIndex, &eight);
  RValue self = Real(TARGET_SELF);
  Variable_GetOnTargetScoped(&self, id, kNoArrayIndex, &out, a, nullptr);
  EXPECT_EQ(out.real, 8);

  room_->SetRunning(false);
  EXPECT_EQ(
      ErrorOf([&] { EXPECT_FALSE(Variable_GetFromId(TARGET_ALL, id, kNoArrayIndex, &out, false, false)); }),
      "");
}

TEST_F(VariablesById, IndexErrorsNameTheAccessEvenAfterAnEarlierOne) {
  Load({Obj("obj_arr")});
  CInstance* a = room_->Add(0);
  int32_t id = Code_Variable_FindAllocSlot("vt_three");
  RValue three;
  RValue_NewArray(&three, 3);
  Variable_SetOnId(a->id, id, kNoArrayIndex, &three);
  ArrayIndexError = {true, 77, 0, 88, -1};
  RValue out;
  std::string expected = "Variable Index [5] out of range [3] - " + std::to_string(a->id) + "." +
                         std::to_string(id) + "(" + std::to_string(id) + ",5)";
  EXPECT_EQ(ErrorOf([&] { Variable_GetFromId(a->id, id, 5, &out, false, false); }), expected);
  RValue target = Real(a->id);
  EXPECT_EQ(ErrorOf([&] { Variable_GetOnTarget(&target, id, 5, &out, false, false); }), expected);
}

TEST_F(VariablesById, WritesByObjectIndexAndPendingLists) {
  Load({Obj("obj_parent"), Obj("obj_child", 0), Obj("obj_elsewhere")});
  const int32_t parent = 0, child = 1;
  // Only on the pending activation list, not yet on its object's lists.
  auto* activated = new CInstance(0, 0, Instance_NextId(), child, false);
  made_.push_back(activated);
  Activation_AppendPending(activated);
  int32_t id = Code_Variable_FindAllocSlot("vt_pending");
  RValue one = Real(1);
  EXPECT_TRUE(Variable_SetOnId(parent, id, kNoArrayIndex, &one));
  EXPECT_EQ(KKObjectBase_FindVarRef(activated, id), nullptr);
  EXPECT_TRUE(Variable_SetOnIdChecked(parent, id, kNoArrayIndex, &one));
  ASSERT_NE(KKObjectBase_FindVarRef(activated, id), nullptr);

  // Changing to the child: still on the old object's lists until the change
  // is applied.
  CInstance* changed = Make(2);
  ASSERT_TRUE(changed->ChangeObject(child));
  RValue two = Real(2);
  EXPECT_TRUE(Variable_SetOnId(child, id, kNoArrayIndex, &two));
  EXPECT_EQ(KKObjectBase_FindVarRef(changed, id)->real, 2);

  // Flagged instances are passed over; an instance id of a deactivated one
  // still reaches it.
  CInstance* off = room_->Add(parent);
  off->instanceFlags = INSTANCE_FLAG_DEACTIVATED;
  EXPECT_TRUE(Variable_SetOnIdChecked(off->id, id, kNoArrayIndex, &two));
  EXPECT_EQ(KKObjectBase_FindVarRef(off, id)->real, 2);
  off->instanceFlags = INSTANCE_FLAG_DELETED;
  EXPECT_FALSE(Variable_SetOnIdChecked(off->id, id, kNoArrayIndex, &one));
  EXPECT_EQ(KKObjectBase_FindVarRef(off, id)->real, 2);
  off->instanceFlags = 0;
}

TEST_F(VariablesById, CheckedWritesReportMissingInstances) {
  Load({Obj("obj_lonely")});
  int32_t lonely = 0;
  int32_t id = Code_Variable_FindAllocSlot("vt_nobody");
  RValue one = Real(1);
  struct Case {
    int32_t target;
    std::string message;
  } cases[] = {
      {TARGET_ALL, "Unable to find any instance for object index '-3'"},
      {123456, "Unable to find any instance for object index '123456'"},
      {lonely, "Unable to find any instance for object index '0' name 'obj_lonely'"},
      {4321, "Unable to find any instance for object index '4321' name '(null)'"},
      {TARGET_NOONE, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Variable_SetOnIdChecked(c.target, id, kNoArrayIndex, &one)); }),
              c.message)
        << c.target;
  }
}

TEST_F(VariablesById, ManagedInstancesRefuseWritesWhileLocked) {
  Load({Obj("obj_managed"), Obj("obj_plain")});
  Object_Get(0)->flags |= OBJECT_FLAG_MANAGED;
  CInstance* a = room_->Add(0);
  CInstance* plain = room_->Add(1);
  int32_t id = Code_Variable_FindAllocSlot("vt_managed");
  RValue one = Real(1);
  g_RollbackGameActive = true;
  g_RollbackManagedLock = 1;
  std::strcpy(g_RollbackLockReason, "Managed object can't be changed during the draw event");
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(KKObjectBase_SetVariable(a, id, kNoArrayIndex, &one)); }),
            "Writing to variable 'vt_managed' in managed object 'obj_managed' which is read-only. "
            "Managed object can't be changed during the draw event");
  EXPECT_EQ(KKObjectBase_FindVarRef(a, id), nullptr);

  g_RollbackManagedLock = 0;
  RValue ref;
  RValue_ConstructRefTyped(&ref, REF_INSTANCE, plain->id);
  EXPECT_EQ(ErrorOf([&] { KKObjectBase_SetVariable(a, id, kNoArrayIndex, &ref); }),
            "Writing reference to unmanaged object 'obj_plain' to variable 'vt_managed' in managed object "
            "'obj_managed'.");
  EXPECT_EQ(KKObjectBase_FindVarRef(a, id), nullptr);
  std::strcpy(g_RollbackLockReason, "No error");
}

TEST_F(VariablesById, TargetNames) {
  Load({Obj("obj_named")});
  CInstance* a = room_->Add(0);
  KKObjectBase* script = NewStruct();
  script->className = "tql_Script_open_door";
  KKObjectBase* anonymous = NewStruct();
  anonymous->className = "___struct___42";
  InstanceNotFound = false;
  EXPECT_STREQ(Variable_TargetName(a, nullptr, TARGET_SELF), "obj_named");
  EXPECT_STREQ(Variable_TargetName(AsInstance(script), nullptr, TARGET_SELF), "open_door");
  EXPECT_STREQ(Variable_TargetName(nullptr, AsInstance(anonymous), TARGET_OTHER), "struct");
  EXPECT_FALSE(InstanceNotFound);
  EXPECT_STREQ(Variable_TargetName(nullptr, nullptr, TARGET_NOONE), "<unknown_object>");
  EXPECT_TRUE(InstanceNotFound);
}

}  // namespace
