// Editing a rig: insertion and deletion with every parent index kept
// right, the node attributes and their refusals, moves and the whole-rig
// transform, and the wrapper scripts that reach the methods.
#include <algorithm>

#include "rig_env.h"

namespace {

using RigEditTest = RigTest;

// 0 root; 1 bone below 0; 2 bone below 1; 3 bone below 1; 4 bone below 2;
// 5 no bone below 0.
RValue TreeRig() {
  RValue rig = RigTest::NewRig();
  RigTest::Add(rig, 0, 0, 0, -1, false);
  RigTest::Add(rig, 0, 2, 0, 0, true);
  RigTest::Add(rig, 0, 4, 1, 1, true);
  RigTest::Add(rig, 1, 3, 0, 1, true);
  RigTest::Add(rig, 0, 5, 2, 2, true);
  RigTest::Add(rig, 2, 0, 0, 0, false);
  return rig;
}

std::vector<double> Parents(const RValue& rig) {
  std::vector<double> out;
  const double n = RigTest::Call(rig, "get_node_number").real;
  for (int i = 0; i < n; ++i) out.push_back(RigTest::NodeReal(rig, i, kParent));
  return out;
}

TEST_F(RigEditTest, InsertPutsAMidpointNodeBeforeTheNode) {
  RValue rig = TreeRig();
  EXPECT_EQ(Call(rig, "node_insert", {RValue(2)}).real, 2);
  EXPECT_EQ(Call(rig, "get_node_number").real, 7);
  // The old node 2 (now 3) hangs below the new node; its child 4 (now 5)
  // follows it; its sibling, old 3 (now 4), keeps node 1.
  EXPECT_EQ(Parents(rig), (std::vector<double>{0, 0, 1, 2, 1, 3, 0}));
  ExpectNearAll(Position(rig, 2), {0, 3, 0.5});
  EXPECT_TRUE(tql::Truthy(Entry(Node(rig, 2), kIsBone)));
  EXPECT_EQ(NodeReals(rig, 2, kChildren), (std::vector<double>{3}));
  EXPECT_EQ(Entry(Node(rig, 2), kName).real, 0);  // no text name
  EXPECT_STREQ(Entry(Node(rig, 3), kName).Text(), "2");
  EXPECT_NEAR(NodeReal(rig, 3, boneLength), std::sqrt(1.25), 1e-12);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, 1, 2, 3, 4, -1}));

  // Two nodes: the new node takes the rotation of a node that is no bone.
  RValue two = NewRig();
  Add(two, 0, 0, 0, -1, false);
  Add(two, 4, 0, 0, 0, false);
  Call(two, "node_rotate", {RValue(1), RValue(0.5)});
  const std::vector<double> rotation = NodeReals(two, 1, kWorldDQ);
  EXPECT_EQ(Call(two, "node_insert", {RValue(1)}).real, 1);
  EXPECT_EQ(Parents(two), (std::vector<double>{0, 0, 1}));
  ExpectNearAll(Position(two, 1), {2, 0, 0});
  std::vector<double> q = NodeReals(two, 1, kWorldDQ);
  EXPECT_EQ(std::vector<double>(q.begin(), q.begin() + 4),
            std::vector<double>(rotation.begin(), rotation.begin() + 4));
  EXPECT_EQ(NodeReals(two, 1, bendVector), (std::vector<double>{0, 0, 1}));
}

TEST_F(RigEditTest, InsertThenDeleteRestoresTheRig) {
  for (int at = 1; at <= 5; ++at) {
    SCOPED_TRACE(at);
    RValue rig = TreeRig();
    std::vector<std::vector<double>> before;
    for (int i = 0; i < 6; ++i) before.push_back(NodeReals(rig, i, kWorldDQ));
    const std::vector<double> parents = Parents(rig), bindMap = ListReals(Member(rig, "bindMap"));
    Call(rig, "node_insert", {RValue(at)});
    EXPECT_TRUE(Call(rig, "node_delete", {RValue(at)}).real);
    EXPECT_EQ(Parents(rig), parents);
    EXPECT_EQ(ListReals(Member(rig, "bindMap")), bindMap);
    for (int i = 0; i < 6; ++i) {
      ExpectNearAll(NodeReals(rig, i, kWorldDQ), before[i], 1e-9);
      EXPECT_STREQ(Entry(Node(rig, i), kName).Text(), std::to_string(i).c_str());
    }
    EXPECT_EQ(NodeReals(rig, 0, kDescendants), (std::vector<double>{1, 2, 3, 4, 5}));
  }
}

