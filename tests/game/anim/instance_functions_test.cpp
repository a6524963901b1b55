// The instance's flat functions: which method each wrapper calls with
// which of its arguments, what it passes back, the member setters and
// getters, construction, the binder's 28 names and the errors for an
// instance that is no instance.
#include <string>
#include <vector>

#include "instance_env.h"

namespace {

// What the stand-in method last saw.
struct Seen {
  CInstance* self = nullptr;
  std::vector<RValue> args;
  int calls = 0;
};
Seen g_seen;

RValue& Recorder(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  g_seen.self = self;
  g_seen.args.clear();
  for (int i = 0; i < argc; ++i) g_seen.args.push_back(*args[i]);
  ++g_seen.calls;
  RValue_AssignReal(&result, 42);
  return result;
}

class InstanceFunctions : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    g_seen = {};
    model_ = Character();
    ASSERT_EQ(model_.Kind(), VALUE_OBJECT);
  }
  void TearDown() override {
    g_seen = {};
    InstanceTest::TearDown();
  }
  // A struct whose only member is the stand-in under the method's name.
  static RValue StandIn(const char* method) {
    RValue s;
    RValue_NewStruct(&s);
    RValue m;
    Method_Create(&m, Recorder, nullptr);
    RValue_Assign(KKObjectBase_GetOwnVarRef(s.obj, Code_Variable_FindSlot(method)), &m);
    return s;
  }

  RValue model_;
};

TEST_F(InstanceFunctions, EachWrapperCallsItsMethodWithItsArgumentsInOrder) {
  const struct {
    const char* function;
    const char* method;
    int instanceArg;
    std::vector<int> passed;
    bool keepsResult;
  } cases[] = {
      {"pmf_instance_play_animation", "play", 0, {1, 2, 3, 4}, false},
      {"pmf_instance_lerp", "lerp_sample", 3, {0, 1, 2}, false},
      {"pmf_instance_splice_branch", "splice_branch", 0, {1, 2, 3}, false},
      {"pmf_instance_node_yaw", "node_yaw", 0, {1, 2}, false},
      {"pmf_instance_node_pitch", "node_pitch", 0, {1, 2}, false},
      {"pmf_instance_node_roll", "node_roll", 0, {1, 2}, false},
      {"pmf_instance_node_rotate_axis", "node_rotate", 0, {1, 2, 3, 4, 5}, false},
      {"pmf_instance_node_rotate_x", "node_rotate_x", 0, {1, 2}, false},
      {"pmf_instance_node_rotate_y", "node_rotate_y", 0, {1, 2}, false},
      {"pmf_instance_node_rotate_z", "node_rotate_z", 0, {1, 2}, false},
      {"pmf_instance_node_drag", "node_drag", 0, {1, 2, 3, 4, 5}, false},
      {"pmf_instance_node_move_ik", "node_move_ik", 0, {1, 2, 3, 4, 5, 6}, false},
      {"pmf_instance_node_move_ik_fast", "node_move_ik_fast", 0, {1, 2, 3, 4, 5, 6}, false},
      {"pmf_instance_step", "step", 0, {1}, false},
      {"pmf_instance_draw", "draw", 0, {}, false},
      {"pmf_instance_enable_fast_sampling", "fast_sampling", 0, {1}, false},
      {"pmf_instance_get_node_dq", "node_get_dq", 0, {1}, true},
      {"pmf_instance_get_node_matrix", "node_get_matrix", 0, {1}, true},
      {"pmf_instance_get_node_position", "node_get_position", 0, {1}, true},
      {"pmf_instance_get_animation", "get_animation", 0, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    const RValue target = StandIn(c.method);
    // Every argument but the instance is 10 + its position; one more than
    // the function reads, which it leaves alone.
    const int given = static_cast<int>(c.passed.size()) + 2;
    std::vector<RValue> values;
    for (int i = 0; i < given; ++i) values.push_back(i == c.instanceArg ? target : RValue(10 + i));
    g_seen = {};
    const RValue* function = GlobalValue(c.function);
    ASSERT_NE(function, nullptr);
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    CInstance* global = AsInstance(Object_GlobalObject());
    Method_Call(global, global, result, given, *function, pointers.data());
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.self, AsInstance(target.obj));
    ASSERT_EQ(g_seen.args.size(), c.passed.size());
    for (size_t k = 0; k < c.passed.size(); ++k) EXPECT_EQ(g_seen.args[k].real, 10 + c.passed[k]) << k;
    if (c.keepsResult)
      EXPECT_EQ(result.real, 42);
    else
      EXPECT_TRUE(result.IsUndefined());

    // Left-out arguments arrive undefined; the method always gets its full count.
    if (c.instanceArg != 0) continue;
    g_seen = {};
    CallGlobalMethod(c.function, {target});
    ASSERT_EQ(g_seen.args.size(), c.passed.size());
    for (const RValue& v : g_seen.args) EXPECT_TRUE(v.IsUndefined());
  }
  // The game's own call: play_animation with a name only.
  const RValue target = StandIn("play");
  CallGlobalMethod("pmf_instance_play_animation", {target, RValue("walk")});
  ASSERT_EQ(g_seen.args.size(), 4u);
  EXPECT_STREQ(g_seen.args[0].Text(), "walk");
  for (int k = 1; k < 4; ++k) EXPECT_TRUE(g_seen.args[k].IsUndefined()) << k;
}

