// Making a pose rigid again: each bone whose parent is a bone keeps its
// posed rotation and is put back at its bind length from its parent's
// corrected position, along its own posed x axis. Parents come before their
// children in node order, so one pass straightens a whole chain. The world
// transforms live in the shared scratch AnimTempWorldDQ, which grows with
// the largest rig and is never shrunk.
#include <cmath>

#include "game/rig/rig_node.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(point_distance_3d);
TQL_GLOBAL(AnimTempWorldDQ);

using samples::DQ;
using tql::Arg;

namespace {

// AnimTempWorldDQ with an eight-real entry for each of count nodes.
RValue Scratch(double count) {
  RValue w = tql::Global(global_AnimTempWorldDQ);
  // array_length of anything else is undefined, which no count exceeds.
  if (!tql::IsArray(w) || !tql::Greater(count, w.array->length)) return w;
  w = tql::CallBuiltin(builtin_array_create, {RValue(count)});
  for (double i = 0; tql::Less(i, count); ++i)
    tql::SetElement(w, static_cast<int32_t>(i), tql::CallBuiltin(builtin_array_create, {RValue(8)}));
  tql::SetGlobal(global_AnimTempWorldDQ, w);
  return w;
}

// The unit form of a sample entry: the real part scaled to length 1 and
// the dual part made perpendicular to it; an entry of (near) unit or
// (near) zero length is taken as it is.
DQ Normalized(DQ q) {
  const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  if (!tql::Greater(n, 0) || tql::Equal(n, 1)) return q;
  const double s = 1 / std::sqrt(n);
  for (int k = 0; k < 4; ++k) q[k] *= s;
  const double d = q[0] * q[4] + q[1] * q[5] + q[2] * q[6] + q[3] * q[7];
  for (int k = 0; k < 4; ++k) q[4 + k] = (q[4 + k] - q[k] * d) * s;
  return q;
}

}  // namespace

// (rig, sample): the sample, corrected in place.
TQL_SCRIPT(tql_Script_sample_fix) {
  ScriptFrame frame("tql_Script_sample_fix");
  samples::RigView rig(Arg(argc, args, 0));
  RValue sample = Arg(argc, args, 1);
  tql::AssignValue(result, sample);
  const double count = rig.NodeNum();
  if (!tql::Greater(count, 0)) return result;
  RValue world = Scratch(count);
  for (double i = 0; tql::Less(i, count); ++i) {
    const double b = rig.Bone(i);
    if (std::isnan(b)) return result;
    if (tql::Less(b, 0)) continue;
    const RValue& node = rig.Node(i);
    const double parentIndex = tql::Real(samples::NodeEntry(node, rig::kParent));
    const RValue& parent = rig.Node(parentIndex);
    const int32_t o = samples::Index(b * 8);
    const DQ q = Normalized(samples::ReadDQ(sample, o));
    const DQ a = samples::ReadDQ(samples::NodeEntry(node, rig::kWorldDQ), 0);
    DQ r = samples::Multiply(q, a);
    RValue slot = tql::Element(world, static_cast<int32_t>(i));
    if (tql::Truthy(samples::NodeEntry(parent, rig::kIsBone))) {
      const double xx = r[3] * r[3] + r[0] * r[0] - r[1] * r[1] - r[2] * r[2];
      const double xy = 2 * (r[0] * r[1] + r[3] * r[2]);
      const double xz = 2 * (r[0] * r[2] - r[3] * r[1]);
      const DQ p = samples::ReadDQ(tql::Element(world, samples::Index(parentIndex)), 0);
      const double px = -p[7] * p[0] + p[4] * p[3] + p[6] * p[1] - p[5] * p[2];
      const double py = -p[7] * p[1] + p[5] * p[3] + p[4] * p[2] - p[6] * p[0];
      const double pz = -p[7] * p[2] + p[6] * p[3] + p[5] * p[0] - p[4] * p[1];
      const double len = tql::CallBuiltinReal(
          builtin_point_distance_3d, {RValue(0), RValue(0), RValue(0), RValue(xx), RValue(xy), RValue(xz)});
      double f = len;
      if (!tql::Equal(len, 0)) f = 0.5 * tql::Real(samples::NodeEntry(node, rig::boneLength)) / len;
      const double hx = px + xx * f, hy = py + xy * f, hz = pz + xz * f;
      r[4] = hx * r[3] + hy * r[2] - hz * r[1];
      r[5] = hy * r[3] + hz * r[0] - hx * r[2];
      r[6] = hz * r[3] + hx * r[1] - hy * r[0];
      r[7] = -(hx * r[0] + hy * r[1] + hz * r[2]);
      if (samples::Prepare(slot, 7)) samples::PutDQ(slot, 0, r);
      if (samples::Prepare(sample, o + 7))
        samples::PutDQ(sample, o, samples::Multiply(r, samples::Conjugate(a)));
      tql::AssignValue(result, sample);
    } else if (samples::Prepare(slot, 7)) {
      samples::PutDQ(slot, 0, r);
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_fix);
