// sample_node_ik and sample_node_ik_fast: closed-form two-bone inverse
// kinematics. The chain is the node (its end), its parent (the middle
// joint) and the parent's parent (the root, which stays). Both bones are
// rewritten so that the node lands on the target and the parent lies one
// bone length from the root and one from the target, on the side the bend
// axis gives; the parent's other branches and the node's own follow, turned
// with their bone or only shifted.
//
// The exact solver swings the old chain onto the target twice and projects
// the old middle joint onto the circle of possible ones; the fast solver
// puts the middle joint straight in the direction of the bend axis and
// keeps the bones' old z axes for their roll.
#include <algorithm>
#include <cmath>

#include "game/node_transforms/node_transform_scripts.h"

TQL_GLOBAL(AnimTempQ1);
TQL_STRING(kExactNotBones,
           "Error in script sample_node_ik: Cannot perform inverse kinematics on nodes that aren't bones");
TQL_STRING(
    kFastNotBones,
    "Error in script sample_node_ik_fast: Cannot perform inverse kinematics on nodes that aren't bones");

using tql::Arg;

namespace nodes {

namespace {

// What tells the two solvers apart.
struct Solver {
  const tql::StringConstant& message;
  double nearShare;  // of the parent's bone, above the bones' difference
  double farShare;   // of the bones' sum
  bool fast;
};
const Solver kExact = {kExactNotBones, 0.01, 0.99, false};
const Solver kFast = {kFastNotBones, 0.001, 0.999, true};

Quat Negated(const Quat& q) {
  return {-q[0], -q[1], -q[2], -q[3]};
}
double DotRotation(const Quat& q, const DQ& w) {
  return q[0] * w[0] + q[1] * w[1] + q[2] * w[2] + q[3] * w[3];
}

// The quaternion of the rotation that carries the x, y and z axes onto the
// rows X, Y and Z. The trace case gives it negated, the identity frame
// (0, 0, 0, -1); the caller turns the sign towards the old rotation. In
// the other three cases w is taken with the sign of the same rotation, so
// that a frame within a fraction of a degree of a half turn does not come
// out as the inverse turn.
Quat FrameQuaternion(Vec3 X, Vec3 Y, Vec3 Z) {
  const double m00 = X.x, m01 = X.y, m02 = X.z;
  const double m10 = Y.x, m11 = Y.y, m12 = Y.z;
  const double m20 = Z.x, m21 = Z.y, m22 = Z.z;
  const double tr = 1 + m00 + m11 + m22;
  if (tql::Greater(tr, 0)) {
    const double S = 2 * Root(tr);
    return {(m21 - m12) / S, (m02 - m20) / S, (m10 - m01) / S, -0.25 * S};
  }
  if (tql::Greater(m00, m11) && tql::Greater(m00, m22)) {
    const double S = 2 * Root(1 + m00 - m11 - m22);
    return {0.25 * S, (m10 + m01) / S, (m02 + m20) / S, (m12 - m21) / S};
  }
  if (tql::Greater(m11, m22)) {
    const double S = 2 * Root(1 + m11 - m00 - m22);
    return {(m10 + m01) / S, 0.25 * S, (m21 + m12) / S, (m20 - m02) / S};
  }
  const double S = 2 * Root(1 + m22 - m00 - m11);
  return {(m02 + m20) / S, (m21 + m12) / S, 0.25 * S, (m01 - m10) / S};
}

// The new world transform of a bone that runs along X from its start and
// ends at position, its roll fixed by the old z axis; nothing when that z
// axis lies along X.
bool NewBoneWorld(const Solver& s, Vec3 X, Vec3 z, const DQ& old, Vec3 position, DQ* world) {
  Vec3 Y = Cross(z, X);
  const double yy = Dot(Y, Y);
  if (tql::Equal(yy, 0)) return false;
  Y = s.fast ? Y * (1 / Root(yy)) : Y / Root(yy);
  Quat q = FrameQuaternion(X, Y, Cross(X, Y));
  if (tql::Less(DotRotation(q, old), 0)) q = Negated(q);
  *world = DQFrom(q, position);
  return true;
}

// A bone's sample entry for a new world transform of its node.
DQ BoneEntryFor(const Solver& s, const DQ& world, const RValue& record) {
  const DQ bind =
      samples::ReadDQ(samples::NodeEntry(record, s.fast ? rig::kWorldDQ : rig::worldDQInverse), 0);
  return samples::Multiply(world, s.fast ? samples::Conjugate(bind) : bind);
}

// Entry 5 of a record: the fast solver reads it with array_get, which gives
// undefined for a value that is no array.
RValue ParentOf(const Solver& s, const RValue& record) {
  if (s.fast && !tql::IsArray(record)) return Undefined();
  return samples::NodeEntry(record, rig::kParent);
}

// A rig read from a model file holds its parents as integers.
const RValue& NodeAt(PoseEdit& e, const RValue& index) {
  const uint32_t kind = index.Kind();
  if (kind != VALUE_REAL && kind != VALUE_BOOL && kind != VALUE_INT32 && kind != VALUE_INT64)
    return RValue_Undefined;
  return e.Node(tql::Real(index));
}

// Swings the chain's vectors about the unit axis k so that c points along
// t as seen across k; false when either lies along k.
bool Swing(Vec3 k, Vec3 c, Vec3 t, double* sine, double* cosine) {
  const Vec3 u = c - k * Dot(k, c);
  const Vec3 v = t - k * Dot(k, t);
  const double s = Dot(u, u) * Dot(v, v);
  if (tql::Equal(s, 0)) return false;
  const double i = 1 / Root(s);
  *sine = i * Dot(k, Cross(u, v));
  *cosine = i * Dot(u, v);
  return true;
}

// One solve, step by step in the order of the scripts.
class TwoBoneSolve {
 public:
  TwoBoneSolve(PoseEdit& e, const Solver& s, const RValue& node) : e_(e), s_(s), node_(node) {}