TEST_F(InstanceFunctions, OnARealInstanceTheWrappersDropOrPassTheMethodsResults) {
  const RValue a = CallGlobalMethod("pmf_instance_create", {model_});
  ASSERT_EQ(a.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Member(a, "model").obj, model_.obj);
  EXPECT_EQ(CallGlobalMethod("pmf_instance_get_animation", {a}).real, -1);
  Messages();
  EXPECT_TRUE(CallGlobalMethod("pmf_instance_play_animation",
                               {a, RValue("crawl"), RValue(0), RValue(1), RValue(false)})
                  .IsUndefined())
      << "play's -1 is dropped";
  EXPECT_EQ(Messages(), "Error in PMF instance's function \"play\": Could not find animation crawl\n");
  CallGlobalMethod("pmf_instance_play_animation", {a, RValue("walk"), RValue(0.1), RValue(1), RValue(false)});
  CallGlobalMethod("pmf_instance_step", {a, RValue(1)});
  EXPECT_EQ(CallGlobalMethod("pmf_instance_get_animation", {a}).obj,
            Member(model_, "animations").array->items[0].obj);
  EXPECT_NEAR(CallGlobalMethod("pmf_instance_get_timer", {a}).real, 0.1, 1e-12);
  CallGlobalMethod("pmf_instance_set_timer", {a, RValue(0)});
  EXPECT_EQ(CallGlobalMethod("pmf_instance_get_timer", {a}).real, 0);
  EXPECT_EQ(CallGlobalMethod("pmf_instance_get_sample", {a}).array, Member(a, "sample").array);

  // The setters store what they get, undefined and strings included.
  CallGlobalMethod("pmf_instance_set_animation_speed", {a, RValue("fast")});
  EXPECT_STREQ(Member(a, "animSpeed").Text(), "fast");
  CallGlobalMethod("pmf_instance_set_animation_speed", {a, RValue(0)});
  CallGlobalMethod("pmf_instance_set_smooth", {a});
  EXPECT_TRUE(Member(a, "smooth").IsUndefined());

  // A refused edit: the method's true is dropped, the pose stays.
  CallGlobalMethod("pmf_instance_enable_fast_sampling", {a, RValue(true)});
  EXPECT_TRUE(tql::Truthy(CallGlobalMethod("pmf_instance_get_fast_sampling", {a})));
  CallGlobalMethod("pmf_instance_step", {a, RValue(1)});
  const std::vector<double> before = Reals(Member(a, "sample"));
  Messages();
  EXPECT_TRUE(CallGlobalMethod("pmf_instance_node_yaw", {a, RValue(2), RValue(30)}).IsUndefined());
  EXPECT_EQ(Messages(), "Error in PMF instance: Can't edit fast-sampling instance!\n");
  EXPECT_EQ(Reals(Member(a, "sample")), before);
  CallGlobalMethod("pmf_instance_enable_fast_sampling", {a, RValue(false)});

  // lerp takes the instance last.
  const RValue b = CallGlobalMethod("pmf_instance_create", {model_});
  const RValue c = CallGlobalMethod("pmf_instance_create", {model_});
  CallGlobalMethod("pmf_instance_play_animation", {b, RValue("dying"), RValue(0), RValue(1), RValue(false)});
  CallGlobalMethod("pmf_instance_step", {b, RValue(1)});
  CallGlobalMethod("pmf_instance_lerp", {a, b, RValue(0.5), c});
  ExpectNearAll(Shift(Member(c, "sample"), 2), {0, kDyingShift / 2, 0});
  ExpectNearAll(Shift(Member(b, "sample"), 2), {0, kDyingShift, 0});  // b keeps its own pose
  ExpectNearAll(Reals(CallGlobalMethod("pmf_instance_get_node_position", {c, RValue(3)})),
                Reals(Call(c, "node_get_position", {RValue(3)})));
}

