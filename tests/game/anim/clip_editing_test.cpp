// Keyframe editing keeps one row per time in ascending order; the node
// access turns keyframes into world transforms and back; the text form.
#include <cmath>

#include "clip_env.h"

namespace {

using ClipEditingTest = ClipTest;

TEST_F(ClipEditingTest, EditingKeepsRowsUniqueAndSorted) {
  RValue clip = ClipAt({0, 0.25, 0.75}, true, 2);
  SetPoseDQ(clip, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(Call(clip, "keyframe_add", {RValue(0.5)}).real, 2);
  EXPECT_EQ(Times(clip), (std::vector<double>{0, 0.25, 0.5, 0.75}));
  EXPECT_EQ(PoseDQ(clip, 3, 0), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));  // moved with its time
  EXPECT_EQ(PoseDQ(clip, 2, 1), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0}));
  // An existing time gives its row and keeps its pose.
  EXPECT_EQ(Call(clip, "keyframe_add", {RValue(0.75)}).real, 3);
  EXPECT_EQ(Member(clip, "keyframeNum").real, 4);
  EXPECT_EQ(PoseDQ(clip, 3, 0), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Times are floored to thousandths and clamped below 1.
  RValue edges = ClipAt({1, -0.5, 0.12345}, true);
  ExpectNearAll(Times(edges), {0, 0.123, 0.999}, 1e-12);

  // delete keeps the order; duplicate copies values; clear resets.
  Call(clip, "keyframe_delete", {RValue(0)});
  EXPECT_EQ(Times(clip), (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_EQ(Height(clip), 3);
  EXPECT_EQ(Call(clip, "keyframe_duplicate", {RValue(2), RValue(0.1)}).real, 0);
  EXPECT_EQ(PoseDQ(clip, 0, 0), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
  SetPoseDQ(clip, 0, 0, {0, 0, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(PoseDQ(clip, 3, 0), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Call(clip, "keyframe_duplicate", {RValue(0), RValue(0.5004)}).real, 2);  // already there
  EXPECT_EQ(Height(clip), 4);
  // Rows that do not exist change nothing.
  for (double missing : {-1e9, -1.0, 4.0, 1e9}) Call(clip, "keyframe_delete", {RValue(missing)});
  EXPECT_EQ(Height(clip), 4);
  Call(clip, "keyframe_clear", {RValue(3)});
  EXPECT_EQ(PoseDQ(clip, 3, 0), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Times(clip)[3], 0.75);

  // set_time: unrounded, clamped, refused on a taken time, and the rows
  // sorted again when the keyframe passes a neighbour.
  SetPoseDQ(clip, 0, 1, {9, 9, 9, 9, 9, 9, 9, 9});
  Call(clip, "keyframe_set_time", {RValue(0), RValue(0.6)});
  EXPECT_EQ(Times(clip), (std::vector<double>{0.25, 0.5, 0.6, 0.75}));
  EXPECT_EQ(PoseDQ(clip, 2, 1), std::vector<double>(8, 9));
  Call(clip, "keyframe_set_time", {RValue(2), RValue(0.5)});
  EXPECT_EQ(Times(clip), (std::vector<double>{0.25, 0.5, 0.6, 0.75}));
  Call(clip, "keyframe_set_time", {RValue(0), RValue(1.2)});
  EXPECT_EQ(Times(clip), (std::vector<double>{0.5, 0.6, 0.75, 0.99999}));
  Call(clip, "keyframe_set_time", {RValue(0), RValue(0.3337)});
  EXPECT_EQ(Times(clip)[0], 0.3337);
  EXPECT_EQ(Reals(Call(clip, "keyframe_get_linear", {RValue(0.55)})),
            (std::vector<double>{0, 1, (0.55 - 0.3337) / (0.6 - 0.3337)}));
}

TEST_F(ClipEditingTest, NodeAccessMatchesTheBindPoseAndStoresSamples) {
  RValue rig = TwoBoneRig();
  RValue clip = ClipAt({0, 0.5}, true, 3);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ExpectNearAll(Reals(Call(clip, "keyframe_get_node_dq", {rig, RValue(0), RValue(n)})),
                  NodeReals(rig, n, kWorldDQ));
  }
  ExpectNearAll(Reals(Call(clip, "keyframe_get_node_position", {rig, RValue(1), RValue(2)})), {1, 2, 0});
  // Node indices at or within the epsilon of 0 and below give the root.
  RValue rootTurned = ClipAt({0}, true, 3);
  SetPoseDQ(rootTurned, 0, 0, {0, 0, 0.6, 0.8, 0.1, 0.2, 0, 0});
  const std::vector<double> root =
      Reals(Call(rootTurned, "keyframe_get_node_dq", {rig, RValue(0), RValue(0)}));
  for (double node : {-1.0, 0.000001})
    EXPECT_EQ(Reals(Call(rootTurned, "keyframe_get_node_dq", {rig, RValue(0), RValue(node)})), root) << node;
  EXPECT_EQ(Reals(Call(clip, "keyframe_get_node_matrix", {rig, RValue(1), RValue(2)})).size(), 16u);
  Messages();
  EXPECT_TRUE(Call(clip, "keyframe_get_node_dq", {rig, RValue(3), RValue(1)}).IsUndefined());
  EXPECT_EQ(Messages(),
            "Error in script keyframe_get_node_dq: Trying to read from non-existing keyframe 3\n");

  // A sample turning bone 1 a quarter about its joint goes into a cleared
  // keyframe and comes back as the same sample (each bone up to sign).
  RValue sample = Call(clip, "generate_sample", {rig, RValue(0)});
  const double len = NodeReal(rig, 1, boneLength);
  const double h = std::sqrt(0.5);
  SetPoseDQ(clip, 1, 1, {0, 0, h, h, 0, h * len, 0, 0});
  RValue turned = Call(clip, "generate_sample", {rig, RValue(0.5), RValue(0)});
  Call(clip, "keyframe_clear", {RValue(1)});
  Call(clip, "keyframe_set_from_sample", {rig, RValue(1), turned});
  std::vector<double> again = Reals(Call(clip, "generate_sample", {rig, RValue(0.5), RValue(0)}));
  std::vector<double> want = Reals(turned);
  for (size_t b = 0; b + 8 <= again.size(); b += 8)
    if (again[b + 3] * want[b + 3] < 0)
      for (size_t k = b; k < b + 8; ++k) again[k] = -again[k];
  ExpectNearAll(again, want);
  // A displaced bone comes back turned about its joint at its bind length.
  std::vector<double> moved = Reals(turned);
  moved[12] += 0.3;  // bone 2 (node 2) pushed off its joint
  Call(clip, "keyframe_set_from_sample", {rig, RValue(1), Numbers(moved)});
  const std::vector<double> k2 = PoseDQ(clip, 1, 2);
  const double len2 = NodeReal(rig, 2, boneLength);
  EXPECT_NEAR(k2[4], 0, 1e-12);
  EXPECT_NEAR(k2[7], 0, 1e-12);
  EXPECT_NEAR(k2[5], k2[2] * len2, 1e-9);
  EXPECT_NEAR(k2[6], -k2[1] * len2, 1e-9);
  // The bind sample stores identities.
  Call(clip, "keyframe_set_from_sample", {rig, RValue(1), sample});
  for (int n = 0; n < 3; ++n) ExpectNearAll(PoseDQ(clip, 1, n), {0, 0, 0, 1, 0, 0, 0, 0});
  // The world transforms go into the shared scratch array, one per node.
  const RValue* world = GlobalValue("AnimTempWorldDQ");
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->Kind(), static_cast<uint32_t>(VALUE_ARRAY));
  EXPECT_EQ(world->array->length, 3);
  // A sample that stops before node 2: node 2 keeps its array's last world
  // transform (the bind one), not node 1's.
  std::vector<double> shortSample = Reals(sample);
  shortSample.resize(16);
  Call(clip, "keyframe_set_from_sample", {rig, RValue(1), Numbers(shortSample)});
  ExpectNearAll(PoseDQ(clip, 1, 2), {0, 0, 0, 1, 0, 0, 0, 0});
  // Setting a node's world transform in a keyframe: the node is turned onto
  // it and its parent swung to the point one bone behind, so the keyframe
  // holds the node there. Here the point behind lies at the parent's bone
  // length from the root.
  Call(clip, "keyframe_set_node_dq", {rig, RValue(7), RValue(1), Numbers({0, 0, 0, 1, 0, 0, 0, 0})});
  EXPECT_EQ(Messages(),
            "Error in script anim_keyframe_set_node_dq: Trying to modify non-existing keyframe 7\n");
  const double turn = 2.1;
  const std::vector<double> behind = {len * std::cos(0.4), len * std::sin(0.4), 0};
  const std::vector<double> at = {behind[0] + len2 * std::cos(turn), behind[1] + len2 * std::sin(turn), 0};
  const RValue target = Run(tql_Script_pmf_dq_create, {RValue(turn), RValue(0), RValue(0), RValue(1),
                                                       RValue(at[0]), RValue(at[1]), RValue(at[2])});
  Call(clip, "keyframe_set_node_dq", {rig, RValue(1), RValue(2), target, RValue(true), RValue(false)});
  std::vector<double> held = Reals(Call(clip, "keyframe_get_node_dq", {rig, RValue(1), RValue(2)}));
  if (held[3] * target.array->items[3].real < 0)
    for (double& v : held) v = -v;
  ExpectNearAll(held, Reals(target), 1e-9);
  EXPECT_EQ(Times(clip), (std::vector<double>{0, 0.5}));
}

// The node access leaves each step's product in the library's scratch
// globals, and the stored pose is normalised by the library's own script,
// so a sample of no number meets the square root's error.
TEST_F(ClipEditingTest, NodeAccessBuildsInTheScratchGlobalsAndNormalisesThroughTheLibrary) {
  RValue rig = TwoBoneRig();
  RValue clip = ClipAt({0}, true, 3);
  auto scratch = [](const char* name) {
    const RValue* v = GlobalValue(name);
    return v ? Reals(*v) : std::vector<double>{};
  };
  auto conjugate = [](std::vector<double> q) {
    for (int k : {0, 1, 2, 4, 5, 6}) q[k] = -q[k];
    return q;
  };
  // In the bind pose the last factor, the root's, is its local transform.
  Call(clip, "keyframe_get_node_dq", {rig, RValue(0), RValue(2)});
  ExpectNearAll(scratch("AnimTempQ4"), NodeReals(rig, 0, localDQ));
  // Storing the bind sample ends on node 2: Q3 is its parent's world
  // transform turned back, Q1 its local transform, Q2 the normalised
  // identity the pose receives.
  RValue sample = Call(clip, "generate_sample", {rig, RValue(0)});
  Call(clip, "keyframe_set_from_sample", {rig, RValue(0), sample});
  ExpectNearAll(scratch("AnimTempQ3"), conjugate(NodeReals(rig, 1, kWorldDQ)));
  ExpectNearAll(scratch("AnimTempQ1"), NodeReals(rig, 2, localDQ));
  ExpectNearAll(scratch("AnimTempQ2"), {0, 0, 0, 1, 0, 0, 0, 0});
  // A sample holding no number for node 1.
  std::vector<double> broken = Reals(sample);
  broken[8 + 3] = std::nan("");
  EXPECT_EQ(ErrorOf([&] {
              Call(clip, "keyframe_set_from_sample", {rig, RValue(0), Numbers(broken)});
            }),
            "Cannot apply sqrt to NaN");
}

TEST_F(ClipEditingTest, TextFormRoundTripsAndRefusesBadText) {
  RValue clip = ClipAt({0, 0.5}, true, 1);
  EXPECT_STREQ(Call(clip, "keyframe_get_string", {RValue(0)}).Text(), "KEYFRAME/0/0/0/1/0/0/0/0/");
  SetPoseDQ(clip, 0, 0, {0.000004, -0.000004, 0.999995, 1.00002, 2, -0.5, 0.70710678118, 1e-5 + 1e-6});
  const std::string text = Call(clip, "keyframe_get_string", {RValue(0)}).Text();
  EXPECT_EQ(text, "KEYFRAME/0/0/1/1.00002000/2.00000000/-0.50000000/0.70710678/0.00001100/");
  EXPECT_TRUE(tql::Truthy(Call(clip, "keyframe_set_from_string", {RValue(1.7), RValue(text.c_str())})));
  ExpectNearAll(PoseDQ(clip, 1, 0), {0, 0, 1, 1.00002, 2, -0.5, 0.70710678, 0.000011}, 1e-8);
  EXPECT_EQ(Times(clip)[1], 0.5);

  EXPECT_TRUE(tql::Truthy(Call(clip, "keyframe_set_from_string", {RValue(0), RValue("KEYFRAME/")})));
  EXPECT_EQ(CellOf(clip, 1, 0).array->length, 0);
  Call(clip, "keyframe_set_from_string", {RValue(0), RValue("KEYFRAME/1/2/3/4/5/6/7/8/9/10/11/12/")});
  EXPECT_EQ(CellOf(clip, 1, 0).array->length, 1);
  EXPECT_EQ(PoseDQ(clip, 0, 0), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

  Messages();
  for (const char* bad : {"keyframe/0/0/0/1/0/0/0/0/", " KEYFRAME/0/", "KEYFRAME"}) {
    EXPECT_FALSE(tql::Truthy(Call(clip, "keyframe_set_from_string", {RValue(0), RValue(bad)}))) << bad;
    EXPECT_EQ(Messages(),
              "Error in script keyframe_set_from_string: The given string does not contain a keyframe\n");
  }
  EXPECT_FALSE(tql::Truthy(Call(clip, "keyframe_set_from_string", {RValue(0), RValue(5)})));
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(PoseDQ(clip, 0, 0), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
  // A row outside the grid stores nothing and says so.
  EXPECT_FALSE(tql::Truthy(Call(clip, "keyframe_set_from_string", {RValue(5), RValue("KEYFRAME/")})));
  EXPECT_EQ(Height(clip), 2);
  EXPECT_TRUE(Call(clip, "keyframe_get_string", {RValue(5)}).IsUndefined());
  EXPECT_NE(Messages().find(
                "Error in script anim_keyframe_get_string: Trying to read from non-existing keyframe 5\n"),
            std::string::npos);
}

}  // namespace