  RValue Run(const RValue& x, const RValue& y, const RValue& z, const RValue& resetAxis,
             const RValue& transformChildren) {
    if (!FindChain()) {
      ShowMessage(s_.message);
      return Undefined();
    }
    ReadChain();
    target_ = {tql::Real(x), tql::Real(y), tql::Real(z)};
    reset_ = tql::Truthy(resetAxis);
    if (!Reach() || !BendAxis()) return RValue(false);
    if (!s_.fast && !SwingChain()) return RValue(false);
    const Vec3 joint = MiddleJoint();
    DQ parentWorld;
    if (!NewBoneWorld(s_, (joint - root_) / lP_, zP_, worldP_, joint, &parentWorld)) return RValue(false);
    e_.SetBone(baseP_, BoneEntryFor(s_, parentWorld, *P_));
    const bool carry = tql::Truthy(transformChildren);
    MoveSiblings(parentWorld, joint - oldP_, carry);
    DQ nodeWorld;
    if (!NewBoneWorld(s_, (target_ - joint) / lN_, zN_, worldN_, target_, &nodeWorld)) return RValue(false);
    e_.SetBone(baseN_, BoneEntryFor(s_, nodeWorld, *N_));
    MoveDescendants(nodeWorld, carry);
    return RValue(true);
  }

 private:
  bool FindChain() {
    N_ = &e_.Node(tql::Real(node_));
    parent_ = ParentOf(s_, *N_);
    P_ = &NodeAt(e_, parent_);
    R_ = &NodeAt(e_, ParentOf(s_, *P_));
    return tql::Truthy(samples::NodeEntry(*N_, rig::kIsBone)) &&
           tql::Truthy(samples::NodeEntry(*P_, rig::kIsBone));
  }

  void ReadChain() {
    baseN_ = BoneBase(e_.rig.Bone(tql::Real(node_)));
    worldN_ = samples::Multiply(e_.Bone(baseN_), samples::ReadDQ(samples::NodeEntry(*N_, rig::kWorldDQ), 0));
    pN_ = TranslationOf(worldN_);
    zN_ = ZAxisOf(worldN_);
    baseP_ = BoneBase(e_.rig.Bone(tql::Real(parent_)));
    const DQ qP = e_.Bone(baseP_);
    turnP_ = {qP[0], qP[1], qP[2], qP[3]};
    worldP_ = samples::Multiply(qP, samples::ReadDQ(samples::NodeEntry(*P_, rig::kWorldDQ), 0));
    pP_ = TranslationOf(worldP_);
    zP_ = ZAxisOf(worldP_);
    root_ = TranslationOf(samples::Multiply(qP, samples::ReadDQ(samples::NodeEntry(*R_, rig::kWorldDQ), 0)));
    oldN_ = pN_;
    oldP_ = pP_;
    cN_ = pN_ - root_;
    cP_ = pP_ - root_;
    lN_ = tql::Real(samples::NodeEntry(*N_, rig::boneLength));
    lP_ = tql::Real(samples::NodeEntry(*P_, rig::boneLength));
  }

