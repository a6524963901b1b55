// sample_node_move and sample_node_move_fast: a node sent to a world point
// by two-bone inverse kinematics where the node and its parent are bones
// and the parent is not locked, else by a drag.
#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"

TQL_STRING(kNoSuchNode, "Error in sample_node_move_fast: Node does not exist in rig");

using nodes::PoseEdit;
using tql::Arg;

namespace {

// The node's record and its parent's, the parent's number read with
// array_get: undefined for a record that is no array, whose flag read then
// raises the runtime's error. A rig read from a model file holds its
// parents as integers.
struct NodeAndParent {
  NodeAndParent(PoseEdit& e, const RValue& node) : node(e.Node(tql::Real(node))) {
    if (tql::IsArray(this->node)) {
      const RValue& p = samples::NodeEntry(this->node, rig::kParent);
      const uint32_t kind = p.Kind();
      if (kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64)
        parent = &e.Node(tql::Real(p));
    }
  }
  bool IsBone() const { return tql::Truthy(samples::NodeEntry(node, rig::kIsBone)); }
  // The chain can be solved: the parent is a bone and not locked.
  bool ParentSolvable() const {
    return tql::Truthy(samples::NodeEntry(*parent, rig::kIsBone)) &&
           !tql::Truthy(samples::NodeEntry(*parent, rig::kLocked));
  }
  const RValue& node;
  const RValue* parent = &RValue_Undefined;
};

}  // namespace

namespace poses {

void Move(PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
          const RValue& resetAxis, const RValue& transformChildren) {
  if (nodes::AtOrAbove(node, e.rig.NodeNum())) return;
  const NodeAndParent chain(e, node);
  if (chain.IsBone() && chain.ParentSolvable())
    nodes::SolveTwoBone(e, node, x, y, z, resetAxis, transformChildren, false);
  else
    Drag(e, node, x, y, z, transformChildren);
}

}  // namespace poses

TQL_SCRIPT(tql_Script_sample_node_move) {
  ScriptFrame frame("tql_Script_sample_node_move");
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  poses::Move(e, Arg(argc, args, 1), Arg(argc, args, 3), Arg(argc, args, 4), Arg(argc, args, 5),
              Arg(argc, args, 6), Arg(argc, args, 7));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_move);

// The same with the fast solver; a free node is shifted here with its
// branch, and every move answers true.
TQL_SCRIPT(tql_Script_sample_node_move_fast) {
  ScriptFrame frame("tql_Script_sample_node_move_fast");
  const RValue& node = Arg(argc, args, 1);
  const RValue &x = Arg(argc, args, 3), &y = Arg(argc, args, 4), &z = Arg(argc, args, 5);
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  RValue_AssignUndefined(&result);
  if (nodes::AtOrAbove(node, e.rig.NodeNum())) {
    nodes::ShowMessage(kNoSuchNode);
    return result;
  }
  const NodeAndParent chain(e, node);
  if (chain.IsBone()) {
    if (chain.ParentSolvable())
      nodes::SolveTwoBone(e, node, x, y, z, Arg(argc, args, 6), Arg(argc, args, 7), true);
    else
      poses::Drag(e, node, x, y, z, Arg(argc, args, 7));
  } else {
    poses::ShiftFreeNode(e, node, {tql::Real(x), tql::Real(y), tql::Real(z)});
  }
  tql::AssignValue(result, RValue(true));
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_move_fast);
