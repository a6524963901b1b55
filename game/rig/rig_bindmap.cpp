// update_bindmap: the bind map from nodes to bone slots, the two counts,
// and every node's children and descendants.
#include "game/rig/rig_node.h"

TQL_BUILTIN(ds_list_create);
TQL_BUILTIN(ds_list_clear);
TQL_BUILTIN(ds_list_set);
TQL_BUILTIN(ds_list_size);

using rig::Entry;

// Bone indices go to the bone nodes in ascending node order. Each node
// walks up its chain of parents and adds itself to the descendants of every
// node it passes (and to the children of its parent); node i's own lists are
// emptied in iteration i and filled only by later nodes, which under the
// order rule are exactly the nodes below it.
//
// A chain never needs more steps than there are nodes, so the walk stops
// there: a cycle of parents (written into the records by hand, say) gives
// wrong lists instead of a walk that never ends.
TQL_SCRIPT(tql_Method_pmf_rig_update_bindmap) {
  ScriptFrame frame("tql_Method_pmf_rig_update_bindmap");
  if (tql::Less(tql::Real(rig::Get(self, rig::kBindMap)), 0))
    rig::Set(self, rig::kBindMap, tql::CallBuiltin(builtin_ds_list_create, {}));
  const RValue bindMap = rig::Get(self, rig::kBindMap);
  tql::CallBuiltin(builtin_ds_list_clear, {bindMap});
  double bone = 0;
  const RValue count = tql::CallBuiltin(builtin_ds_list_size, {rig::Get(self, rig::kNodeList)});
  rig::Set(self, rig::kNodeNum, count);
  const double nodeNum = tql::Real(count);
  for (double i = 0; i < nodeNum; ++i) {
    const RValue node = rig::Node(self, i);
    const bool isBone = tql::Truthy(Entry(node, rig::kIsBone));
    tql::CallBuiltin(builtin_ds_list_set, {bindMap, RValue(i), RValue(isBone ? bone : -1.0)});
    if (isBone) ++bone;
    rig::SetEntry(node, rig::kChildren, rig::EmptyArray());
    rig::SetEntry(node, rig::kDescendants, rig::EmptyArray());
    const double parentOfNode = tql::Real(Entry(node, rig::kParent));
    double p = i;
    RValue a = node;
    for (double steps = 0; tql::Greater(p, 0) && steps < nodeNum; ++steps) {
      p = tql::Real(Entry(a, rig::kParent));
      a = rig::Node(self, p);
      rig::Append(Entry(a, rig::kDescendants), i);
      if (tql::Equal(p, parentOfNode)) rig::Append(Entry(a, rig::kChildren), i);
    }
  }
  rig::Set(self, rig::kBoneNum, bone);
  RValue_AssignUndefined(&result);
  return result;
}
