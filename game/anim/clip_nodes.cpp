// A keyframe's nodes as world transforms of a rig, and back: each stored
// node dual quaternion acts in its node's bind frame under its parent.
#include <vector>

#include "game/anim/clip_lookup.h"
#include "game/anim/clip_values.h"
#include "game/common/script_struct.h"
#include "game/math/math_scripts.h"
#include "game/node_transforms/node_transform_scripts.h"
#include "game/rig/rig_node.h"
#include "game/sample/sample_scripts.h"
#include "game/sample/sample_values.h"

TQL_BUILTIN(array_create);
TQL_GLOBAL(AnimTempQ1);
TQL_GLOBAL(AnimTempQ2);
TQL_GLOBAL(AnimTempQ3);
TQL_GLOBAL(AnimTempQ4);

using samples::DQ;
using tql::Arg;

namespace {

RValue NewDQ(const DQ& q) {
  RValue out = tql::CallBuiltin(builtin_array_create, {RValue(8)});
  if (samples::Prepare(out, 7)) samples::PutDQ(out, 0, q);
  return out;
}

DQ NodeDQ(const RValue& node, rig::NodeEntry e) {
  return samples::ReadDQ(samples::NodeEntry(node, e), 0);
}

// The library's shared scratch dual quaternions hold each step's product:
// later scripts may read what the last call left in them.
void PutScratch(const CompiledCodeRef& scratch, const DQ& q) {
  RValue& target = tql::Global(scratch);
  if (samples::Prepare(target, 7)) samples::PutDQ(target, 0, q);
}

// The pose of a row, or undefined after the message when it holds none.
RValue PoseOrMessage(CInstance* self, const RValue& keyframe, const char* text) {
  const double k = tql::Real(keyframe);
  RValue pose = clip::Cell(clip::Grid(self), 1, k < 0 ? -1 : clip::Row(k));
  if (!tql::IsArray(pose)) {
    rig::Message(std::string(text) + rig::Text(keyframe));
    RValue_ConstructUndefined(&pose);
  }
  return pose;
}

}  // namespace

// (rig, keyframe, node): the node's world dual quaternion in the pose of
// the keyframe alone, products unnormalised.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_node_dq) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1063510_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue& rigValue = Arg(argc, args, 0);
  const RValue pose =
      PoseOrMessage(self, Arg(argc, args, 1),
                    "Error in script keyframe_get_node_dq: Trying to read from non-existing keyframe ");
  if (!tql::IsArray(pose)) {
    RValue_AssignUndefined(&result);
    return result;
  }
  CDS_List* list = clip::NodeListOf(rigValue);
  double node = tql::Real(Arg(argc, args, 2));
  DQ d{0, 0, 0, 1, 0, 0, 0, 0};
  // Parents stand below their children, so the climb ends; the count
  // bounds it on a damaged rig.
  for (int32_t steps = 0; tql::Greater(node, 0) && list && steps <= list->Size(); ++steps) {
    const int32_t n = samples::Index(node);
    const RValue& record = clip::NodeOf(list, n);
    const DQ factor =
        samples::Multiply(NodeDQ(record, rig::localDQ), samples::ReadDQ(tql::Element(pose, n), 0));
    PutScratch(global_AnimTempQ4, factor);
    d = samples::Multiply(factor, d);
    node = tql::Real(samples::NodeEntry(record, rig::kParent));
  }
  const RValue& root = clip::NodeOf(list, 0);
  const DQ rootFactor =
      samples::Multiply(NodeDQ(root, rig::localDQ), samples::ReadDQ(tql::Element(pose, 0), 0));
  PutScratch(global_AnimTempQ4, rootFactor);
  d = samples::Multiply(rootFactor, d);
  d = samples::Multiply(NodeDQ(root, rig::kWorldDQ), d);
  tql::AssignValue(result, NewDQ(d));
  return result;
}

TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_node_matrix) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1185711_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue dq = rig::Call(tql_Method_pmf_anim_keyframe_get_node_dq, self,
                              {Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2)});
  const RValue target = tql::CallBuiltin(builtin_array_create, {RValue(16)});
  tql::AssignValue(result, rig::Call(tql_Script_pmf_mat_create_from_dualquat, self, {dq, target}));
  return result;
}

TQL_SCRIPT(tql_Method_pmf_anim_keyframe_get_node_position) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1210712_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue dq = rig::Call(tql_Method_pmf_anim_keyframe_get_node_dq, self,
                              {Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2)});
  tql::AssignValue(result, rig::Call(tql_Script_pmf_dq_get_translation, self, {dq}));
  return result;
}

