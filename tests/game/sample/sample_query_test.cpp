// Node queries on a pose and the correction of a stretched pose, checked
// against positions and products computed with the math library.
#include "core/memory/memory_manager.h"
#include "sample_env.h"

namespace {

using SampleQueryTest = SampleTest;

const Reals8 kIdentity = {0, 0, 0, 1, 0, 0, 0, 0};

RValue NodeDQ(const RValue& rig, double node, const RValue& sample) {
  return GameTest::Run(tql_Script_sample_get_node_dq, {rig, RValue(node), sample});
}

TEST_F(SampleQueryTest, NodesOfAPosedChainStandWhereTheMathLibraryPutsThem) {
  RValue rig = ChainRig();
  const std::vector<Reals8> pose = ChainPose();
  const RValue sample = SampleOf(pose);
  Messages();
  // Bones: their entry times their bind transform. Node 0 answers from its
  // bone child 1 (bone 0), node 4 from its bone child 5 (bone 3).
  const struct { int node, bone; } cases[] = {{1, 0}, {2, 1}, {3, 2}, {5, 3}, {0, 0}, {4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    const Reals8 world = Mul(pose[c.bone], Bind(rig, c.node));
    ExpectNearAll(Reals(NodeDQ(rig, c.node, sample)), world, 1e-12);
    ExpectNearAll(Reals(CallGlobalMethod("sample_get_node_position", {rig, RValue(c.node), sample})),
                  Translation(world), 1e-12);
    RValue target = Array(std::vector<double>(16, 7));
    RValue matrix = CallGlobalMethod("sample_get_node_matrix", {rig, RValue(c.node), sample, target});
    EXPECT_EQ(matrix.array, target.array);
    ExpectNearAll(Reals(matrix), Reals(Run(tql_Script_pmf_mat_create_from_dualquat, {Array(world)})), 1e-12);
  }
  EXPECT_EQ(Messages(), "");
  // An entry stored with an integer element answers the same.
  RValue mixed = SampleOf(pose);
  RValue_ConstructFromInt64(&mixed.array->items[8 * 2 + 6], 0);
  RValue plain = SampleOf(pose);
  plain.array->items[8 * 2 + 6].real = 0;
  EXPECT_EQ(Reals(NodeDQ(rig, 3, mixed)), Reals(NodeDQ(rig, 3, plain)));
  // The bind sample: copies of the bind transforms, by the identity
  // short-cut; as is an entry within the epsilon of the identity.
  const RValue bind = Run(tql_Script_sample_create_bind, {rig});
  for (int node : {1, 3, 0}) EXPECT_EQ(Reals(NodeDQ(rig, node, bind)), Bind(rig, node)) << node;
  RValue nearIdentity = SampleOf({pose[0], {0.1, 0.2, 0.3, 1.000001, 0.000001, 0.000001, 0.000001, 0.4}});
  EXPECT_EQ(Reals(NodeDQ(rig, 2, nearIdentity)), Bind(rig, 2));
  // The query writes into a given target and returns it; the matrix and
  // position queries without one make new arrays each call.
  RValue target = Array(std::vector<double>(8, 7));
  RValue out = Run(tql_Script_sample_get_node_dq, {rig, RValue(2), sample, target});
  EXPECT_EQ(out.array, target.array);
  RValue m = Run(tql_Script_sample_get_node_matrix, {rig, RValue(2), sample});
  EXPECT_EQ(m.array->length, 16);
  RValue p1 = Run(tql_Script_sample_get_node_position, {rig, RValue(2), sample});
  RValue p2 = Run(tql_Script_sample_get_node_position, {rig, RValue(2), sample});
  EXPECT_NE(p1.array, p2.array);
}

TEST_F(SampleQueryTest, NodesWithoutABoneSayWhy) {
  // 0 root with bone children 1 and 2 (2 listed later wins); 3 no bone
  // under 0 whose only child 4 is no bone either, but has the bone child 5.
  RValue rig = NewRig();
  Add(rig, 0, 0, 0, -1, false);
  Add(rig, 1, 0, 0, 0, true);
  Add(rig, 0, 1, 0, 0, true);
  Add(rig, 0, 0, 1, 0, false);
  Add(rig, 0, 0, 2, 3, false);
  Add(rig, 0, 1, 2, 4, true);
  const Reals8 b0 = Pose(0.5, 0, 0, 1, 1, 0, 0), b1 = Pose(-0.5, 1, 0, 0, 0, 2, 0),
               b2 = Pose(1, 0, 1, 0, 0, 0, 3);
  const RValue sample = SampleOf({b0, b1, b2});
  Messages();
  ExpectNearAll(Reals(NodeDQ(rig, 0, sample)), Mul(b1, Bind(rig, 0)), 1e-12);
  EXPECT_EQ(Messages(), "");
  const struct {
    double node;
    std::string message;
    bool bind;  // the answer is the bind transform, else the target unchanged
  } cases[] = {
      {3, "ERROR in script sample_get_node_dq: The given node 3 is not mapped to any bone.\n", true},
      {-1, "ERROR in script sample_get_node_dq: Node -1 does not exist\n", false},
      {6, "ERROR in script sample_get_node_dq: Node 6 does not exist\n", false},
      {6.5, "ERROR in script sample_get_node_dq: Node 6.50 does not exist\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    RValue out = NodeDQ(rig, c.node, sample);
    EXPECT_EQ(Messages(), c.message);
    EXPECT_EQ(Reals(out), c.bind ? Bind(rig, static_cast<int>(c.node)) : std::vector<double>(8, 0));
  }
  // Node 4, no bone, answers from its bone child 5.
  ExpectNearAll(Reals(NodeDQ(rig, 4, sample)), Mul(b2, Bind(rig, 4)), 1e-12);
  EXPECT_EQ(Messages(), "");
  // A leaf that is no bone.
  Add(rig, 3, 3, 3, 0, false);
  EXPECT_EQ(Reals(NodeDQ(rig, 6, sample)), Bind(rig, 6));
  EXPECT_EQ(
      Messages(),
      "ERROR in script sample_get_node_dq: The given node 6 is not mapped to any bone and does not have any "
      "children.\n");
  // A rig without bones has no node to answer for, node 0 included.
  RValue bare = NewRig();
  Add(bare, 0, 0, 0, -1, false);
  EXPECT_EQ(Reals(NodeDQ(bare, 0, sample)), std::vector<double>(8, 0));
  EXPECT_EQ(Messages(), "ERROR in script sample_get_node_dq: Node 0 does not exist\n");
  // A sample too short for the bone: the target unchanged, nothing said;
  // one whose w is undefined: the bind transform.
  RValue target = Array(std::vector<double>(8, 7));
  EXPECT_EQ(Reals(Run(tql_Script_sample_get_node_dq, {rig, RValue(5), SampleOf({b0, b1}), target})),
            std::vector<double>(8, 7));
  RValue undefinedW = SampleOf({b0, b1, b2});
  RValue_AssignUndefined(&undefinedW.array->items[19]);
  EXPECT_EQ(Reals(NodeDQ(rig, 5, undefinedW)), Bind(rig, 5));
  EXPECT_EQ(Messages(), "");
  // A sample that ends inside the bone's entry is the runtime's error.
  EXPECT_EQ(ErrorOf([&] {
              NodeDQ(rig, 5, Array({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
            }),
            "index out of bounds request 19 maximum size is 18");
  EXPECT_NE(ErrorOf([&] { NodeDQ(RValue(1.0), 0, sample); }), "");
  // A children entry naming no node: the bind map has no entry for it.
  Entry(Node(rig, 3), kChildren).array->items[0].real = 1e12;
  EXPECT_NE(ErrorOf([&] { NodeDQ(rig, 3, sample); }), "");
}

// Into a given target a query answers as into a new array, on its first
// call and on the ones after it (which find the rig's members known and
// take the short way where they can), whatever the node, the sample or the
// target hold.
TEST_F(SampleQueryTest, QueriesIntoAGivenTargetAnswerAsIntoANewOne) {
  RValue rig = ChainRig();
  const std::vector<Reals8> pose = ChainPose();
  const RValue sample = SampleOf(pose);
  RValue mixed = SampleOf(pose);
  RValue_ConstructFromInt64(&mixed.array->items[8 * 2 + 6], 0);
  mixed.array->items[8 * 1 + 2].kind = VALUE_BOOL;  // its payload, 0 or 1, is its number
  mixed.array->items[8 * 1 + 2].real = 1;
  const RValue bind = Run(tql_Script_sample_create_bind, {rig});
  RValue wide;
  RValue_ConstructFromInt64(&wide, 3);
  Messages();
  auto into = [&](const RValue& node, const RValue& s) {
    RValue target = Array(std::vector<double>(8, 7));
    RValue out = Run(tql_Script_sample_get_node_dq, {rig, node, s, target});
    EXPECT_EQ(out.array, target.array);
    return Reals(out);
  };
  for (const RValue* s : std::initializer_list<const RValue*>{&sample, &mixed, &bind})
    for (const RValue& node :
         {RValue(0), RValue(1), RValue(2), RValue(2.5), RValue(3), RValue(4), RValue(5), wide}) {
      SCOPED_TRACE(rig::Text(node));
      const Reals8 fresh = Reals(NodeDQ(rig, tql::Real(node), *s));
      for (int call = 0; call < 3; ++call) EXPECT_EQ(into(node, *s), fresh);
    }
  EXPECT_EQ(Messages(), "");
  // A node moved after it was asked for answers from where it is now.
  const Reals8 before = into(RValue(2), sample);
  Call(rig, "node_move", {RValue(2), RValue(5), RValue(6), RValue(7)});
  const Reals8 after = into(RValue(2), sample);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, Reals(NodeDQ(rig, 2, sample)));
  // A target that takes no plain write: a text element is replaced, a
  // frozen array refuses with the runtime's error and keeps its values.
  RValue withText = Array(std::vector<double>(8, 7));
  RValue_SetString(&withText.array->items[3], "text");
  for (int call = 0; call < 2; ++call) {
    Run(tql_Script_sample_get_node_dq, {rig, RValue(3), sample, withText});
    EXPECT_EQ(withText.array->items[3].Kind(), VALUE_REAL);
    EXPECT_EQ(Reals(withText), Reals(NodeDQ(rig, 3, sample)));
  }
  RValue frozen = Array(std::vector<double>(8, 7));
  frozen.array->flags |= ARRAY_FLAG_IMMUTABLE;
  for (int call = 0; call < 2; ++call) {
    EXPECT_NE(ErrorOf([&] { Run(tql_Script_sample_get_node_dq, {rig, RValue(3), sample, frozen}); }), "");
    EXPECT_EQ(Reals(frozen), std::vector<double>(8, 7));
  }
}

TEST_F(SampleQueryTest, QueriesOnAGivenTargetAllocateNothing) {
  RValue rig = ChainRig();
  RValue sample = SampleOf(ChainPose());
  RValue target = Array(std::vector<double>(8, 0));
  int64_t used, freeBytes, peak;
  auto bytes = [&] {
    MemoryManager_GetStats(&used, &freeBytes, &peak);
    return used;
  };
  for (int node : {0, 2, 4}) Run(tql_Script_sample_get_node_dq, {rig, RValue(node), sample, target});
  const int64_t before = bytes();
  for (int i = 0; i < 30; ++i)
    for (int node : {0, 2, 4}) {
      RValue n(node);
      RunWith(tql_Script_sample_get_node_dq, {&rig, &n, &sample, &target});
    }
  EXPECT_EQ(bytes(), before);
}

TEST_F(SampleQueryTest, MatrixFallsBackToTheIdentityWithoutScratch) {
  RValue rig = ChainRig();
  RValue sample = SampleOf(ChainPose());
  *KKObjectBase_FindVarRefByName(Object_GlobalObject(), "AnimTempQ4") = RValue(0.0);
  RValue target = Array(std::vector<double>(16, 7));
  RValue out = Run(tql_Script_sample_get_node_matrix, {rig, RValue(1), sample, target});
  EXPECT_NE(out.array, target.array);
  EXPECT_EQ(Reals(out), Reals(Run(tql_Script_pmf_mat_create_from_dualquat, {Array(kIdentity)})));
}

// The world positions of the chain's bones under a sample.
std::vector<std::vector<double>> Positions(const RValue& rig, const RValue& sample) {
  std::vector<std::vector<double>> out;
  for (int node = 0; node < 6; ++node)
    out.push_back(
        GameTest::Reals(GameTest::Run(tql_Script_sample_get_node_position, {rig, RValue(node), sample})));
  return out;
}

std::vector<double> Minus(const std::vector<double>& a, const std::vector<double>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

TEST_F(SampleQueryTest, FixPutsStretchedBonesBackAtTheirLengths) {
  RValue rig = ChainRig();
  // Every bone turned, then stretched: each moved away from where its pose
  // would put it.
  std::vector<Reals8> pose = ChainPose();
  std::vector<Reals8> stretched;
  for (int b = 0; b < 4; ++b) stretched.push_back(Mul(Pose(0, 1, 0, 0, 0.3 * b, -0.2, 0.5), pose[b]));
  RValue sample = SampleOf(stretched);
  const Reals8 root = BoneOf(sample, 0), hung = BoneOf(sample, 3);
  RValue out = Run(tql_Script_sample_fix, {rig, sample});
  EXPECT_EQ(out.array, sample.array);
  // Bones 0 (node 1) and 3 (node 5) hang from nodes that are no bones: kept.
  EXPECT_EQ(BoneOf(sample, 0), root);
  EXPECT_EQ(BoneOf(sample, 3), hung);
  // Nodes 2 and 3 at their bind lengths from their parents, along their own
  // posed x axes, which the fix does not turn.
  const auto positions = Positions(rig, sample);
  const int parents[][2] = {{2, 1}, {3, 2}};
  for (const auto& np : parents) {
    SCOPED_TRACE(np[0]);
    const std::vector<double> d = Minus(positions[np[0]], positions[np[1]]);
    EXPECT_NEAR(Length(d), NodeReal(rig, np[0], boneLength), 1e-6);
    const Reals8 world = Reals(NodeDQ(rig, np[0], sample));
    std::vector<double> x = Reals(Run(tql_Script_pmf_quat_get_to, {Array(world)}));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], x[k] * NodeReal(rig, np[0], boneLength), 1e-6);
    const Reals8 before = Mul(stretched[np[0] - 1], Bind(rig, np[0]));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(world[k], before[k], 1e-12);
  }
  // The corrected pose is rigid: a second pass gives it back.
  const std::vector<double> settled = Reals(sample);
  RValue copy = Array(settled);
  Run(tql_Script_sample_fix, {rig, copy});
  ExpectNearAll(Reals(copy), settled, 1e-9);
}

TEST_F(SampleQueryTest, FixLeavesRootBonesAndGrowsItsScratchOnlyWhenNeeded) {
  // A bone under the root with a real part not of unit length keeps its
  // values.
  RValue rig = NewRig();
  Add(rig, 0, 0, 0, -1, false);
  Add(rig, 0, 0, 1, 0, true);
  const Reals8 loose = {0, 0, 0, 2, 0.5, 0, 0, 0};
  RValue sample = SampleOf({loose});
  Run(tql_Script_sample_fix, {rig, sample});
  EXPECT_EQ(Reals(sample), loose);
  const RValue* scratch = GlobalValue("AnimTempWorldDQ");
  ASSERT_EQ(scratch->Kind(), static_cast<uint32_t>(VALUE_ARRAY));
  EXPECT_EQ(scratch->array->length, 2);
  // Its world transform in the scratch comes from the normalised entry.
  ExpectNearAll(Reals(scratch->array->items[1]), Mul({0, 0, 0, 1, 0.25, 0, 0, 0}, Bind(rig, 1)), 1e-12);

  // No nodes: nothing touched. Fewer nodes: the scratch kept; more: a new one.
  RValue empty = NewRig();
  RValueArray* kept = scratch->array;
  EXPECT_EQ(Reals(Run(tql_Script_sample_fix, {empty, sample})), loose);
  EXPECT_EQ(GlobalValue("AnimTempWorldDQ")->array, kept);
  RValue big = ChainRig();
  Run(tql_Script_sample_fix, {big, SampleOf(ChainPose())});
  ASSERT_NE(GlobalValue("AnimTempWorldDQ")->array, kept);
  kept = GlobalValue("AnimTempWorldDQ")->array;
  EXPECT_EQ(kept->length, 6);
  Run(tql_Script_sample_fix, {rig, sample});
  EXPECT_EQ(GlobalValue("AnimTempWorldDQ")->array, kept);
  // A sample too short for the rig is the runtime's error.
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_sample_fix, {big, SampleOf({kIdentity})});
            }),
            "index out of bounds request 8 maximum size is 8");
}

}  // namespace

