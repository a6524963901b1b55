// sample_node_rotate_x, _y and _z: a node and every bone below it turned
// about a world axis through a pivot, the parent's position for a bone
// node and the node's own otherwise. The turn P = (r, p x (s e)) goes onto
// the left of each bone: the node's own first, then its descendants in the
// order the rig lists them.
#include <cmath>

#include "game/pose/pose_scripts.h"

using nodes::DQ;
using nodes::PoseEdit;
using nodes::Vec3;
using tql::Arg;

namespace {

enum class Axis { kX, kY, kZ };

// P * Q for the turn by half-angle sine s and cosine c about the axis
// through p, each sum in this order.
DQ TurnedBone(Axis axis, double s, double c, Vec3 p, const DQ& q) {
  const double px = p.x, py = p.y, pz = p.z;
  switch (axis) {
    case Axis::kX:
      return {c * q[0] + s * q[3],
              c * q[1] - s * q[2],
              c * q[2] + s * q[1],
              c * q[3] - s * q[0],
              c * q[4] + s * q[7] + s * pz * q[2] + s * py * q[1],
              c * q[5] - s * q[6] + s * pz * q[3] - s * py * q[0],
              c * q[6] + s * q[5] - s * pz * q[0] - s * py * q[3],
              c * q[7] - s * q[4] - s * pz * q[1] + s * py * q[2]};
    case Axis::kY:
      return {c * q[0] + s * q[2],
              c * q[1] + s * q[3],
              c * q[2] - s * q[0],
              c * q[3] - s * q[1],
              c * q[4] + s * q[6] - s * px * q[1] - s * pz * q[3],
              c * q[5] + s * q[7] + s * px * q[0] + s * pz * q[2],
              c * q[6] - s * q[4] + s * px * q[3] - s * pz * q[1],
              c * q[7] - s * q[5] - s * px * q[2] + s * pz * q[0]};
    case Axis::kZ:
      break;
  }
  return {c * q[0] - s * q[1],
          c * q[1] + s * q[0],
          c * q[2] + s * q[3],
          c * q[3] - s * q[2],
          c * q[4] - s * q[5] - s * px * q[2] + s * py * q[3],
          c * q[5] + s * q[4] - s * px * q[3] - s * py * q[2],
          c * q[6] + s * q[7] + s * px * q[0] + s * py * q[1],
          c * q[7] - s * q[6] + s * px * q[1] - s * py * q[0]};
}

void TurnBone(PoseEdit& e, const RValue& bone, Axis axis, double s, double c, Vec3 p) {
  if (!nodes::AtOrAbove(bone, 0)) return;  // no bone, or none that can be ordered
  const int32_t base = nodes::BoneBase(tql::Real(bone));
  e.SetBone(base, TurnedBone(axis, s, c, p, e.Bone(base)));
}

RValue& RotateAboutWorldAxis(RValue& result, int argc, RValue** args, Axis axis) {
  const RValue& node = Arg(argc, args, 1);
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  tql::AssignValue(result, e.sample);
  const RValue* entry = nullptr;
  Vec3 p;
  if (!poses::StartWorldTurn(e, node, &entry, &p)) return result;
  const double angle = tql::Real(Arg(argc, args, 3));
  const double s = std::sin(0.5 * angle), c = std::cos(0.5 * angle);
  TurnBone(e, e.rig.BoneValue(tql::Real(node)), axis, s, c, p);
  const RValue& descendants = samples::NodeEntry(*entry, rig::kDescendants);
  for (int32_t i = 0; i < nodes::CountOf(descendants); ++i)
    TurnBone(e, e.rig.BoneValue(tql::ElementReal(descendants, i)), axis, s, c, p);
  tql::AssignValue(result, e.sample);
  return result;
}

}  // namespace

TQL_SCRIPT(tql_Script_sample_node_rotate_x) {
  ScriptFrame frame("tql_Script_sample_node_rotate_x");
  return RotateAboutWorldAxis(result, argc, args, Axis::kX);
}
TQL_REGISTER_CODE(tql_Script_sample_node_rotate_x);

TQL_SCRIPT(tql_Script_sample_node_rotate_y) {
  ScriptFrame frame("tql_Script_sample_node_rotate_y");
  return RotateAboutWorldAxis(result, argc, args, Axis::kY);
}
TQL_REGISTER_CODE(tql_Script_sample_node_rotate_y);

TQL_SCRIPT(tql_Script_sample_node_rotate_z) {
  ScriptFrame frame("tql_Script_sample_node_rotate_z");
  return RotateAboutWorldAxis(result, argc, args, Axis::kZ);
}
TQL_REGISTER_CODE(tql_Script_sample_node_rotate_z);
