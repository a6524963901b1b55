// A rigid transform or a shift applied to a node's bone and its branch,
// checked against products computed with the math library.
#include "pose/pose_env.h"

namespace {

using BranchWalkTest = PoseTest;

const Reals8 kIdentity = {0, 0, 0, 1, 0, 0, 0, 0};

RValue Transform(const RValue& rig, double node, const RValue& sample, const RValue& dq, bool carry) {
  return GameTest::Run(tql_Script_sample_node_transform, {rig, RValue(node), sample, dq, RValue(carry)});
}
RValue Translate(const RValue& rig, double node, const RValue& sample, double x, double y, double z,
                 bool carry) {
  return GameTest::Run(tql_Script_sample_node_translate,
                       {rig, RValue(node), sample, RValue(x), RValue(y), RValue(z), RValue(carry)});
}

// Bones of the arm rig: node 1 is bone 0, 2 is 1, 3 is 2, 5 is 3, 6 is 4.
TEST_F(BranchWalkTest, CarriedTransformTurnsTheWholeBranchAsOneBody) {
  const RValue rig = ArmRig();
  const Reals8 q = Pose(0.8, 0.3, 0.9, 0.2, 0.4, -0.1, 0.6);
  const struct {
    double node;
    std::vector<int> bones;  // the bones that get q on their left
  } cases[] = {{2, {1, 2, 3}}, {4, {3}}, {1, {0, 1, 2, 3, 4}}, {3, {2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    RValue sample = ArmPose(rig);
    const RValue before = Copy(sample);
    const RValue out = Transform(rig, c.node, sample, Array(q), true);
    EXPECT_EQ(out.array, sample.array);
    for (int b = 0; b < 5; ++b) {
      const bool moved = std::find(c.bones.begin(), c.bones.end(), b) != c.bones.end();
      ExpectNearAll(BoneOf(sample, b), moved ? Mul(q, BoneOf(before, b)) : BoneOf(before, b), 1e-12);
    }
  }
  // The identity changes nothing, carried or not.
  for (bool carry : {true, false}) {
    RValue sample = ArmPose(rig);
    const std::vector<double> before = Reals(sample);
    Transform(rig, 1, sample, Array(kIdentity), carry);
    ExpectNearAll(Reals(sample), before, 1e-15);
  }
}

TEST_F(BranchWalkTest, UncarriedTransformTurnsOneBoneAndShiftsTheBranchBelow) {
  const RValue rig = ArmRig();
  const Reals8 q = Pose(-1.1, 0.5, 0.1, 0.8, 0.2, 0.3, -0.4);
  RValue sample = ArmPose(rig);
  const RValue before = Copy(sample);
  const std::vector<double> q4 = Reals(Scratch("AnimTempQ4"));
  Transform(rig, 2, sample, Array(q), false);
  EXPECT_EQ(Reals(Scratch("AnimTempQ4")), q4);
  // Node 2's bone gets q; AnimTempQ1 and AnimTempQ2 hold its world
  // transform before and after.
  ExpectNearAll(BoneOf(sample, 1), Mul(q, BoneOf(before, 1)), 1e-12);
  ExpectNearAll(Reals(Scratch("AnimTempQ1")), World(rig, 2, before), 1e-12);
  ExpectNearAll(Reals(Scratch("AnimTempQ2")), World(rig, 2, sample), 1e-12);
  // Everything below keeps its world rotation and moves by node 2's
  // displacement, through the free node 4 down to bone 5; bones 0 and 4
  // (nodes 1 and 6) stay.
  const std::vector<double> moved = Minus(PositionIn(rig, 2, sample), PositionIn(rig, 2, before));
  for (int node : {3, 5}) {
    SCOPED_TRACE(node);
    ExpectNearAll(Rotation(World(rig, node, sample)), Rotation(World(rig, node, before)), 1e-12);
    ExpectNearAll(Minus(PositionIn(rig, node, sample), PositionIn(rig, node, before)), moved, 1e-12);
  }
  ExpectNearAll(BoneOf(sample, 0), BoneOf(before, 0), 0);
  ExpectNearAll(BoneOf(sample, 4), BoneOf(before, 4), 0);
  // A leaf bone: only its own entry.
  RValue leaf = ArmPose(rig);
  const RValue leafBefore = Copy(leaf);
  Transform(rig, 3, leaf, Array(q), false);
  for (int b = 0; b < 5; ++b)
    ExpectNearAll(BoneOf(leaf, b), b == 2 ? Mul(q, BoneOf(leafBefore, b)) : BoneOf(leafBefore, b), 1e-12);
  // A free node hands q on: its bone child is transformed, not shifted.
  RValue free = ArmPose(rig);
  const RValue freeBefore = Copy(free);
  Transform(rig, 4, free, Array(q), false);
  ExpectNearAll(BoneOf(free, 3), Mul(q, BoneOf(freeBefore, 3)), 1e-12);
}

// A free node hands the very dq array to each child, and each child reads
// it when its turn comes: handed AnimTempQ1, the second bone reads what the
// first wrote there, its own world transform before the change.
TEST_F(BranchWalkTest, EachNodeReadsTheTransformWhenItsTurnComes) {
  RValue rig = NewRig();
  Add(rig, 0, 0, 0, -1, false);
  Add(rig, 0, 0, 1, 0, true);
  Add(rig, 1, 0, 0, 0, true);
  Add(rig, 0, 1, 0, 0, true);
  RValue sample = TurnedPose(rig, {{1, 0.3, -0.2, 0.5}, {2, -0.4, 0.6, 0.1}});
  const RValue before = Copy(sample);
  const Reals8 q = Pose(0.8, 0.3, 0.9, 0.2, 0.4, -0.1, 0.6);
  const RValue& scratch = Scratch("AnimTempQ1");
  for (int k = 0; k < 8; ++k) scratch.array->items[k] = RValue(q[k]);
  Transform(rig, 0, sample, scratch, false);
  ExpectNearAll(BoneOf(sample, 0), Mul(q, BoneOf(before, 0)), 1e-12);
  const Reals8 firstBefore = World(rig, 1, before), secondBefore = World(rig, 2, before);
  ExpectNearAll(BoneOf(sample, 1), Mul(firstBefore, BoneOf(before, 1)), 1e-12);
  ExpectNearAll(BoneOf(sample, 2), Mul(secondBefore, BoneOf(before, 2)), 1e-12);
}

TEST_F(BranchWalkTest, TranslationShiftsBonesAndKeepsTheirRotation) {
  const RValue rig = ArmRig();
  const std::vector<double> shift = {0.3, -0.7, 1.2};
  const struct {
    double node;
    bool carry;
    std::vector<int> nodes;  // the nodes moved by the shift
  } cases[] = {{2, true, {2, 3, 5}}, {2, false, {2}}, {4, false, {5}}, {1, true, {1, 2, 3, 5, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node + (c.carry ? 0.5 : 0));
    RValue sample = ArmPose(rig);
    const RValue before = Copy(sample);
    const RValue out = Translate(rig, c.node, sample, shift[0], shift[1], shift[2], c.carry);
    EXPECT_EQ(out.array, sample.array);
    for (int node : {1, 2, 3, 5, 6}) {
      const bool moved = std::find(c.nodes.begin(), c.nodes.end(), node) != c.nodes.end();
      ExpectNearAll(Rotation(World(rig, node, sample)), Rotation(World(rig, node, before)), 0);
      ExpectNearAll(Minus(PositionIn(rig, node, sample), PositionIn(rig, node, before)),
                    moved ? shift : std::vector<double>{0, 0, 0}, 1e-12);
    }
  }
  RValue sample = ArmPose(rig);
  const std::vector<double> before = Reals(sample);
  Translate(rig, 1, sample, 0, 0, 0, true);
  EXPECT_EQ(Reals(sample), before);
}

TEST_F(BranchWalkTest, BadInputEndsInTheRuntimesErrorsWithEarlierBonesWritten) {
  const RValue rig = ArmRig();
  RValue sample = ArmPose(rig);
  const std::vector<double> before = Reals(sample);
  EXPECT_EQ(ErrorOf([&] { Transform(rig, 9, sample, Array(kIdentity), true); }),
            "trying to index variable that is not an array");
  EXPECT_EQ(ErrorOf([&] { Translate(rig, 9, sample, 1, 2, 3, true); }),
            "trying to index variable that is not an array");
  EXPECT_EQ(ErrorOf([&] { Transform(rig, 2, sample, RValue(3.0), true); }),
            "trying to index variable that is not an array");
  EXPECT_EQ(Reals(sample), before);
  // A sample holding bones 0 to 2 only: the walk from node 1 writes bones 0,
  // 1 and 2 (nodes 1, 2, 3) and stops at node 5's bone 3.
  RValue shortSample = Array(std::vector<double>(before.begin(), before.begin() + 24));
  const Reals8 q = Pose(0.5, 0, 0, 1, 0, 0, 0);
  EXPECT_EQ(ErrorOf([&] { Transform(rig, 1, shortSample, Array(q), true); }),
            "index out of bounds request 24 maximum size is 24");
  for (int b = 0; b < 3; ++b) ExpectNearAll(BoneOf(shortSample, b), Mul(q, BoneOf(sample, b)), 1e-12);
  // A shift that is no number fails at the first bone, before any write.
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_node_translate,
                  {rig, RValue(1), sample, RValue(RValue::EmptyKind{VALUE_UNDEFINED}), RValue(0), RValue(0)});
            }).rfind("REAL argument", 0),
            0u);
  EXPECT_EQ(Reals(sample), before);
}