TEST_F(RigEditTest, DeleteHandsChildrenToTheParent) {
  RValue rig = TreeRig();
  // Node 1's children 2 and 3 go to the root, one index lower.
  EXPECT_TRUE(Call(rig, "node_delete", {RValue(1)}).real);
  EXPECT_EQ(Parents(rig), (std::vector<double>{0, 0, 0, 1, 0}));
  EXPECT_EQ(NodeReals(rig, 0, kChildren), (std::vector<double>{1, 2, 4}));
  EXPECT_NEAR(NodeReal(rig, 1, boneLength), std::sqrt(17.0), 1e-12);  // re-measured from the root

  // The root goes: node 1 takes its place, no bone; the root's other
  // children hang below it.
  rig = TreeRig();
  EXPECT_TRUE(Call(rig, "node_delete", {RValue(0)}).real);
  EXPECT_EQ(Parents(rig), (std::vector<double>{0, 0, 0, 1, 0}));
  EXPECT_FALSE(tql::Truthy(Entry(Node(rig, 0), kIsBone)));
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, 1, 2, -1}));

  // The last node: nothing else changes.
  rig = TreeRig();
  EXPECT_TRUE(Call(rig, "node_delete", {RValue(5)}).real);
  EXPECT_EQ(Parents(rig), (std::vector<double>{0, 0, 1, 1, 2}));
}

// Every refusal, its text and its result; a refused call changes nothing.
TEST_F(RigEditTest, RefusalsByTable) {
  const RValue undefined(RValue::EmptyKind{VALUE_UNDEFINED});
  const struct {
    const char* method;
    std::vector<RValue> args;
    const char* message;
    bool undefinedResult;  // else false
  } cases[] = {
      {"node_insert", {RValue(0)}, "ERROR in script node_insert: Could not insert node at position 0", true},
      {"node_insert",
       {RValue(-2)},
       "ERROR in script node_insert: Could not insert node at position -2",
       true},
      {"node_delete", {RValue(-1)}, "ERROR in script node_delete: Trying to delete a nodeInd < 0", false},
      {"node_delete", {RValue(6)}, "ERROR in script node_delete: Node 6 does not exist in rig", false},
      {"node_set_parent",
       {RValue(0), RValue(0)},
       "ERROR in script node_set_parent: Cannot change the parent of the first node",
       false},
      {"node_set_parent",
       {RValue(-1), RValue(0)},
       "ERROR in script node_set_parent: Trying to edit a nodeIndex < 0",
       false},
      {"node_set_parent",
       {RValue(6), RValue(0)},
       "ERROR in script node_set_parent: Node 6 does not exist in rig",
       false},
      {"node_set_parent",
       {RValue(3), RValue(3)},
       "ERROR in script node_set_parent: Cannot assign parent that has a higher node index than the child",
       false},
      {"node_set_parent",
       {RValue(3), RValue(5)},
       "ERROR in script node_set_parent: Cannot assign parent that has a higher node index than the child",
       false},
      // A parent below 0 or missing names no node either.
      {"node_set_parent",
       {RValue(3), RValue(-1)},
       "ERROR in script node_set_parent: Cannot assign parent that has a higher node index than the child",
       false},
      {"node_set_parent",
       {RValue(3)},
       "ERROR in script node_set_parent: Cannot assign parent that has a higher node index than the child",
       false},
      {"node_set_bone",
       {RValue(0), RValue(true)},
       "ERROR in script node_set_bone: Cannot make the first node in the hierarchy represent a bone",
       false},
      {"node_set_bone",
       {RValue(-1), RValue(true)},
       "ERROR in script node_set_bone: Invalid nodeIndex -1",
       false},
      {"node_set_bone",
       {RValue(6), RValue(true)},
       "ERROR in script node_set_bone: Invalid nodeIndex 6",
       false},
      {"node_get_bone", {RValue(6)}, "ERROR in script node_get_bone: Invalid node index 6", false},
      {"node_get_bone", {RValue(-1)}, "ERROR in script node_get_bone: Invalid node index -1", false},
      {"node_set_locked",
       {RValue(0), RValue(true)},
       "ERROR in script node_set_locked: Cannot make the first node in the hierarchy represent a bone",
       false},
      {"node_set_locked",
       {RValue(-1), RValue(true)},
       "ERROR in script node_set_locked: Invalid nodeIndex -1",
       false},
      {"node_set_locked",
       {RValue(6), RValue(true)},
       "ERROR in script node_set_locked: Invalid nodeIndex 6",
       false},
      {"node_get_dq", {RValue(6)}, "ERROR in script node_get_dq: Invalid nodeIndex 6", false},
      {"node_get_dq", {RValue(-1)}, "ERROR in script node_get_dq: Invalid nodeIndex -1", false},
  };
  RValue rig = TreeRig();
  const std::vector<double> parents = Parents(rig), bindMap = ListReals(Member(rig, "bindMap"));
  Messages();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RValue r = Call(rig, c.method, c.args);
    EXPECT_EQ(Messages(), std::string(c.message) + "\n");
    if (c.undefinedResult) {
      EXPECT_TRUE(r.IsUndefined());
    } else {
      EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_BOOL));
      EXPECT_EQ(r.real, 0);
    }
  }
  EXPECT_EQ(Parents(rig), parents);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), bindMap);

  // Rigs of no node and of one node have nowhere to insert.
  RValue small = NewRig();
  for (int n = 0; n < 2; ++n) {
    EXPECT_TRUE(Call(small, "node_insert", {RValue(1)}).IsUndefined());
    EXPECT_EQ(Messages(), "ERROR in script node_insert: Could not insert node at position 1\n");
    Add(small, 0, 0, 0, -1, false);
  }
  // An insertion past the end fails reading the missing node, before any change.
  EXPECT_EQ(ErrorOf([&] { Call(rig, "node_insert", {RValue(6)}); }),
            "trying to index variable that is not an array");
  EXPECT_EQ(Parents(rig), parents);
  // node_get_locked checks nothing.
  EXPECT_EQ(ErrorOf([&] { Call(rig, "node_get_locked", {RValue(6)}); }),
            "trying to index variable that is not an array");
}

