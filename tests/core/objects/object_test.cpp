#include <algorithm>
#include <string>
#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "object_env.h"

namespace {

class ObjectModelTest : public ObjectTest {
 protected:
  KKObjectBase* NewStruct() {
    RValue holder;
    return Struct_New(&holder);
  }
};

TEST_F(ObjectModelTest, MembersByIdAndByName) {
  KKObjectBase* s = NewStruct();
  int32_t id = Code_Variable_FindAllocSlot("alpha");
  RValue* slot = s->GetVarRef(id);
  EXPECT_EQ(slot->Kind(), VALUE_UNSET);  // created with the default slot kind
  RValue_AssignReal(slot, 3);
  EXPECT_EQ(KKObjectBase_FindVarRef(s, id), slot);
  EXPECT_EQ(KKObjectBase_GetVarRefByName(s, "alpha"), slot);
  EXPECT_TRUE(s->HasVariable("alpha"));
  EXPECT_FALSE(s->HasVariable("never_named_anywhere"));
  EXPECT_EQ(KKObjectBase_FindVarRefByName(s, "never_named_anywhere"), nullptr);
  EXPECT_EQ(KKObjectBase_FindVarRef(s, Code_Variable_FindAllocSlot("beta")), nullptr);

  s->AddString("name", "x", 7);
  s->AddBool("flag", true, 0);
  s->AddInt64("big", int64_t{1} << 40, 0);
  KKObjectBase_AddInt(s, "count", 5, 0);
  EXPECT_STREQ(KKObjectBase_FindVarRefByName(s, "name")->Text(), "x");
  EXPECT_EQ(KKObjectBase_FindVarRefByName(s, "name")->flags, 7u);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(s, "flag")->Kind(), VALUE_BOOL);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(s, "big")->Kind(), VALUE_INT64);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(s, "count")->real, 5);

  s->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  s->AddReal("late", 1, 0);
  EXPECT_FALSE(s->HasVariable("late"));
}

TEST_F(ObjectModelTest, PrototypeSlotsAreShared) {
  KKObjectBase* proto = NewStruct();
  KKObjectBase* s = NewStruct();
  s->prototype = proto;
  proto->AddReal("shared", 1, 0);
  int32_t id = Code_Variable_FindSlot("shared");
  RValue* slot = s->GetVarRef(id);
  EXPECT_EQ(slot, KKObjectBase_FindVarRef(proto, id));
  RValue_AssignReal(slot, 2);  // writes the prototype, not the object
  EXPECT_EQ(KKObjectBase_FindVarRef(proto, id)->real, 2);
  EXPECT_EQ(KKObjectBase_FindVarRef(s, id), nullptr);
  EXPECT_NE(s->GetOwnVarRef(id), slot);
}

RValue& ReadSeven(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
  RValue_AssignReal(&result, AsObject(self) ? 7 : -1);
  EXPECT_EQ(args[0]->i64, static_cast<int32_t>(0x80000000u));
  return result;
}

TEST_F(ObjectModelTest, PropertyMembersReadThroughTheGetter) {
  KKObjectBase* s = NewStruct();
  int32_t id = Code_Variable_FindAllocSlot("computed");
  RValue_SetObject(s->GetVarSlot(id), Property_Create(nullptr, ReadSeven, nullptr));
  RValue* read = s->GetVarRef(id);
  EXPECT_NE(read, KKObjectBase_FindVarRef(s, id));  // scratch storage
  EXPECT_EQ(read->real, 7);
  ScratchReset();
}

TEST_F(ObjectModelTest, PooledStructsComeBackClean) {
  KKObjectBase* s = NewStruct();
  KKObjectBase* proto = NewStruct();
  s->prototype = proto;
  s->className = "Thing";
  s->AddString("text", "abc", 0);
  s->flags |= OBJECT_FLAG_GREY;
  int32_t pooled = ObjectPool_Count(OBJECT_KIND_STRUCT);
  ObjectPool_Return(s);
  EXPECT_EQ(ObjectPool_Count(OBJECT_KIND_STRUCT), pooled + 1);
  EXPECT_EQ(s->registrySlot, -1);
  KKObjectBase* again = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  EXPECT_EQ(again, s);
  EXPECT_TRUE(!again->variables || MemberMap_Count(again->variables) == 0);
  EXPECT_FALSE(again->HasVariable("text"));
  EXPECT_EQ(again->prototype, nullptr);
  EXPECT_EQ(again->className, nullptr);
  EXPECT_EQ(again->flags, OBJECT_FLAG_EXTENSIBLE);
  EXPECT_GE(again->registrySlot, 0);
}

