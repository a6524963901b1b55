// Two-bone inverse kinematics, both solvers side by side: where the node and
// its middle joint land, what follows them, the bend axis, and the cases
// that have no solution.
#include <numbers>

#include "pose/pose_env.h"

namespace {

using IkTest = PoseTest;

struct SolverCase {
  const char* name;
  TQL_CompiledFunction script;
  double nearShare, farShare;
};
const SolverCase kSolvers[] = {{"exact", tql_Script_sample_node_ik, 0.01, 0.99},
                               {"fast", tql_Script_sample_node_ik_fast, 0.001, 0.999}};

RValue Solve(const SolverCase& s, const RValue& rig, double node, const RValue& sample,
             const std::vector<double>& to, bool resetAxis, bool carry) {
  return GameTest::Run(s.script, {rig, RValue(node), sample, RValue(to[0]), RValue(to[1]), RValue(to[2]),
                                  RValue(resetAxis), RValue(carry)});
}

// The chain solved is node 2 of the arm rig: its parent 1 and the root 0
// (at the origin). Node 6 hangs beside it under 1; 3, 4 and 5 below it.
TEST_F(IkTest, TheNodeReachesTheTargetOrStopsOnTheLineToItAtTheLimits) {
  const RValue rig = ArmRig();
  const double lP = NodeReal(rig, 1, boneLength), lN = NodeReal(rig, 2, boneLength);
  const std::vector<double> dir = {0.4, -0.3, 1};
  for (const SolverCase& s : kSolvers) {
    const double nearest = std::fabs(lP - lN) + s.nearShare * lP, farthest = s.farShare * (lP + lN);
    const struct {
      double distance, lands;
    } cases[] = {{1.5, 1.5}, {5, farthest}, {0.05, nearest}, {farthest + 0.5e-5, farthest + 0.5e-5}};
    for (const auto& c : cases)
      for (bool reset : {true, false}) {
        SCOPED_TRACE(std::string(s.name) + " " + std::to_string(c.distance) + (reset ? " reset" : ""));
        RValue sample = ArmPose(rig);
        const std::vector<double> root = PositionIn(rig, 0, sample);
        const RValue out = Solve(s, rig, 2, sample, Along(root, dir, c.distance), reset, true);
        EXPECT_TRUE(out.Kind() == VALUE_BOOL && out.real == 1);
        const std::vector<double> node = PositionIn(rig, 2, sample), joint = PositionIn(rig, 1, sample);
        ExpectNearAll(node, Along(root, dir, c.lands), 1e-9);
        EXPECT_NEAR(Distance(joint, root), lP, 1e-9);
        EXPECT_NEAR(Distance(joint, node), lN, 1e-9);
        ExpectNearAll(PositionIn(rig, 0, sample), root, 1e-12);
        // Each new frame's x axis runs along its bone, in the hemisphere
        // of the old rotation.
        ExpectNearAll(Reals(Run(tql_Script_pmf_quat_get_to, {Array(Rotation(World(rig, 2, sample)))})),
                      Along({0, 0, 0}, Minus(node, joint), 1), 1e-9);
        ExpectNearAll(Reals(Run(tql_Script_pmf_quat_get_to, {Array(Rotation(World(rig, 1, sample)))})),
                      Along({0, 0, 0}, Minus(joint, root), 1), 1e-9);
      }
  }
}

TEST_F(IkTest, WhatHangsFromTheChainTurnsWithItOrIsOnlyShifted) {
  const RValue rig = ArmRig();
  for (const SolverCase& s : kSolvers)
    for (bool carry : {true, false}) {
      SCOPED_TRACE(std::string(s.name) + (carry ? " carried" : ""));
      RValue sample = ArmPose(rig);
      const RValue before = Copy(sample);
      Solve(s, rig, 2, sample, {0.3, 0.9, 1.2}, true, carry);
      // Node 6 follows the parent (node 1), nodes 3 and 5 the node (2).
      const struct { int node, leader; } followers[] = {{6, 1}, {3, 2}, {5, 2}};
      for (const auto& f : followers) {
        SCOPED_TRACE(f.node);
        if (carry) {
          const Reals8 change = Mul(World(rig, f.leader, sample), Conj(World(rig, f.leader, before)));
          ExpectNearAll(World(rig, f.node, sample), Mul(change, World(rig, f.node, before)), 1e-12);
        } else {
          ExpectNearAll(Rotation(World(rig, f.node, sample)), Rotation(World(rig, f.node, before)), 1e-12);
          ExpectNearAll(Minus(PositionIn(rig, f.node, sample), PositionIn(rig, f.node, before)),
                        Minus(PositionIn(rig, f.leader, sample), PositionIn(rig, f.leader, before)), 1e-12);
        }
      }
    }
}

TEST_F(IkTest, TheBendAxisIsStoredUsedOrDerivedAsAsked) {
  const RValue rig = ArmRig();
  for (const SolverCase& s : kSolvers) {
    SCOPED_TRACE(s.name);
    RValue sample = ArmPose(rig);
    RValue node = Node(rig, 2);
    // Derived afresh: the entry is neither read nor written.
    const RValue none(0.0);
    RValue_Assign(&node.array->items[bendVector], &none);
    Solve(s, rig, 2, sample, {0.3, 0.9, 1.2}, true, true);
    EXPECT_EQ(Entry(node, bendVector).Kind(), VALUE_REAL);
    // Not derived afresh and none stored: derived, then stored as a unit
    // vector that the next call uses as it is.
    Solve(s, rig, 2, sample, {0.4, 0.8, 1.2}, false, true);
    const RValue stored = Entry(node, bendVector);
    ASSERT_TRUE(tql::IsArray(stored));
    EXPECT_NEAR(Length(Reals(stored)), 1, 1e-12);
    Solve(s, rig, 2, sample, {0.3, 0.9, 1.2}, false, true);
    EXPECT_EQ(Entry(node, bendVector).array, stored.array);
  }
  // The fast solver puts the middle joint on the side the axis points to.
  for (double side : {1.0, -1.0}) {
    RValue sample = ArmPose(rig);
    RValue node = Node(rig, 2);
    RValue axis = Numbers({side, 0, 0});
    RValue_Assign(&node.array->items[bendVector], &axis);
    const std::vector<double> target = {0, 0, 1.8};
    Solve(kSolvers[1], rig, 2, sample, target, false, true);
    EXPECT_GT(PositionIn(rig, 1, sample)[0] * side, 0.1) << side;
  }
  // The exact solver keeps the side the chain bends to.
  RValue sample = ArmPose(rig);
  const std::vector<double> oldJoint = PositionIn(rig, 1, sample), oldNode = PositionIn(rig, 2, sample);
  const std::vector<double> target = Along({0, 0, 0}, {oldNode[0] + 0.1, oldNode[1], oldNode[2]}, 1.6);
  Solve(kSolvers[0], rig, 2, sample, target, true, true);
  auto across = [&](const std::vector<double>& p, const std::vector<double>& end) {
    const double along = (p[0] * end[0] + p[1] * end[1] + p[2] * end[2]) / (Length(end) * Length(end));
    return Minus(p, {end[0] * along, end[1] * along, end[2] * along});
  };
  const std::vector<double> was = across(oldJoint, oldNode), now = across(PositionIn(rig, 1, sample), target);
  EXPECT_GT(was[0] * now[0] + was[1] * now[1] + was[2] * now[2], 0);
}

// Derived afresh, the fast solver's axis is the part of the parent-to-node
// offset across the line from the root through the chain's middle, turned
// by the rotation of the parent's bone in the sample: the same solve as
// with that turned axis stored, and not the one with the axis unturned.
TEST_F(IkTest, TheFastSolversFreshAxisIsTurnedByTheParentsBone) {
  const RValue rig = ArmRig();
  const std::vector<double> target = {0.3, 0.9, 1.2};
  RValue sample = ArmPose(rig);
  const std::vector<double> root = Translation(Mul(BoneOf(sample, 0), Bind(rig, 0)));
  const std::vector<double> joint = PositionIn(rig, 1, sample), node = PositionIn(rig, 2, sample);
  const std::vector<double> d = Minus(node, joint);
  std::vector<double> v(3);
  for (int i = 0; i < 3; ++i) v[i] = joint[i] + node[i] - 2 * root[i];
  const double along = (d[0] * v[0] + d[1] * v[1] + d[2] * v[2]) / (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const std::vector<double> k = Along({0, 0, 0}, Minus(d, {v[0] * along, v[1] * along, v[2] * along}), 1);
  const std::vector<double> turned =
      Reals(Run(tql_Script_pmf_quat_transform_vector,
                {Array(Rotation(BoneOf(sample, 0))), RValue(k[0]), RValue(k[1]), RValue(k[2])}));
  ASSERT_GT(Distance(turned, k), 0.1);
  RValue fresh = ArmPose(rig);
  EXPECT_TRUE(Solve(kSolvers[1], rig, 2, fresh, target, true, true).real == 1);
  RValue node2 = Node(rig, 2);
  for (const auto& [axis, same] : {std::pair{turned, true}, std::pair{k, false}}) {
    SCOPED_TRACE(same);
    const RValue stored = Numbers(axis);
    RValue_Assign(&node2.array->items[bendVector], &stored);
    RValue given = ArmPose(rig);
    Solve(kSolvers[1], rig, 2, given, target, false, true);
    if (same)
      ExpectNearAll(Reals(given), Reals(fresh), 1e-12);
    else
      EXPECT_GT(Distance(PositionIn(rig, 1, given), PositionIn(rig, 1, fresh)), 1e-3);
  }
}

// A parent bone so much longer than the node's that the two reach limits
// cross: the upper one wins, and as long as the bones still close a
// triangle there the chain is solved at that distance.
TEST_F(IkTest, BonesOfVeryUnequalLengthStopAtTheUpperLimitWhileTheyCloseATriangle) {
  const struct {
    const SolverCase& solver;
    double parentLength;  // the node's bone is 1 long
  } cases[] = {{kSolvers[0], 150}, {kSolvers[1], 1500}};
  for (const auto& c : cases) {
    const SolverCase& s = c.solver;
    SCOPED_TRACE(s.name);
    const double lP = c.parentLength, lN = 1;
    ASSERT_GT(std::fabs(lP - lN) + s.nearShare * lP, s.farShare * (lP + lN));
    const RValue rig = HandRig({{0, 0, 0, -1, false}, {lP, 0, 0, 0, true}, {lP, lN, 0, 1, true}});
    RValue sample = BindSample(rig);
    const std::vector<double> dir = {0.3, 1, 0.2};
    const RValue out = Solve(s, rig, 2, sample, Along({0, 0, 0}, dir, 0.5 * lP), true, true);
    EXPECT_TRUE(out.Kind() == VALUE_BOOL && out.real == 1);
    const std::vector<double> node = PositionIn(rig, 2, sample), joint = PositionIn(rig, 1, sample);
    ExpectNearAll(node, Along({0, 0, 0}, dir, s.farShare * (lP + lN)), 1e-9 * lP);
    EXPECT_NEAR(Length(joint), lP, 1e-9 * lP);
    EXPECT_NEAR(Distance(joint, node), lN, 1e-9 * lP);
  }
}

TEST_F(IkTest, DegenerateChainsAnswerFalseAndChangeNothing) {
  // Hand-built chains, the solved node last: 0 root, 1 parent, 2 node.
  const struct {
    const char* what;
    std::vector<HandNode> nodes;
    std::vector<double> target;
  } cases[] = {
      {"target on the root", {{0, 0, 0, -1, false}, {1, 0, 0, 0, true}, {1, 1, 0, 1, true}}, {0, 0, 0}},
      {"parent bone of no length",
       {{0, 0, 0, -1, false}, {0, 0, 0, 0, true}, {1, 1, 0, 1, true}},
       {0.5, 0.5, 0}},
      {"node bone of no length",
       {{0, 0, 0, -1, false}, {1, 0, 0, 0, true}, {1, 0, 0, 1, true}},
       {0.5, 0.5, 0}},
      {"no triangle", {{0, 0, 0, -1, false}, {1, 0, 0, 0, true}, {3001, 0, 0, 1, true}}, {0, 2000, 0}},
      {"folded onto the root", {{0, 0, 0, -1, false}, {1, 0, 0, 0, true}, {-1, 0, 0, 1, true}}, {0, 1, 0}},
  };
  for (const SolverCase& s : kSolvers)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(s.name) + " " + c.what);
      const RValue rig = HandRig(c.nodes);
      RValue sample = TurnedPose(rig, {{1, 0.1, 0.2, 0.3}});
      const std::vector<double> before = Reals(sample);
      const RValue out = Solve(s, rig, 2, sample, c.target, true, true);
      EXPECT_TRUE(out.Kind() == VALUE_BOOL && out.real == 0);
      EXPECT_EQ(Reals(sample), before);
    }
  // A chain that is not two bones: the message, undefined, nothing changed.
  const RValue rig = ArmRig();
  RValue sample = ArmPose(rig);
  const std::vector<double> before = Reals(sample);
  Messages();
  for (double node : {1.0, 5.0}) {
    EXPECT_TRUE(Solve(kSolvers[0], rig, node, sample, {1, 1, 1}, true, true).IsUndefined());
    EXPECT_TRUE(Solve(kSolvers[1], rig, node, sample, {1, 1, 1}, true, true).IsUndefined());
  }
  const std::string exact =
      "Error in script sample_node_ik: Cannot perform inverse kinematics on nodes that aren't bones\n";
  const std::string fast =
      "Error in script sample_node_ik_fast: Cannot perform inverse kinematics on nodes that aren't bones\n";
  EXPECT_EQ(Messages(), exact + fast + exact + fast);
  EXPECT_EQ(Reals(sample), before);
  EXPECT_EQ(ErrorOf([&] {
              Solve(kSolvers[0], rig, 9, sample, {1, 1, 1}, true, true);
            }),
            "trying to index variable that is not an array");
}

