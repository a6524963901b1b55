#include <cstring>

#include "core/code/instance_model.h"
#include "core/code/script.h"
#include "core/gc/weak_ref.h"
#include "ds/language/method_builtins.h"
#include "math_env.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_install.h"

namespace {

std::vector<std::vector<double>>& Received() {
  static std::vector<std::vector<double>> calls;
  return calls;
}

void F_Receive(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  std::vector<double> call;
  for (int i = 0; i < argc; ++i) call.push_back(args[i].real);
  Received().push_back(call);
  RValue_AssignReal(&r, argc);
}

// A script table of six scripts named s0 .. s5 (no code): enough for the
// script index 100005.
class MethodTest : public MathModuleTest {
 protected:
  void SetUp() override {
    MathModuleTest::SetUp();
    if (Code_Function_FindBuiltin("test_receive") < 0) Code_Function_Add("test_receive", F_Receive, -1);
    Received().clear();
    constexpr int kScripts = 6;
    image_.assign(8 + kScripts * 8 + kScripts * 3, 0);
    std::vector<uint8_t> body(4 + kScripts * 4);
    Put(body, 0, kScripts);
    for (uint32_t i = 0; i < kScripts; ++i) {
      uint32_t entry = 8 + i * 8, name = 8 + kScripts * 8 + i * 3;
      Put(image_, entry, name);
      Put(image_, entry + 4, i);
      image_[name] = 's';
      image_[name + 1] = static_cast<uint8_t>('0' + i);
      Put(body, 4 + i * 4, entry);
    }
    ASSERT_TRUE(Script_Load(body.data(), body.size(), image_.data(), image_.size()));
  }
  void TearDown() override {
    Script_Free();
    Script_ClearLookupCaches();
    MathModuleTest::TearDown();
  }
  static void Put(std::vector<uint8_t>& bytes, uint32_t at, uint32_t word) {
    std::memcpy(&bytes[at], &word, 4);
  }
  static CScriptRef* MethodOf(const RValue& v) { return Value_GetMethod(&v); }

