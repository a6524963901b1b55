// update_node brings one node's derived entries up to date with its
// worldDQ and its parent; node_create appends a node.
#include <cmath>

#include "game/math/math_scripts.h"
#include "game/rig/rig_node.h"

TQL_BUILTIN(ds_list_set);
TQL_BUILTIN(max);
TQL_BUILTIN(sqrt);

using rig::Entry;
using rig::SetEntry;
using tql::Arg;

namespace {

// The unit vector from the parent towards the line through the grandparent
// and the node, perpendicular to that line; [0, 0, 1] when there is none
// (the parent on the line, or the node at its grandparent: 0 / 0).
RValue BendVector(const std::array<double, 3>& bone, const std::array<double, 3>& pos,
                  const std::array<double, 3>& grandPos) {
  const double g[3] = {pos[0] - grandPos[0], pos[1] - grandPos[1], pos[2] - grandPos[2]};
  const double t =
      (bone[0] * g[0] + bone[1] * g[1] + bone[2] * g[2]) / (g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const double p[3] = {bone[0] - g[0] * t, bone[1] - g[1] * t, bone[2] - g[2] * t};
  double l = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  if (std::isnan(l) || tql::Equal(l, 0)) return rig::Vector(0, 0, 1);
  l = 1 / tql::CallBuiltinReal(builtin_sqrt, {RValue(l)});
  return rig::Vector(p[0] * l, p[1] * l, p[2] * l);
}

// A bone's frame: the x axis along the bone, the z axis as near the old up
// axis as that allows, the node where it was; then its length and bend.
void AimBone(CInstance* self, const RValue& index, const RValue& node, const RValue& parent,
             const std::array<double, 3>& pos, const std::array<double, 3>& d) {
  const RValue dq = Entry(node, rig::kWorldDQ);
  SetEntry(node, rig::boneLength,
           tql::CallBuiltin(builtin_sqrt, {RValue(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])}));
  const RValue up = rig::Call(tql_Script_pmf_quat_get_up, self, {dq});
  if (tql::Equal(d[0], 0) && tql::Equal(d[1], 0) && tql::Equal(d[2], 0))
    rig::Message("Node " + rig::Text(index) + " has no up vector. DQ: " + rig::Text(dq));
  const RValue frame = rig::Call(
      tql_Script_pmf_mat_create, self,
      {RValue(pos[0]), RValue(pos[1]), RValue(pos[2]), RValue(d[0]), RValue(d[1]), RValue(d[2]),
       tql::Element(up, 0), tql::Element(up, 1), tql::Element(up, 2), RValue(1), RValue(1), RValue(1)});
  rig::Call(tql_Script_pmf_dq_create_from_matrix, self, {frame, dq});
  rig::Call(tql_Script_pmf_dq_normalize, self, {dq, RValue(RValue::EmptyKind{VALUE_UNDEFINED})});
  const RValue grand = rig::Node(self, Entry(parent, rig::kParent));
  SetEntry(node, rig::bendVector, BendVector(d, pos, rig::Translation(Entry(grand, rig::kWorldDQ))));
}

}  // namespace

// (index): only this node changes; the parent's inverse is read as it is,
// so a caller updates a parent before its children.
TQL_SCRIPT(tql_Method_pmf_rig_update_node) {
  ScriptFrame frame("tql_Method_pmf_rig_update_node");
  const RValue& index = Arg(argc, args, 0);
  const RValue node = rig::Node(self, index);
  const RValue dq = Entry(node, rig::kWorldDQ);
  const std::array<double, 3> pos = rig::Translation(dq);
  const RValue parent = rig::Node(self, Entry(node, rig::kParent));
  const std::array<double, 3> parentPos = rig::Translation(Entry(parent, rig::kWorldDQ));
  const std::array<double, 3> d = {pos[0] - parentPos[0], pos[1] - parentPos[1], pos[2] - parentPos[2]};
  if (tql::Truthy(Entry(node, rig::kIsBone))) {
    AimBone(self, index, node, parent, pos, d);
  } else if (!tql::IsArray(Entry(node, rig::bendVector))) {
    SetEntry(node, rig::bendVector, rig::Vector(0, 0, 1));
  }
  // New arrays every time: arrays taken from the node before keep their
  // values. The root is its own parent, so its local transform comes out
  // as the identity from the inverse just made.
  SetEntry(node, rig::worldDQInverse, rig::Call(tql_Script_pmf_dq_get_conjugate, self, {dq, rig::Zeros(8)}));
  SetEntry(
      node, rig::localDQ,
      rig::Call(tql_Script_pmf_dq_multiply, self, {Entry(parent, rig::worldDQInverse), dq, rig::Zeros(8)}));
  SetEntry(node, rig::localDQInverse,
           rig::Call(tql_Script_pmf_dq_get_conjugate, self, {Entry(node, rig::localDQ), rig::Zeros(8)}));
  RValue_AssignUndefined(&result);
  return result;
}

// (position [x, y, z], parent, isBone): the new node's index. The first
// node of a rig, and a node hung under the root by a negative parent, are
// never bones; a bone starts with its parent's rotation.
TQL_SCRIPT(tql_Method_pmf_rig_node_create) {
  ScriptFrame frame("tql_Method_pmf_rig_node_create");
  const RValue& position = Arg(argc, args, 0);
  const RValue& parentArg = Arg(argc, args, 1);
  RValue isBone = Arg(argc, args, 2);
  const double count = rig::NodeCount(self);
  const RValue index(count);
  const RValue node = rig::Zeros(rig::kNodeEntries);
  if (tql::Less(tql::Real(parentArg), 0) || tql::Equal(count, 0)) isBone = RValue(false);
  SetEntry(node, rig::kName, RValue(rig::Text(index).c_str()));
  SetEntry(node, rig::kParent, tql::CallBuiltin(builtin_max, {parentArg, RValue(0)}));
  SetEntry(node, rig::kIsBone, isBone);
  SetEntry(node, rig::kChildren, rig::EmptyArray());
  SetEntry(node, rig::kDescendants, rig::EmptyArray());
  SetEntry(node, rig::bendVector, rig::Vector(1, 0, 0));
  const RValue x = tql::Element(position, 0), y = tql::Element(position, 1), z = tql::Element(position, 2);
  if (tql::Truthy(isBone)) {
    const RValue parent = rig::Node(self, parentArg);
    const RValue dq = rig::Call(tql_Script_pmf_dq_duplicate, self, {Entry(parent, rig::kWorldDQ)});
    rig::Call(tql_Script_pmf_dq_set_translation, self, {dq, x, y, z});
    SetEntry(node, rig::kWorldDQ, dq);
  } else {
    SetEntry(
        node, rig::kWorldDQ,
        rig::Call(tql_Script_pmf_dq_create, self, {RValue(0), RValue(1), RValue(0), RValue(0), x, y, z}));
  }
  tql::CallBuiltin(builtin_ds_list_set, {rig::Get(self, rig::kNodeList), index, node});
  rig::UpdateNode(self, index);
  rig::UpdateBindmap(self);
  tql::AssignValue(result, index);
  return result;
}