// (rig, keyframe, sample): every node of the keyframe from the sample's
// world dual quaternions. Bones store pure turns about their joint, at
// their bind length, whatever translation the sample gave them.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_from_sample) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1408615_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue& rigValue = Arg(argc, args, 0);
  const RValue& sample = Arg(argc, args, 2);
  RValue_AssignUndefined(&result);
  const RValue pose = clip::Cell(clip::Grid(self), 1, clip::Row(tql::Real(Arg(argc, args, 1))));
  const int32_t nodeNum = clip::Row(clip::GetReal(self, clip::kNodeNum));
  CDS_List* list = clip::NodeListOf(rigValue);
  // The world dual quaternions go into the library's shared scratch array,
  // grown to nodeNum fresh eight-real arrays and never shrunk; each node's
  // array is the query's target, so a node the sample does not move keeps
  // what its array held.
  const RValue W = clip::WorldScratch(nodeNum);
  if (nodeNum <= 0) return result;
  // The root's bind world dual quaternion stands as its parent's.
  RValue rootWorld = tql::Element(W, 0);
  if (samples::Prepare(rootWorld, 7))
    samples::PutDQ(rootWorld, 0, NodeDQ(clip::NodeOf(list, 0), rig::kWorldDQ));
  for (int32_t i = 0; i < nodeNum; ++i) {
    const RValue& node = clip::NodeOf(list, i);
    const int32_t parent = samples::Index(tql::Real(samples::NodeEntry(node, rig::kParent)));
    const DQ toParent = samples::Conjugate(samples::ReadDQ(tql::Element(W, parent), 0));
    PutScratch(global_AnimTempQ3, toParent);
    const RValue target = tql::Element(W, i);
    rig::Call(tql_Script_sample_get_node_dq, self, {rigValue, RValue(i), sample, target});
    const DQ world = samples::ReadDQ(tql::Element(W, i), 0);
    const DQ local = samples::Multiply(toParent, world);
    PutScratch(global_AnimTempQ1, local);
    DQ q = samples::Multiply(NodeDQ(node, rig::localDQInverse), local);
    if (tql::Truthy(samples::NodeEntry(node, rig::kIsBone))) {
      const double len = tql::Real(samples::NodeEntry(node, rig::boneLength));
      q[4] = 0;
      q[5] = q[2] * len;
      q[6] = -q[1] * len;
      q[7] = 0;
    }
    // The library's own normalisation, so a sample of no number meets the
    // runtime's square root and its error.
    PutScratch(global_AnimTempQ2, q);
    RValue normalised = tql::Global(global_AnimTempQ2);
    RValue none(RValue::EmptyKind{VALUE_UNDEFINED});
    RValue* normalize[2] = {&normalised, &none};
    RValue ignored;
    RValue_ConstructUndefined(&ignored);
    tql_Script_pmf_dq_normalize(self, other, ignored, 2, normalize);
    q = samples::ReadDQ(tql::Global(global_AnimTempQ2), 0);
    RValue entry = tql::Element(pose, i);
    if (samples::Prepare(entry, 7)) samples::PutDQ(entry, 0, q);
  }
  return result;
}

// (rig, keyframe, node, dq, a4, a5): the keyframe as a sample, the node
// placed at dq in it, the whole pose stored back.
TQL_SCRIPT(tql_Method_pmf_anim_keyframe_set_node_dq) {
  ScriptFrame frame(
      "tql_Script_anon_pmf_anim_tql_GlobalScript_pmf_anim_1572616_pmf_anim_tql_GlobalScript_pmf_anim");
  const RValue& rigValue = Arg(argc, args, 0);
  const RValue& keyframe = Arg(argc, args, 1);
  RValue_AssignUndefined(&result);
  const RValue pose = PoseOrMessage(
      self, keyframe, "Error in script anim_keyframe_set_node_dq: Trying to modify non-existing keyframe ");
  if (!tql::IsArray(pose)) return result;
  const RValue time = clip::Cell(clip::Grid(self), 0, clip::Row(tql::Real(keyframe)));
  const RValue s = rig::Call(tql_Method_pmf_anim_generate_sample, self, {rigValue, time, RValue(0)});
  const RValue& node = Arg(argc, args, 2);
  tql::CallScript(tql_Script_sample_node_set_dq,
                  {rigValue, node, s, Arg(argc, args, 3), Arg(argc, args, 4), Arg(argc, args, 5)});
  tql::CallScript(tql_Script_sample_update_locked_bones, {rigValue, node, s, Arg(argc, args, 5)});
  rig::Call(tql_Method_pmf_anim_keyframe_set_from_sample, self, {rigValue, keyframe, s});
  return result;
}