  std::vector<uint8_t> image_;
};

TEST_F(MethodTest, ScriptMethodsCachedOnlyWithoutASelf) {
  RValue a = Call("method", {Undefined(), Real(100005)});
  RValue b = Call("method", {Undefined(), Real(100005)});
  ASSERT_NE(MethodOf(a), nullptr);
  EXPECT_EQ(MethodOf(a), MethodOf(b));
  EXPECT_STREQ(MethodOf(a)->name, "s5");
  EXPECT_STREQ(MethodOf(a)->className, "method");
  EXPECT_EQ(MethodOf(a)->prototype, Method_GetPrototype());
  EXPECT_EQ(RealOf(Call("method_get_index", {a})), 100005);
  EXPECT_TRUE(Call("method_get_self", {a}).IsUndefined());

  RValue s;
  KKObjectBase* st = Struct_New(&s);
  RValue c = Call("method", {s, Real(100005)});
  RValue d = Call("method", {s, Real(100005)});
  ASSERT_NE(MethodOf(c), nullptr);
  EXPECT_NE(MethodOf(c), MethodOf(d));
  EXPECT_NE(MethodOf(c), MethodOf(a));
  EXPECT_EQ(MethodOf(c)->staticObject, MethodOf(a)->staticObject);  // one static object per script
  RValue self = Call("method_get_self", {c});
  EXPECT_EQ(RValue_GetObject(&self), st);

  // A method of a script rebinds to a new context.
  RValue rebound = Call("method", {Undefined(), c});
  EXPECT_NE(MethodOf(rebound), MethodOf(c));
  EXPECT_EQ(RealOf(Call("method_get_index", {rebound})), 100005);

  RValue text;
  RValue_ConstructUndefined(&text);
  ScriptFunction_ToString(text, AsInstance(MethodOf(a)), nullptr, 0, nullptr);
  EXPECT_STREQ(text.Text(), "function s5");
}

TEST_F(MethodTest, BuiltinMethodsAndFailures) {
  int32_t receive = Code_Function_FindBuiltin("test_receive");
  RValue a = Call("method", {Undefined(), Real(receive)});
  ASSERT_NE(MethodOf(a), nullptr);
  EXPECT_EQ(MethodOf(a), MethodOf(Call("method", {Undefined(), Real(receive)})));
  EXPECT_EQ(RealOf(Call("method_get_index", {a})), receive);
  // A builtin's method comes back unchanged whatever the context.
  RValue s;
  Struct_New(&s);
  RValue same = Call("method", {s, a});
  EXPECT_EQ(MethodOf(same), MethodOf(a));

  struct Case {
    std::vector<RValue> args;
  };
  const Case undefinedResults[] = {
      {{Undefined(), Real(-1)}}, {{Undefined(), Real(100099)}}, {{Undefined(), Real(0x1000000 | 0xFFFFFF)}},
      {{Undefined(), s}},        {{Real(-16), Real(100077)}},
  };
  for (const Case& c : undefinedResults) EXPECT_TRUE(Call("method", c.args).IsUndefined());
  EXPECT_TRUE(Call("method_get_index", {Real(3)}).IsUndefined());
  EXPECT_TRUE(Call("method_get_self", {Real(3)}).IsUndefined());
  EXPECT_EQ(CallError("method", {Real(99999), Real(receive)}), "Unable to find instance for id 99999");
}

TEST_F(MethodTest, ContextsByIdResolveThroughTheInstanceWalk) {
  RValue selfValue;
  KKObjectBase* self = Struct_New(&selfValue);
  int32_t receive = Code_Function_FindBuiltin("test_receive");
  struct Case {
    double id;
    KKObjectBase* expected;
  };
  const Case cases[] = {{-1, self}, {-2, self}, {-5, Object_GlobalObject()}, {-16, nullptr}};
  for (const Case& c : cases) {
    RValue m = Call("method", {Real(c.id), Real(receive)}, AsInstance(self));
    ASSERT_NE(MethodOf(m), nullptr) << c.id;
    EXPECT_EQ(MethodOf(m)->BoundSelf(), c.expected) << c.id;
  }
}

// An instance context by id, and an instance self read back, through the
// world's instance model.
TEST_F(MethodTest, AnInstanceSelfReadsBackAsItsId) {
  const InstanceModelHooks saved = Instance_ModelHooks();
  Instance_InstallHooks();
  auto* instance = new CInstance(0, 0, 123456, 0, false);
  instance->RegisterID();
  RValue m = Call("method", {Real(-1), Real(100002)}, instance);
  EXPECT_EQ(MethodOf(m)->BoundSelf(), instance);
  EXPECT_EQ(RealOf(Call("method_get_self", {m})), 123456);
  RValue byId = Call("method", {Real(123456), Real(100002)});
  ASSERT_NE(MethodOf(byId), nullptr);
  EXPECT_EQ(MethodOf(byId)->BoundSelf(), instance);
  instance->UnregisterID();
  EXPECT_EQ(CallError("method", {Real(123456), Real(100002)}), "Unable to find instance for id 123456");
  m = RValue();
  byId = RValue();
  delete instance;
  Instance_ModelHooks() = saved;
}

TEST_F(MethodTest, MethodCallSelectsItsArguments) {
  RValue receive = Real(Code_Function_FindBuiltin("test_receive"));
  struct Case {
    std::vector<RValue> extra;  // offset, count
    std::vector<double> arguments;
  };
  const Case cases[] = {
      {{Real(-1), Real(-2)}, {3, 2}},
      {{Real(1)}, {2, 3}},
      {{}, {1, 2, 3}},
      {{Real(-99)}, {1, 2, 3}},    // below -length: from the first
      {{Real(7), Real(-1)}, {3}},  // past the end backwards: from the last
      {{Real(7)}, {}},
      {{Real(0), Real(-5)}, {1}},
  };
  for (const Case& c : cases) {
    Received().clear();
    std::vector<RValue> args = {receive, Numbers({1, 2, 3})};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RValue r = Call("method_call", args);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0], c.arguments);
    EXPECT_EQ(RealOf(r), static_cast<double>(c.arguments.size()));
  }
  Received().clear();
  EXPECT_TRUE(Call("method_call", {receive}).IsUndefined());
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(CallError("method_call", {receive, Real(1)}), "method_call : argument 1 must be an array");
}

