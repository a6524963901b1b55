// Instance pose editing: each method is the one pose script of its kind on
// the instance's rig and sample, degrees turned into radians; every
// changing method refuses while fast sampling, and the node queries still
// answer from the shared frame.
#include <cmath>
#include <functional>

#include "game/pose/pose_scripts.h"
#include "game/sample/sample_scripts.h"
#include "instance_env.h"

namespace {

class InstanceEditing : public InstanceTest {
 protected:
  void SetUp() override {
    if (Code_Function_FindBuiltin("matrix_build_identity") < 0) Graphics3D_RegisterBuiltins();
    InstanceTest::SetUp();
    model_ = Character();
    ASSERT_EQ(model_.Kind(), VALUE_OBJECT);
    rig_ = Member(model_, "rig");
  }
  // An instance posed a quarter into the looping clip.
  RValue Posed() const {
    const RValue a = NewInstance(model_);
    Put(a, "timer", RValue(0.25));
    Play(a, "walk", 0, 1, false);
    Step(a);
    return a;
  }
  static RValue Copy(const RValue& sample) { return Numbers(Reals(sample)); }

  RValue model_, rig_;
};

// What each changing method is, as a direct call of its pose script on a
// copy of the pose: (rig, sample, source sample) -> the script's result.
struct Edit {
  const char* method;
  std::vector<RValue> args;
  std::function<RValue(const RValue&, const RValue&, const RValue&)> direct;
  bool keepsResult;  // fix and normalize pass the script's result on
};

std::vector<Edit> Edits() {
  constexpr double kPi = 3.14159265358979323846;
  using R = const RValue&;
  auto turn = [](TQL_CompiledFunction script, double radians, bool flag) {
    return [=](R rig, R s, R) {
      return flag ? GameTest::Run(script, {rig, RValue(2), s, RValue(radians), RValue(true)})
                  : GameTest::Run(script, {rig, RValue(2), s, RValue(radians)});
    };
  };
  return {
      {"node_yaw", {RValue(2), RValue(30)}, turn(tql_Script_sample_node_yaw, kPi / 6, true), false},
      {"node_pitch", {RValue(2), RValue(30)}, turn(tql_Script_sample_node_pitch, kPi / 6, true), false},
      {"node_roll", {RValue(2), RValue(30)}, turn(tql_Script_sample_node_roll, kPi / 6, true), false},
      {"node_rotate_x",
       {RValue(2), RValue(90)},
       turn(tql_Script_sample_node_rotate_x, kPi / 2, false),
       false},
      {"node_rotate_x",
       {RValue(2), RValue(-45)},
       turn(tql_Script_sample_node_rotate_x, -kPi / 4, false),
       false},
      {"node_rotate_y",
       {RValue(2), RValue(60)},
       turn(tql_Script_sample_node_rotate_y, kPi / 3, false),
       false},
      {"node_rotate_z",
       {RValue(2), RValue(60)},
       turn(tql_Script_sample_node_rotate_z, kPi / 3, false),
       false},
      // The axis goes on as given, not normalised.
      {"node_rotate",
       {RValue(2), RValue(90), RValue(0), RValue(0), RValue(2)},
       [](R rig, R s, R) {
         return GameTest::Run(
             tql_Script_sample_node_rotate_axis,
             {rig, RValue(2), s, RValue(kPi / 2), RValue(0), RValue(0), RValue(2), RValue(true)});
       },
       false},
      {"node_drag",
       {RValue(3), RValue(30), RValue(5), RValue(0), RValue(true)},
       [](R rig, R s, R) {
         return GameTest::Run(tql_Script_sample_node_drag,
                              {rig, RValue(3), s, RValue(30), RValue(5), RValue(0), RValue(true)});
       },
       false},
      {"node_move_ik",
       {RValue(3), RValue(25), RValue(6), RValue(0), RValue(false), RValue(true)},
       [](R rig, R s, R) {
         return GameTest::Run(tql_Script_sample_node_move, {rig, RValue(3), s, RValue(25), RValue(6),
                                                            RValue(0), RValue(false), RValue(true)});
       },
       false},
      {"node_move_ik_fast",
       {RValue(3), RValue(25), RValue(6), RValue(0), RValue(false), RValue(true)},
       [](R rig, R s, R) {
         return GameTest::Run(tql_Script_sample_node_move_fast, {rig, RValue(3), s, RValue(25), RValue(6),
                                                                 RValue(0), RValue(false), RValue(true)});
       },
       false},
      {"splice_branch",
       {RValue(), RValue(2), RValue(0.5)},  // the source instance is filled in
       [](R rig, R s, R source) {
         return GameTest::Run(tql_Script_sample_splice_branch, {rig, RValue(2), s, source, RValue(0.5)});
       },
       false},
      {"fix",
       {},
       [](R rig, R s, R) {
         return GameTest::Run(tql_Script_sample_fix, {rig, s});
       },
       true},
      {"normalize", {}, [](R, R s, R) { return GameTest::Run(tql_Script_sample_normalize, {s}); }, true},
  };
}

TEST_F(InstanceEditing, EachMethodIsItsPoseScriptWithRadians) {
  const RValue source = NewInstance(model_);
  Play(source, "dying", 0, 1, false);
  Step(source);
  for (Edit& e : Edits()) {
    const RValue a = Posed();
    if (std::string(e.method) == "splice_branch") e.args[0] = source;
    RValue expected = Copy(Member(a, "sample"));
    RValue want;
    EXPECT_EQ(ErrorOf([&] { want = e.direct(rig_, expected, Member(source, "sample")); }), "") << e.method;
    SCOPED_TRACE(e.method);
    RValue got;
    EXPECT_EQ(ErrorOf([&] { got = Call(a, e.method, e.args); }), "");
    ExpectNearAll(Reals(Member(a, "sample")), Reals(expected), 1e-12);
    if (e.keepsResult) {
      EXPECT_EQ(got.Kind(), want.Kind());
    } else {
      EXPECT_TRUE(tql::IsAbsent(got)) << "the result is left undefined";
    }
    EXPECT_EQ(Real(a, "timer"), 0.25) << "no playback member changes";
  }
  // A splice from itself works on one array for both poses.
  const RValue a = Posed();
  const std::vector<double> before = Reals(Member(a, "sample"));
  Call(a, "splice_branch", {a, RValue(2), RValue(1)});
  ExpectNearAll(Reals(Member(a, "sample")), before);
  // The turn shows in the pose: about x by 90 degrees at bone 1's end.
  const RValue turned = Posed();
  Call(turned, "node_rotate_x", {RValue(2), RValue(90)});
  const std::vector<double> s = Reals(Member(turned, "sample"));
  EXPECT_NEAR(s[8 * 1 + 0], std::sin(3.14159265358979323846 / 4), 1e-9);

  // The two-bone solves on the rig as the model file gave it (its parents
  // are integers there): the fast one lands the chain's end on a point in
  // reach, the exact one brings it nearer from the straight bind chain.
  const std::vector<double> target = {25, 6, 0};
  auto distance = [&](const RValue& inst) {
    const std::vector<double> p = Reals(Call(inst, "node_get_position", {RValue(3)}));
    return std::hypot(p[0] - target[0], p[1] - target[1], p[2] - target[2]);
  };
  for (const char* method : {"node_move_ik", "node_move_ik_fast"}) {
    SCOPED_TRACE(method);
    const RValue idle = NewInstance(model_);
    const double before = distance(idle);
    EXPECT_EQ(ErrorOf([&] {
                Call(idle, method,
                     {RValue(3), RValue(target[0]), RValue(target[1]), RValue(target[2]), RValue(false),
                      RValue(true)});
              }),
              "");
    EXPECT_LT(distance(idle), before / 2);
    if (std::string(method) == "node_move_ik_fast") {
      EXPECT_NEAR(distance(idle), 0, 1e-6);
    }
  }
}

TEST_F(InstanceEditing, EveryChangeIsRefusedWhileFastSamplingAndTheQueriesStillAnswer) {
  const RValue source = Posed();
  for (Edit& e : Edits()) {
    const RValue a = Posed();
    Call(a, "fast_sampling", {RValue(true)});
    Step(a);
    if (std::string(e.method) == "splice_branch") e.args[0] = source;
    const RValue frame = Member(a, "sample");
    const std::vector<double> before = Reals(frame);
    Messages();
    const RValue refused = Call(a, e.method, e.args);
    SCOPED_TRACE(e.method);
    EXPECT_EQ(refused.Kind(), VALUE_BOOL);
    EXPECT_TRUE(tql::Truthy(refused));
    EXPECT_EQ(Messages(), "Error in PMF instance: Can't edit fast-sampling instance!\n");
    EXPECT_EQ(Member(a, "sample").array, frame.array);
    EXPECT_EQ(Reals(frame), before);
  }

  // The queries read the shared frame, each into a new array.
  const RValue a = Posed();
  Call(a, "fast_sampling", {RValue(true)});
  Put(a, "timer", RValue(0.3));  // nearest to the strip's middle frame
  Step(a);
  const RValue frame = Member(a, "sample");
  RValue dq = Call(a, "node_get_dq", {RValue(2)});
  ExpectNearAll(Reals(dq),
                Reals(Run(tql_Script_sample_get_node_dq, {rig_, RValue(2), frame, RValue_Undefined})));
  EXPECT_NE(dq.array, Call(a, "node_get_dq", {RValue(2)}).array);
  dq.array->items[0].real = 9;
  EXPECT_NE(Reals(Call(a, "node_get_dq", {RValue(2)}))[0], 9) << "the pose is not the answer";
  ExpectNearAll(Reals(Call(a, "node_get_matrix", {RValue(3)})),
                Reals(Run(tql_Script_sample_get_node_matrix, {rig_, RValue(3), frame, RValue_Undefined})));
  ExpectNearAll(Reals(Call(a, "node_get_position", {RValue(2)})),
                Reals(Run(tql_Script_sample_get_node_position, {rig_, RValue(2), frame})));
  // The slide of bone 1 moves node 2 away from its bind place at (20, 0, 0).
  EXPECT_GT(Reals(Call(a, "node_get_position", {RValue(2)}))[0], 20);

  // Once fast sampling is off the same call goes through.
  Call(a, "fast_sampling", {RValue(false)});
  Messages();
  EXPECT_TRUE(tql::IsAbsent(Call(a, "node_yaw", {RValue(2), RValue(10)})));
  EXPECT_EQ(Messages(), "");
}

}  // namespace