TEST_F(InstanceFunctions, TheBinderGivesTheConstructorNoSelfAndTheFunctionsTheGlobalObject) {
  const char* const names[] = {"pmf_instance_create",
                               "pmf_instance_play_animation",
                               "pmf_instance_lerp",
                               "pmf_instance_splice_branch",
                               "pmf_instance_node_yaw",
                               "pmf_instance_node_pitch",
                               "pmf_instance_node_roll",
                               "pmf_instance_node_rotate_axis",
                               "pmf_instance_node_rotate_x",
                               "pmf_instance_node_rotate_y",
                               "pmf_instance_node_rotate_z",
                               "pmf_instance_node_drag",
                               "pmf_instance_node_move_ik",
                               "pmf_instance_node_move_ik_fast",
                               "pmf_instance_step",
                               "pmf_instance_draw",
                               "pmf_instance_enable_fast_sampling",
                               "pmf_instance_set_animation_speed",
                               "pmf_instance_set_smooth",
                               "pmf_instance_set_timer",
                               "pmf_instance_get_node_dq",
                               "pmf_instance_get_node_matrix",
                               "pmf_instance_get_node_position",
                               "pmf_instance_get_sample",
                               "pmf_instance_get_timer",
                               "pmf_instance_get_animation",
                               "pmf_instance_get_fast_sampling"};
  for (const char* name : names) {
    const RValue* v = GlobalValue(name);
    ASSERT_NE(v, nullptr) << name;
    CScriptRef* method = Value_GetMethod(v);
    ASSERT_NE(method, nullptr) << name;
    EXPECT_EQ(method->BoundSelf(), Object_GlobalObject()) << name;
    EXPECT_EQ(method->compiledEntry, Code_FindCompiled((std::string("tql_Script_") + name).c_str())) << name;
  }
  CScriptRef* constructor = Value_GetMethod(GlobalValue("pmf_instance"));
  ASSERT_NE(constructor, nullptr);
  EXPECT_EQ(constructor->compiledEntry, tql_Script_pmf_instance);
  EXPECT_TRUE(constructor->flags & OBJECT_FLAG_CONSTRUCTIBLE);
  EXPECT_EQ(constructor->staticObject, Script_GetStaticObject(instance::script.id));
  // The binder's own result is undefined.
  EXPECT_TRUE(Run(tql_GlobalScript_pmf_instance, {}).IsUndefined());
}

TEST_F(InstanceFunctions, AnInstanceThatIsNoInstanceIsTheRuntimesError) {
  RValue plain;
  RValue_NewStruct(&plain);
  for (const RValue& notAnInstance : {plain, RValue(-4.0)}) {
    EXPECT_EQ(ErrorOf([&] {
                CallGlobalMethod("pmf_instance_step", {notAnInstance, RValue(1)});
              }),
              "argument is not a method, unable to call");
    EXPECT_EQ(ErrorOf([&] { CallGlobalMethod("pmf_instance_get_animation", {notAnInstance}); }),
              "argument is not a method, unable to call");
  }
  EXPECT_EQ(ErrorOf([&] { CallGlobalMethod("pmf_instance_create", {RValue(2.0)}); }).empty(), false);
}

}  // namespace
