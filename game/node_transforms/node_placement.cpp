// sample_node_set_dq and sample_node_set_matrix: a node placed at a world
// transform. A bone node is turned to the target (through
// sample_node_transform) and its parent then moved to the point one bone
// length behind the target position, against the target's x axis, so that
// the node follows it there; a free node is only moved to the target
// position.
#include "game/math/math_scripts.h"
#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"

TQL_GLOBAL(AnimTempQ1);
TQL_GLOBAL(AnimTempQ2);
TQL_GLOBAL(AnimTempQ4);

using nodes::DQ;
using nodes::PoseEdit;
using nodes::Vec3;
using tql::Arg;

namespace {

// The image of the x axis under the rotation of q, as pmf_quat_get_to has it.
Vec3 XAxisOf(const DQ& q) {
  return {q[3] * q[3] + q[0] * q[0] - q[1] * q[1] - q[2] * q[2], 2 * (q[0] * q[1] + q[3] * q[2]),
          2 * (q[0] * q[2] - q[3] * q[1])};
}

// The turn of a bone node onto its target: the change target * conj(current)
// on the left of its bone, the current transform fetched into one scratch
// array and the change built in another (the first bone, index 0, is left
// alone). made gives the target when it is needed.
template <typename Target>
void TurnOnto(PoseEdit& e, const RValue& node, const RValue& transformChildren,
              const CompiledCodeRef& current, const CompiledCodeRef& changed, Target made) {
  if (nodes::Order(e.rig.BoneValue(tql::Real(node)), 0) != 1) return;
  const DQ inverse = samples::Conjugate(samples::ReadDQ(nodes::NodeWorld(e, node, tql::Global(current)), 0));
  const DQ target = made();
  RValue change = tql::Global(changed);
  if (!samples::Prepare(change, 7)) return;
  samples::PutDQ(change, 0, samples::Multiply(target, inverse));
  nodes::TransformBranch(e, node, change, tql::Truthy(transformChildren));
}

// The parent moved to the point one bone length behind position along axis;
// the node's branch only follows it.
void MoveParentBehind(PoseEdit& e, const RValue& entry, Vec3 position, Vec3 axis, const RValue& resetAxis) {
  const Vec3 p = position - axis * tql::Real(samples::NodeEntry(entry, rig::boneLength));
  poses::Move(e, samples::NodeEntry(entry, rig::kParent), RValue(p.x), RValue(p.y), RValue(p.z), resetAxis,
              RValue(false));
}

}  // namespace

// (rig, node, sample, dq, resetAxis, transformChildren). dq is read once,
// first, so it may be a scratch array the steps overwrite.
TQL_SCRIPT(tql_Script_sample_node_set_dq) {
  ScriptFrame frame("tql_Script_sample_node_set_dq");
  const RValue& node = Arg(argc, args, 1);
  const RValue& resetAxis = Arg(argc, args, 4);
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  RValue_AssignUndefined(&result);
  const RValue& entry = e.Node(tql::Real(node));
  const DQ dq = samples::ReadDQ(Arg(argc, args, 3), 0);
  const Vec3 position = nodes::TranslationOf(dq);
  const Vec3 axis = XAxisOf(dq);
  if (!tql::Truthy(samples::NodeEntry(entry, rig::kIsBone))) {
    poses::Move(e, node, RValue(position.x), RValue(position.y), RValue(position.z), resetAxis, RValue(true));
    return result;
  }
  TurnOnto(e, node, Arg(argc, args, 5), global_AnimTempQ4, global_AnimTempQ4, [&] { return dq; });
  MoveParentBehind(e, entry, position, axis, resetAxis);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_set_dq);

// (rig, node, sample, matrix, resetAxis, transformChildren): the same from
// a matrix, its position in elements 12 to 14 and its x axis in 0 to 2.
TQL_SCRIPT(tql_Script_sample_node_set_matrix) {
  ScriptFrame frame("tql_Script_sample_node_set_matrix");
  const RValue& node = Arg(argc, args, 1);
  const RValue& matrix = Arg(argc, args, 3);
  const RValue& resetAxis = Arg(argc, args, 4);
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  RValue_AssignUndefined(&result);
  const RValue& entry = e.Node(tql::Real(node));
  auto column = [&](int32_t first) {
    return Vec3{tql::ElementReal(matrix, first), tql::ElementReal(matrix, first + 1),
                tql::ElementReal(matrix, first + 2)};
  };
  if (!tql::Truthy(samples::NodeEntry(entry, rig::kIsBone))) {
    poses::Move(e, node, tql::Element(matrix, 12), tql::Element(matrix, 13), tql::Element(matrix, 14),
                resetAxis, RValue(true));
    return result;
  }
  TurnOnto(e, node, Arg(argc, args, 5), global_AnimTempQ1, global_AnimTempQ2, [&] {
    return samples::ReadDQ(
        tql::CallScript(tql_Script_pmf_dq_create_from_matrix, {matrix, tql::Global(global_AnimTempQ2)}), 0);
  });
  MoveParentBehind(e, entry, column(12), column(0), resetAxis);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_set_matrix);
