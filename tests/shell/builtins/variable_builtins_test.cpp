// The variable and struct builtins on real instances in a running room, on
// structs and on the global object; deep copies and the member walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builtin_set.h"
#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/code/script.h"
#include "core/code/script_interface.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "event_env.h"
#include "shell/builtins/misc_builtins.h"
#include "world/variables/global_variables.h"

namespace {

std::function<void(int, RValue**)>& OnCall() {
  static std::function<void(int, RValue**)> fn;
  return fn;
}

RValue& Callable(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  if (OnCall()) OnCall()(argc, args);
  return result;
}

class VariableBuiltinsTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static BuiltinSet builtins{[] { Misc_RegisterBuiltins(); }};
    builtins.Ensure();
    Variable_BuiltIn_Init();
    savedGlobal_ = Object_GlobalObject();
    global_ = NewStruct();
    global_->slotCount = 16;  // holds globals
    Object_GlobalObject() = global_;
    OnCall() = nullptr;
  }
  void TearDown() override {
    OnCall() = nullptr;
    Object_GlobalObject() = savedGlobal_;
    EventTest::TearDown();
  }

  static KKObjectBase* NewStruct(RValue* holder = nullptr) {
    RValue own;
    KKObjectBase* s = Struct_New(holder ? holder : &own);
    KKObjectBase_InitAsStruct(s);
    return s;
  }
  static RValue Obj(KKObjectBase* o) {
    RValue v;
    RValue_SetObject(&v, o);
    return v;
  }
  static RValue Member(KKObjectBase* o, const char* name) {
    int32_t id = Code_Variable_FindSlot(name);
    const RValue* slot = id < 0 ? nullptr : KKObjectBase_FindVarRef(o, id);
    return slot ? *slot : RValue();
  }
  static std::set<std::string> Texts(const RValue& array) {
    std::set<std::string> texts;
    for (int32_t i = 0; i < array.array->length; ++i) texts.insert(array.array->items[i].Text());
    return texts;
  }

  KKObjectBase* savedGlobal_ = nullptr;
  KKObjectBase* global_ = nullptr;
};

TEST_F(VariableBuiltinsTest, NumberTargetsUseTheFirstInstanceAndExistsTriesEach) {
  Load({::Obj("obj_a"), ::Obj("obj_b")});
  CInstance* first = room_->Add(0);
  CInstance* second = room_->Add(0);
  CInstance* other = room_->Add(1);
  Call("variable_instance_set", {RValue(second->id), RValue("hp"), RValue(2)});
  Call("variable_instance_set", {RValue(other->id), RValue("hp"), RValue(3)});
  EXPECT_TRUE(Call("variable_instance_get", {RValue(-3), RValue("hp")}).IsUndefined());
  Call("variable_instance_set", {RValue(first->id), RValue("hp"), RValue(1)});
  EXPECT_EQ(Call("variable_instance_get", {RValue(-3), RValue("hp")}).real, 1);
  EXPECT_EQ(Call("struct_get", {RValue(1), RValue("hp")}).real, 3);
  // Exists tries each live instance of the object.
  Call("variable_struct_remove", {RValue(first->id), RValue("hp")});
  EXPECT_TRUE(Call("variable_instance_exists", {RValue(0), RValue("hp")}).real);
  second->SetFlag(INSTANCE_DEACTIVATED, true);
  EXPECT_FALSE(Call("variable_instance_exists", {RValue(0), RValue("hp")}).real);
  // Builtin variables are read through their getters.
  first->x = 40;
  EXPECT_EQ(Call("variable_instance_get", {RValue(first->id), RValue("x")}).real, 40);
  EXPECT_TRUE(Call("variable_instance_exists", {RValue(first->id), RValue("x")}).real);
  // No target: get undefined, set nothing, count -1.
  EXPECT_TRUE(Call("variable_instance_get", {RValue(999999), RValue("hp")}).IsUndefined());
  EXPECT_EQ(Call("struct_names_count", {RValue(999999)}).real, -1);
}

