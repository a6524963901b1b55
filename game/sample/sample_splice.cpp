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

// The eight reals at o of both samples must be there before one is written:
// the runtime's index error for the first one missing.
bool Holds(const RValue& sample, int32_t o) {
  if (tql::IsArray(sample) && o + 8 <= sample.array->length) return true;
  tql::Element(sample, o + 7 < 0 ? o : o + 7);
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
  const double amount = tql::Real(Arg(argc, args, 4));
  const bool anchored = !tql::Less(reference, 0);
  DQ r{};
  if (anchored) {
    const int32_t o = samples::Index(8 * reference);
    if (!Holds(target, o) || !Holds(source, o)) return result;
    r = samples::Multiply(samples::ReadDQ(target, o), samples::Conjugate(samples::ReadDQ(source, o)));
  }
  double bone = rig.Bone(node);
  for (double j = 0; !tql::Greater(j, num); ++j) {
    if (std::isnan(bone)) return result;
    const int32_t o = samples::Index(8 * bone);
    if (!tql::Less(o, 0)) {
      if (!Holds(source, o) || !Holds(target, o) || !samples::Prepare(target, o + 7)) return result;
      const DQ s = samples::ReadDQ(source, o);
      const DQ t = samples::ReadDQ(target, o);
      const DQ x = anchored ? samples::Multiply(r, s) : s;
      for (int32_t k = 0; k < 8; ++k) samples::Put(target, o + k, t[k] + amount * (x[k] - t[k]));
      tql::AssignValue(result, target);
    }
    if (tql::Less(j, num)) bone = rig.Bone(tql::Real(tql::Element(descendants, static_cast<int32_t>(j))));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_sample_splice_branch);
