// Where the nodes stand: one node moved or turned, the whole rig moved,
// turned and scaled, and the positions of the held nodes under a sample.
// Each changed node is brought up to date by update_node, parents first.
#include "game/math/math_scripts.h"
#include "game/rig/rig_node.h"

TQL_GLOBAL(sample_get_node_position);

using rig::Entry;
using rig::SetEntry;
using tql::Arg;

namespace {

// The records' own arrays change: worldDQ is written in place.
void SetPosition(CInstance* self, const RValue& dq, double x, double y, double z) {
  rig::Call(tql_Script_pmf_dq_set_translation, self, {dq, RValue(x), RValue(y), RValue(z)});
}

}  // namespace

// (node, x, y, z): the node at the model-space position, its rotation kept;
// the node, its children and their children are updated, no deeper.
TQL_SCRIPT(tql_Method_pmf_rig_node_move) {
  ScriptFrame frame("tql_Method_pmf_rig_node_move");
  const RValue& index = Arg(argc, args, 0);
  const RValue node = rig::Node(self, index);
  SetPosition(self, Entry(node, rig::kWorldDQ), tql::Real(Arg(argc, args, 1)), tql::Real(Arg(argc, args, 2)),
              tql::Real(Arg(argc, args, 3)));
  rig::UpdateNode(self, index);
  rig::UpdateTwoLevels(self, Entry(node, rig::kChildren));
  RValue_AssignUndefined(&result);
  return result;
}

// (node, angle): a turn about the node's own x axis; the node and the later
// nodes whose parent it is are updated (found by a scan, not by children).
TQL_SCRIPT(tql_Method_pmf_rig_node_rotate) {
  ScriptFrame frame("tql_Method_pmf_rig_node_rotate");
  const RValue& index = Arg(argc, args, 0);
  const RValue node = rig::Node(self, index);
  const RValue dq = Entry(node, rig::kWorldDQ);
  const RValue turn =
      rig::Call(tql_Script_pmf_dq_create, self,
                {Arg(argc, args, 1), RValue(1), RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)});
  rig::Call(tql_Script_pmf_dq_multiply, self, {dq, turn, dq});
  rig::UpdateNode(self, index);
  const double n = rig::NodeCount(self);
  const double at = tql::Real(index);
  for (double i = at + 1; i < n; ++i) {
    if (tql::Equal(tql::Real(Entry(rig::Node(self, i), rig::kParent)), at)) rig::UpdateNode(self, i);
  }
  RValue_AssignUndefined(&result);
  return result;
}

// (dq, sx, sy, sz): every node's worldDQ becomes dq times itself, then its
// position is scaled about the model origin. Index order puts a parent and
// grandparent in place before the node's own update.
TQL_SCRIPT(tql_Method_pmf_rig_transform) {
  ScriptFrame frame("tql_Method_pmf_rig_transform");
  const RValue& by = Arg(argc, args, 0);
  const double sx = tql::Real(Arg(argc, args, 1)), sy = tql::Real(Arg(argc, args, 2)),
               sz = tql::Real(Arg(argc, args, 3));
  rig::Set(self, rig::kNodeNum, rig::NodeCount(self));
  for (double i = 0; i < tql::Real(rig::Get(self, rig::kNodeNum)); ++i) {
    const RValue dq = Entry(rig::Node(self, i), rig::kWorldDQ);
    rig::Call(tql_Script_pmf_dq_multiply, self, {by, dq, dq});
    const std::array<double, 3> p = rig::Translation(dq);
    SetPosition(self, dq, p[0] * sx, p[1] * sy, p[2] * sz);
    rig::UpdateNode(self, i);
  }
  RValue_AssignUndefined(&result);
  return result;
}

// (sample): each node that is no bone, and each locked bone, records its
// position under the sample, as the global sample_get_node_position gives
// it (a new array each time).
TQL_SCRIPT(tql_Method_pmf_rig_lock_positions) {
  ScriptFrame frame("tql_Method_pmf_rig_lock_positions");
  const RValue& sample = Arg(argc, args, 0);
  RValue_AssignUndefined(&result);
  rig::Set(self, rig::kNodeNum, rig::NodeCount(self));
  RValue rigValue;
  RValue_SetObject(&rigValue, AsObject(self));
  for (double i = 0; i < tql::Real(rig::Get(self, rig::kNodeNum)); ++i) {
    const RValue node = rig::Node(self, i);
    if (tql::Truthy(Entry(node, rig::kIsBone)) && !tql::Truthy(Entry(node, rig::kLocked))) continue;
    RValue call[3] = {rigValue, RValue(i), sample};
    RValue* pointers[3] = {&call[0], &call[1], &call[2]};
    RValue position;
    RValue_ConstructUndefined(&position);
    Method_Call(self, self, position, 3, tql::Global(global_sample_get_node_position), pointers);
    SetEntry(node, rig::lockedPosition, position);
  }
  return result;
}