TEST_F(RigEditTest, AttributesChangeTheNodeAndTheDerivedData) {
  RValue rig = TreeRig();
  // A new parent: the node and its subtree hang below it; worldDQ stays.
  const std::vector<double> dq = NodeReals(rig, 4, kWorldDQ);
  for (int p = 0; p < 4; ++p) {
    EXPECT_TRUE(Call(rig, "node_set_parent", {RValue(4), RValue(p)}).real);
    EXPECT_EQ(NodeReal(rig, 4, kParent), p);
    const std::vector<double> children = NodeReals(rig, p, kChildren);
    EXPECT_NE(std::find(children.begin(), children.end(), 4), children.end()) << p;
  }
  EXPECT_EQ(NodeReals(rig, 4, kWorldDQ), dq);
  EXPECT_EQ(NodeReals(rig, 1, kDescendants), (std::vector<double>{2, 3, 4}));
  EXPECT_EQ(NodeReals(rig, 0, kDescendants), (std::vector<double>{1, 2, 3, 4, 5}));

  // Bone flags: the bind map renumbers, the length goes and comes back.
  EXPECT_TRUE(Call(rig, "node_set_bone", {RValue(2), RValue(false)}).real);
  EXPECT_EQ(NodeReal(rig, 2, boneLength), 0);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, -1, 1, 2, -1}));
  EXPECT_EQ(Member(rig, "boneNum").real, 3);
  EXPECT_FALSE(tql::Truthy(Call(rig, "node_get_bone", {RValue(2)})));
  EXPECT_TRUE(Call(rig, "node_set_bone", {RValue(5), RValue(true)}).real);
  EXPECT_NEAR(NodeReal(rig, 5, boneLength), 2, 1e-12);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, -1, 1, 2, 3}));
  EXPECT_TRUE(tql::Truthy(Call(rig, "node_get_bone", {RValue(5)})));

  // The lock flag is stored as given and read back; a node never locked reads 0.
  EXPECT_EQ(Call(rig, "node_get_locked", {RValue(2)}).real, 0);
  EXPECT_TRUE(Call(rig, "node_set_locked", {RValue(2), RValue(true)}).real);
  RValue locked = Call(rig, "node_get_locked", {RValue(2)});
  EXPECT_EQ(locked.Kind(), static_cast<uint32_t>(VALUE_BOOL));
  EXPECT_TRUE(tql::Truthy(locked));

  // node_get_dq gives the node's own array.
  RValue got = Call(rig, "node_get_dq", {RValue(3)});
  got.array->items[0] = RValue(0.25);
  EXPECT_EQ(NodeReals(rig, 3, kWorldDQ)[0], 0.25);
}

