// Single entries of one node: its parent, bone flag, lock flag and dual
// quaternion. The setters refuse with a message and false, and keep the
// derived data current where the entry feeds it.
#include <cmath>

#include "game/rig/rig_node.h"

using rig::Entry;
using rig::SetEntry;
using tql::Arg;

namespace {

RValue& Refuse(RValue& result, const std::string& message) {
  rig::Message(message);
  RValue_AssignBool(&result, false);
  return result;
}

// The first checks of the bone and lock setters: the root, a negative
// index, an index that names no node. The node, or undefined once refused.
RValue SettableNode(CInstance* self, const RValue& iArg, const std::string& script) {
  const std::string prefix = "ERROR in script " + script + ": ";
  const double i = tql::Real(iArg);
  if (tql::Equal(i, 0)) {
    rig::Message(prefix + "Cannot make the first node in the hierarchy represent a bone");
    return RValue(RValue::EmptyKind{VALUE_UNDEFINED});
  }
  const RValue node = tql::Less(i, 0) ? RValue(RValue::EmptyKind{VALUE_UNDEFINED}) : rig::Node(self, iArg);
  if (!tql::IsArray(node)) rig::Message(prefix + "Invalid nodeIndex " + rig::Text(iArg));
  return node;
}

}  // namespace

// (i, parent): the node and everything below it hang below the new parent;
// its worldDQ stays, and its local values wait for its next update_node.
// A parent must be a node before this one: one at or above the node's own
// index, below 0 or missing is refused alike (nothing names such a node).
TQL_SCRIPT(tql_Method_pmf_rig_node_set_parent) {
  ScriptFrame frame("tql_Method_pmf_rig_node_set_parent");
  const RValue& iArg = Arg(argc, args, 0);
  const RValue& parentArg = Arg(argc, args, 1);
  const double i = tql::Real(iArg);
  if (tql::Equal(i, 0))
    return Refuse(result, "ERROR in script node_set_parent: Cannot change the parent of the first node");
  if (tql::Less(i, 0))
    return Refuse(result, "ERROR in script node_set_parent: Trying to edit a nodeIndex < 0");
  const RValue node = rig::Node(self, iArg);
  if (!tql::IsArray(node))
    return Refuse(result,
                  "ERROR in script node_set_parent: Node " + rig::Text(iArg) + " does not exist in rig");
  const double parent = tql::IsAbsent(parentArg) ? NAN : tql::Real(parentArg);
  if (std::isnan(parent) || !tql::Less(parent, i) || tql::Less(parent, 0))
    return Refuse(
        result,
        "ERROR in script node_set_parent: Cannot assign parent that has a higher node index than the child");
  SetEntry(node, rig::kParent, parentArg);
  rig::UpdateBindmap(self);
  RValue_AssignBool(&result, true);
  return result;
}

// (i, flag): a new bone is aimed and measured; a node that stops being a
// bone loses its length. Either way the bone slots are renumbered.
TQL_SCRIPT(tql_Method_pmf_rig_node_set_bone) {
  ScriptFrame frame("tql_Method_pmf_rig_node_set_bone");
  const RValue& iArg = Arg(argc, args, 0);
  const RValue& flag = Arg(argc, args, 1);
  RValue_AssignBool(&result, false);
  const RValue node = SettableNode(self, iArg, "node_set_bone");
  if (!tql::IsArray(node)) return result;
  SetEntry(node, rig::kIsBone, flag);
  if (tql::Truthy(flag)) {
    rig::UpdateNode(self, iArg);
  } else {
    SetEntry(node, rig::boneLength, RValue(0));
  }
  rig::UpdateBindmap(self);
  RValue_AssignBool(&result, true);
  return result;
}

// (i): the node's isBone; false when there is no such node.
TQL_SCRIPT(tql_Method_pmf_rig_node_get_bone) {
  ScriptFrame frame("tql_Method_pmf_rig_node_get_bone");
  const RValue& iArg = Arg(argc, args, 0);
  const RValue node = rig::Node(self, iArg);
  if (node.IsUndefined())
    return Refuse(result, "ERROR in script node_get_bone: Invalid node index " + rig::Text(iArg));
  tql::AssignValue(result, Entry(node, rig::kIsBone));
  return result;
}

// (i, flag): stores the flag; nothing is recomputed.
TQL_SCRIPT(tql_Method_pmf_rig_node_set_locked) {
  ScriptFrame frame("tql_Method_pmf_rig_node_set_locked");
  RValue_AssignBool(&result, false);
  const RValue node = SettableNode(self, Arg(argc, args, 0), "node_set_locked");
  if (!tql::IsArray(node)) return result;
  SetEntry(node, rig::kLocked, Arg(argc, args, 1));
  RValue_AssignBool(&result, true);
  return result;
}

// (i): the node's locked entry, unchecked.
TQL_SCRIPT(tql_Method_pmf_rig_node_get_locked) {
  ScriptFrame frame("tql_Method_pmf_rig_node_get_locked");
  tql::AssignValue(result, Entry(rig::Node(self, Arg(argc, args, 0)), rig::kLocked));
  return result;
}

// (i): the node's worldDQ array itself, or false when there is no such node.
TQL_SCRIPT(tql_Method_pmf_rig_node_get_dq) {
  ScriptFrame frame("tql_Method_pmf_rig_node_get_dq");
  const RValue& iArg = Arg(argc, args, 0);
  const RValue node = rig::Node(self, iArg);
  if (node.IsUndefined())
    return Refuse(result, "ERROR in script node_get_dq: Invalid nodeIndex " + rig::Text(iArg));
  tql::AssignValue(result, Entry(node, rig::kWorldDQ));
  return result;
}
