// The model struct as the constructor leaves it, its methods on the shared
// static object, and destroy on a model that holds no sprites.
#include "core/code/variable_names.h"
#include "model_env.h"

namespace {

using ModelObject = ModelTest;

TEST_F(ModelObject, ANewModelIsEmptyAndSharesItsMethods) {
  const Live before = Count();
  const RValue a = NewModel();
  ASSERT_EQ(a.Kind(), VALUE_OBJECT);
  for (const char* empty :
       {"mBuff", "vBuff", "vis", "texPack", "subRigs", "subRigIndex", "animations", "sampleStrips"}) {
    const RValue v = Member(a, empty);
    ASSERT_TRUE(tql::IsArray(v)) << empty;
    EXPECT_EQ(v.array->length, 0) << empty;
  }
  EXPECT_EQ(Member(a, "partitioned").Kind(), VALUE_BOOL);
  EXPECT_FALSE(tql::Truthy(Member(a, "partitioned")));
  EXPECT_FALSE(tql::Truthy(Member(a, "compatibility")));
  EXPECT_EQ(Member(Member(a, "rig"), "boneNum").real, 0) << "a pmf_rig of its own";
  EXPECT_EQ(Count().maps, before.maps + 1);
  EXPECT_EQ(Count().lists, before.lists + 2);

  // The members are the struct's own; the five methods live on the
  // prototype, stored there once for every model.
  const RValue b = NewModel();
  for (const char* method : {"destroy", "submit", "enable_compatibility", "get_animation", "partition_rig"}) {
    const int32_t id = Code_Variable_FindSlot(method);
    EXPECT_EQ(KKObjectBase_FindVarRef(a.obj, id), nullptr) << method;
    EXPECT_EQ(Member(a, method).obj, Member(b, method).obj) << method;
  }
  EXPECT_EQ(Call(a, "get_animation", {RValue("walk")}).real, -1);
  EXPECT_EQ(CallGlobalMethod("pmf_model_get_animation", {b, RValue("")}).real, -1);

  // destroy skips pack entries that name no sprite and frees the rig's
  // lists and the map.
  SetMember(a, "texPack", Numbers({-1, 999}));
  CallGlobalMethod("pmf_model_destroy", {a});
  CallGlobalMethod("pmf_model_destroy", {b, RValue(false)});
  EXPECT_EQ(Count(), before);
}

}  // namespace