TEST_F(IkTest, AFrameJustShortOfAHalfTurnKeepsItsBoneOnTarget) {
  // The parent bone along -x with z up; the chain turned by -0.1 degree
  // about z leaves the parent's frame 179.9 degrees from the identity. The
  // fast solver is given the side of the old bend as its axis.
  const RValue rig = HandRig({{0, 0, 0, -1, false}, {-1, 0, 0, 0, true}, {-1, -1, 0, 1, true}});
  RValue node = Node(rig, 2);
  const RValue side = Numbers({-1, 1, 0});
  RValue_Assign(&node.array->items[bendVector], &side);
  const double a = -0.1 * std::numbers::pi / 180;
  const std::vector<double> target = {-std::cos(a) + std::sin(a), -std::sin(a) - std::cos(a), 0};
  for (const SolverCase& s : kSolvers) {
    SCOPED_TRACE(s.name);
    RValue sample = BindSample(rig);
    Solve(s, rig, 2, sample, target, s.script == tql_Script_sample_node_ik, true);
    const std::vector<double> joint = PositionIn(rig, 1, sample);
    ExpectNearAll(joint, {-std::cos(a), -std::sin(a), 0}, 1e-9);
    ExpectNearAll(PositionIn(rig, 2, sample), target, 1e-9);
    ExpectNearAll(Reals(Run(tql_Script_pmf_quat_get_to, {Array(Rotation(World(rig, 1, sample)))})), joint,
                  1e-9);
  }
}

}  // namespace
