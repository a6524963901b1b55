// Dragging one node of a pose towards a point, and bringing every bone of a
// sample back to a unit dual quaternion.
#include "pose_env.h"

namespace {

using NodeDragTest = PoseTest;

RValue Drag(const RValue& rig, double node, const RValue& sample, const std::vector<double>& to, bool carry) {
  return GameTest::Run(tql_Script_sample_node_drag, {rig, RValue(node), sample, RValue(to[0]), RValue(to[1]),
                                                     RValue(to[2]), RValue(carry)});
}

std::vector<double> Scaled(const std::vector<double>& v, double s) {
  std::vector<double> out;
  for (double x : v) out.push_back(x * s);
  return out;
}

TEST_F(NodeDragTest, ABoneNodeSwingsAboutItsParentAtItsLength) {
  const RValue rig = ArmRig();
  const double length = NodeReal(rig, 3, boneLength);
  const std::vector<std::vector<double>> targets = {{3, 1, 2}, {1.1, 0.3, 1.6}, {-2, -2, 0}};
  for (const std::vector<double>& target : targets)
    for (bool carry : {true, false}) {
      SCOPED_TRACE(target[0] + (carry ? 0.5 : 0));
      RValue sample = ArmPose(rig);
      const RValue before = Copy(sample);
      const std::vector<double> parent = PositionIn(rig, 2, sample);
      const std::vector<double> toward = Minus(target, parent);
      const std::vector<double> expected = Minus(Scaled(toward, length / Length(toward)), Scaled(parent, -1));
      const RValue out = Drag(rig, 3, sample, target, carry);
      ExpectNearAll(Reals(out), expected, 1e-12);
      ExpectNearAll(PositionIn(rig, 3, sample), expected, 1e-12);
      // Its frame's x axis points from the parent; the new rotation stays in
      // the old one's hemisphere; no other bone moved.
      const Reals8 world = World(rig, 3, sample);
      EXPECT_GE(Dot4(world, World(rig, 3, before)), 0);
      ExpectNearAll(Reals(Run(tql_Script_pmf_quat_get_to, {Array(Rotation(world))})),
                    Scaled(toward, 1 / Length(toward)), 1e-12);
      for (int b : {0, 1, 3, 4}) ExpectNearAll(BoneOf(sample, b), BoneOf(before, b), 0);
    }
  // A target on the parent, or straight along the old z axis from it,
  // leaves the sample as it was.
  RValue sample = ArmPose(rig);
  const std::vector<double> before = Reals(sample);
  const std::vector<double> parent = PositionIn(rig, 2, sample);
  EXPECT_TRUE(Drag(rig, 3, sample, parent, true).IsUndefined());
  const Reals8 world = World(rig, 3, sample);
  const std::vector<double> up = {
      2 * (world[0] * world[2] + world[1] * world[3]), 2 * (world[1] * world[2] - world[0] * world[3]),
      world[3] * world[3] - world[0] * world[0] - world[1] * world[1] + world[2] * world[2]};
  EXPECT_TRUE(Drag(rig, 3, sample, Minus(parent, Scaled(up, -2)), true).IsUndefined());
  EXPECT_EQ(Reals(sample), before);
}

TEST_F(NodeDragTest, ChildrenTurnWithTheNodeOrOnlyFollowIt) {
  const RValue rig = ArmRig();
  for (bool carry : {true, false}) {
    RValue sample = ArmPose(rig);
    const RValue before = Copy(sample);
    Drag(rig, 2, sample, {2, 1, 1}, carry);
    const Reals8 change = Mul(World(rig, 2, sample), Conj(World(rig, 2, before)));
    const std::vector<double> moved = Minus(PositionIn(rig, 2, sample), PositionIn(rig, 2, before));
    for (int node : {3, 5}) {
      SCOPED_TRACE(node + (carry ? 10 : 0));
      if (carry) {
        ExpectNearAll(World(rig, node, sample), Mul(change, World(rig, node, before)), 1e-12);
      } else {
        ExpectNearAll(Rotation(World(rig, node, sample)), Rotation(World(rig, node, before)), 1e-12);
        ExpectNearAll(Minus(PositionIn(rig, node, sample), PositionIn(rig, node, before)), moved, 1e-12);
      }
    }
  }
}

TEST_F(NodeDragTest, AFreeNodeMovesItsBranchByOneOffset) {
  const RValue rig = ArmRig();
  RValue sample = ArmPose(rig);
  const RValue before = Copy(sample);
  const std::vector<double> target = {0.5, 0.5, 0.5};
  const std::vector<double> offset = Minus(target, PositionIn(rig, 4, sample));
  EXPECT_TRUE(Drag(rig, 4, sample, target, false).IsUndefined());
  ExpectNearAll(PositionIn(rig, 4, sample), target, 1e-12);
  ExpectNearAll(Minus(PositionIn(rig, 5, sample), PositionIn(rig, 5, before)), offset, 1e-12);
  for (int b : {0, 1, 2, 4}) ExpectNearAll(BoneOf(sample, b), BoneOf(before, b), 0);
  // Nodes outside the rig: the very sample back, unchanged.
  for (double node : {-1.0, 7.0}) {
    const RValue out = Drag(rig, node, sample, target, true);
    EXPECT_EQ(out.array, sample.array);
  }
}

TEST_F(NodeDragTest, NormalisingMakesEveryWholeBlockUnit) {
  const struct {
    std::vector<double> block, expected;
  } blocks[] = {
      {{0, 0, 0, 2, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {{0, 0, 0, 2, 1, 0, 0, 1}, {0, 0, 0, 1, 0.5, 0, 0, 0}},
      {{1, 0, 0, 0, 2, 3, 0, 0}, {1, 0, 0, 0, 0, 3, 0, 0}},
      // Within the epsilon of unit length: the real part is kept and the
      // dual part scaled by the squared length.
      {{0, 0, 0, 1.000002, 1, 0, 0, 0}, {0, 0, 0, 1.000002, 1.000002 * 1.000002, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      // A dual part already perpendicular: the block is stored all the same.
      {{0, 0, 0, 2, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {{0, 3, 4, 0, 1, 0, 0, 0}, {0, 0.6, 0.8, 0, 0.2, 0, 0, 0}},
  };
  for (const auto& c : blocks) {
    RValue sample = Array(c.block);
    EXPECT_TRUE(Run(tql_Script_sample_normalize, {sample}).IsUndefined());
    ExpectNearAll(Reals(sample), c.expected, 1e-15);
  }
  // Whole blocks counted from the end; what is left at the front is not
  // read.
  for (int length : {0, 7, 17}) {
    SCOPED_TRACE(length);
    std::vector<double> values(length, 3);
    RValue sample = Array(values);
    Run(tql_Script_sample_normalize, {sample});
    const std::vector<double> out = Reals(sample);
    for (int i = 0; i < length % 8; ++i) EXPECT_EQ(out[i], 3);
    for (int i = length % 8; i < length; ++i) EXPECT_NEAR(out[i], (i - length % 8) % 8 < 4 ? 0.5 : 0, 1e-15);
  }
  EXPECT_EQ(ErrorOf([] { Run(tql_Script_sample_normalize, {RValue(2.0)}); }), "I32 argument is undefined");
}

}  // namespace