TEST_F(RigEditTest, MovesUpdateTheNodesTheyReach) {
  RValue rig = NewRig();
  Add(rig, 0, 0, 0, -1, false);
  for (int i = 1; i <= 4; ++i) Add(rig, i, (i % 2) * 0.5, 0, i - 1, true);  // a chain of four bones
  const std::vector<double> deep = NodeReals(rig, 4, localDQ);
  // Node 1 moves: nodes 2 and 3 are re-measured, node 4 is left as it was.
  Call(rig, "node_move", {RValue(1), RValue(1.0), RValue(3.0), RValue(0.0)});
  ExpectNearAll(Position(rig, 1), {1, 3, 0});
  EXPECT_NEAR(NodeReal(rig, 2, boneLength), std::sqrt(1 + 9.0), 1e-12);
  EXPECT_EQ(NodeReals(rig, 4, localDQ), deep);

  // A turn of 0 leaves the frame; a quarter turn about the node's own x
  // axis keeps its position and its x axis.
  const std::vector<double> before = NodeReals(rig, 4, kWorldDQ);
  Call(rig, "node_rotate", {RValue(4), RValue(0.0)});
  ExpectNearAll(NodeReals(rig, 4, kWorldDQ), before, 1e-12);
  RValue three = Entry(Node(rig, 3), kWorldDQ);
  const std::vector<double> x = Reals(Run(tql_Script_pmf_quat_get_to, {three}));
  Call(rig, "node_rotate", {RValue(3), RValue(std::acos(-1.0) / 2)});
  ExpectNearAll(Reals(Run(tql_Script_pmf_quat_get_to, {three})), x);
  ExpectNearAll(Position(rig, 3), {3, 0.5, 0});

  // The whole rig: the identity and scale 1 keep every position; a turn
  // and scale 2 double every turned position.
  RValue identity = Numbers({0, 0, 0, 1, 0, 0, 0, 0});
  std::vector<std::vector<double>> positions;
  for (int i = 0; i < 5; ++i) positions.push_back(Position(rig, i));
  *KKObjectBase_FindVarRefByName(rig.obj, "nodeNum") = RValue(2);  // stale: recounted first
  Call(rig, "transform", {identity, RValue(1.0), RValue(1.0), RValue(1.0)});
  EXPECT_EQ(Member(rig, "nodeNum").real, 5);
  for (int i = 0; i < 5; ++i) ExpectNearAll(Position(rig, i), positions[i]);
  RValue turn = Run(tql_Script_pmf_dq_create, {RValue(std::acos(-1.0) / 2), RValue(0.0), RValue(0.0),
                                               RValue(1.0), RValue(0.0), RValue(0.0), RValue(0.0)});
  Call(rig, "transform", {turn, RValue(2.0), RValue(2.0), RValue(2.0)});
  for (int i = 0; i < 5; ++i) ExpectNearAll(Position(rig, i), {-2 * positions[i][1], 2 * positions[i][0], 0});
  EXPECT_NEAR(NodeReal(rig, 1, boneLength), 2 * std::sqrt(10.0), 1e-9);
}

// A stand-in for the samples' script: node i stands at (i, 2i, 3i).
RValue& PlaceAtIndex(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  const double i = argc > 1 ? args[1]->real : -1;
  RValue v = RigTest::Numbers({i, 2 * i, 3 * i});
  RValue_Assign(&result, &v);
  return result;
}

TEST_F(RigEditTest, LockPositionsRecordsTheHeldNodes) {
  RValue rig = TreeRig();
  Call(rig, "node_set_locked", {RValue(3), RValue(true)});
  // The samples' own script, bound at start: every bone moved by (10, 0, 0).
  // Node 0 answers from its bone child 1; the leaf 5 has no bone to answer
  // and keeps its bind position, with the query's message.
  RValue moved;
  RValueArray* bones = RValue_NewArray(&moved, 32);
  for (int b = 0; b < 4; ++b) {
    bones->items[8 * b + 3].real = 1;
    bones->items[8 * b + 4].real = 5;
  }
  Messages();
  Call(rig, "lock_positions", {moved});
  ExpectNearAll(NodeReals(rig, 0, lockedPosition), {10, 0, 0});
  ExpectNearAll(NodeReals(rig, 3, lockedPosition), {11, 3, 0});
  ExpectNearAll(NodeReals(rig, 5, lockedPosition), {2, 0, 0});
  for (int i : {1, 2, 4}) EXPECT_EQ(Entry(Node(rig, i), lockedPosition).real, 0);
  EXPECT_EQ(
      Messages(),
      "ERROR in script sample_get_node_dq: The given node 5 is not mapped to any bone and does not have any "
      "children.\n");
  EXPECT_EQ(DebugNotes().find("not built yet"), std::string::npos);

  // Whatever the global holds is what is called.
  RValue sample = Numbers({0, 0, 0, 1, 0, 0, 0, 0});
  RValue method;
  Method_Create(&method, PlaceAtIndex, Object_GlobalObject());
  KKObjectBase_AddValue(Object_GlobalObject(), "sample_get_node_position", &method, 0);
  *KKObjectBase_FindVarRefByName(rig.obj, "nodeNum") = RValue(1);
  Call(rig, "lock_positions", {sample});
  for (int i : {0, 3, 5})
    EXPECT_EQ(NodeReals(rig, i, lockedPosition), (std::vector<double>{1.0 * i, 2.0 * i, 3.0 * i}));
  for (int i : {1, 2, 4}) EXPECT_EQ(Entry(Node(rig, i), lockedPosition).real, 0);
  RValue first = Entry(Node(rig, 3), lockedPosition);
  Call(rig, "lock_positions", {sample});
  EXPECT_NE(Entry(Node(rig, 3), lockedPosition).array, first.array);
}

