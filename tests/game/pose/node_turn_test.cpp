// Turns of one node of a pose about world axes, its own axes, three
// angles and any axis: each against the turn about an axis through the
// same pivot, and the cases whose results are known exactly.
#include <numbers>

#include "pose_env.h"

namespace {

using NodeTurnTest = PoseTest;

constexpr double kPi = std::numbers::pi;

enum class Turn { kX, kY, kZ, kYaw, kPitch, kRoll };

RValue TurnBy(Turn turn, const RValue& rig, double node, const RValue& sample, double angle,
              bool carry = true) {
  const RValue n(node), a(angle), c(carry);
  switch (turn) {
    case Turn::kX:
      return GameTest::Run(tql_Script_sample_node_rotate_x, {rig, n, sample, a});
    case Turn::kY:
      return GameTest::Run(tql_Script_sample_node_rotate_y, {rig, n, sample, a});
    case Turn::kZ:
      return GameTest::Run(tql_Script_sample_node_rotate_z, {rig, n, sample, a});
    case Turn::kYaw:
      return GameTest::Run(tql_Script_sample_node_yaw, {rig, n, sample, a, c});
    case Turn::kPitch:
      return GameTest::Run(tql_Script_sample_node_pitch, {rig, n, sample, a, c});
    case Turn::kRoll:
      break;
  }
  return GameTest::Run(tql_Script_sample_node_roll, {rig, n, sample, a, c});
}

RValue TurnAboutAxis(const RValue& rig, double node, const RValue& sample, double angle,
                     const std::vector<double>& axis, bool carry = true) {
  return GameTest::Run(tql_Script_sample_node_rotate_axis,
                       {rig, RValue(node), sample, RValue(angle), RValue(axis[0]), RValue(axis[1]),
                        RValue(axis[2]), RValue(carry)});
}

// The axis a turn goes about: a world axis, or the node's own axis in the
// pose (the image of x, y or z under its world rotation).
std::vector<double> AxisOf(Turn turn, const RValue& rig, double node, const RValue& sample) {
  const Reals8 q = PoseTest::World(rig, node, sample);
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  switch (turn) {
    case Turn::kX:
      return {1, 0, 0};
    case Turn::kY:
      return {0, 1, 0};
    case Turn::kZ:
      return {0, 0, 1};
    case Turn::kYaw:
      return {2 * (x * z + y * w), 2 * (y * z - x * w), w * w - x * x - y * y + z * z};
    case Turn::kPitch:
      return {2 * (x * y - z * w), w * w - x * x + y * y - z * z, 2 * (y * z + x * w)};
    case Turn::kRoll:
      break;
  }
  return {w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y)};
}

const Turn kTurns[] = {Turn::kX, Turn::kY, Turn::kZ, Turn::kYaw, Turn::kPitch, Turn::kRoll};

TEST_F(NodeTurnTest, EveryTurnAgreesWithTheTurnAboutItsAxisThroughTheSamePivot) {
  const RValue rig = ArmRig();
  for (Turn turn : kTurns)
    for (double node : {1, 2, 3, 4}) {
      SCOPED_TRACE(static_cast<int>(turn) * 10 + node);
      RValue sample = ArmPose(rig);
      RValue expected = Copy(sample);
      TurnAboutAxis(rig, node, expected, 0.7, AxisOf(turn, rig, node, sample));
      const RValue out = TurnBy(turn, rig, node, sample, 0.7);
      EXPECT_EQ(out.array, sample.array);
      ExpectNearAll(Reals(sample), Reals(expected), 1e-12);
    }
}

TEST_F(NodeTurnTest, NoTurnAFullTurnAndATurnBackKeepThePoseAndThePivotStays) {
  const RValue rig = ArmRig();
  // A bone node turns about its parent, a free node about itself; the bones
  // of the branch are those that move.
  const struct {
    double node, pivotNode;
    std::vector<int> bones;
  } nodes[] = {{2, 1, {1, 2, 3}}, {4, 4, {3}}};
  for (Turn turn : kTurns)
    for (const auto& n : nodes) {
      SCOPED_TRACE(static_cast<int>(turn) * 10 + n.node);
      RValue sample = ArmPose(rig);
      const std::vector<double> before = Reals(sample);
      const std::vector<double> pivot = PositionIn(rig, n.pivotNode, sample);
      TurnBy(turn, rig, n.node, sample, 0);
      EXPECT_EQ(Reals(sample), before);
      TurnBy(turn, rig, n.node, sample, 2 * kPi);
      std::vector<double> negated = before;
      for (int b : n.bones)
        for (int k = 0; k < 8; ++k) negated[8 * b + k] = -negated[8 * b + k];
      ExpectNearAll(Reals(sample), negated, 1e-12);
      TurnBy(turn, rig, n.node, sample, 1.3);
      ExpectNearAll(PositionIn(rig, n.pivotNode, sample), pivot, 1e-12);
      TurnBy(turn, rig, n.node, sample, -1.3);
      ExpectNearAll(Reals(sample), negated, 1e-12);
    }
}

