#pragma once
// What the pose-editing and node-transform scripts share: one call's rig and
// sample, three-vectors and dual quaternions in plain doubles, the runtime's
// comparison of a value with a number, and the world transform of a node as
// the sample scripts compute it.
//
// The scripts edit the sample they are given in place: every write goes
// through the runtime's element write into the array the caller holds, so
// every other holder of it sees the change.
#include <array>
#include <cmath>
#include <cstdint>

#include "game/common/script_constants.h"
#include "game/common/script_face.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

namespace nodes {

using samples::DQ;
using Quat = std::array<double, 4>;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator/(Vec3 a, double s) {
  return {a.x / s, a.y / s, a.z / s};
}
inline double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The translation 2 d conj(r) of a dual quaternion.
inline Vec3 TranslationOf(const DQ& q) {
  return {2 * (-q[7] * q[0] + q[4] * q[3] + q[6] * q[1] - q[5] * q[2]),
          2 * (-q[7] * q[1] + q[5] * q[3] + q[4] * q[2] - q[6] * q[0]),
          2 * (-q[7] * q[2] + q[6] * q[3] + q[5] * q[0] - q[4] * q[1])};
}
// The image of the z axis under the rotation of q, the diagonal term from all
// four squares.
inline Vec3 ZAxisOf(const DQ& q) {
  return {2 * (q[0] * q[2] + q[1] * q[3]), 2 * (q[1] * q[2] - q[0] * q[3]),
          q[3] * q[3] - q[0] * q[0] - q[1] * q[1] + q[2] * q[2]};
}
// The dual quaternion of rotation q placed at position t: (q, 1/2 (t, 0) q).
inline DQ DQFrom(const Quat& q, Vec3 t) {
  return {q[0],
          q[1],
          q[2],
          q[3],
          0.5 * (t.x * q[3] + t.y * q[2] - t.z * q[1]),
          0.5 * (t.y * q[3] + t.z * q[0] - t.x * q[2]),
          0.5 * (t.z * q[3] + t.x * q[1] - t.y * q[0]),
          -0.5 * (t.x * q[0] + t.y * q[1] + t.z * q[2])};
}
// v turned about the unit axis k by the angle whose sine and cosine are s, c.
inline Vec3 RotateAbout(Vec3 v, Vec3 k, double s, double c) {
  return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1 - c));
}

// The undefined value a script leaves as its result.
inline RValue Undefined() {
  return RValue(RValue::EmptyKind{VALUE_UNDEFINED});
}

// show_debug_message(text).
void ShowMessage(const RValue& text);

// The runtime's sqrt: its error for a negative number or NaN.
double Root(double x);

// The runtime's comparison of a value with a number: -1, 0 (equal within the
// epsilon), 1, or -2 when the value cannot be ordered against a number
// (undefined, a struct ...), so that such a value is neither below nor at or
// above it.
inline int32_t Order(const RValue& v, double x) {
  const uint32_t kind = v.Kind();
  if (kind == VALUE_REAL || kind == VALUE_BOOL) return tql::Compare(v.real, x);
  const RValue n(x);
  return RValue_Compare(&v, &n, Math_Epsilon(), false);
}
inline bool Below(const RValue& v, double x) {
  return Order(v, x) == -1;
}
inline bool AtOrAbove(const RValue& v, double x) {
  const int32_t o = Order(v, x);
  return o == 0 || o == 1;
}
// The runtime's a == b of two values.
inline bool SameValue(const RValue& a, const RValue& b) {
  return RValue_Compare(&a, &b, Math_Epsilon(), false) == 0;
}

// The number of entries of an array value; 0 for anything else, which the
// scripts' loops (i < array_length(...)) and tests (array_length(...) > 0)
// treat as no entries.
inline int32_t CountOf(const RValue& a) {
  return tql::IsArray(a) ? a.array->length : 0;
}

// One call's rig and sample. The rig's lists are looked up once; the sample
// is written through this value, which a copy-on-write copy replaces.
struct PoseEdit {
  PoseEdit(const RValue& rigArg, const RValue& sampleArg)
      : rigValue(rigArg), rig(rigArg), sample(sampleArg) {}
  PoseEdit(const PoseEdit&) = delete;
  PoseEdit& operator=(const PoseEdit&) = delete;

  // nodeList[| node] (undefined outside the list), and its entry e with the
  // runtime's array errors.
  const RValue& Node(double node) { return rig.Node(node); }
  const RValue& Entry(double node, rig::NodeEntry e) { return samples::NodeEntry(Node(node), e); }
  // The eight reals of a bone, and writes of them in index order.
  DQ Bone(int32_t base) const { return samples::ReadDQ(sample, base); }
  void SetBone(int32_t base, const DQ& q) { samples::PutDQ(sample, base, q); }
  void Set(int32_t i, double v) { samples::Put(sample, i, v); }
  double At(int32_t i) const { return samples::At(sample, i); }

  const RValue& rigValue;
  samples::RigView rig;
  RValue sample;
};

// sample_get_node_dq(rig, node, sample, target): the node's world dual
// quaternion, written into target and returned as the script returns it.
RValue NodeWorld(PoseEdit& e, const RValue& node, const RValue& target);

// The sample offset 8 * bone of a bone number.
inline int32_t BoneBase(double bone) {
  return samples::Index(8 * bone);
}

}  // namespace nodes