TEST_F(RigEditTest, WrapperScriptsCallTheMethods) {
  RValue rig = NewRig();
  EXPECT_EQ(CallGlobalMethod("rig_get_node_number", {rig}).real, 0);
  // The bone flag left out: undefined, made false for the first node.
  EXPECT_EQ(CallGlobalMethod("rig_add_node", {rig, Numbers({0, 0, 0}), RValue(-1)}).real, 0);
  EXPECT_EQ(CallGlobalMethod("rig_get_node_number", {rig}).real, 1);
  EXPECT_FALSE(tql::Truthy(Entry(Node(rig, 0), kIsBone)));
  EXPECT_EQ(CallGlobalMethod("rig_add_node", {rig, Numbers({0, 1, 0}), RValue(0), RValue(true)}).real, 1);
  EXPECT_EQ(CallGlobalMethod("rig_add_node", {rig, Numbers({1, 2, 0}), RValue(1), RValue(true)}).real, 2);
  EXPECT_EQ(CallGlobalMethod("rig_insert_node", {rig, RValue(2)}).real, 2);
  EXPECT_TRUE(CallGlobalMethod("rig_delete_node", {rig, RValue(2)}).real);
  EXPECT_TRUE(CallGlobalMethod("rig_node_get_bone", {rig, RValue(1)}).real);
  EXPECT_TRUE(CallGlobalMethod("rig_node_set_bone", {rig, RValue(2), RValue(false)}).real);
  EXPECT_TRUE(CallGlobalMethod("rig_node_set_locked", {rig, RValue(2), RValue(true)}).real);
  EXPECT_TRUE(CallGlobalMethod("rig_node_get_locked", {rig, RValue(2)}).real);
  EXPECT_TRUE(CallGlobalMethod("rig_node_set_parent", {rig, RValue(2), RValue(0)}).real);
  RValue dq = CallGlobalMethod("rig_node_get_dq", {rig, RValue(1)});
  EXPECT_EQ(dq.array, Entry(Node(rig, 1), kWorldDQ).array);
  EXPECT_TRUE(CallGlobalMethod("rig_move_node", {rig, RValue(2), RValue(0.0), RValue(0.0), RValue(5.0)})
                  .IsUndefined());
  ExpectNearAll(Position(rig, 2), {0, 0, 5});
  EXPECT_TRUE(CallGlobalMethod("rig_rotate_node", {rig, RValue(2), RValue(0.0)}).IsUndefined());
  CallGlobalMethod("rig_transform",
                   {rig, Numbers({0, 0, 0, 1, 0.5, 0, 0, 0}), RValue(1.0), RValue(1.0), RValue(1.0)});
  ExpectNearAll(Position(rig, 2), {1, 0, 5});
  Node(rig, 2).array->items[kParent] = RValue(1);
  CallGlobalMethod("_anim_rig_update_bindmap", {rig});
  EXPECT_EQ(NodeReals(rig, 1, kChildren), (std::vector<double>{2}));
  CallGlobalMethod("_anim_rig_update_node", {rig, RValue(2)});
  EXPECT_NEAR(NodeReal(rig, 2, boneLength), 0, 0);  // no bone any more: untouched
  EXPECT_TRUE(CallGlobalMethod("rig_clear", {rig}).IsUndefined());
  EXPECT_EQ(CallGlobalMethod("rig_get_node_number", {rig}).real, 0);
  const RValue list = Member(rig, "nodeList");
  EXPECT_TRUE(CallGlobalMethod("rig_delete", {rig}).IsUndefined());
  EXPECT_FALSE(Builtin("ds_exists", {list, RValue(2)}).real);
  // Argument 0 that is no struct: the runtime's own error.
  EXPECT_NE(ErrorOf([&] { CallGlobalMethod("rig_clear", {RValue(RValue::EmptyKind{VALUE_UNDEFINED})}); }),
            "");
}

}  // namespace
