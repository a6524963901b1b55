// Moving a node by inverse kinematics or a drag, placing it at a world
// transform, pulling locked nodes back, and the script file's bindings.
#include <functional>

#include "pose/pose_env.h"

namespace {

using NodePlacementTest = PoseTest;

RValue Move(TQL_CompiledFunction script, const RValue& rig, double node, const RValue& sample,
            const std::vector<double>& to, bool resetAxis = true, bool carry = true) {
  return GameTest::Run(script, {rig, RValue(node), sample, RValue(to[0]), RValue(to[1]), RValue(to[2]),
                                RValue(resetAxis), RValue(carry)});
}

TEST_F(NodePlacementTest, AMoveSolvesTheChainWhereItCanAndDragsOtherwise) {
  const RValue rig = ArmRig();
  const std::vector<double> to = {0.3, 0.9, 1.2};
  const struct {
    double node;
    bool lockParent;
    TQL_CompiledFunction same;  // the call the move must equal
  } cases[] = {
      {2, false, tql_Script_sample_node_ik},  // both bones, the parent free to turn
      {2, true, nullptr},                     // the parent locked: dragged
      {1, false, nullptr},                    // the parent no bone: dragged
      {4, false, nullptr},                    // no bone: its branch shifted
  };
  for (bool fast : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.node + (c.lockParent ? 0.5 : 0) + (fast ? 10 : 0));
      Call(rig, "node_set_locked", {RValue(2), RValue(false)});
      Call(rig, "node_set_locked", {RValue(1), RValue(c.lockParent)});
      RValue sample = ArmPose(rig), expected = ArmPose(rig);
      const RValue out = Move(fast ? tql_Script_sample_node_move_fast : tql_Script_sample_node_move, rig,
                              c.node, sample, to, false, true);
      if (fast)
        EXPECT_TRUE(out.Kind() == VALUE_BOOL && out.real == 1);
      else
        EXPECT_TRUE(out.IsUndefined());
      if (c.same) {
        Move(fast ? tql_Script_sample_node_ik_fast : c.same, rig, c.node, expected, to, false, true);
      } else {
        GameTest::Run(tql_Script_sample_node_drag, {rig, RValue(c.node), expected, RValue(to[0]),
                                                    RValue(to[1]), RValue(to[2]), RValue(true)});
      }
      ExpectNearAll(Reals(sample), Reals(expected), 0);
    }
  Call(rig, "node_set_locked", {RValue(1), RValue(false)});
  // A node past the rig: nothing changes; only the fast move says so.
  RValue sample = ArmPose(rig);
  const std::vector<double> before = Reals(sample);
  Messages();
  EXPECT_TRUE(Move(tql_Script_sample_node_move, rig, 7, sample, to).IsUndefined());
  EXPECT_EQ(Messages(), "");
  EXPECT_TRUE(Move(tql_Script_sample_node_move_fast, rig, 7, sample, to).IsUndefined());
  EXPECT_EQ(Messages(), "Error in sample_node_move_fast: Node does not exist in rig\n");
  EXPECT_EQ(Reals(sample), before);
  EXPECT_EQ(ErrorOf([&] { Move(tql_Script_sample_node_move, rig, -1, sample, to); }),
            "trying to index variable that is not an array");
}

TEST_F(NodePlacementTest, SettingANodesTransformPutsItThere) {
  const RValue rig = ArmRig();
  // Node 3 turned onto a new rotation, placed so that the point one bone
  // behind it is where its parent already is.
  RValue sample = ArmPose(rig);
  const std::vector<double> parent = PositionIn(rig, 2, sample);
  const double length = NodeReal(rig, 3, boneLength);
  const Reals8 turn = Pose(2.2, 0.36, -0.48, 0.8, 0, 0, 0);
  const std::vector<double> xAxis = Reals(Run(tql_Script_pmf_quat_get_to, {Array(Rotation(turn))}));
  const std::vector<double> at = Along(parent, xAxis, length);
  const Reals8 target = Mul(Pose(0, 1, 0, 0, at[0], at[1], at[2]), turn);
  for (bool carry : {true, false}) {
    RValue byDQ = ArmPose(rig), byMatrix = ArmPose(rig);
    EXPECT_TRUE(GameTest::Run(tql_Script_sample_node_set_dq,
                              {rig, RValue(3), byDQ, Array(target), RValue(true), RValue(carry)})
                    .IsUndefined());
    ExpectNearAll(World(rig, 3, byDQ), target, 1e-9);
    const RValue matrix = Run(tql_Script_pmf_mat_create_from_dualquat, {Array(target)});
    GameTest::Run(tql_Script_sample_node_set_matrix,
                  {rig, RValue(3), byMatrix, matrix, RValue(true), RValue(carry)});
    ExpectNearAll(Reals(byMatrix), Reals(byDQ), 1e-9);
  }
  // The first bone keeps its rotation; its parent, a free root, is moved to
  // the point behind the target, the branch with it.
  RValue first = ArmPose(rig);
  const Reals8 was = World(rig, 1, first);
  const Reals8 elsewhere = Mul(Pose(0, 1, 0, 0, 2, 1, 0), turn);
  GameTest::Run(tql_Script_sample_node_set_dq,
                {rig, RValue(1), first, Array(elsewhere), RValue(true), RValue(true)});
  ExpectNearAll(Rotation(World(rig, 1, first)), Rotation(was), 1e-12);
  ExpectNearAll(PositionIn(rig, 0, first), Along({2, 1, 0}, xAxis, -NodeReal(rig, 1, boneLength)), 1e-9);
  // A free node goes to the target position; its rotation is not used.
  RValue free = ArmPose(rig);
  GameTest::Run(tql_Script_sample_node_set_dq,
                {rig, RValue(4), free, Array(elsewhere), RValue(true), RValue(true)});
  ExpectNearAll(PositionIn(rig, 4, free), {2, 1, 0}, 1e-9);
}