TEST_F(VariableBuiltinsTest, NamesListOnlyOwnVariablesAndRemoveSparesBuiltins) {
  Load({::Obj("obj_a")});
  CInstance* a = room_->Add(0);
  a->x = 3;
  Call("variable_instance_set", {RValue(a->id), RValue("hp"), RValue(1)});
  Call("variable_instance_set", {RValue(a->id), RValue("mana"), RValue(2)});
  RValue names = Call("variable_instance_get_names", {RValue(a->id)});
  EXPECT_EQ(Texts(names), (std::set<std::string>{"hp", "mana"}));
  EXPECT_EQ(Call("variable_instance_names_count", {RValue(a->id)}).real, 2);
  Call("struct_remove", {RValue(a->id), RValue("x")});
  EXPECT_EQ(a->x, 3);
  Call("struct_remove", {RValue(a->id), RValue("hp")});
  EXPECT_EQ(Texts(Call("struct_get_names", {RValue(a->id)})), (std::set<std::string>{"mana"}));
  EXPECT_FALSE(Call("struct_exists", {RValue(a->id), RValue("hp")}).real);
}

TEST_F(VariableBuiltinsTest, SetNameChecksAndThePreAndPostForms) {
  RValue holder;
  KKObjectBase* s = NewStruct(&holder);
  struct Case {
    const char* builtin;
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"variable_struct_set", "", "variable_struct_set: illegal to use empty names"},
      {"variable_struct_set", "@@secret", "illegal to use internal names (names that start with @@)"},
      {"variable_struct_set", "@single", ""},
      {"variable_struct_set_post", "", "variable_struct_set: illegal to use empty names"},
      {"variable_struct_set_pre", "", "illegal to use empty names"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { Call(c.builtin, {holder, RValue(c.name), RValue(1)}); }), c.error) << c.builtin;
  EXPECT_EQ(Member(s, "@single").real, 1);
  Call("struct_set", {holder, RValue("n"), RValue(4)});
  EXPECT_EQ(Call("variable_struct_set_post", {holder, RValue("n"), RValue(5)}).real, 4);
  EXPECT_EQ(Call("variable_struct_set_pre", {holder, RValue("n"), RValue(6)}).real, 6);
}

TEST_F(VariableBuiltinsTest, HashesAreVariableIds) {
  RValue holder;
  NewStruct(&holder);
  EXPECT_EQ(Call("variable_get_hash", {RValue("@@Dispose@@")}).real, -1);
  double hash = Call("variable_get_hash", {RValue("brand_new_name")}).real;
  EXPECT_EQ(hash, Code_Variable_FindSlot("brand_new_name"));
  Call("struct_set_from_hash", {holder, RValue(hash), RValue(9)});
  EXPECT_EQ(Call("struct_get", {holder, RValue("brand_new_name")}).real, 9);
  EXPECT_EQ(Call("struct_get_from_hash", {holder, RValue(hash)}).real, 9);
}

TEST_F(VariableBuiltinsTest, GlobalsIgnoreInstanceBuiltins) {
  Call("variable_global_set", {RValue("x"), RValue(5)});
  EXPECT_TRUE(Call("variable_global_get", {RValue("x")}).IsUndefined());
  EXPECT_EQ(Member(global_, "x").Kind(), VALUE_UNSET);
  EXPECT_FALSE(Call("variable_global_exists", {RValue("level_name")}).real);
  Call("variable_global_set", {RValue("level_name"), RValue("cellar")});
  EXPECT_TRUE(Call("variable_global_exists", {RValue("level_name")}).real);
  EXPECT_STREQ(Call("variable_global_get", {RValue("level_name")}).Text(), "cellar");
  // A global builtin goes through its accessors both ways.
  Call("variable_global_set", {RValue("score"), RValue(42)});
  EXPECT_EQ(Runner_Globals().score, 42);
  EXPECT_EQ(Call("variable_global_get", {RValue("score")}).real, 42);
}

