// sample_node_transform and sample_node_translate: a rigid transform or a
// world shift applied to a node's bone, and to the branch below it, in the
// sample in place.
#include <vector>

#include "game/node_transforms/node_transform_scripts.h"

TQL_GLOBAL(AnimTempQ1);
TQL_GLOBAL(AnimTempQ2);

using tql::Arg;

namespace nodes {

namespace {

// The nodes a walk has still to visit. Children go on in reverse, so that
// they come off in the rig's order and each branch is finished before its
// next sibling: the order of a recursive walk.
class PendingNodes {
 public:
  explicit PendingNodes(double first) { stack_.push_back(first); }
  bool Empty() const { return stack_.empty(); }
  double Next() {
    const double n = stack_.back();
    stack_.pop_back();
    return n;
  }
  void PushChildren(const RValue& children) {
    for (int32_t i = CountOf(children); i-- > 0;) stack_.push_back(tql::ElementReal(children, i));
  }

 private:
  std::vector<double> stack_;
};

// A branch holds at most every node of the rig. A walk that visits more
// has met a cycle of parents written into the records by hand; it stops
// there, where a recursive walk would never return.
class VisitBudget {
 public:
  VisitBudget(PoseEdit& e, const char* script, double start)
      : left_(e.rig.ListedNodes()), script_(script), start_(start) {}
  bool Spend() {
    if (left_-- > 0) return true;
    DebugConsole->Output("%s: the branch below node %g leads back into itself, the walk stops\n", script_,
                         start_);
    return false;
  }

 private:
  int32_t left_;
  const char* script_;
  double start_;
};

}  // namespace

// The eight entries of the bone at base become Q * S, each summed in this
// order.
void PremultiplyBone(PoseEdit& e, int32_t base, const DQ& q) {
  const DQ s = e.Bone(base);
  const DQ out = {
      q[3] * s[0] + q[0] * s[3] + q[1] * s[2] - q[2] * s[1],
      q[3] * s[1] - q[0] * s[2] + q[1] * s[3] + q[2] * s[0],
      q[3] * s[2] + q[0] * s[1] - q[1] * s[0] + q[2] * s[3],
      q[3] * s[3] - q[0] * s[0] - q[1] * s[1] - q[2] * s[2],
      q[3] * s[4] + q[0] * s[7] + q[1] * s[6] - q[2] * s[5] + q[4] * s[3] + q[5] * s[2] - q[6] * s[1] +
          q[7] * s[0],
      q[3] * s[5] - q[0] * s[6] + q[1] * s[7] + q[2] * s[4] - q[4] * s[2] + q[5] * s[3] + q[6] * s[0] +
          q[7] * s[1],
      q[3] * s[6] + q[0] * s[5] - q[1] * s[4] + q[2] * s[7] + q[4] * s[1] - q[5] * s[0] + q[6] * s[3] +
          q[7] * s[2],
      q[3] * s[7] - q[0] * s[4] - q[1] * s[5] - q[2] * s[6] - q[4] * s[0] - q[5] * s[1] - q[6] * s[2] +
          q[7] * s[3],
  };
  e.SetBone(base, out);
}

void TransformBranch(PoseEdit& e, const RValue& node, const RValue& dq, bool carry) {
  const double start = tql::Real(node);
  PendingNodes pending(start);
  VisitBudget budget(e, "sample_node_transform", start);
  while (!pending.Empty()) {
    const double n = pending.Next();
    if (!budget.Spend()) return;
    const RValue& bone = e.rig.BoneValue(n);
    const RValue& children = e.Entry(n, rig::kChildren);
    // Each node reads the transform afresh, as each call of a recursive
    // walk does: a scratch array handed on may have been rewritten by a
    // bone visited before it.
    const DQ q = samples::ReadDQ(dq, 0);
    const int32_t order = Order(bone, 0);
    if (order == 0 || order == 1) {
      const int32_t base = BoneBase(tql::Real(bone));
      if (carry) {
        PremultiplyBone(e, base, q);
      } else {
        RValue before = NodeWorld(e, RValue(n), tql::Global(global_AnimTempQ1));
        PremultiplyBone(e, base, q);
        RValue after = NodeWorld(e, RValue(n), tql::Global(global_AnimTempQ2));
        const Vec3 shift =
            TranslationOf(samples::ReadDQ(after, 0)) - TranslationOf(samples::ReadDQ(before, 0));
        for (int32_t i = 0; i < CountOf(children); ++i)
          TranslateBranch(e, tql::Element(children, i), shift, true);
      }
    }
    if (carry || order == -1) pending.PushChildren(children);
  }
}

void TranslateBranch(PoseEdit& e, const RValue& node, const RValue& x, const RValue& y, const RValue& z,
                     bool carry) {
  const double start = tql::Real(node);
  PendingNodes pending(start);
  VisitBudget budget(e, "sample_node_translate", start);
  // The half shift, converted when the first bone needs it.
  Vec3 h;
  bool converted = false;
  while (!pending.Empty()) {
    const double n = pending.Next();
    if (!budget.Spend()) return;
    const RValue& bone = e.rig.BoneValue(n);
    const RValue& children = e.Entry(n, rig::kChildren);
    const int32_t order = Order(bone, 0);
    if (order == 0 || order == 1) {
      const int32_t base = BoneBase(tql::Real(bone));
      const double r0 = e.At(base), r1 = e.At(base + 1), r2 = e.At(base + 2), r3 = e.At(base + 3);
      if (!converted) {
        h = {tql::Real(x) * 0.5, tql::Real(y) * 0.5, tql::Real(z) * 0.5};
        converted = true;
      }
      e.Set(base + 4, e.At(base + 4) + (h.x * r3 + h.y * r2 - h.z * r1));
      e.Set(base + 5, e.At(base + 5) + (-h.x * r2 + h.y * r3 + h.z * r0));
      e.Set(base + 6, e.At(base + 6) + (h.x * r1 - h.y * r0 + h.z * r3));
      e.Set(base + 7, e.At(base + 7) + (-h.x * r0 - h.y * r1 - h.z * r2));
    }
    if (carry || order == -1) pending.PushChildren(children);
  }
}

void TranslateBranch(PoseEdit& e, const RValue& node, Vec3 shift, bool carry) {
  TranslateBranch(e, node, RValue(shift.x), RValue(shift.y), RValue(shift.z), carry);
}

}  // namespace nodes

TQL_SCRIPT(tql_Script_sample_node_transform) {
  ScriptFrame frame("tql_Script_sample_node_transform");
  nodes::PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  nodes::TransformBranch(e, Arg(argc, args, 1), Arg(argc, args, 3), tql::Truthy(Arg(argc, args, 4)));
  tql::AssignValue(result, e.sample);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_transform);

TQL_SCRIPT(tql_Script_sample_node_translate) {
  ScriptFrame frame("tql_Script_sample_node_translate");
  nodes::PoseEdit e(Arg(argc, args, 0), Arg(argc, args, 2));
  nodes::TranslateBranch(e, Arg(argc, args, 1), Arg(argc, args, 3), Arg(argc, args, 4), Arg(argc, args, 5),
                         tql::Truthy(Arg(argc, args, 6)));
  tql::AssignValue(result, e.sample);
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_node_translate);