// 0 root; 1 hip; 2 and 4 knees; 3 and 5 feet, locked where the bind pose
// puts them; 6 a locked toe below 3 without a stored position.
class LockedFeetTest : public PoseTest {
 protected:
  static RValue Legs() {
    RValue rig = NewRig();
    Add(rig, 0, 0, 0, -1, false);
    Add(rig, 0, 0, 1, 0, true);
    Add(rig, 0.2, 0.1, 0.5, 1, true);
    Add(rig, 0.2, 0, 0, 2, true);
    Add(rig, -0.2, 0.1, 0.5, 1, true);
    Add(rig, -0.2, 0, 0, 4, true);
    Add(rig, 0.2, 0.2, 0, 3, true);
    return rig;
  }
};

TEST_F(LockedFeetTest, LockedFeetGoBackToTheirPlacesAfterTheHipMoves) {
  const RValue rig = Legs();
  for (int foot : {3, 5}) Call(rig, "node_set_locked", {RValue(foot), RValue(true)});
  RValue sample = BindSample(rig);
  Call(rig, "lock_positions", {sample});
  Call(rig, "node_set_locked", {RValue(6), RValue(true)});
  RValue node6 = Node(rig, 6);
  const RValue none(0.0);
  RValue_Assign(&node6.array->items[lockedPosition], &none);
  const std::vector<double> left = PositionIn(rig, 3, sample), right = PositionIn(rig, 5, sample);
  // The hip and everything below it down by 0.2 and over by 0.1.
  Run(tql_Script_sample_node_translate,
      {rig, RValue(1), sample, RValue(0.1), RValue(0), RValue(-0.2), RValue(true)});
  EXPECT_TRUE(
      Run(tql_Script_sample_update_locked_bones, {rig, RValue(1), sample, RValue(false)}).IsUndefined());
  ExpectNearAll(PositionIn(rig, 3, sample), left, 1e-9);
  ExpectNearAll(PositionIn(rig, 5, sample), right, 1e-9);
  // A locked direct child is dragged back towards its place.
  Call(rig, "node_set_locked", {RValue(2), RValue(true)});
  Call(rig, "lock_positions", {BindSample(rig)});
  RValue moved = BindSample(rig);
  Run(tql_Script_sample_node_translate,
      {rig, RValue(1), moved, RValue(0), RValue(0), RValue(0.3), RValue(true)});
  RValue expected = Copy(moved);
  Run(tql_Script_sample_update_locked_bones, {rig, RValue(1), moved, RValue(true)});
  const std::vector<double> knee = Reals(Entry(Node(rig, 2), lockedPosition));
  Run(tql_Script_sample_node_drag,
      {rig, RValue(2), expected, RValue(knee[0]), RValue(knee[1]), RValue(knee[2]), RValue(true)});
  ExpectNearAll(PositionIn(rig, 2, moved), PositionIn(rig, 2, expected), 1e-12);
}

