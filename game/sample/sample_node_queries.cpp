// A node's world transform in a pose: a bone's sample entry times its bind
// transform; a node that is no bone answers from the last of its children
// that is a bone, times its own bind transform. The dual-quaternion query
// is the hub: the matrix and position queries compute into the shared
// scratch AnimTempQ4.
#include <cmath>

#include "game/math/math_scripts.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(matrix_build_identity);
TQL_GLOBAL(AnimTempQ4);

using samples::DQ;
using tql::Arg;

namespace {

const char kPrefix[] = "ERROR in script sample_get_node_dq: ";

RValue NewZeros(int32_t n) {
  RValue v;
  RValue_NewArray(&v, n);
  return v;
}

// The shortcut for an entry that leaves its bone where the bind put it:
// w = 1 and a dual x, y, z of 0, element k read by at(k) in that order (a
// read may report an error, so later ones wait for the earlier tests).
template <typename At>
bool Unmoved(At at) {
  return tql::Equal(at(3), 1) && tql::Equal(at(4), 0) && tql::Equal(at(5), 0) && tql::Equal(at(6), 0);
}

// The common case in one pass: a rig whose members the last query found,
// real node and bone indices, and a bone entry, bind transform and target
// of eight plain numbers each. Everything is tested before anything is
// written, and nothing here can report an error; false leaves the query to
// the general path below, which answers every other case.
[[gnu::always_inline]] inline bool QuickNodeDQ(const RValue& rigValue, const RValue& nodeArg,
                                               const RValue& sample, RValue& target) {
  const samples::RigSlots& rig = samples::g_lastRigSlots;
  if (rigValue.Kind() != VALUE_OBJECT || !rigValue.obj || rig.rig != rigValue.obj ||
      rig.releases != MemberMap_SlotReleases() || nodeArg.Kind() != VALUE_REAL)
    return false;
  const double node = nodeArg.real;
  const RValue& boneNum = *rig.slots[samples::kRigBoneNum];
  const RValue& nodeNum = *rig.slots[samples::kRigNodeNum];
  if (boneNum.Kind() != VALUE_REAL || nodeNum.Kind() != VALUE_REAL) return false;
  const double eps = Math_Epsilon();
  if (RValue_RealsEqual(boneNum.real, 0, eps) || !RValue_RealsLess(node, nodeNum.real, eps) ||
      RValue_RealsLess(node, 0, eps))
    return false;
  CDS_List* nodes = samples::LiveList(*rig.slots[samples::kRigNodeList]);
  CDS_List* binds = samples::LiveList(*rig.slots[samples::kRigBindMap]);
  if (!nodes || !binds) return false;
  const int32_t index = samples::Index(node);
  const RValue* record = nodes->GetItem(index);
  const RValue* boneItem = binds->GetItem(index);
  if (!record || !boneItem || boneItem->Kind() != VALUE_REAL || !tql::IsArray(*record) ||
      record->array->length <= rig::kWorldDQ)
    return false;
  const double bone = boneItem->real;
  if (!(bone >= 0)) return false;  // a node without a bone, or none in the map
  if (!tql::IsArray(sample) || !RValue_RealsLess(8 * bone, sample.array->length, eps)) return false;
  const RValue& bind = record->array->items[rig::kWorldDQ];
  const RValue* s = samples::DenseDQ(sample, static_cast<int32_t>(8 * bone));
  const RValue* q = samples::DenseDQ(bind, 0);
  if (!s || !q || !samples::WritableInPlace(target, 7)) return false;
  RValue* out = samples::DenseTarget(target, 8);
  if (!out) return false;
  if (Unmoved([s](int32_t k) { return s[k].real; })) {
    samples::CopyEight(target, bind);
    return true;
  }
  const DQ world = samples::MultiplyOf(samples::RealsAt{s}, samples::RealsAt{q});
#pragma GCC unroll 8
  for (int32_t k = 0; k < 8; ++k) samples::StoreReal(out, k, world[k]);
  return true;
}

// The node's world dual quaternion into target; the bind transform when the
// node has no bone to answer for it.
void NodeDQ(const RValue& rigValue, const RValue& nodeArg, const RValue& sample, RValue& target) {
  samples::RigView rig(rigValue);
  const double node = tql::Real(nodeArg);
  if (tql::Equal(rig.BoneNum(), 0) || !tql::Less(node, rig.NodeNum()) || tql::Less(node, 0)) {
    rig::Message(kPrefix + ("Node " + rig::Text(nodeArg) + " does not exist"));
    return;
  }
  const RValue& record = rig.Node(node);
  const RValue& bind = samples::NodeEntry(record, rig::kWorldDQ);
  double bone = rig.Bone(node);
  if (std::isnan(bone)) return;
  if (tql::Less(bone, 0)) {
    const RValue& children = samples::NodeEntry(record, rig::kChildren);
    if (!tql::IsArray(children)) {
      tql::Element(children, 0);  // the runtime's error for a value that is no array
      return;
    }
    const double count = children.array->length;
    if (!tql::Greater(count, 0)) {
      rig::Message(kPrefix + ("The given node " + rig::Text(nodeArg) +
                              " is not mapped to any bone and does not have any children."));
      samples::CopyEight(target, bind);
      return;
    }
    for (double i = count - 1; !tql::Less(i, 0) && tql::Less(bone, 0); --i) {
      bone = rig.Bone(tql::Real(tql::Element(children, samples::Index(i))));
      if (std::isnan(bone)) return;
    }
    if (tql::Less(bone, 0)) {
      rig::Message(kPrefix + ("The given node " + rig::Text(nodeArg) + " is not mapped to any bone."));
      samples::CopyEight(target, bind);
      return;
    }
  }
  const double b = 8 * bone;
  if (!tql::IsArray(sample)) {
    tql::Element(sample, 0);  // array_length is undefined: the reads below refuse it
    return;
  }
  if (!tql::Less(b, sample.array->length)) return;
  const int32_t o = static_cast<int32_t>(b);
  // An entry of eight plain numbers (the common case) is read in place:
  // nothing in it is undefined or refuses the conversion.
  const RValue* rawS = samples::DenseDQ(sample, o);
  if (rawS) {
    if (Unmoved([rawS](int32_t k) { return rawS[k].real; })) {
      samples::CopyEight(target, bind);
      return;
    }
  } else {
    const RValue& w = o + 3 < sample.array->length ? sample.array->items[o + 3] : tql::Element(sample, o + 3);
    if (w.IsUndefined()) {
      samples::CopyEight(target, bind);
      return;
    }
    const double s3 = tql::Real(w);
    if (Unmoved([&](int32_t k) { return k == 3 ? s3 : samples::At(sample, o + k); })) {
      samples::CopyEight(target, bind);
      return;
    }
  }
  const RValue* rawQ = samples::DenseDQ(bind, 0);
  // The common case: both read and the target written in place, the
  // product taken straight from the elements (all read before any write,
  // so the target may be either of them).
  if (rawS && rawQ && samples::WritableInPlace(target, 7))
    if (RValue* out = samples::DenseTarget(target, 8)) {
      const DQ world = samples::MultiplyOf(samples::RealsAt{rawS}, samples::RealsAt{rawQ});
      for (int32_t k = 0; k < 8; ++k) samples::StoreReal(out, k, world[k]);
      return;
    }
  const DQ s = rawS ? samples::ReadDQ(rawS, 0) : samples::ReadDQ(sample, o);
  const DQ q = rawQ ? samples::ReadDQ(rawQ, 0) : samples::ReadDQ(bind, 0);
  if (!samples::Prepare(target, 7)) return;
  const DQ world = samples::Multiply(s, q);
  if (RValue* out = samples::DenseTarget(target, 8)) {
    for (int32_t k = 0; k < 8; ++k) samples::StoreReal(out, k, world[k]);
  } else {
    samples::PutDQ(target, 0, world);
  }
}

// Every case of the query, with its errors and the new target array.
[[gnu::noinline]] RValue& GeneralNodeDQ(RValue& result, int argc, RValue** args) {
  const RValue& targetArg = Arg(argc, args, 3);
  const RValue made = tql::IsAbsent(targetArg) ? NewZeros(8) : RValue();
  samples::TargetArg target(tql::IsAbsent(targetArg) ? made : targetArg, 7);
  NodeDQ(Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2), target.Value());
  tql::AssignValue(result, target.Value());
  return result;
}

}  // namespace

