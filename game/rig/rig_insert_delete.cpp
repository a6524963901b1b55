// node_insert puts a new node between a node and its parent; node_delete
// removes a node and hands its children to its parent. Both keep every
// parent index below its child's own and rewrite the parent entries that
// the shift of indices makes wrong; neither renames a node.
#include "game/math/math_scripts.h"
#include "game/rig/rig_node.h"

TQL_BUILTIN(ds_list_insert);
TQL_BUILTIN(ds_list_delete);

using rig::Entry;
using rig::SetEntry;
using tql::Arg;

// (position): the new node takes the index position, halfway between the
// node that was there and that node's parent, with that node's rotation,
// parent and bone flag; the old node becomes its only child. Returns
// position, or undefined when refused.
TQL_SCRIPT(tql_Method_pmf_rig_node_insert) {
  ScriptFrame frame("tql_Method_pmf_rig_node_insert");
  const RValue& positionArg = Arg(argc, args, 0);
  RValue_AssignUndefined(&result);
  const double position = tql::Real(positionArg);
  if (!tql::Greater(position, 0) || tql::Less(rig::NodeCount(self), 2)) {
    rig::Message("ERROR in script node_insert: Could not insert node at position " + rig::Text(positionArg));
    return result;
  }
  const RValue old = rig::Node(self, positionArg);
  const RValue up = rig::Node(self, Entry(old, rig::kParent));
  const std::array<double, 3> a = rig::Translation(Entry(old, rig::kWorldDQ));
  const std::array<double, 3> b = rig::Translation(Entry(up, rig::kWorldDQ));
  const RValue node = rig::Zeros(rig::kNodeEntries);
  SetEntry(node, rig::kParent, Entry(old, rig::kParent));
  SetEntry(node, rig::kIsBone, Entry(old, rig::kIsBone));
  SetEntry(node, rig::kDescendants, rig::EmptyArray());
  const RValue dq = rig::Call(tql_Script_pmf_dq_duplicate, self, {Entry(old, rig::kWorldDQ)});
  rig::Call(tql_Script_pmf_dq_set_translation, self,
            {dq, RValue((a[0] + b[0]) * 0.5), RValue((a[1] + b[1]) * 0.5), RValue((a[2] + b[2]) * 0.5)});
  SetEntry(node, rig::kWorldDQ, dq);
  tql::CallBuiltin(builtin_ds_list_insert, {rig::Get(self, rig::kNodeList), positionArg, node});
  const double count = rig::NodeCount(self);
  SetEntry(old, rig::kParent, positionArg);
  // Parents at or after the position moved up with their nodes; the old
  // node's siblings keep their parent, so it is the new node's only child.
  for (double i = position + 2; i < count; ++i) {
    const RValue n = rig::Node(self, i);
    const double parent = tql::Real(Entry(n, rig::kParent));
    if (!tql::Less(parent, position)) SetEntry(n, rig::kParent, RValue(parent + 1));
  }
  rig::UpdateBindmap(self);
  rig::UpdateNode(self, positionArg);
  rig::UpdateTwoLevels(self, Entry(node, rig::kChildren));
  tql::AssignValue(result, positionArg);
  return result;
}

// (index): true when removed, false when refused. The removed node's
// children go to its parent; when the root goes, the node that becomes
// node 0 is no bone.
TQL_SCRIPT(tql_Method_pmf_rig_node_delete) {
  ScriptFrame frame("tql_Method_pmf_rig_node_delete");
  const RValue& indexArg = Arg(argc, args, 0);
  RValue_AssignBool(&result, false);
  const double index = tql::Real(indexArg);
  if (tql::Less(index, 0)) {
    rig::Message("ERROR in script node_delete: Trying to delete a nodeInd < 0");
    return result;
  }
  double count = rig::NodeCount(self);
  if (!tql::Less(index, count)) {
    rig::Message("ERROR in script node_delete: Node " + rig::Text(indexArg) + " does not exist in rig");
    return result;
  }
  const RValue gone = rig::Node(self, indexArg);
  const RValue children = Entry(gone, rig::kChildren);  // the indices from before the removal
  const RValue goneParent = Entry(gone, rig::kParent);
  tql::CallBuiltin(builtin_ds_list_delete, {rig::Get(self, rig::kNodeList), indexArg});
  --count;
  for (double i = index; i < count; ++i) {
    const RValue n = rig::Node(self, i);
    const double parent = tql::Real(Entry(n, rig::kParent));
    if (tql::Greater(parent, index)) {
      SetEntry(n, rig::kParent, RValue(parent - 1 > 0 ? parent - 1 : 0.0));
    } else if (tql::Equal(parent, index)) {
      SetEntry(n, rig::kParent, goneParent);
    }
    if (i == 0) SetEntry(n, rig::kIsBone, RValue(false));
  }
  rig::UpdateBindmap(self);
  rig::UpdateTwoLevels(self, children, -1);
  RValue_AssignBool(&result, true);
  return result;
}