TEST_F(BranchWalkTest, AChainOfTwentyThousandNodesIsWalkedWithoutTheNativeStack) {
  constexpr int kNodes = 20000;
  std::vector<HandNode> chain;
  for (int i = 0; i < kNodes; ++i) chain.push_back({0, 0, 0.01 * i, i - 1, i > 0});
  const RValue rig = HandRig(chain, false);
  RValue sample = BindSample(rig);
  const Reals8 q = Pose(0.3, 0, 1, 0, 1, 2, 3);
  Transform(rig, 1, sample, Array(q), true);
  Translate(rig, 1, sample, 1, 0, 0, true);
  // The last bone got q and then the shift.
  const Reals8 expected = Mul(Pose(0, 1, 0, 0, 1, 0, 0), q);
  ExpectNearAll(BoneOf(sample, kNodes - 2), expected, 1e-12);
  ExpectNearAll(BoneOf(sample, 0), expected, 1e-12);
}

TEST_F(BranchWalkTest, ABranchThatLeadsBackIntoItselfStopsTheWalk) {
  const RValue rig = HandRig({{0, 0, 0, -1, false}, {0, 0, 1, 0, true}, {0, 0, 2, 1, true}});
  // Node 2 lists node 1 among its children, as a record edited by hand may.
  RValue children = Entry(Node(rig, 2), kChildren);
  Builtin("array_push", {children, RValue(1)});
  ASSERT_EQ(Reals(Entry(Node(rig, 2), kChildren)), std::vector<double>{1});
  RValue sample = BindSample(rig);
  Translate(rig, 1, sample, 1, 0, 0, true);
  EXPECT_NE(DebugNotes().find("sample_node_translate: the branch below node 1 leads back into itself"),
            std::string::npos);
}

}  // namespace