// A small struct's map and slots wait with it in the pool: its next members
// take the old slots, and the old members and values are gone. A map that
// grew past the first size is given back instead.
TEST_F(ObjectModelTest, APooledStructKeepsASmallMapAndItsSlotsForItsNextMembers) {
  struct Case {
    int members;
    bool kept;
  };
  for (const Case c : {Case{1, true}, Case{5, true}, Case{6, false}}) {
    SCOPED_TRACE(c.members);
    RValue text;
    RValue_InitString(&text, "held");
    KKObjectBase* s = NewStruct();
    std::vector<RValue*> old;
    for (int i = 0; i < c.members; ++i) {
      const std::string name = "old" + std::to_string(i);
      if (i == 0) {
        KKObjectBase_AddValue(s, name.c_str(), &text, 0);
      } else {
        s->AddReal(name.c_str(), i, 0);
      }
      old.push_back(KKObjectBase_FindVarRefByName(s, name.c_str()));
    }
    ASSERT_EQ(text.str->refCount, 2);
    MemberMap* map = s->variables;
    ObjectPool_Return(s);
    EXPECT_EQ(text.str->refCount, 1);
    KKObjectBase* again = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    ASSERT_EQ(again, s);
    EXPECT_EQ(again->variables, c.kept ? map : nullptr);
    for (int i = 0; i < c.members; ++i) EXPECT_FALSE(again->HasVariable(("old" + std::to_string(i)).c_str()));
    // One member more than before: all the old slots, then a new one.
    for (int i = 0; i <= c.members; ++i) {
      const std::string name = "new" + std::to_string(i);
      RValue* slot = again->GetVarRef(Code_Variable_FindAllocSlot(name.c_str()));
      EXPECT_EQ(slot->Kind(), VALUE_UNSET);
      RValue_AssignReal(slot, 100 + i);
      if (c.kept && i < c.members) {
        EXPECT_NE(std::find(old.begin(), old.end(), slot), old.end()) << i;
      }
    }
    for (int i = 0; i <= c.members; ++i)
      EXPECT_EQ(KKObjectBase_FindVarRefByName(again, ("new" + std::to_string(i)).c_str())->real, 100 + i);
  }
}

// The container is shared by the whole run, so earlier tests may have left
// objects in it: it gives its room back down to what keeps it a quarter
// full (8 at least).
TEST_F(ObjectModelTest, KeepAliveContainerShrinksAfterRemovals) {
  GCObjectContainer* container = ObjectContainer_Get();
  ASSERT_NE(container, nullptr);
  std::vector<KKObjectBase*> kept;
  int32_t base = ObjectContainer_Count();
  for (int i = 0; i < 40; ++i) {
    kept.push_back(NewStruct());
    ObjectContainer_Add(kept.back());
  }
  EXPECT_EQ(ObjectContainer_Count(), base + 40);
  EXPECT_GE(ObjectContainer_Capacity(), 64);
  for (KKObjectBase* o : kept) ObjectContainer_Remove(o);
  EXPECT_EQ(ObjectContainer_Count(), base);
  EXPECT_FALSE(ObjectContainer_Contains(kept[0]));
  EXPECT_GE(ObjectContainer_Capacity(), 8);
  EXPECT_LE(ObjectContainer_Capacity(), std::max(16, 4 * base))
      << base << " objects were left by earlier tests";
}

TEST_F(ObjectModelTest, SetupPrototypeSharesOneClassPrototype) {
  static KKObjectBase* holder = nullptr;
  static const KKObjectBase::PropertyEntry entries[] = {{"width", ReadSeven, nullptr}};
  KKObjectBase* first = NewStruct();
  KKObjectBase* second = NewStruct();
  first->SetupPrototype(&holder, "Panel", "[[Panel]]", entries, 1);
  second->SetupPrototype(&holder, "Panel", "[[Panel]]", entries, 1);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(first->prototype, holder);
  EXPECT_EQ(second->prototype, holder);
  EXPECT_EQ(holder->objectKind, OBJECT_KIND_PROTOTYPE);
  EXPECT_STREQ(holder->className, "[[Panel]]");
  EXPECT_STREQ(first->className, "Panel");
  EXPECT_TRUE(ObjectContainer_Contains(holder));
  // Read on the object: the dynamically bound accessor calls its getter.
  EXPECT_EQ(first->GetVarRef(Code_Variable_FindSlot("width"))->real, 7);
  // Read on the built-in prototype itself: the getter is not called.
  RValue out;
  RValue* accessor = KKObjectBase_FindVarRefByName(holder, "width");
  EXPECT_TRUE(Array_Access(&out, accessor, holder, kNoArrayIndex, false, false));
  EXPECT_EQ(out.Kind(), VALUE_UNSET);
  ScratchReset();
}

