// The rig struct, its node update and its bind map: members and shared
// methods, re-aimed bone frames checked against the math library, and the
// children, descendants and bone slots of a branching tree.
#include "core/objects/method_value.h"
#include "rig_env.h"

namespace {

using RigModelTest = RigTest;

std::vector<double> Cross(const std::vector<double>& a, const std::vector<double>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Length(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

// The frame of a node's worldDQ: its axes are the columns of its matrix.
struct Frame {
  std::vector<double> x, y, z;
};
Frame FrameOf(const RValue& dq) {
  return {GameTest::Reals(GameTest::Run(tql_Script_pmf_quat_get_to, {dq})),
          GameTest::Reals(GameTest::Run(tql_Script_pmf_quat_get_si, {dq})),
          GameTest::Reals(GameTest::Run(tql_Script_pmf_quat_get_up, {dq}))};
}

// A root (no bone) with bones 1 and 2 below it and bone 3 below node 1.
RValue BranchingRig() {
  RValue rig = RigTest::NewRig();
  RigTest::Add(rig, 0, 0, 0, -1, false);
  RigTest::Add(rig, 0, 0, 1, 0, true);
  RigTest::Add(rig, 1, 0, 0, 0, true);
  RigTest::Add(rig, 0, 1, 1, 1, true);
  return rig;
}

TEST_F(RigModelTest, NewRigsShareTheirMethodsAndOwnTheirLists) {
  RValue a = NewRig(), b = NewRig();
  ASSERT_EQ(a.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
  EXPECT_EQ(Call(a, "get_node_number").real, 0);
  EXPECT_EQ(Member(a, "boneNum").real, 0);
  EXPECT_EQ(Member(a, "nodeNum").real, 0);
  const double lists[] = {Member(a, "nodeList").real, Member(a, "bindMap").real, Member(b, "nodeList").real,
                          Member(b, "bindMap").real};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(lists[i], lists[j]);
  EXPECT_EQ(Builtin("ds_list_size", {Member(a, "bindMap")}).real, 0);
  // One static object holds the 18 methods for every rig; none is bound.
  EXPECT_EQ(a.obj->prototype, b.obj->prototype);
  const char* methods[] = {"destroy",         "clear",           "get_node_number", "lock_positions",
                           "transform",       "node_create",     "node_insert",     "node_get_dq",
                           "node_delete",     "node_move",       "node_rotate",     "node_set_locked",
                           "node_get_locked", "node_set_parent", "node_set_bone",   "node_get_bone",
                           "update_node",     "update_bindmap"};
  for (const char* name : methods) {
    SCOPED_TRACE(name);
    RValue ma = Member(a, name), mb = Member(b, name);
    ASSERT_NE(Value_GetMethod(&ma), nullptr);
    EXPECT_EQ(ma.obj, mb.obj);
    EXPECT_EQ(Value_GetMethod(&ma)->BoundSelf(), nullptr);
    const int32_t id = Code_Variable_FindSlot(name);
    EXPECT_EQ(KKObjectBase_FindVarRef(a.obj, id), nullptr);  // on the prototype, not the rig
    EXPECT_NE(KKObjectBase_FindVarRef(a.obj->prototype, id), nullptr);
  }
}

TEST_F(RigModelTest, BinderPublishesTheConstructorAndTheScripts) {
  const RValue* constructor = GlobalValue("pmf_rig");
  ASSERT_NE(constructor, nullptr);
  ASSERT_NE(Value_GetMethod(constructor), nullptr);
  EXPECT_EQ(Value_GetMethod(constructor)->compiledEntry, tql_Script_pmf_rig);
  const struct {
    const char* name;
    TQL_CompiledFunction script;
  } scripts[] = {
      {"rig_delete", tql_Script_rig_delete},
      {"rig_clear", tql_Script_rig_clear},
      {"rig_get_node_number", tql_Script_rig_get_node_number},
      {"rig_lock_positions", tql_Script_rig_lock_positions},
      {"rig_transform", tql_Script_rig_transform},
      {"_anim_rig_update_node", tql_Script__anim_rig_update_node},
      {"rig_add_node", tql_Script_rig_add_node},
      {"rig_insert_node", tql_Script_rig_insert_node},
      {"rig_delete_node", tql_Script_rig_delete_node},
      {"rig_move_node", tql_Script_rig_move_node},
      {"rig_rotate_node", tql_Script_rig_rotate_node},
      {"rig_node_get_bone", tql_Script_rig_node_get_bone},
      {"rig_node_get_dq", tql_Script_rig_node_get_dq},
      {"rig_node_set_bone", tql_Script_rig_node_set_bone},
      {"rig_node_get_locked", tql_Script_rig_node_get_locked},
      {"rig_node_set_locked", tql_Script_rig_node_set_locked},
      {"_anim_rig_update_bindmap", tql_Script__anim_rig_update_bindmap},
      {"rig_node_set_parent", tql_Script_rig_node_set_parent},
      {"rig_write_to_buffer", tql_Script_rig_write_to_buffer},
      {"rig_read_from_buffer", tql_Script_rig_read_from_buffer},
  };
  for (const auto& s : scripts) {
    SCOPED_TRACE(s.name);
    const RValue* value = GlobalValue(s.name);
    ASSERT_NE(value, nullptr);
    ASSERT_NE(Value_GetMethod(value), nullptr);
    EXPECT_EQ(Value_GetMethod(value)->compiledEntry, s.script);
    EXPECT_EQ(Value_GetMethod(value)->BoundSelf(), Object_GlobalObject());
  }
}

TEST_F(RigModelTest, ClearKeepsTheOldCountAndDestroyFreesTheLists) {
  RValue rig = BranchingRig();
  Add(rig, 2, 0, 0, 2, false);
  EXPECT_EQ(Member(rig, "nodeNum").real, 5);
  EXPECT_EQ(Member(rig, "boneNum").real, 3);
  EXPECT_TRUE(Call(rig, "clear").IsUndefined());
  EXPECT_EQ(Call(rig, "get_node_number").real, 0);
  EXPECT_EQ(Member(rig, "boneNum").real, 0);
  EXPECT_EQ(Builtin("ds_list_size", {Member(rig, "bindMap")}).real, 0);
  EXPECT_EQ(Member(rig, "nodeNum").real, 5);
  Call(rig, "update_bindmap");
  EXPECT_EQ(Member(rig, "nodeNum").real, 0);

  const RValue nodeList = Member(rig, "nodeList"), bindMap = Member(rig, "bindMap");
  EXPECT_TRUE(Call(rig, "destroy").IsUndefined());
  EXPECT_EQ(Member(rig, "nodeList").real, nodeList.real);
  EXPECT_EQ(Member(rig, "bindMap").real, bindMap.real);
  EXPECT_FALSE(Builtin("ds_exists", {nodeList, RValue(2)}).real);
  EXPECT_FALSE(Builtin("ds_exists", {bindMap, RValue(2)}).real);
}

TEST_F(RigModelTest, NodeCreateDefaults) {
  RValue rig = NewRig();
  // The first node is no bone whatever it is given; its parent is itself.
  EXPECT_EQ(Add(rig, 0, 0, 0, -1, true), 0);
  RValue root = Node(rig, 0);
  EXPECT_STREQ(Entry(root, kName).Text(), "0");
  EXPECT_EQ(Entry(root, kParent).real, 0);
  EXPECT_FALSE(tql::Truthy(Entry(root, kIsBone)));
  EXPECT_EQ(Reals(Entry(root, kWorldDQ)), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Reals(Entry(root, bendVector)), (std::vector<double>{1, 0, 0}));
  ExpectNearAll(Reals(Entry(root, localDQ)), {0, 0, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(Entry(root, lockedPosition).real, 0);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1}));

  // A bone below the root: aimed up +y, its up axis the root's +z.
  EXPECT_EQ(Add(rig, 0, 2, 0, 0, true), 1);
  EXPECT_STREQ(Entry(Node(rig, 1), kName).Text(), "1");
  EXPECT_EQ(NodeReal(rig, 1, boneLength), 2);
  ExpectNearAll(Position(rig, 1), {0, 2, 0});
  Frame f = FrameOf(Entry(Node(rig, 1), kWorldDQ));
  ExpectNearAll(f.x, {0, 1, 0});
  ExpectNearAll(f.z, {0, 0, 1});
  EXPECT_EQ(NodeReals(rig, 1, bendVector), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0}));
  EXPECT_EQ(Member(rig, "boneNum").real, 1);

  // A negative parent hangs a node under the root, never as a bone; a
  // missing bone flag counts as false.
  EXPECT_EQ(Add(rig, 5, 5, 5, -3, true), 2);
  EXPECT_EQ(NodeReal(rig, 2, kParent), 0);
  EXPECT_FALSE(tql::Truthy(Entry(Node(rig, 2), kIsBone)));
  EXPECT_EQ(Call(rig, "node_create", {Numbers({1, 0, 0}), RValue(0)}).real, 3);
  EXPECT_TRUE(Entry(Node(rig, 3), kIsBone).IsUndefined());
  EXPECT_EQ(Member(rig, "boneNum").real, 1);
}

TEST_F(RigModelTest, ChainFramesRunAlongTheirBones) {
  const struct {
    std::vector<double> p1, p2;
    std::vector<double> bend2;
  } cases[] = {
      {{1, 1, 0}, {2, 0, 0}, {0, -1, 0}},  // the parent off the grandparent-node line
      {{1, 0, 0}, {2, 0, 0}, {0, 0, 1}},   // on the line: no perpendicular part
      {{3, 0, 1}, {3, 2, 1}, {-6 / std::sqrt(140.0), 10 / std::sqrt(140.0), -2 / std::sqrt(140.0)}},
      {{1, 0, 0}, {2, 2e-3, 0}, {0, 0, 1}},  // a perpendicular part within the epsilon
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    RValue rig = NewRig();
    Add(rig, 0, 0, 0, -1, false);
    Add(rig, c.p1[0], c.p1[1], c.p1[2], 0, true);
    Add(rig, c.p2[0], c.p2[1], c.p2[2], 1, true);
    EXPECT_EQ(NodeReals(rig, 1, bendVector), (std::vector<double>{0, 0, 1}));
    ExpectNearAll(NodeReals(rig, 2, bendVector), c.bend2);
    const std::vector<double> ends[] = {{0, 0, 0}, c.p1, c.p2};
    for (int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(i);
      std::vector<double> bone = {ends[i][0] - ends[i - 1][0], ends[i][1] - ends[i - 1][1],
                                  ends[i][2] - ends[i - 1][2]};
      const double length = Length(bone);
      EXPECT_NEAR(NodeReal(rig, i, boneLength), length, 1e-12);
      ExpectNearAll(Position(rig, i), ends[i]);
      RValue dq = Entry(Node(rig, i), kWorldDQ);
      std::vector<double> q = Reals(dq);
      q.resize(4);
      EXPECT_NEAR(Length(q), 1, 1e-12);
      Frame f = FrameOf(dq);
      for (double& v : bone) v /= length;
      ExpectNearAll(f.x, bone);
      EXPECT_NEAR(Length(f.z), 1, 1e-12);
      ExpectNearAll(Cross(f.x, f.y), f.z);  // right-handed
      // localDQ is the parent's inverse times worldDQ, and its conjugate the local inverse.
      RValue expected = Run(tql_Script_pmf_dq_multiply, {Entry(Node(rig, i - 1), worldDQInverse), dq});
      ExpectNearAll(NodeReals(rig, i, localDQ), Reals(expected));
      ExpectNearAll(NodeReals(rig, i, localDQInverse),
                    Reals(Run(tql_Script_pmf_dq_get_conjugate, {Entry(Node(rig, i), localDQ)})));
    }
  }
  RValue rig = NewRig();
  Add(rig, 0, 0, 0, -1, false);
  Add(rig, 1, 1, 0, 0, true);
  Add(rig, 2, 0, 0, 1, true);
  EXPECT_NEAR(NodeReal(rig, 2, boneLength), std::sqrt(2.0), 1e-12);
}

TEST_F(RigModelTest, UpdateNodeEdgeCases) {
  RValue rig = NewRig();
  Add(rig, 0, 0, 0, -1, false);
  Add(rig, 1, 0, 0, 0, false);
  Messages();
  // A bone at its parent's place: the message, a zero length, and still updated.
  Add(rig, 1, 0, 0, 1, true);
  const std::string text = Messages();
  EXPECT_EQ(text.rfind("Node 2 has no up vector. DQ: ", 0), 0u) << text;
  EXPECT_EQ(NodeReal(rig, 2, boneLength), 0);

  // A node that is no bone keeps its worldDQ and bend vector; a bend
  // vector that is no array becomes [0, 0, 1]; the derived arrays are new.
  RValue node = Node(rig, 1);
  const std::vector<double> dq = Reals(Entry(node, kWorldDQ));
  RValue oldInverse = Entry(node, worldDQInverse), oldLocal = Entry(node, localDQ);
  const std::vector<double> oldLocalValues = Reals(oldLocal);
  RValue bend = Entry(node, bendVector);
  Call(rig, "update_node", {RValue(1)});
  EXPECT_EQ(Reals(Entry(node, kWorldDQ)), dq);
  EXPECT_EQ(Entry(node, bendVector).array, bend.array);
  EXPECT_NE(Entry(node, worldDQInverse).array, oldInverse.array);
  EXPECT_NE(Entry(node, localDQ).array, oldLocal.array);
  node.array->items[bendVector] = RValue(0);
  Call(rig, "update_node", {RValue(1)});
  EXPECT_EQ(Reals(Entry(node, bendVector)), (std::vector<double>{0, 0, 1}));
  // Arrays held from before keep their values when the node moves.
  Call(rig, "node_move", {RValue(1), RValue(3.0), RValue(0.0), RValue(0.0)});
  EXPECT_EQ(Reals(oldLocal), oldLocalValues);

  // An index that names no node fails with the runtime's array error.
  EXPECT_EQ(ErrorOf([&] { Call(rig, "update_node", {RValue(9)}); }),
            "trying to index variable that is not an array");
}

TEST_F(RigModelTest, BindMapOfABranchingTree) {
  RValue rig = BranchingRig();
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, 1, 2}));
  EXPECT_EQ(Member(rig, "boneNum").real, 3);
  EXPECT_EQ(Member(rig, "nodeNum").real, 4);
  const struct {
    int node;
    std::vector<double> children, descendants;
  } lists[] = {{0, {1, 2}, {1, 2, 3}}, {1, {3}, {3}}, {2, {}, {}}, {3, {}, {}}};
  RValue before = Entry(Node(rig, 0), kDescendants);
  for (int round = 0; round < 2; ++round) {
    for (const auto& l : lists) {
      SCOPED_TRACE(l.node);
      EXPECT_EQ(NodeReals(rig, l.node, kChildren), l.children);
      EXPECT_EQ(NodeReals(rig, l.node, kDescendants), l.descendants);
    }
    Call(rig, "update_bindmap");
  }
  EXPECT_NE(Entry(Node(rig, 0), kDescendants).array, before.array);  // new arrays each time

  EXPECT_TRUE(Call(rig, "node_set_bone", {RValue(2), RValue(false)}).real);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, -1, 1}));
  EXPECT_EQ(Member(rig, "boneNum").real, 2);

  // A bind map member below 0 gets a new list.
  *KKObjectBase_FindVarRefByName(rig.obj, "bindMap") = RValue(-1);
  Call(rig, "update_bindmap");
  EXPECT_TRUE(Builtin("ds_exists", {Member(rig, "bindMap"), RValue(2)}).real);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, -1, 1}));

  RValue empty = NewRig();
  Call(empty, "update_bindmap");
  EXPECT_EQ(Builtin("ds_list_size", {Member(empty, "bindMap")}).real, 0);
  EXPECT_EQ(Member(empty, "nodeNum").real, 0);
}

// Parents written into the records by hand can form a cycle; the walk up
// from each node stops after as many steps as there are nodes.
TEST_F(RigModelTest, AParentCycleEndsTheWalk) {
  RValue rig = BranchingRig();
  Node(rig, 1).array->items[kParent] = RValue(3);  // 1 -> 3 -> 1
  Call(rig, "update_bindmap");
  EXPECT_EQ(Member(rig, "nodeNum").real, 4);
  EXPECT_EQ(ListReals(Member(rig, "bindMap")), (std::vector<double>{-1, 0, 1, 2}));
  EXPECT_LE(NodeReals(rig, 3, kDescendants).size(), 4u);
}

}  // namespace