TEST_F(VariableBuiltinsTest, CloneKeepsSharingAndCyclesAndRebindsOwnMethods) {
  // An array holding one struct twice.
  RValue inner;
  KKObjectBase* s = NewStruct(&inner);
  Call("struct_set", {inner, RValue("v"), RValue(1)});
  RValue pair;
  RValueArray* a = RValue_NewArray(&pair, 2);
  a->items[0] = inner;
  a->items[1] = inner;
  RValue copy = Call("variable_clone", {pair});
  ASSERT_EQ(copy.Kind(), VALUE_ARRAY);
  EXPECT_NE(copy.array, pair.array);
  EXPECT_EQ(copy.array->items[0].obj, copy.array->items[1].obj);
  EXPECT_NE(copy.array->items[0].obj, s);
  // Depth 0 shares; depth 1 copies only the outer array.
  EXPECT_EQ(Call("variable_clone", {pair, RValue(0)}).array, pair.array);
  RValue shallow = Call("variable_clone", {pair, RValue(1)});
  EXPECT_NE(shallow.array, pair.array);
  EXPECT_EQ(shallow.array->items[0].obj, s);

  // A member referring back to its struct; a method bound to it and one
  // bound elsewhere.
  Call("struct_set", {inner, RValue("me"), inner});
  RValue own, foreign;
  Method_CreateValue(&own, Callable, s);
  Method_CreateValue(&foreign, Callable, global_);
  Call("struct_set", {inner, RValue("f"), own});
  Call("struct_set", {inner, RValue("g"), foreign});
  RValue cloned = Call("variable_clone", {inner});
  KKObjectBase* c = cloned.obj;
  ASSERT_NE(c, s);
  EXPECT_EQ(Member(c, "me").obj, c);
  EXPECT_EQ(Member(c, "v").real, 1);
  RValue f = Member(c, "f");
  CScriptRef* rebound = Value_GetMethod(&f);
  ASSERT_NE(rebound, nullptr);
  EXPECT_NE(rebound, Value_GetMethod(&own));
  EXPECT_EQ(rebound->BoundSelf(), c);
  EXPECT_EQ(rebound->compiledEntry, Callable);
  EXPECT_EQ(Member(c, "g").obj, foreign.obj);

  // A chain deeper than the copy can follow reports instead of overflowing.
  RValue chain;
  NewStruct(&chain);
  for (int i = 0; i < 3000; ++i) {
    RValue outer;
    NewStruct(&outer);
    Call("struct_set", {outer, RValue("next"), chain});
    chain = outer;
  }
  EXPECT_EQ(ErrorOf([&] {
              Call("variable_clone", {chain, RValue(100000)});
            }),
            "variable_clone :: value nested more than 2048 levels deep");

  // A static struct is never cloned.
  s->objectKind = OBJECT_KIND_PROTOTYPE;
  EXPECT_EQ(ErrorOf([&] { Call("variable_clone", {inner}); }), "Unable to clone a static structure");
  s->objectKind = OBJECT_KIND_STRUCT;
}

TEST_F(VariableBuiltinsTest, ForeachWalksMembersWithNamesAndValues) {
  RValue holder;
  NewStruct(&holder);
  RValue callable;
  Method_CreateValue(&callable, Callable, nullptr);
  int calls = 0;
  OnCall() = [&](int, RValue**) { ++calls; };
  Call("struct_foreach", {holder, callable});
  EXPECT_EQ(calls, 0);
  Call("struct_set", {holder, RValue("a"), RValue(1)});
  Call("struct_set", {holder, RValue("b"), RValue(2)});
  std::vector<std::pair<std::string, double>> seen;
  OnCall() = [&](int argc, RValue** args) {
    ASSERT_EQ(argc, 2);
    seen.emplace_back(args[0]->Text(), args[1]->real);
  };
  Call("struct_foreach", {holder, callable});
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(ErrorOf([&] {
              Call("struct_foreach", {RValue(3), callable});
            }),
            "struct_foreach :: argument 0 should be of type struct");
}

TEST_F(VariableBuiltinsTest, StaticStructsAreThePrototype) {
  RValue a, b;
  NewStruct(&a);
  KKObjectBase* statics = NewStruct(&b);
  Call("static_set", {a, b});
  EXPECT_EQ(Call("static_get", {a}).obj, statics);
  EXPECT_TRUE(Call("static_get", {RValue(5)}).IsUndefined());
  EXPECT_NE(ErrorOf([&] {
              Call("static_set", {a, RValue(1)});
            }).find("needs to be a struct"),
            std::string::npos);
}

// A script id whose script has no record still finds the statics of the
// code object of that index; with neither there are none.
TEST_F(VariableBuiltinsTest, StaticsOfCodeWithoutAScriptRecordLiveOnItsCodeObject) {
  Script_Free();
  Script_ClearStaticObjectCache();
  auto code = std::make_unique<CCode>(7, 0);
  RValue statics = Call("static_get", {RValue(100007)});
  ASSERT_EQ(statics.Kind(), VALUE_OBJECT);
  EXPECT_EQ(statics.obj, code->staticObject);
  EXPECT_EQ(Call("static_get", {RValue(100007)}).obj, statics.obj);
  EXPECT_STREQ(statics.obj->className, "[[Method]]");
  EXPECT_TRUE(Call("static_get", {RValue(100008)}).IsUndefined());
  code.reset();
  Script_ClearStaticObjectCache();
}

}  // namespace