// (rig, node, sample, target): the target, a new array of 8 when absent.
TQL_SCRIPT(tql_Script_sample_get_node_dq) {
  ScriptFrame frame("tql_Script_sample_get_node_dq");
  if (argc >= 4 && QuickNodeDQ(*args[0], *args[1], *args[2], *args[3])) {
    tql::AssignValue(result, *args[3]);
    return result;
  }
  return GeneralNodeDQ(result, argc, args);
}
TQL_REGISTER_CODE(tql_Script_sample_get_node_dq);

// (rig, node, sample, target): the node's matrix in the target (a new array
// of 16 when absent), from its dual quaternion normalised in AnimTempQ4.
TQL_SCRIPT(tql_Script_sample_get_node_matrix) {
  ScriptFrame frame("tql_Script_sample_get_node_matrix");
  RValue target = Arg(argc, args, 3);
  if (tql::IsAbsent(target)) target = NewZeros(16);
  RValue q = tql::Global(global_AnimTempQ4);
  RValue scratch = q;
  NodeDQ(Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2), scratch);
  if (!tql::IsArray(q)) {
    tql::AssignValue(result, tql::CallBuiltin(builtin_matrix_build_identity, {}));
    return result;
  }
  RValue none(RValue::EmptyKind{VALUE_UNDEFINED});
  RValue* normalize[2] = {&q, &none};
  RValue ignored;
  RValue_ConstructUndefined(&ignored);
  tql_Script_pmf_dq_normalize(self, other, ignored, 2, normalize);
  RValue* convert[2] = {&q, &target};
  return tql_Script_pmf_mat_create_from_dualquat(self, other, result, 2, convert);
}
TQL_REGISTER_CODE(tql_Script_sample_get_node_matrix);

// (rig, node, sample): a new [x, y, z], the translation of the node's dual
// quaternion as the query leaves it in AnimTempQ4 (not normalised).
TQL_SCRIPT(tql_Script_sample_get_node_position) {
  ScriptFrame frame("tql_Script_sample_get_node_position");
  RValue q = tql::Global(global_AnimTempQ4);
  if (tql::IsAbsent(q)) q = NewZeros(8);
  NodeDQ(Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2), q);
  RValue* pointers[1] = {&q};
  return tql_Script_pmf_dq_get_translation(self, other, result, 1, pointers);
}
TQL_REGISTER_CODE(tql_Script_sample_get_node_position);
