#include "core/code/script_interface.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "core/code/script_hooks.h"
#include "error_env.h"
#include "toy_objects.h"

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

// A room of toy instances: ids from 100000, object index in `object`.
struct ToyRoom {
  ToyWorld world;
  std::vector<KKObjectBase*> instances;
  std::map<KKObjectBase*, int> objectOf;
  std::vector<KKObjectBase*> pending;

  KKObjectBase* Add(int object) {
    KKObjectBase* i = world.NewObject(1);
    instances.push_back(i);
    objectOf[i] = object;
    return i;
  }
};
ToyRoom* g_room = nullptr;

class WithStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    g_room = &room;
    WithTargetHooks& h = Script_WithTargetHooks();
    h.roomInstances = [](std::vector<KKObjectBase*>* out) { *out = g_room->instances; };
    h.objectInstances = [](int32_t object, std::vector<KKObjectBase*>* out) {
      if (object > 10) return false;
      for (KKObjectBase* i : g_room->instances)
        if (g_room->objectOf[i] == object) out->push_back(i);
      for (KKObjectBase* i : g_room->pending)
        if (g_room->objectOf[i] == object) out->push_back(i);
      return true;
    };
    h.instanceById = [](int32_t id) {
      size_t k = static_cast<size_t>(id - 100000);
      return k < g_room->instances.size() ? g_room->instances[k] : nullptr;
    };
    self = AsInstance(room.world.NewObject(1));
    other = AsInstance(room.world.NewObject(1));
  }
  void TearDown() override {
    Script_WithTargetHooks() = WithTargetHooks{};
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

  ToyRoom room;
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
  KKObjectBase* structObject = room.world.NewObject(0);
  auto byStruct = Visit(ToyWorld::ObjectValue(structObject));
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
RValue& ToyScript(CInstance* self, CInstance*, RValue& result, int argc, RValue**) {
  g_calledSelf = self;
  g_calledArgc = argc;
  RValue_AssignReal(&result, 42);
  return result;
}

ToyWorld* g_methods = nullptr;
// The "method" builtin of the toy world: a method object for ToyScript.
void MakeMethod(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  KKObjectBase* m = g_methods->NewObject(3);
  g_methods->ObjectOf(m)->entry = args[1].real >= 100000 ? ToyScript : nullptr;
  result = ToyWorld::ObjectValue(m);
}

class MethodCall : public ::testing::Test {
 protected:
  void SetUp() override {
    g_methods = &world;
    Code_Function_Add("method", MakeMethod, 2);
    Script_ObjectHooks().scriptExists = [](int32_t i) { return i == 3; };
    self = AsInstance(world.NewObject(1));
  }
  void TearDown() override {
    Code_Function_Free();
    g_methods = nullptr;
  }
  ErrorEnv env;
  ToyWorld world;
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
  KKObjectBase* method = world.NewObject(3);
  KKObjectBase* bound = world.NewObject(0);
  world.ObjectOf(method)->entry = ToyScript;
  world.ObjectOf(method)->boundSelf = bound;
  RValue result;
  Method_Call(self, nullptr, result, 0, ToyWorld::ObjectValue(method), nullptr);
  EXPECT_EQ(g_calledSelf, AsInstance(bound));
}

TEST_F(MethodCall, NonMethodsAndUnknownNumbersReport) {
  RValue soundRef;
  RValue_ConstructRefTyped(&soundRef, REF_SOUND, 1);
  RValue plainStruct = ToyWorld::ObjectValue(world.NewObject(0));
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

TEST(StaticObjects, CachedPerScriptAndNullBelowTheScriptRange) {
  static int made;  // static: the hook below captures nothing
  made = 0;
  static int dummy[4];
  ScriptObjectHooks saved = Script_ObjectHooks();
  Script_ClearStaticObjectCache();
  Script_ObjectHooks().scriptStaticObject = [](int32_t index) {
    ++made;
    return index < 4 ? reinterpret_cast<KKObjectBase*>(&dummy[index]) : nullptr;
  };
  EXPECT_EQ(Script_GetStaticObject(99999), nullptr);
  KKObjectBase* first = Script_GetStaticObject(100002);
  EXPECT_EQ(first, reinterpret_cast<KKObjectBase*>(&dummy[2]));
  EXPECT_EQ(Script_GetStaticObject(100002), first);
  EXPECT_EQ(Script_GetStaticObject(100009), nullptr);
  EXPECT_EQ(Script_GetStaticObject(100009), nullptr);
  EXPECT_EQ(made, 2);
  Script_ObjectHooks() = saved;
  Script_ClearStaticObjectCache();
}