namespace {

// A rig's members are read where they are now: a member written, removed
// or added back between two queries is seen by the next one.
TEST_F(SampleQueryTest, QueriesFollowTheRigsMembersAsTheyChange) {
  if (Code_Function_FindBuiltin("variable_struct_remove") < 0) VariableBuiltins_Register();
  RValue rig = ChainRig();
  RValue other = ChainRig();
  Call(other, "node_move", {RValue(2), RValue(5), RValue(6), RValue(7)});
  const RValue sample = SampleOf(ChainPose());
  const Reals8 theirs = Reals(NodeDQ(other, 2, sample));
  const Reals8 mine = Reals(NodeDQ(rig, 2, sample));
  ASSERT_NE(mine, theirs);
  Messages();

  RValue list = Member(rig, "nodeList");
  RValue otherList = Member(other, "nodeList");
  Builtin("variable_struct_remove", {rig, RValue("nodeList")});
  // The freed slot goes to the next member made anywhere.
  RValue_AssignReal(KKObjectBase_GetOwnVarRef(other.obj, Code_Variable_FindAllocSlot("spare")), 5);
  RValue_Assign(KKObjectBase_GetOwnVarRef(rig.obj, Code_Variable_FindSlot("nodeList")), &otherList);
  EXPECT_EQ(Reals(NodeDQ(rig, 2, sample)), theirs);
  RValue_Assign(KKObjectBase_GetOwnVarRef(rig.obj, Code_Variable_FindSlot("nodeList")), &list);
  EXPECT_EQ(Reals(NodeDQ(rig, 2, sample)), mine);

  RValue_AssignReal(KKObjectBase_GetOwnVarRef(rig.obj, Code_Variable_FindSlot("boneNum")), 0);
  NodeDQ(rig, 2, sample);
  EXPECT_EQ(Messages(), "ERROR in script sample_get_node_dq: Node 2 does not exist\n");
}

}  // namespace