TEST_F(MethodTest, MethodCacheGrowsAndReplaces) {
  int32_t receive = Code_Function_FindBuiltin("test_receive");
  std::vector<CScriptRef*> made;
  for (int32_t i = 0; i < 40; ++i) {
    CScriptRef* f = JS_CreateBuiltinFunction(F_Receive, -1, false);
    MethodCache_Insert(-1000 - i * 7, f);
    made.push_back(f);
    EXPECT_LE(MethodCache_Count(), MethodCache_Capacity() * 6 / 10 + 1);
  }
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(MethodCache_Find(-1000 - i * 7), made[static_cast<size_t>(i)]);
  int32_t count = MethodCache_Count();
  CScriptRef* replacement = JS_CreateBuiltinFunction(F_Receive, -1, false);
  MethodCache_Insert(-1000, replacement);
  EXPECT_EQ(MethodCache_Count(), count);
  EXPECT_EQ(MethodCache_Find(-1000), replacement);
  EXPECT_EQ(MethodCache_Find(receive * 1000 + 3), nullptr);
}

TEST_F(MethodTest, WeakReferencesSeeTheirTargetCollected) {
  RValue target;
  Struct_New(&target);
  RValue weak = Call("weak_ref_create", {target});
  ObjectContainer_Add(weak.obj);
  RValue live;
  KKObjectBase* kept = Struct_New(&live);
  ObjectContainer_Add(kept);
  RValue keptWeak = Call("weak_ref_create", {live});
  ObjectContainer_Add(keptWeak.obj);
  EXPECT_TRUE(RealOf(Call("weak_ref_alive", {weak})));

  target = RValue();
  GC_CollectAll();
  GC_DrainDeferred();
  RValue alive = Call("weak_ref_alive", {weak});
  ASSERT_EQ(alive.Kind(), VALUE_BOOL);
  EXPECT_FALSE(alive.real);
  EXPECT_TRUE(Call("weak_ref_alive", {Real(1)}).IsUndefined());

  RValue both = Numbers({});
  Call("array_push", {both, weak, keptWeak});
  RValue deadOnly = Numbers({});
  Call("array_push", {deadOnly, weak});
  RValue mixed = Numbers({});
  Call("array_push", {mixed, keptWeak, Real(1)});
  RValue five = Numbers({1, 2, 3, 4, 5});
  EXPECT_TRUE(RealOf(Call("weak_ref_any_alive", {both})));
  EXPECT_FALSE(RealOf(Call("weak_ref_any_alive", {both, Real(0), Real(1)})));
  EXPECT_FALSE(RealOf(Call("weak_ref_any_alive", {both, Real(-1), Real(2)})));  // clipped to element 0
  EXPECT_FALSE(RealOf(Call("weak_ref_any_alive", {deadOnly})));
  EXPECT_TRUE(Call("weak_ref_any_alive", {mixed}).IsUndefined());
  EXPECT_TRUE(Call("weak_ref_any_alive", {five, Real(5)}).IsUndefined());

  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const Case errors[] = {
      {"weak_ref_create", {}, "incorrect number of arguments to weak_ref_create"},
      {"weak_ref_create", {Real(1)}, "invalid argument passed to weak_ref_create"},
      {"weak_ref_alive", {weak, weak}, "incorrect number of arguments to weak_ref_alive"},
      {"weak_ref_any_alive", {}, "incorrect number of arguments to weak_ref_any_alive"},
      {"weak_ref_any_alive", {Real(1)}, "first argument to weak_ref_any_alive is not an array"},
      {"weak_ref_any_alive", {Numbers({})}, "array passed to weak_ref_any_alive is invalid"},
  };
  for (const Case& c : errors) EXPECT_EQ(CallError(c.name, c.args), c.message) << c.name;
}

}  // namespace
