// sample_node_yaw, _pitch and _roll: a node turned about its own z, y or x
// axis, the axis of its current orientation in the sample, through the
// start of its bone (a bone node) or its own position. The turn is built
// as one dual quaternion in AnimTempQ4 and handed to sample_node_transform.
#include <cmath>

#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"

TQL_GLOBAL(AnimTempQ4);

using nodes::DQ;
using nodes::PoseEdit;
using nodes::Vec3;
using tql::Arg;

namespace {

enum class LocalAxis { kZ, kY, kX };

// The chosen axis of the rotation q0 to q3, scaled by s and not normalised:
// a quaternion of length L gives an axis of length L squared.
Vec3 ScaledAxis(LocalAxis axis, double s, const DQ& q) {
  switch (axis) {
    case LocalAxis::kZ:
      return {s * (2 * (q[2] * q[0] + q[3] * q[1])), s * (2 * (q[2] * q[1] - q[3] * q[0])),
              s * (q[3] * q[3] - q[0] * q[0] - q[1] * q[1] + q[2] * q[2])};
    case LocalAxis::kY:
      return {s * (2 * (q[0] * q[1] - q[2] * q[3])),
              s * (q[3] * q[3] - q[0] * q[0] + q[1] * q[1] - q[2] * q[2]),
              s * (2 * (q[1] * q[2] + q[0] * q[3]))};
    case LocalAxis::kX:
      break;
  }
  return {s * (q[3] * q[3] + q[0] * q[0] - q[1] * q[1] - q[2] * q[2]), s * (2 * (q[0] * q[1] + q[3] * q[2])),
          s * (2 * (q[0] * q[2] - q[3] * q[1]))};
}

RValue& TurnAboutOwnAxis(RValue& result, int argc, RValue** args, LocalAxis axis) {
  const RValue& node = Arg(argc, args, 1);
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  RValue dq = nodes::NodeWorld(e, node, tql::Global(global_AnimTempQ4));
  tql::AssignValue(result, e.sample);
  if (!tql::IsArray(dq) || poses::OutsideRig(e, node)) return result;
  const RValue& entry = e.Node(tql::Real(node));
  DQ q = samples::ReadDQ(dq, 0);
  const double angle = tql::Real(Arg(argc, args, 3));
  const double s = std::sin(0.5 * angle), c = std::cos(0.5 * angle);
  const Vec3 v = ScaledAxis(axis, s, q);
  // A bone node turns about the start of its bone: its transform carried
  // back along the bone to the parent joint.
  if (tql::Truthy(samples::NodeEntry(entry, rig::kIsBone)))
    q = samples::Multiply(q, samples::ReadDQ(samples::NodeEntry(entry, rig::localDQInverse), 0));
  const Vec3 t = nodes::TranslationOf(q);
  if (!samples::Prepare(dq, 7)) return result;
  samples::PutDQ(dq, 0,
                 {v.x, v.y, v.z, c, t.y * v.z - t.z * v.y, t.z * v.x - t.x * v.z, t.x * v.y - t.y * v.x, 0});
  nodes::TransformBranch(e, node, dq, tql::Truthy(Arg(argc, args, 4)));
  tql::AssignValue(result, e.sample);
  return result;
}

}  // namespace

TQL_SCRIPT(tql_Script_sample_node_yaw) {
  ScriptFrame frame("tql_Script_sample_node_yaw");
  return TurnAboutOwnAxis(result, argc, args, LocalAxis::kZ);
}
TQL_REGISTER_CODE(tql_Script_sample_node_yaw);

TQL_SCRIPT(tql_Script_sample_node_pitch) {
  ScriptFrame frame("tql_Script_sample_node_pitch");
  return TurnAboutOwnAxis(result, argc, args, LocalAxis::kY);
}
TQL_REGISTER_CODE(tql_Script_sample_node_pitch);

TQL_SCRIPT(tql_Script_sample_node_roll) {
  ScriptFrame frame("tql_Script_sample_node_roll");
  return TurnAboutOwnAxis(result, argc, args, LocalAxis::kX);
}
TQL_REGISTER_CODE(tql_Script_sample_node_roll);