TEST_F(NodePlacementTest, TheScriptFileBindsItsTwentyEightScriptsAsGlobals) {
  const RValue rig = ArmRig();
  const RValue other = ArmPose(rig);
  const RValue dq = Array({0, 0, 0.6, 0.8, 0.1, 0, 0, 0});
  const RValue matrix = Run(tql_Script_pmf_mat_create_from_dualquat, {dq});
  const RValue n(2), x(0.6), y(0.2), z(1.1), yes(true);
  using Args = std::vector<RValue>;
  // Each script with arguments it works on, the sample to change given.
  const struct {
    const char* name;
    TQL_CompiledFunction function;
    std::function<Args(const RValue&)> args;  // null: bound only (it needs a shader)
  } bound[] = {
      {"sample_create_bind", tql_Script_sample_create_bind, [&](const RValue&) { return Args{rig}; }},
      {"sample_update_bind", tql_Script_sample_update_bind,
       [&](const RValue& s) {
         return Args{rig, s};
       }},
      {"sample_set_uniform", tql_Script_sample_set_uniform, nullptr},
      {"sample_lerp", tql_Script_sample_lerp,
       [&](const RValue& s) {
         return Args{other, s, x, s};
       }},
      {"sample_splice_branch", tql_Script_sample_splice_branch,
       [&](const RValue& s) {
         return Args{rig, n, s, other, x};
       }},
      {"sample_get_node_dq", tql_Script_sample_get_node_dq,
       [&](const RValue& s) {
         return Args{rig, n, s};
       }},
      {"sample_get_node_matrix", tql_Script_sample_get_node_matrix,
       [&](const RValue& s) {
         return Args{rig, n, s};
       }},
      {"sample_get_node_position", tql_Script_sample_get_node_position,
       [&](const RValue& s) {
         return Args{rig, n, s};
       }},
      {"sample_fix", tql_Script_sample_fix,
       [&](const RValue& s) {
         return Args{rig, s};
       }},
      {"sample_node_drag", tql_Script_sample_node_drag,
       [&](const RValue& s) { return Args{rig, n, s, x, y, z, yes}; }},
      {"sample_node_yaw", tql_Script_sample_node_yaw,
       [&](const RValue& s) {
         return Args{rig, n, s, x, yes};
       }},
      {"sample_node_pitch", tql_Script_sample_node_pitch,
       [&](const RValue& s) {
         return Args{rig, n, s, x, yes};
       }},
      {"sample_node_roll", tql_Script_sample_node_roll,
       [&](const RValue& s) {
         return Args{rig, n, s, x, yes};
       }},
      {"sample_node_rotate_x", tql_Script_sample_node_rotate_x,
       [&](const RValue& s) {
         return Args{rig, n, s, x};
       }},
      {"sample_node_rotate_y", tql_Script_sample_node_rotate_y,
       [&](const RValue& s) {
         return Args{rig, n, s, x};
       }},
      {"sample_node_rotate_z", tql_Script_sample_node_rotate_z,
       [&](const RValue& s) {
         return Args{rig, n, s, x};
       }},
      {"sample_node_rotate", tql_Script_sample_node_rotate,
       [&](const RValue& s) { return Args{rig, n, s, x, y, z}; }},
      {"sample_node_rotate_axis", tql_Script_sample_node_rotate_axis,
       [&](const RValue& s) { return Args{rig, n, s, x, RValue(0), RValue(0.6), RValue(0.8), yes}; }},
      {"sample_normalize", tql_Script_sample_normalize, [&](const RValue& s) { return Args{s}; }},
      {"sample_node_move", tql_Script_sample_node_move,
       [&](const RValue& s) { return Args{rig, n, s, x, y, z, yes, yes}; }},
      {"sample_node_move_fast", tql_Script_sample_node_move_fast,
       [&](const RValue& s) { return Args{rig, n, s, x, y, z, yes, yes}; }},
      {"sample_node_ik", tql_Script_sample_node_ik,
       [&](const RValue& s) { return Args{rig, n, s, x, y, z, yes, yes}; }},
      {"sample_node_ik_fast", tql_Script_sample_node_ik_fast,
       [&](const RValue& s) { return Args{rig, n, s, x, y, z, yes, yes}; }},
      {"sample_node_set_dq", tql_Script_sample_node_set_dq,
       [&](const RValue& s) { return Args{rig, n, s, dq, yes, yes}; }},
      {"sample_node_set_matrix", tql_Script_sample_node_set_matrix,
       [&](const RValue& s) { return Args{rig, n, s, matrix, yes, yes}; }},
      {"sample_node_transform", tql_Script_sample_node_transform,
       [&](const RValue& s) {
         return Args{rig, n, s, dq, yes};
       }},
      {"sample_node_translate", tql_Script_sample_node_translate,
       [&](const RValue& s) { return Args{rig, n, s, x, y, z, yes}; }},
      {"sample_update_locked_bones", tql_Script_sample_update_locked_bones,
       [&](const RValue& s) {
         return Args{rig, n, s, yes};
       }},
  };
  CInstance* global = AsInstance(Object_GlobalObject());
  for (const auto& b : bound) {
    SCOPED_TRACE(b.name);
    const RValue* value = GlobalValue(b.name);
    ASSERT_NE(value, nullptr);
    CScriptRef* method = Value_GetMethod(value);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->compiledEntry, b.function);
    EXPECT_EQ(method->BoundSelf(), Object_GlobalObject());
    if (!b.args) continue;
    // A call through the global equals the direct call, result and pose.
    RValue through = ArmPose(rig), direct = ArmPose(rig);
    Args throughArgs = b.args(through), directArgs = b.args(direct);
    std::vector<RValue*> pointers;
    for (RValue& v : throughArgs) pointers.push_back(&v);
    RValue viaGlobal;
    RValue_ConstructUndefined(&viaGlobal);
    Method_Call(global, global, viaGlobal, static_cast<int>(pointers.size()), *value, pointers.data());
    std::vector<RValue*> directPointers;
    for (RValue& v : directArgs) directPointers.push_back(&v);
    const RValue viaCall = RunWith(b.function, directPointers);
    EXPECT_EQ(Reals(through), Reals(direct));
    EXPECT_EQ(viaGlobal.Kind(), viaCall.Kind());
    EXPECT_EQ(Reals(viaGlobal), Reals(viaCall));
  }
}

}  // namespace
