// sample_node_rotate and sample_node_rotate_axis: a node turned in world
// space about a fixed pivot (its parent's position for a bone node, its own
// otherwise), by three angles about the world axes or by one angle about a
// given axis, the bones below carried along.
#include <cmath>

#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"

TQL_GLOBAL(AnimTempQ1);
TQL_GLOBAL(AnimTempQ4);

using nodes::DQ;
using nodes::PoseEdit;
using nodes::Vec3;
using tql::Arg;

namespace poses {

bool OutsideRig(PoseEdit& e, const RValue& node) {
  return nodes::Below(node, 0) || nodes::AtOrAbove(node, e.rig.NodeNum());
}

RValue PivotWorld(PoseEdit& e, const RValue& node, const RValue& entry, const RValue& scratch) {
  const bool bone = tql::Truthy(samples::NodeEntry(entry, rig::kIsBone));
  return nodes::NodeWorld(e, bone ? samples::NodeEntry(entry, rig::kParent) : node, scratch);
}

bool StartWorldTurn(PoseEdit& e, const RValue& node, const RValue** entry, Vec3* pivot) {
  if (OutsideRig(e, node)) return false;
  *entry = &e.Node(tql::Real(node));
  const RValue g = PivotWorld(e, node, **entry, tql::Global(global_AnimTempQ1));
  if (!tql::IsArray(g)) return false;
  *pivot = nodes::TranslationOf(samples::ReadDQ(g, 0));
  return true;
}

}  // namespace poses

namespace {

struct HalfAngle {
  explicit HalfAngle(const RValue& angle) {
    const double a = tql::Real(angle);
    s = std::sin(0.5 * a);
    c = std::cos(0.5 * a);
  }
  double s, c;
};

}  // namespace

// (rig, node, sample, ax, ay, az): r = qz * qx * qy of the half angles, so a
// point turns about y, then x, then z. Every bone gets the same product, the
// node's own first and then its descendants from the last listed to the
// first.
TQL_SCRIPT(tql_Script_sample_node_rotate) {
  ScriptFrame frame("tql_Script_sample_node_rotate");
  const RValue& node = Arg(argc, args, 1);
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  tql::AssignValue(result, e.sample);
  const RValue* entry = nullptr;
  Vec3 p;
  if (!poses::StartWorldTurn(e, node, &entry, &p)) return result;
  const HalfAngle first(Arg(argc, args, 3)), second(Arg(argc, args, 4)), third(Arg(argc, args, 5));
  const double s1 = first.s, c1 = first.c, s2 = second.s, c2 = second.c, s3 = third.s, c3 = third.c;
  const double x = s1 * c2 * c3 - c1 * s2 * s3;
  const double y = c1 * s2 * c3 + s1 * c2 * s3;
  const double z = c1 * c2 * s3 + s1 * s2 * c3;
  const double w = c1 * c2 * c3 - s1 * s2 * s3;
  const DQ turn = {x, y, z, w, p.y * z - p.z * y, p.z * x - p.x * z, p.x * y - p.y * x, 0};
  RValue bone = e.rig.BoneValue(tql::Real(node));
  const RValue& descendants = samples::NodeEntry(*entry, rig::kDescendants);
  for (int32_t left = nodes::CountOf(descendants);;) {
    if (nodes::AtOrAbove(bone, 0)) nodes::PremultiplyBone(e, nodes::BoneBase(tql::Real(bone)), turn);
    if (left <= 0) break;
    --left;
    bone = e.rig.BoneValue(tql::ElementReal(descendants, left));
  }
  tql::AssignValue(result, e.sample);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_rotate);

// (rig, node, sample, angle, x, y, z [, carry]): the axis used as given (a
// caller passes a unit vector); the turn is written over the pivot's
// transform in AnimTempQ4 and handed to sample_node_transform.
TQL_SCRIPT(tql_Script_sample_node_rotate_axis) {
  ScriptFrame frame("tql_Script_sample_node_rotate_axis");
  const RValue& node = Arg(argc, args, 1);
  PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  tql::AssignValue(result, e.sample);
  if (poses::OutsideRig(e, node)) return result;
  const RValue& entry = e.Node(tql::Real(node));
  RValue scratch = poses::PivotWorld(e, node, entry, tql::Global(global_AnimTempQ4));
  const HalfAngle half(Arg(argc, args, 3));
  const Vec3 a = {tql::Real(Arg(argc, args, 4)) * half.s, tql::Real(Arg(argc, args, 5)) * half.s,
                  tql::Real(Arg(argc, args, 6)) * half.s};
  const Vec3 p = nodes::TranslationOf(samples::ReadDQ(scratch, 0));
  if (!samples::Prepare(scratch, 7)) return result;
  samples::PutDQ(
      scratch, 0,
      {a.x, a.y, a.z, half.c, p.y * a.z - p.z * a.y, p.z * a.x - p.x * a.z, p.x * a.y - p.y * a.x, 0});
  nodes::TransformBranch(e, node, scratch, tql::Truthy(Arg(argc, args, 7)));
  tql::AssignValue(result, e.sample);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_rotate_axis);
