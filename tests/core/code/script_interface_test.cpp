#include "core/code/script_interface.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/instance_model.h"
#include "core/code/script.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "error_env.h"
#include "game_data_env.h"

TEST(StackTrace, PushPopAndGuardOnUnwinding) {
  EXPECT_EQ(g_StackTraceHead, nullptr);
  StackTraceFrame outer;
  StackTraceFrame_Push(&outer, "tql_Script_outer", 3);
  EXPECT_EQ(g_StackTraceHead, &outer);
  try {
    ScriptFrame inner("tql_Script_inner");
    inner.Line(12);
    EXPECT_EQ(g_StackTraceHead->prev, &outer);
    EXPECT_EQ(g_StackTraceHead->line, 12);
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(g_StackTraceHead, &outer);
  StackTraceFrame_Pop(&outer);
  EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST(ScriptArgsTest, MissingArgumentsReadUndefinedAndWritesGoToTheCopy) {
  RValue a("first");
  RValue* argv[] = {&a};
  EXPECT_TRUE(Script_Arg(1, argv, 3).IsUndefined());
  EXPECT_STREQ(Script_Arg(1, argv, 0).Text(), "first");
  {
    ScriptArgsCopy args(1, 3, argv);
    ASSERT_EQ(args.Count(), 3);
    EXPECT_EQ(a.str->refCount, 2);
    EXPECT_TRUE(args[2].IsUndefined());
    args[2] = RValue(5.0);
    args[0] = RValue("changed");
    EXPECT_STREQ(a.Text(), "first");
  }
  EXPECT_EQ(a.str->refCount, 1);
  ScriptArgs more;
  RValue b(2.0);
  RValue* two[] = {&a, &b};
  ScriptArgs_Construct(&more, 2, 0, two);
  EXPECT_EQ(more.count, 2);
  ScriptArgs_Destroy(&more);
  EXPECT_EQ(more.slots, nullptr);
}

namespace {

// A room of instances as the instance model shows them to the runtime:
// objects of kind 1, ids from 100000, object index in `objectOf`; the
// world's own walks are tested with the world (tests/world).
struct StandInRoom {
  std::vector<std::unique_ptr<KKObjectBase>> made;
  std::vector<KKObjectBase*> instances;
  std::map<KKObjectBase*, int> objectOf;
  std::vector<KKObjectBase*> pending;

  KKObjectBase* Add(int object) {
    KKObjectBase* i = Make(OBJECT_KIND_INSTANCE);
    instances.push_back(i);
    objectOf[i] = object;
    return i;
  }
  KKObjectBase* Make(int32_t kind) {
    made.push_back(std::make_unique<KKObjectBase>(0, VALUE_UNSET));
    made.back()->objectKind = kind;
    return made.back().get();
  }
};
StandInRoom* g_room = nullptr;

class WithStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    g_room = &room;
    InstanceModelHooks& h = Instance_ModelHooks();
    h.roomRunning = [] { return true; };
    h.roomInstances = [](std::vector<KKObjectBase*>* out) {
      out->insert(out->end(), g_room->instances.begin(), g_room->instances.end());
    };
    h.objectExists = [](int32_t object) { return object >= 0 && object <= 10; };
    h.objectInstances = [](int32_t object, std::vector<KKObjectBase*>* out) {
      for (KKObjectBase* i : g_room->instances)
        if (g_room->objectOf[i] == object) out->push_back(i);
    };
    h.pendingObjectChanges = [](int32_t object, std::vector<KKObjectBase*>* out) {
      for (KKObjectBase* i : g_room->pending)
        if (g_room->objectOf[i] == object) out->push_back(i);
    };
    h.findInstance = [](int32_t id) {
      size_t k = static_cast<size_t>(id - 100000);
      return k < g_room->instances.size() ? g_room->instances[k] : nullptr;
    };
    self = AsInstance(room.Make(OBJECT_KIND_INSTANCE));
    other = AsInstance(room.Make(OBJECT_KIND_INSTANCE));
  }
  void TearDown() override {
    Instance_ModelHooks() = InstanceModelHooks{};
    g_room = nullptr;
  }

  // Runs a with statement and records (self, other) seen by the body.
  std::vector<std::pair<CInstance*, CInstance*>> Visit(const RValue& target) {
    std::vector<std::pair<CInstance*, CInstance*>> seen;
    CInstance* s = self;
    CInstance* o = other;
    for (WithScope with(s, o, target); with.Next();) seen.emplace_back(s, o);
    EXPECT_EQ(s, self);
    EXPECT_EQ(o, other);
    return seen;
  }

  static RValue ObjectValue(KKObjectBase* o) {
    RValue v;
    v.obj = o;
    v.kind = VALUE_OBJECT;
    return v;
  }

  StandInRoom room;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
};

}  // namespace

