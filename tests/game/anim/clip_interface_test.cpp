// The clip's procedural interface: each function reaches its method with
// the arguments in the method's order and passes its result on (or not),
// and the getters and setters read and write the members unchanged.
#include <string>

#include "clip_env.h"
#include "core/objects/method_value.h"

namespace {

// What the stand-in method saw on its last call.
struct Seen {
  KKObjectBase* self = nullptr;
  std::vector<RValue> args;
  int calls = 0;
} seen;

TQL_SCRIPT(RecordingMethod) {
  seen.self = AsObject(self);
  seen.args.clear();
  for (int i = 0; i < argc; ++i) seen.args.push_back(*args[i]);
  ++seen.calls;
  RValue_AssignReal(&result, 77);
  return result;
}

class ClipInterfaceTest : public ClipTest {
 public:
  // The clip's own member `method` replaced by the stand-in, which the
  // lookup finds before the shared method on the prototype.
  static void StandIn(const RValue& clip, const char* method) {
    RValue m;
    Method_Create(&m, RecordingMethod, nullptr);
    RValue_Assign(KKObjectBase_GetOwnVarRef(clip.obj, Code_Variable_FindSlot(method)), &m);
  }
};

TEST_F(ClipInterfaceTest, EachFunctionReachesItsMethodInTheMethodsOrder) {
  // Arguments by letter: R the rig, A the clip, U undefined, a digit d the
  // number d. `keeps` says the function passes the method's result on.
  struct Row {
    const char* function;
    const char* args;
    const char* method;
    const char* passed;
    bool keeps;
  };
  const Row rows[] = {
      {"anim_delete", "A", "destroy", "", false},
      {"anim_duplicate", "A", "duplicate", "", true},
      {"anim_add_keyframe", "A5", "keyframe_add", "5", true},
      {"anim_delete_keyframe", "A1", "keyframe_delete", "1", true},
      {"anim_duplicate_keyframe", "A12", "keyframe_duplicate", "12", true},
      {"anim_keyframe_clear", "A1", "keyframe_clear", "1", true},
      {"anim_keyframe_set_time", "A12", "keyframe_set_time", "12", true},
      {"_anim_update", "A", "update", "", false},
      {"anim_keyframe_get_node_dq", "RA03", "keyframe_get_node_dq", "R03", true},
      {"anim_keyframe_get_node_matrix", "RA03", "keyframe_get_node_matrix", "R03", true},
      {"anim_keyframe_get_node_position", "RA03", "keyframe_get_node_position", "R03", true},
      {"anim_keyframe_set_from_sample", "RA04", "keyframe_set_from_sample", "R04", true},
      {"anim_keyframe_set_node_dq", "RA12345", "keyframe_set_node_dq", "R12345", true},
      {"anim_keyframe_get_string", "A1", "keyframe_get_string", "1", true},
      {"anim_keyframe_set_from_string", "A12", "keyframe_set_from_string", "12", true},
      {"_anim_get_keyframe", "A5", "keyframe_get", "5", true},
      {"_anim_get_keyframe_linear", "A5", "keyframe_get_linear", "5", true},
      {"_anim_get_keyframe_quadratic", "A5", "keyframe_get_quadratic", "5", true},
      // Without a fourth argument the clip's own interpolation (2) goes on.
      {"anim_generate_sample", "RA5", "generate_sample", "R52", true},
      {"anim_generate_sample", "RA50", "generate_sample", "R50", true},
      {"anim_generate_sample", "RA5U", "generate_sample", "R5U", true},
  };
  RValue rig = TwoBoneRig();
  RValue undefined;
  RValue_ConstructUndefined(&undefined);
  for (const Row& row : rows) {
    RValue clip = NewClip();
    StandIn(clip, row.method);
    std::vector<RValue> values;
    for (const char* c = row.args; *c; ++c)
      values.push_back(*c == 'R' ? rig : *c == 'A' ? clip : *c == 'U' ? undefined : RValue(*c - '0'));
    seen = Seen{};
    const RValue* function = GlobalValue(row.function);
    ASSERT_NE(function, nullptr) << row.function;
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue got;
    RValue_ConstructUndefined(&got);
    CInstance* global = AsInstance(Object_GlobalObject());
    Method_Call(global, global, got, static_cast<int>(pointers.size()), *function, pointers.data());

    ASSERT_EQ(seen.calls, 1) << row.function;
    EXPECT_EQ(seen.self, clip.obj) << row.function;
    const std::string passed = row.passed;
    ASSERT_EQ(seen.args.size(), passed.size()) << row.function;
    for (size_t i = 0; i < passed.size(); ++i) {
      const RValue& a = seen.args[i];
      if (passed[i] == 'R')
        EXPECT_EQ(a.obj, rig.obj) << row.function << " argument " << i;
      else if (passed[i] == 'U')
        EXPECT_EQ(a.Kind(), VALUE_UNDEFINED) << row.function << " argument " << i;
      else
        EXPECT_EQ(a.real, passed[i] - '0') << row.function << " argument " << i;
    }
    if (row.keeps)
      EXPECT_EQ(got.real, 77) << row.function;
    else
      EXPECT_EQ(got.Kind(), VALUE_UNDEFINED) << row.function;
  }
}

TEST_F(ClipInterfaceTest, MembersAreReadAndStoredUnchanged) {
  RValue clip = CallGlobalMethod("anim_create", {RValue("jump")});
  ASSERT_EQ(clip.Kind(), VALUE_OBJECT);
  EXPECT_STREQ(CallGlobalMethod("anim_get_name", {clip}).Text(), "jump");
  const double speed = Member(clip, "playSpeed").real;
  const struct {
    const char* setter;
    const char* getter;
    const char* member;
    RValue value;
  } rows[] = {
      {"anim_set_name", "anim_get_name", "name", RValue(3)},
      {"anim_set_playtime", "anim_get_playtime", "playTime", RValue(2000)},
      {"anim_set_loop", "anim_get_loop", "loop", RValue("yes")},
      {"anim_set_interpolation", "anim_get_interpolation", "interpolation", RValue(7.5)},
      {"anim_set_sample_frame_multiplier", "anim_get_sample_frame_multiplier", "sampleFrameMultiplier",
       RValue(-1)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CallGlobalMethod(row.setter, {clip, row.value}).Kind(), VALUE_UNDEFINED) << row.setter;
    RValue stored = Member(clip, row.member);
    RValue got = CallGlobalMethod(row.getter, {clip});
    EXPECT_EQ(stored.Kind(), row.value.Kind()) << row.setter;
    EXPECT_EQ(got.Kind(), row.value.Kind()) << row.getter;
    if (row.value.Kind() == VALUE_STRING)
      EXPECT_STREQ(got.Text(), row.value.Text());
    else
      EXPECT_EQ(got.real, row.value.real) << row.getter;
  }
  EXPECT_EQ(Member(clip, "playSpeed").real, speed);  // not recomputed

  // The grid's rows, not the member keyframeNum.
  Call(clip, "keyframe_add", {RValue(0.5)});
  Call(clip, "keyframe_add", {RValue(0.25)});
  SetMember(clip, "keyframeNum", RValue(9));
  EXPECT_EQ(CallGlobalMethod("anim_get_keyframe_num", {clip}).real, 2);

  // The file's binder made the constructor and 33 functions.
  for (const char* name : {"pmf_anim", "anim_write_to_buffer", "anim_read_from_buffer", "_anim_update"}) {
    const RValue* v = GlobalValue(name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_NE(Value_GetMethod(v), nullptr) << name;
  }
}

}  // namespace
