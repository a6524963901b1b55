// sample_update_locked_bones: after a node of a sample was edited, every
// locked node below it that has a stored position is put back there, each
// move working on the sample as the moves before it left it.
#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"

using tql::Arg;

// (rig, node, sample, transformChildren). A direct child is dragged (its
// parent, the edited node, stays as edited); a deeper node is moved by
// inverse kinematics where its chain allows it, its bend axis derived
// afresh.
TQL_SCRIPT(tql_Script_sample_update_locked_bones) {
  ScriptFrame frame("tql_Script_sample_update_locked_bones");
  const RValue& node = Arg(argc, args, 1);
  const RValue& transformChildren = Arg(argc, args, 3);
  nodes::PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  RValue_AssignUndefined(&result);
  const RValue& below = e.Entry(tql::Real(node), rig::kDescendants);
  for (int32_t i = 0; i < nodes::CountOf(below); ++i) {
    const RValue& d = tql::Element(below, i);
    const RValue& locked = e.Node(tql::Real(d));
    if (!tql::Truthy(samples::NodeEntry(locked, rig::kLocked))) continue;
    const RValue& lock = samples::NodeEntry(locked, rig::lockedPosition);
    if (!tql::IsArray(lock)) continue;
    const RValue &x = tql::Element(lock, 0), &y = tql::Element(lock, 1), &z = tql::Element(lock, 2);
    if (!nodes::SameValue(samples::NodeEntry(locked, rig::kParent), node))
      poses::Move(e, d, x, y, z, RValue(true), transformChildren);
    else
      poses::Drag(e, d, x, y, z, transformChildren);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_update_locked_bones);