TEST_F(WithStatement, AllVisitsFromLastToFirstWithOtherTheOuterSelf) {
  KKObjectBase* a = room.Add(0);
  KKObjectBase* b = room.Add(1);
  KKObjectBase* c = room.Add(0);
  auto seen = Visit(RValue(-3));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, AsInstance(c));
  EXPECT_EQ(seen[1].first, AsInstance(b));
  EXPECT_EQ(seen[2].first, AsInstance(a));
  for (auto& [s, o] : seen) EXPECT_EQ(o, self);
}

TEST_F(WithStatement, ObjectGathersItsListThenPendingInReverseOnce) {
  KKObjectBase* a = room.Add(2);
  room.Add(1);
  KKObjectBase* c = room.Add(2);
  room.pending = {a};  // also pending: visited once, at its last position
  auto seen = Visit(RValue(2));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, AsInstance(a));
  EXPECT_EQ(seen[1].first, AsInstance(c));
  EXPECT_TRUE(Visit(RValue(7)).empty());   // object with no instance
  EXPECT_TRUE(Visit(RValue(50)).empty());  // no such object
}

// An instance out of play (deleted, deactivated, destroy-deferred) is no
// target; by id a deactivated one is not either.
TEST_F(WithStatement, InstancesOutOfPlayAreNoTargets) {
  static std::map<KKObjectBase*, uint32_t> flags;
  flags.clear();
  Instance_ModelHooks().instanceFlags = [](KKObjectBase* i) { return flags[i]; };
  KKObjectBase* live = room.Add(0);
  for (uint32_t out : {INSTANCE_FLAG_DELETED, INSTANCE_FLAG_DEACTIVATED, INSTANCE_FLAG_DESTROY_DEFERRED})
    flags[room.Add(0)] = out;
  for (const RValue& target : {RValue(-3), RValue(0)}) {
    auto seen = Visit(target);
    ASSERT_EQ(seen.size(), 1u) << target.real;
    EXPECT_EQ(seen[0].first, AsInstance(live));
  }
  EXPECT_EQ(Visit(RValue(100000)).size(), 1u);
  for (int32_t id : {100001, 100002, 100003}) EXPECT_TRUE(Visit(RValue(id)).empty()) << id;
}

TEST_F(WithStatement, SingleTargets) {
  KKObjectBase* a = room.Add(0);
  auto bySelf = Visit(RValue(-1));
  ASSERT_EQ(bySelf.size(), 1u);
  EXPECT_EQ(bySelf[0].first, self);
  EXPECT_EQ(bySelf[0].second, self);
  auto byOther = Visit(RValue(-2));
  ASSERT_EQ(byOther.size(), 1u);
  EXPECT_EQ(byOther[0].first, other);
  EXPECT_EQ(byOther[0].second, self);
  auto byId = Visit(RValue(100000));
  ASSERT_EQ(byId.size(), 1u);
  EXPECT_EQ(byId[0].first, AsInstance(a));
  KKObjectBase* structObject = room.Make(OBJECT_KIND_STRUCT);
  auto byStruct = Visit(ObjectValue(structObject));
  ASSERT_EQ(byStruct.size(), 1u);
  EXPECT_EQ(byStruct[0].first, AsInstance(structObject));
  EXPECT_EQ(byStruct[0].second, self);
}

TEST_F(WithStatement, TargetsThatRunNoBody) {
  ErrorEnv env;
  room.Add(0);
  RValue nullStruct;
  nullStruct.kind = VALUE_OBJECT;
  nullStruct.obj = nullptr;
  for (const RValue& target : {RValue(-4), RValue(-5), RValue(-7), RValue(-8), RValue(-9), RValue(-20),
                               RValue_Undefined, RValue(100005), nullStruct}) {
    EXPECT_TRUE(Visit(target).empty()) << target.real;
  }
  WithIterator it;
  CInstance* s = self;
  CInstance* o = other;
  RValue target(-4);
  EXPECT_EQ(WithIterator_Begin(&it, &s, &o, &target), -1);
  WithIterator_End(&it, &s, &o);
}

