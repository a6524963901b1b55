// The clip's members and whole-clip methods, the keyframe lookups and the
// pose generated for a time.
#include <cmath>

#include "clip_env.h"
#include "core/errors/error.h"

namespace {

using ClipSamplingTest = ClipTest;

TEST_F(ClipSamplingTest, NewClipHoldsTheDefaultsAndTheWholeClipMethodsWork) {
  RValue clip = NewClip("run");
  EXPECT_STREQ(Member(clip, "name").Text(), "run");
  EXPECT_EQ(Member(clip, "keyframeNum").real, 0);
  EXPECT_EQ(Height(clip), 0);
  EXPECT_EQ(Builtin("ds_grid_width", {Member(clip, "keyframeGrid")}).real, 2);
  EXPECT_EQ(Member(clip, "interpolation").real, 2);
  EXPECT_TRUE(tql::Truthy(Member(clip, "loop")));
  EXPECT_EQ(Member(clip, "sampleFrameMultiplier").real, 5);
  EXPECT_EQ(Member(clip, "playTime").real, 1000);
  const double speed = Builtin("game_get_speed", {RValue(0)}).real;
  EXPECT_DOUBLE_EQ(Member(clip, "playSpeed").real, 1 / speed);
  SetMember(clip, "playTime", RValue(500));
  Call(clip, "update_playspeed");
  EXPECT_DOUBLE_EQ(Member(clip, "playSpeed").real, 1000.0 / 500 / speed);

  // update: 3 entries grow to 5 with identities; with nodeNum 2 all 3 stay.
  SetMember(clip, "nodeNum", RValue(3));
  Call(clip, "keyframe_add", {RValue(0.5)});
  SetPoseDQ(clip, 0, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  SetMember(clip, "nodeNum", RValue(5));
  Call(clip, "update");
  ASSERT_EQ(CellOf(clip, 1, 0).array->length, 5);
  EXPECT_EQ(PoseDQ(clip, 0, 2), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(PoseDQ(clip, 0, 4), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0}));
  SetMember(clip, "nodeNum", RValue(2));
  Call(clip, "update");
  EXPECT_EQ(CellOf(clip, 1, 0).array->length, 5);

  // duplicate: a deep copy named name + "2".
  SetMember(clip, "nodeNum", RValue(5));
  RValue copy = Call(clip, "duplicate");
  EXPECT_STREQ(Member(copy, "name").Text(), "run2");
  EXPECT_EQ(Times(copy), Times(clip));
  EXPECT_DOUBLE_EQ(Member(copy, "playSpeed").real, Member(clip, "playSpeed").real);
  SetPoseDQ(copy, 0, 2, {0, 0, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(PoseDQ(clip, 0, 2), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

  // trim keeps every second row at 0.5, repeats rows at 2.
  RValue four = ClipAt({0, 0.25, 0.5, 0.75}, true);
  Call(four, "trim", {RValue(0.5)});
  EXPECT_EQ(Times(four), (std::vector<double>{0, 0.5}));
  Call(four, "trim", {RValue(2)});
  EXPECT_EQ(Times(four), (std::vector<double>{0, 0, 0.5, 0.5}));
  EXPECT_EQ(Member(four, "keyframeNum").real, 4);
  // Steps of 1/3 end where their sum comes within the epsilon of 2.
  RValue two = ClipAt({0, 0.5}, true);
  Call(two, "trim", {RValue(3)});
  EXPECT_EQ(Times(two), (std::vector<double>{0, 0, 0, 0.5, 0.5, 0.5}));
  RValue none = NewClip();
  Call(none, "trim", {RValue(2)});
  EXPECT_EQ(Height(none), 0);
}

// An error inside a clip's method names the method's compiled function.
TEST_F(ClipSamplingTest, MethodErrorsNameTheCompiledFunction) {
  RValue clip = NewClip();
  SetMember(clip, "name", RValue_Undefined);  // duplicate's name + "2" refuses undefined
  std::string script;
  try {
    Call(clip, "duplicate");
  } catch (const KKTQLException& e) {
    const RValue* name =
        e.value.Kind() == VALUE_OBJECT ? KKObjectBase_FindVarRefByName(e.value.obj, "script") : nullptr;
    if (name && name->Kind() == VALUE_STRING) script = name->Text();
  }
  EXPECT_EQ(script,
            "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_11062_pmf_anim_tql_GlobalScript_pmf_anim");
}

TEST_F(ClipSamplingTest, LookupsFollowTheLoopAndEdgeRules) {
  struct Case {
    std::vector<double> times;
    bool loop;
    const char* method;
    double time;
    std::vector<double> want;
  } cases[] = {
      {{0, 0.2, 0.4}, true, "keyframe_get", 0.3, {1}},  // a tie goes to the earlier row
      {{0, 1}, true, "keyframe_get", 1, {0}},           // row 0 at distance 1 stops the scan
      {{0, 0.5}, false, "keyframe_get", 0.99, {1}},
      {{0, 0.5}, true, "keyframe_get_linear", 0.2, {0, 1, 0.4}},
      {{0, 0.5}, true, "keyframe_get_linear", 0.7, {1, 0, 0.4}},
      {{0, 0.5}, false, "keyframe_get_linear", 0.7, {1, 1, 0}},
      {{0.2, 0.6}, false, "keyframe_get_linear", 0.1, {1, 1, 0}},
      {{0, 0.5}, true, "keyframe_get_linear", 0.5, {1, 0, 0}},  // at a keyframe
      {{0, 0.5}, true, "keyframe_get_linear", 0, {0, 1, 0}},
      {{0, 0.5}, true, "keyframe_get_linear", 0.999, {1, 0, 0.998}},
      {{0, 0.3, 0.6}, true, "keyframe_get_quadratic", 0.8, {1, 2, 0, 1}},
      {{0, 0.3, 0.6}, true, "keyframe_get_quadratic", 0.1, {2, 0, 1, 0.5 + 0.1 / 0.3}},
      {{0, 0.3, 0.6}, true, "keyframe_get_quadratic", 0.3, {0, 1, 2, 0.5}},
      {{0, 0.3, 0.6}, false, "keyframe_get_quadratic", 0.7, {1, 2, 2, 0.5 + 0.1 / 0.4}},
      {{0, 0.3, 0.6}, false, "keyframe_get_quadratic", 0.9, {2, 2, 2, 0}},  // past the last span
      {{0, 0.3, 0.6}, false, "keyframe_get_quadratic", 0.1, {0, 0, 1, 0.5 + 0.1 / 0.3}},
      {{0, 0.3, 0.6}, false, "keyframe_get_quadratic", 0, {0, 0, 1, 0.5}},
      {{0.5}, true, "keyframe_get_quadratic", 0.5, {0, 0, 0, 1}},
      {{0.5}, true, "keyframe_get_quadratic", 0.2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RValue clip = ClipAt(c.times, c.loop);
    RValue got = Call(clip, c.method, {RValue(c.time)});
    std::vector<double> values = got.Kind() == VALUE_ARRAY ? Reals(got) : std::vector<double>{got.real};
    SCOPED_TRACE(std::string(c.method) + " at " + std::to_string(c.time));
    ExpectNearAll(values, c.want, 1e-9);
  }
}

// The hand computation: world DQ of each node = parent world * local bind *
// keyframe DQ, the sample = world * inverse bind, normalised.
std::vector<double> Mul(const std::vector<double>& a, const std::vector<double>& b) {
  return RigTest::Reals(RigTest::Run(tql_Script_pmf_dq_multiply, {RigTest::Numbers(a), RigTest::Numbers(b)}));
}
std::vector<double> Normalize(const std::vector<double>& a) {
  return RigTest::Reals(RigTest::Run(tql_Script_pmf_dq_normalize, {RigTest::Numbers(a)}));
}

TEST_F(ClipSamplingTest, GenerateSampleMatchesTheHandComposedPose) {
  RValue rig = TwoBoneRig();
  RValue clip = ClipAt({0, 0.5}, true, 3);
  const std::vector<double> turn =
      Reals(Run(tql_Script_pmf_dq_create,
                {RValue(M_PI / 2), RValue(0), RValue(0), RValue(1), RValue(0), RValue(0), RValue(0)}));
  ASSERT_EQ(turn.size(), 8u);
  SetPoseDQ(clip, 1, 1, turn);
  // Node 2 stores -identity in row 1: the sign check flips row 0 instead.
  SetPoseDQ(clip, 1, 2, {0, 0, 0, -1, 0, 0, 0, 0});
  const std::vector<double> id{0, 0, 0, 1, 0, 0, 0, 0};

  // (mode, time, amount of the turn): linear at a keyframe and halfway,
  // quadratic at the midpoint of the two keyframes (half of each).
  const struct { double mode, time, amount; } cases[] = {{1, 0, 0}, {1, 0.25, 0.5}, {2, 0.25, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.time));
    std::vector<double> keyed(8);
    for (int k = 0; k < 8; ++k) keyed[k] = id[k] + (turn[k] - id[k]) * c.amount;
    keyed = Normalize(keyed);
    std::vector<std::vector<double>> world(3);
    world[0] = Mul(Mul(NodeReals(rig, 0, kWorldDQ), NodeReals(rig, 0, localDQ)), id);
    world[1] = Mul(world[0], Mul(NodeReals(rig, 1, localDQ), keyed));
    world[2] = Mul(world[1], Mul(NodeReals(rig, 2, localDQ), id));
    std::vector<double> want;
    for (int n : {1, 2}) {
      std::vector<double> s = Normalize(Mul(world[n], NodeReals(rig, n, worldDQInverse)));
      want.insert(want.end(), s.begin(), s.end());
    }
    std::vector<double> got = Reals(Call(clip, "generate_sample", {rig, RValue(c.time), RValue(c.mode)}));
    // Node 2's sign is free: compare the transform up to the sign.
    if (got.size() == 16 && got[11] * want[11] < 0)
      for (int k = 8; k < 16; ++k) got[k] = -got[k];
    ExpectNearAll(got, want, 1e-9);
    // The world transforms are left in the shared scratch, one per node.
    const RValue* scratch = GlobalValue("AnimTempWorldDQ");
    ASSERT_TRUE(scratch && scratch->Kind() == VALUE_ARRAY);
    ASSERT_EQ(scratch->array->length, 3);
    for (int n = 0; n < 3; ++n) {
      std::vector<double> held = Reals(scratch->array->items[n]);
      double dot = 0;
      for (int k = 0; k < 4; ++k) dot += held[k] * world[n][k];
      if (dot < 0)
        for (double& v : held) v = -v;  // node 2's sign is free
      ExpectNearAll(held, world[n], 1e-9);
    }
  }
  EXPECT_EQ(PoseDQ(clip, 0, 2), (std::vector<double>{0, 0, 0, -1, 0, 0, 0, 0}));  // flipped in the clip

  // Times wrap: 1 and 3 are the end, -0.25 is 0.75.
  auto at = [&](double t) { return Reals(Call(clip, "generate_sample", {rig, RValue(t), RValue(1)})); };
  EXPECT_EQ(at(3), at(1));
  EXPECT_EQ(at(-0.25), at(0.75));
  // An unknown mode gives zeros; a rig without bones one identity.
  EXPECT_EQ(Reals(Call(clip, "generate_sample", {rig, RValue(0.2), RValue(3)})), std::vector<double>(16, 0));
  RValue bare = NewRig();
  Add(bare, 0, 0, 0, -1, false);
  EXPECT_EQ(Reals(Call(clip, "generate_sample", {bare, RValue(0.2)})), id);
  // A clip made for fewer nodes is brought to the rig's node count.
  RValue small = ClipAt({0}, true, 1);
  Reals(Call(small, "generate_sample", {rig, RValue(0)}));
  EXPECT_EQ(Member(small, "nodeNum").real, 3);
  EXPECT_EQ(PoseDQ(small, 0, 2), id);
}

}  // namespace