  // The root-target distance clamped to what the two bones reach (where
  // the two limits cross, the upper one), and the circle of the middle
  // joint: its radius h about the foot F on the root-target line. A target
  // on the root, a bone of no length, or lengths that close no triangle at
  // the clamped distance have no such circle: false, before anything is
  // written.
  bool Reach() {
    t_ = target_ - root_;
    double dist = Root(Dot(t_, t_));
    const double nearest = std::fabs(lP_ - lN_) + s_.nearShare * lP_;
    const double farthest = s_.farShare * (lP_ + lN_);
    if (!(dist > 0) || !(lP_ > 0) || !(lN_ > 0)) return false;
    const double clamped = std::min(std::max(dist, nearest), farthest);
    if (!tql::Equal(clamped, dist)) {
      t_ = t_ * (clamped / dist);
      target_ = root_ + t_;
      dist = clamped;
    }
    dd_ = dist * dist;
    const double nn = lN_ * lN_, pp = lP_ * lP_;
    const double h2 = nn - (pp - nn - dd_) * (pp - nn - dd_) / (4 * dd_);
    if (!(h2 >= -kRounding * nn)) return false;
    h_ = Root(std::max(h2, 0.0));
    // pp - h * h is a square over 4 dd, so only rounding takes it below 0.
    double m = Root(std::max(pp - h_ * h_, 0.0)) / dist;
    if (tql::Less(dd_, nn - pp)) m = -m;
    foot_ = root_ + t_ * m;
    return true;
  }

  // The bend axis: the node's stored one unless asked to derive it, else
  // the part of the parent-to-node offset across the line from the root
  // through the middle of the chain (stored when not asked to derive it).
  bool BendAxis() {
    if (!reset_) {
      const RValue& stored = samples::NodeEntry(*N_, rig::bendVector);
      if (tql::IsArray(stored)) {
        k_ = {tql::ElementReal(stored, 0), tql::ElementReal(stored, 1), tql::ElementReal(stored, 2)};
        return true;
      }
    }
    const Vec3 v = s_.fast ? (pP_ + pN_) - root_ * 2 : cP_ + cN_;
    const Vec3 d = pN_ - pP_;
    const double vv = Dot(v, v);
    if (!(vv > 0)) return false;  // the chain folded onto its root: no line to measure across
    k_ = d - v * (Dot(d, v) / vv);
    const double kk = Dot(k_, k_);
    if (tql::Equal(kk, 0)) return false;
    k_ = s_.fast ? k_ * (1 / Root(kk)) : k_ / Root(kk);
    if (!reset_) {
      RValue node = *N_;
      tql::SetElement(node, rig::bendVector, tql::NewArray({RValue(k_.x), RValue(k_.y), RValue(k_.z)}));
    } else if (s_.fast) {
      // Turned by the rotation of the parent's bone in the sample.
      const Vec3 u = {turnP_[0], turnP_[1], turnP_[2]};
      const Vec3 t = Cross(u, k_) + k_ * turnP_[3];
      k_ = k_ + Cross(u, t) * 2;
    }
    return true;
  }

  // The exact solver's two swings of the old chain: about the bend axis
  // until the node's offset points at the target across it, then about
  // the axis across both.
  bool SwingChain() {
    double sine, cosine;
    if (!Swing(k_, cN_, t_, &sine, &cosine)) return false;
    cN_ = RotateAbout(cN_, k_, sine, cosine);
    zN_ = RotateAbout(zN_, k_, sine, cosine);
    cP_ = RotateAbout(cP_, k_, sine, cosine);
    zP_ = RotateAbout(zP_, k_, sine, cosine);
    k2_ = Cross(cN_, k_);
    const double kk = Dot(k2_, k2_);
    if (tql::Equal(kk, 0)) return false;
    k2_ = k2_ / Root(kk);
    if (!Swing(k2_, cN_, t_, &sine, &cosine)) return false;
    zN_ = RotateAbout(zN_, k2_, sine, cosine);
    cP_ = RotateAbout(cP_, k2_, sine, cosine);
    zP_ = RotateAbout(zP_, k2_, sine, cosine);
    return true;
  }

  // The new middle joint: a direction across the root-target line (the
  // swung old joint, or the bend axis) taken out to the circle.
  Vec3 MiddleJoint() {
    Vec3 across;
    if (s_.fast) {
      across = k_ - t_ * (Dot(k_, t_) / dd_);
    } else {
      across = (root_ + cP_) - foot_;
      across = across - k2_ * Dot(k2_, across);
      across = across - t_ * (Dot(across, t_) / dd_);
    }
    const double l = Dot(across, across);
    const double f = tql::Greater(l, 0) ? h_ / Root(l) : l;
    return foot_ + across * f;
  }