TEST_F(WithStatement, UnsupportedTargetReportsAndRestoresOnUnwinding) {
  ErrorEnv env;
  RValue pointer;
  pointer.kind = VALUE_PTR;
  pointer.ptr = nullptr;
  CInstance* s = self;
  CInstance* o = other;
  EXPECT_THROW({ WithScope with(s, o, pointer); }, KKTQLException);
  EXPECT_EQ(s, self);
  EXPECT_EQ(o, other);
  room.Add(0);
  room.Add(0);
  try {
    for (WithScope with(s, o, RValue(-3)); with.Next();) throw std::runtime_error("left early");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(s, self);
  EXPECT_EQ(o, other);
}

namespace {

CInstance* g_calledSelf = nullptr;
int g_calledArgc = -1;
RValue& CalledScript(CInstance* self, CInstance*, RValue& result, int argc, RValue**) {
  g_calledSelf = self;
  g_calledArgc = argc;
  RValue_AssignReal(&result, 42);
  return result;
}

// The "method" builtin as the call's number form uses it: a method value of
// the called script for a script index, none otherwise.
void MakeMethod(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[1].real >= 100000) Method_Create(&result, CalledScript, nullptr);
}

// Script 3 exists; 9 does not.
class MethodCall : public ::testing::Test {
 protected:
  void SetUp() override {
    Code_Function_Add("method", MakeMethod, 2);
    LoadScriptNames({"", "", "", "tql_Script_three"});
    self = AsInstance(NewStruct());
  }
  void TearDown() override {
    Code_Function_Free();
    Script_FreeTable();
  }
  static KKObjectBase* NewStruct() {
    RValue v;
    RValue_NewStruct(&v);
    return v.obj;
  }
  ErrorEnv env;
  CInstance* self = nullptr;
};

}  // namespace

TEST_F(MethodCall, ScriptNumberCallsUnboundWithTheCallersSelf) {
  RValue result("old");
  RValue arg(1.0);
  RValue* args[] = {&arg};
  Method_Call(self, nullptr, result, 1, RValue(100003), args);
  EXPECT_EQ(g_calledSelf, self);
  EXPECT_EQ(g_calledArgc, 1);
  EXPECT_EQ(result.real, 42.0);
  RValue ref;
  RValue_ConstructRefTyped(&ref, REF_SCRIPT, 100003);
  g_calledSelf = nullptr;
  Method_Call(self, nullptr, result, 0, ref, nullptr);
  EXPECT_EQ(g_calledSelf, self);
}

TEST_F(MethodCall, BoundMethodRunsWithItsStruct) {
  KKObjectBase* bound = NewStruct();
  RValue method;
  Method_Create(&method, CalledScript, bound);
  RValue result;
  Method_Call(self, nullptr, result, 0, method, nullptr);
  EXPECT_EQ(g_calledSelf, AsInstance(bound));
}

TEST_F(MethodCall, NonMethodsAndUnknownNumbersReport) {
  RValue soundRef;
  RValue_ConstructRefTyped(&soundRef, REF_SOUND, 1);
  RValue plainStruct;
  RValue_NewStruct(&plainStruct);
  struct Case {
    RValue method;
    const char* message;
  } cases[] = {
      {RValue("f"), "argument is not a method, unable to call"},
      {soundRef, "argument is not a method, unable to call"},
      {plainStruct, "argument is not a method, unable to call"},
      {RValue(100009), "attempting to call invalid function with script index 100009"},
      {RValue(-1), "attempting to call invalid function with script index -1"},
      {RValue(99999), "attempting to call invalid function with script index 99999"},
  };
  for (const Case& c : cases) {
    RValue result("unchanged");
    try {
      Method_Call(self, nullptr, result, 0, c.method, nullptr);
      ADD_FAILURE() << c.message;
    } catch (const KKTQLException& e) {
      EXPECT_NE(ThrownText(e).find(c.message), std::string::npos) << ThrownText(e);
    }
    EXPECT_STREQ(result.Text(), "unchanged");
  }
}

// A script's static object is made once and kept; a new script table (a
// game made again) makes new ones: the old ones went with the container.
TEST(StaticObjects, CachedPerScriptUntilTheTableIsFreed) {
  LoadScriptNames({"a", "b", "c", "d"});
  EXPECT_EQ(Script_GetStaticObject(99999), nullptr);
  KKObjectBase* first = Script_GetStaticObject(100002);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, Script_Get(2)->staticObject);
  EXPECT_EQ(Script_GetStaticObject(100002), first);
  EXPECT_EQ(Script_GetStaticObject(100009), nullptr);
  LoadScriptNames({"a", "b", "c", "d"});
  KKObjectBase* again = Script_GetStaticObject(100002);
  EXPECT_EQ(again, Script_Get(2)->staticObject);
  LoadScriptNames({"a"});
  EXPECT_EQ(Script_GetStaticObject(100002), nullptr);
  Script_FreeTable();
}