TEST_F(NodeTurnTest, QuarterTurnsMoveTheAxesWhereTheyShould) {
  // Identity orientations: bone nodes at the three unit points around a
  // free root, and a bone at (0, 1, 0) above the root for the local turns.
  const RValue rig =
      HandRig({{0, 0, 0, -1, false}, {1, 0, 0, 0, true}, {0, 1, 0, 0, true}, {0, 0, 1, 0, true}});
  const struct {
    double first, second, third;
    std::vector<double> rotation;
    std::vector<std::vector<double>> positions;  // of nodes 1, 2, 3
  } threeAngles[] = {
      {kPi / 2, kPi / 2, 0, {0.5, 0.5, 0.5, 0.5}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
      {0, kPi / 2, kPi / 2, {-0.5, 0.5, 0.5, 0.5}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
  };
  for (const auto& c : threeAngles) {
    RValue sample = BindSample(rig);
    const RValue out = Run(tql_Script_sample_node_rotate,
                           {rig, RValue(0), sample, RValue(c.first), RValue(c.second), RValue(c.third)});
    EXPECT_EQ(out.array, sample.array);
    for (int node = 1; node <= 3; ++node) {
      ExpectNearAll(Rotation(BoneOf(sample, node - 1)), c.rotation, 1e-12);
      ExpectNearAll(PositionIn(rig, node, sample), c.positions[node - 1], 1e-12);
    }
  }
  const struct {
    Turn turn;
    double node;
    std::vector<double> position;
  } ownAxes[] = {{Turn::kYaw, 2, {-1, 0, 0}}, {Turn::kRoll, 2, {0, 0, 1}}, {Turn::kPitch, 1, {0, 0, -1}}};
  for (const auto& c : ownAxes) {
    RValue sample = BindSample(rig);
    TurnBy(c.turn, rig, c.node, sample, kPi / 2);
    ExpectNearAll(PositionIn(rig, c.node, sample), c.position, 1e-12);
    ExpectNearAll(PositionIn(rig, 0, sample), {0, 0, 0}, 1e-12);
  }
}

TEST_F(NodeTurnTest, UncarriedTurnsLeaveTheChildrensOrientation) {
  const RValue rig = ArmRig();
  for (Turn turn : {Turn::kYaw, Turn::kPitch, Turn::kRoll}) {
    RValue sample = ArmPose(rig);
    const RValue before = Copy(sample);
    TurnBy(turn, rig, 2, sample, 0.9, false);
    const std::vector<double> moved = Minus(PositionIn(rig, 2, sample), PositionIn(rig, 2, before));
    for (int node : {3, 5}) {
      ExpectNearAll(Rotation(World(rig, node, sample)), Rotation(World(rig, node, before)), 1e-12);
      ExpectNearAll(Minus(PositionIn(rig, node, sample), PositionIn(rig, node, before)), moved, 1e-12);
    }
  }
  // The axis turn without carry does the same; a carry left out is false.
  RValue sample = ArmPose(rig);
  const RValue before = Copy(sample);
  Run(tql_Script_sample_node_rotate_axis,
      {rig, RValue(2), sample, RValue(0.9), RValue(0), RValue(0), RValue(1)});
  ExpectNearAll(Rotation(World(rig, 3, sample)), Rotation(World(rig, 3, before)), 1e-12);
}

TEST_F(NodeTurnTest, LockedNodesTurnLikeAnyOther) {
  const RValue rig = ArmRig();
  for (Turn turn : kTurns) {
    SCOPED_TRACE(static_cast<int>(turn));
    RValue free = ArmPose(rig), locked = ArmPose(rig);
    TurnBy(turn, rig, 2, free, 0.8);
    for (double node : {2, 3, 5}) Call(rig, "node_set_locked", {RValue(node), RValue(true)});
    TurnBy(turn, rig, 2, locked, 0.8);
    for (double node : {2, 3, 5}) Call(rig, "node_set_locked", {RValue(node), RValue(false)});
    EXPECT_EQ(Reals(locked), Reals(free));
  }
}

TEST_F(NodeTurnTest, NodesOutsideTheRigAndBadArgumentsChangeNothing) {
  const RValue rig = ArmRig();
  RValue sample = ArmPose(rig);
  const std::vector<double> before = Reals(sample);
  Messages();
  for (double node : {-1.0, 7.0}) {
    SCOPED_TRACE(node);
    for (Turn turn : kTurns) {
      const RValue out = TurnBy(turn, rig, node, sample, 0.5);
      EXPECT_EQ(out.array, sample.array);
    }
    EXPECT_EQ(TurnAboutAxis(rig, node, sample, 0.5, {1, 0, 0}).array, sample.array);
    EXPECT_EQ(Run(tql_Script_sample_node_rotate, {rig, RValue(node), sample, RValue(1), RValue(1), RValue(1)})
                  .array,
              sample.array);
    // Only the local turns ask for the node's transform first, which says
    // that the node is not there.
    const std::string missing = "ERROR in script sample_get_node_dq: Node " +
                                std::to_string(static_cast<int>(node)) + " does not exist\n";
    EXPECT_EQ(Messages(), missing + missing + missing);
  }
  EXPECT_EQ(Reals(sample), before);
  // A missing angle is refused before anything changes.
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_node_rotate_x, {rig, RValue(2), sample});
            }).rfind("REAL argument", 0),
            0u);
  EXPECT_EQ(Reals(sample), before);
  // An axis that is not of unit length is used as given: the bones stop
  // being unit dual quaternions.
  TurnAboutAxis(rig, 3, sample, 1, {0, 0, 2});
  const Reals8 bone = BoneOf(sample, 2);
  EXPECT_GT(Dot4(bone, bone), 1.1);
}

}  // namespace