bool ReadsNothing(CInstance*, int32_t, RValue*) {
  return true;
}

TEST_F(ObjectModelTest, PrototypePropertiesNamedLikeBuiltinVariablesUseTheirIndex) {
  Instance_ModelHooks().registerGlobalVariables = [] {
    for (const char* name : {"ob_first", "ob_second", "x"})
      Variable_BuiltIn_Register(name, ReadsNothing, nullptr);
  };
  Variable_BuiltIn_Init();
  const int32_t x = Variable_BuiltIn_Find("x");
  ASSERT_GE(x, 2);
  static KKObjectBase* holder = nullptr;
  static const KKObjectBase::PropertyEntry entries[] = {{"x", ReadSeven, nullptr},
                                                        {"depthish", ReadSeven, nullptr}};
  KKObjectBase* s = NewStruct();
  s->SetupPrototype(&holder, "Layer", "[[Layer]]", entries, 2);
  Variable_BuiltIn_Free();
  Instance_ModelHooks() = {};
  EXPECT_TRUE(RValue_IsObjectOfKind(KKObjectBase_FindVarRef(holder, x), OBJECT_KIND_PROPERTY));
  EXPECT_TRUE(RValue_IsObjectOfKind(KKObjectBase_FindVarRefByName(holder, "depthish"), OBJECT_KIND_PROPERTY));
  EXPECT_EQ(s->GetVarRef(x)->real, 7);
  ScratchReset();
}

TEST_F(ObjectModelTest, MarkingReachesPrototypeMembersAndArrays) {
  KKObjectBase* s = NewStruct();
  KKObjectBase* child = NewStruct();
  KKObjectBase* proto = NewStruct();
  s->prototype = proto;
  s->AddObject("child", child, 0);
  RValue* arraySlot = KKObjectBase_GetVarRefByName(s, "list");
  RValue_NewArray(arraySlot, 1);
  int32_t bits = 1 + std::max({s->registrySlot, child->registrySlot, proto->registrySlot,
                               arraySlot->array->thing->registrySlot});
  std::vector<uint32_t> bitmap((bits + 31) / 32, 0);
  auto marked = [&](KKObjectBase* o) { return (bitmap[o->registrySlot >> 5] >> (o->registrySlot & 31)) & 1; };
  // Full marking goes through the collector (collector_test.cpp); these mark
  // the object and its direct children only.
  EXPECT_TRUE(s->MarkThisOnly(bitmap.data(), bits));
  EXPECT_FALSE(s->MarkThisOnly(bitmap.data(), bits));  // already marked
  EXPECT_TRUE(s->MarkChildren(bitmap.data(), bits));
  EXPECT_TRUE(marked(child));
  EXPECT_TRUE(marked(proto));
  EXPECT_TRUE(marked(arraySlot->array->thing));
}

TEST_F(ObjectModelTest, ObjectPrototypeToStringPrintsMembers) {
  KKObjectBase* proto = ObjectPrototype_Get();
  EXPECT_STREQ(proto->className, "Object");
  EXPECT_EQ(proto->objectKind, OBJECT_KIND_PROTOTYPE);
  RValue s;
  KKObjectBase* object = Struct_New(&s);
  object->prototype = proto;
  object->AddReal("x", 1, 0);
  char* text = RValue_ToText(&s);
  EXPECT_STREQ(text, "{ x : 1 }");
  String_Free(text);
}

TEST_F(ObjectModelTest, StructsInitialisedAsStructsPrintTheirMembers) {
  RValue s;
  KKObjectBase* object = Struct_New(&s);
  KKObjectBase_InitAsStruct(object);
  EXPECT_STREQ(object->className, "Object");
  EXPECT_EQ(object->prototype, StructPrototype_Get());
  object->AddString("name", "box", 0);
  char* text = RValue_ToText(&s);
  EXPECT_STREQ(text, "{ name : \"box\" }");  // strings inside a printed struct are quoted
  String_Free(text);
}

}  // namespace
