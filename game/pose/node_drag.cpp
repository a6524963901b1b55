// sample_node_drag: a node moved towards a world point without inverse
// kinematics. A bone node swings about its parent's position to point at
// the target, keeping its length, with a new frame whose x axis is that
// direction and whose z axis stays as near the old one as it can; a free
// node is shifted with its branch onto the target.
#include "game/math/math_scripts.h"
#include "game/node_transforms/node_transform_scripts.h"
#include "game/pose/pose_scripts.h"

TQL_GLOBAL(AnimTempQ1);
TQL_GLOBAL(AnimTempQ2);
TQL_GLOBAL(AnimTempQ3);
TQL_GLOBAL(AnimTempM);

using nodes::DQ;
using nodes::PoseEdit;
using nodes::Vec3;
using tql::Arg;

namespace {

// The new frame is built in AnimTempM as it goes: axis columns at 0, 4 and
// 8, the position at 12.
void PutColumn(RValue& matrix, int32_t first, Vec3 v) {
  if (!samples::Prepare(matrix, first + 2)) return;
  samples::Put(matrix, first, v.x);
  samples::Put(matrix, first + 1, v.y);
  samples::Put(matrix, first + 2, v.z);
}

Vec3 ParentPosition(PoseEdit& e, const RValue& parent) {
  RValue rig = e.rigValue, p = parent;
  RValue* arguments[3] = {&rig, &p, &e.sample};
  RValue position;
  RValue_ConstructUndefined(&position);
  tql_Script_sample_get_node_position(nullptr, nullptr, position, 3, arguments);
  return {tql::ElementReal(position, 0), tql::ElementReal(position, 1), tql::ElementReal(position, 2)};
}

}  // namespace

namespace poses {

void ShiftFreeNode(PoseEdit& e, const RValue& node, Vec3 target) {
  const Vec3 t =
      nodes::TranslationOf(samples::ReadDQ(nodes::NodeWorld(e, node, tql::Global(global_AnimTempQ1)), 0));
  nodes::TranslateBranch(e, node, target - t, true);
}

RValue Drag(PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
            const RValue& transformChildren) {
  if (OutsideRig(e, node)) return e.sample;
  const double n = tql::Real(node);
  const RValue& entry = e.Node(n);
  const RValue& bone = e.rig.BoneValue(n);
  if (!tql::Truthy(samples::NodeEntry(entry, rig::kIsBone))) {
    ShiftFreeNode(e, node, {tql::Real(x), tql::Real(y), tql::Real(z)});
    return nodes::Undefined();
  }
  const DQ q = samples::ReadDQ(nodes::NodeWorld(e, node, tql::Global(global_AnimTempQ1)), 0);
  const Vec3 old = nodes::TranslationOf(q);
  const Vec3 up = nodes::ZAxisOf(q);
  const Vec3 p = ParentPosition(e, samples::NodeEntry(entry, rig::kParent));
  const Vec3 d = Vec3{tql::Real(x), tql::Real(y), tql::Real(z)} - p;
  double l = nodes::Dot(d, d);
  if (!tql::Greater(l, 0)) return nodes::Undefined();  // the target is on the parent
  RValue matrix = tql::Global(global_AnimTempM);
  const Vec3 a = d / nodes::Root(l);
  PutColumn(matrix, 0, a);
  Vec3 b = nodes::Cross(up, a);
  PutColumn(matrix, 4, b);
  l = nodes::Dot(b, b);
  if (!tql::Greater(l, 0)) return nodes::Undefined();  // the old z axis lies along the new direction
  b = b / nodes::Root(l);
  PutColumn(matrix, 4, b);
  PutColumn(matrix, 8, nodes::Cross(a, b));
  const Vec3 P = p + a * tql::Real(samples::NodeEntry(entry, rig::boneLength));
  PutColumn(matrix, 12, P);
  const RValue made =
      tql::CallScript(tql_Script_pmf_dq_create_from_matrix, {matrix, tql::Global(global_AnimTempQ3)});
  DQ r = samples::ReadDQ(made, 0);
  if (tql::Less(r[0] * q[0] + r[1] * q[1] + r[2] * q[2] + r[3] * q[3], 0))
    for (double& v : r) v = -v;
  e.SetBone(nodes::BoneBase(tql::Real(bone)),
            samples::Multiply(r, samples::ReadDQ(samples::NodeEntry(entry, rig::worldDQInverse), 0)));
  const RValue& children = samples::NodeEntry(entry, rig::kChildren);
  if (nodes::CountOf(children) > 0) {
    if (tql::Truthy(transformChildren)) {
      RValue change = tql::Global(global_AnimTempQ2);
      if (samples::Prepare(change, 7)) samples::PutDQ(change, 0, samples::Multiply(r, samples::Conjugate(q)));
      for (int32_t i = 0; i < nodes::CountOf(children); ++i)
        nodes::TransformBranch(e, tql::Element(children, i), change, true);
    } else {
      for (int32_t i = 0; i < nodes::CountOf(children); ++i)
        nodes::TranslateBranch(e, tql::Element(children, i), P - old, true);
    }
  }
  return tql::NewArray({RValue(P.x), RValue(P.y), RValue(P.z)});
}

}  // namespace poses

TQL_SCRIPT(tql_Script_sample_node_drag) {
  ScriptFrame frame("tql_Script_sample_node_drag");
  nodes::PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  tql::AssignValue(result, poses::Drag(e, Arg(argc, args, 1), Arg(argc, args, 3), Arg(argc, args, 4),
                                       Arg(argc, args, 5), Arg(argc, args, 6)));
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_drag);
