// Splicing a branch of one pose into another. When the branch hangs from a
// bone (the node's parent, else the node itself), the source branch is first
// carried onto where the target has that bone, so the spliced bones keep
// their pose relative to it; otherwise the bones are blended where they are.
// The branch is the node and the descendants the rig keeps in its record.
#include <cmath>

#include "game/rig/rig_node.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

using samples::DQ;
using tql::Arg;

namespace {

// The first of the eight elements from o on that the sample lacks, -1
// when it holds them all.
int32_t FirstMissing(const RValue& sample, int32_t o) {
  if (!tql::IsArray(sample)) return o;
  const int32_t length = sample.array->length;
  return o + 8 <= length ? -1 : (length > o ? length : o);
}

// The eight reals at o of two samples read element by element, first
// before second at each index, must be there before one is written: the
// runtime's index error for the element that such a read finds missing
// first.
bool Holds(const RValue& first, const RValue& second, int32_t o) {
  const int32_t a = FirstMissing(first, o), b = FirstMissing(second, o);
  if (a < 0 && b < 0) return true;
  if (b < 0 || (a >= 0 && a <= b))
    tql::Element(first, a);
  else
    tql::Element(second, b);
  return false;
}

}  // namespace

// (rig, node, target, source, amount): the target, its branch entries
// moved toward the source's by amount (not clamped).
TQL_SCRIPT(tql_Script_sample_splice_branch) {
  ScriptFrame frame("tql_Script_sample_splice_branch");
  samples::RigView rig(Arg(argc, args, 0));
  const RValue& nodeArg = Arg(argc, args, 1);
  RValue target = Arg(argc, args, 2);
  const RValue& source = Arg(argc, args, 3);
  tql::AssignValue(result, target);
  const double node = tql::Real(nodeArg);
  if (tql::Less(node, 0) || !tql::Less(node, rig.NodeNum())) return result;
  const RValue& record = rig.Node(node);
  const RValue descendants = samples::NodeEntry(record, rig::kDescendants);
  // array_length of anything else is undefined, which ends the walk before
  // its first visit.
  if (!tql::IsArray(descendants)) return result;
  const double num = descendants.array->length;
  double reference = rig.Bone(tql::Real(samples::NodeEntry(record, rig::kParent)));
  if (std::isnan(reference)) return result;
  if (tql::Less(reference, 0)) reference = rig.Bone(node);
  if (std::isnan(reference)) return result;
  // The amount is first used by the first bone blended: a branch without
  // bones never reads it.
  const RValue& amountArg = Arg(argc, args, 4);
  const bool anchored = !tql::Less(reference, 0);
  DQ r{};
  if (anchored) {
    const int32_t o = samples::Index(8 * reference);
    if (!Holds(target, target, o) || !Holds(source, source, o)) return result;
    r = samples::Multiply(samples::ReadDQ(target, o), samples::Conjugate(samples::ReadDQ(source, o)));
  }
  double bone = rig.Bone(node);
  for (double j = 0; !tql::Greater(j, num); ++j) {
    if (std::isnan(bone)) return result;
    const int32_t o = samples::Index(8 * bone);
    if (!tql::Less(o, 0)) {
      // The anchored splice reads the source's entry whole before the
      // target's; the plain blend reads the two element by element.
      const bool held =
          anchored ? Holds(source, source, o) && Holds(target, target, o) : Holds(target, source, o);
      if (!held || !samples::Prepare(target, o + 7)) return result;
      const DQ s = samples::ReadDQ(source, o);
      const DQ t = samples::ReadDQ(target, o);
      const DQ x = anchored ? samples::Multiply(r, s) : s;
      const double amount = tql::Real(amountArg);
      for (int32_t k = 0; k < 8; ++k) samples::Put(target, o + k, t[k] + amount * (x[k] - t[k]));
      tql::AssignValue(result, target);
    }
    if (tql::Less(j, num)) bone = rig.Bone(tql::Real(tql::Element(descendants, static_cast<int32_t>(j))));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_splice_branch);