  // The parent's other children follow its change: turned with it, or
  // shifted by its displacement.
  void MoveSiblings(const DQ& parentWorld, Vec3 shift, bool carry) {
    const RValue& children = samples::NodeEntry(*P_, rig::kChildren);
    if (CountOf(children) <= 0) return;
    RValue change = tql::Global(global_AnimTempQ1);
    if (carry && samples::Prepare(change, 7))
      samples::PutDQ(change, 0, samples::Multiply(parentWorld, samples::Conjugate(worldP_)));
    for (int32_t i = 0; i < CountOf(children); ++i) {
      const RValue& child = tql::Element(children, i);
      if (SameValue(child, node_)) continue;
      if (carry)
        TransformBranch(e_, child, change, true);
      else
        TranslateBranch(e_, child, shift, true);
    }
  }

  // Every bone below the node changed once, straight from the descendants
  // list: turned with the node, or shifted by its displacement.
  void MoveDescendants(const DQ& nodeWorld, bool carry) {
    const RValue& below = samples::NodeEntry(*N_, rig::kDescendants);
    if (CountOf(below) <= 0) return;
    const DQ change = samples::Multiply(nodeWorld, samples::Conjugate(worldN_));
    const Vec3 t = (target_ - oldN_) * 0.5;
    for (int32_t i = 0; i < CountOf(below); ++i) {
      const RValue& bone = e_.rig.BoneValue(tql::ElementReal(below, i));
      if (Below(bone, 0)) continue;
      const int32_t base = BoneBase(tql::Real(bone));
      if (carry) {
        e_.SetBone(base, samples::Multiply(change, e_.Bone(base)));
        continue;
      }
      const DQ b = e_.Bone(base);
      e_.Set(base + 4, b[4] + (t.x * b[3] + t.y * b[2] - t.z * b[1]));
      e_.Set(base + 5, b[5] + (t.y * b[3] + t.z * b[0] - t.x * b[2]));
      e_.Set(base + 6, b[6] + (t.z * b[3] + t.x * b[1] - t.y * b[0]));
      e_.Set(base + 7, b[7] + -(t.x * b[0] + t.y * b[1] + t.z * b[2]));
    }
  }

  // How far below 0 rounding may take the squared radius of a circle that
  // exists, relative to the node's bone squared.
  static constexpr double kRounding = 1e-12;

  PoseEdit& e_;
  const Solver& s_;
  const RValue& node_;
  const RValue* N_ = nullptr;
  const RValue* P_ = nullptr;
  const RValue* R_ = nullptr;
  RValue parent_;
  bool reset_ = false;
  int32_t baseN_ = 0, baseP_ = 0;
  DQ worldN_{}, worldP_{};
  Quat turnP_{};
  Vec3 pN_, pP_, zN_, zP_, root_, oldN_, oldP_, cN_, cP_, target_, t_, foot_, k_, k2_;
  double lN_ = 0, lP_ = 0, dd_ = 0, h_ = 0;
};

}  // namespace

RValue SolveTwoBone(PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
                    const RValue& resetAxis, const RValue& transformChildren, bool fast) {
  return TwoBoneSolve(e, fast ? kFast : kExact, node).Run(x, y, z, resetAxis, transformChildren);
}

}  // namespace nodes

namespace {

// (rig, node, sample, x, y, z, resetAxis, transformChildren)
RValue& SolveScript(RValue& result, int argc, RValue** args, bool fast) {
  nodes::PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  tql::AssignValue(result,
                   nodes::SolveTwoBone(e, Arg(argc, args, 1), Arg(argc, args, 3), Arg(argc, args, 4),
                                       Arg(argc, args, 5), Arg(argc, args, 6), Arg(argc, args, 7), fast));
  return result;
}

}  // namespace

TQL_SCRIPT(tql_Script_sample_node_ik) {
  ScriptFrame frame("tql_Script_sample_node_ik");
  return SolveScript(result, argc, args, false);
}
TQL_REGISTER_CODE(tql_Script_sample_node_ik);

TQL_SCRIPT(tql_Script_sample_node_ik_fast) {
  ScriptFrame frame("tql_Script_sample_node_ik_fast");
  return SolveScript(result, argc, args, true);
}
TQL_REGISTER_CODE(tql_Script_sample_node_ik_fast);
