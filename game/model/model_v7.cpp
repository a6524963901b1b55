// The reader of the oldest model files, versions 6 to 8: the nodes come as
// dual quaternions with their locked flags and vectors in a block of their
// own, version 8 adds sub-rigs and vertices that may be in the standard
// layout, and every clip gets a sample strip.
#include "core/buffers/value_buffer.h"
#include "core/objects/method_value.h"
#include "game/anim/clip_values.h"
#include "game/math/math_scripts.h"
#include "game/model/mesh_parts.h"
#include "game/model/old_model_build.h"
#include "game/model/old_model_scripts.h"
#include "game/rig/rig_scripts.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_list_find_value);
TQL_BUILTIN(ds_list_set);
TQL_BUILTIN(ds_map_set);
TQL_BUILTIN(show_error);
TQL_GLOBAL(pmf_anim);
TQL_GLOBAL(pmf_rig);
TQL_GLOBAL(pmf_samplestrip);
TQL_GLOBAL(mBuffFormat);
TQL_GLOBAL(mBuffStdFormat);

using tql::Arg;

namespace {

constexpr char kInvalid[] = "The given buffer does not contain a valid PMF model";

RValue NewArray(double length) {
  return tql::CallBuiltin(builtin_array_create, {RValue(length)});
}

RValue NodeAt(const RValue& list, size_t i) {
  return tql::CallBuiltin(builtin_ds_list_find_value, {list, RValue(static_cast<double>(i))});
}

// A new rig of the stored nodes, each updated as it arrives; the vector
// that update_node derives stands until the extra block replaces it.
void ReadRig(const RValue& target, const oldmodel::Model& layout) {
  if (layout.nodes.empty()) return;
  const RValue rigValue = tql::New(global_pmf_rig);
  model::Set(target, model::kRig, rigValue);
  const RValue list = oldmodel::NodeList(rigValue);
  for (size_t i = 0; i < layout.nodes.size(); ++i) {
    const oldmodel::Node& n = layout.nodes[i];
    RValue node = tql::CallBuiltin(builtin_array_create, {RValue(13), RValue(0)});
    RValue dq = NewArray(8);
    for (int32_t k = 0; k < 8; ++k) tql::SetElement(dq, k, double{n.values[k]});
    tql::SetElement(node, 1, dq);
    tql::SetElement(node, 5, n.parent);
    tql::SetElement(node, 8, n.bone);
    tql::SetElement(node, 10, tql::NewArray({RValue(0), RValue(0), RValue(1)}));
    const RValue index(static_cast<double>(i));
    tql::CallBuiltin(builtin_ds_list_set, {list, index, node});
    tql::CallScript(tql_Script__anim_rig_update_node, {rigValue, index});
  }
  tql::CallScript(tql_Script__anim_rig_update_bindmap, {rigValue});
}

void ReadExtraNodeData(const RValue& target, const oldmodel::Model& layout) {
  if (!layout.hasExtraNodeData) return;
  const RValue list = oldmodel::NodeList(model::Get(target, model::kRig));
  for (size_t i = 0; i < layout.nodes.size(); ++i) {
    const oldmodel::Node& n = layout.nodes[i];
    RValue node = NodeAt(list, i);
    tql::SetElement(node, 11, n.locked);
    if (!n.hasVector) continue;
    RValue vector = NewArray(3);
    for (int32_t k = 0; k < 3; ++k) tql::SetElement(vector, k, double{n.vector[k]});
    tql::SetElement(node, 10, vector);
  }
}

void ReadSubRigs(const RValue& target, const oldmodel::Model& layout) {
  if (!layout.hasSubRigs) return;
  model::Set(target, model::kSubRigs, NewArray(static_cast<double>(layout.subRigs.size())));
  RValue subRigs = model::Get(target, model::kSubRigs);
  for (size_t i = 0; i < layout.subRigs.size(); ++i) {
    RValue bones = NewArray(static_cast<double>(layout.subRigs[i].size()));
    for (size_t k = 0; k < layout.subRigs[i].size(); ++k)
      tql::SetElement(bones, static_cast<int32_t>(k), layout.subRigs[i][k]);
    tql::SetElement(subRigs, static_cast<int32_t>(i), bones);
  }
}

// Each stored transform goes after the node's bind placement under its
// parent; a bone keeps only its rotation about the bone, its dual part
// rebuilt from the bone's length.
void ReadKeyframe(const IBuffer* file, const oldmodel::Keyframe& key, const RValue& list, const RValue& pose,
                  RValue& scratch, size_t nodeCount) {
  for (size_t i = 0; i < nodeCount; ++i) {
    for (int32_t k = 0; k < 8; ++k)
      tql::SetElement(scratch, k,
                      double{oldmodel::FloatAt(file->data, key.values + 32 * int64_t(i) + 4 * k)});
    const RValue node = NodeAt(list, i);
    RValue transform = tql::Element(pose, static_cast<int32_t>(i));
    tql::CallScript(tql_Script_pmf_dq_multiply, {tql::Element(node, 4), scratch, transform});
    if (!tql::Truthy(tql::Element(node, 8))) continue;
    const double length = tql::ElementReal(node, 9);
    const double t1 = tql::ElementReal(transform, 1), t2 = tql::ElementReal(transform, 2);
    tql::SetElement(transform, 4, 0.0);
    tql::SetElement(transform, 5, t2 * length);
    tql::SetElement(transform, 6, -t1 * length);
    tql::SetElement(transform, 7, 0.0);
  }
}

void ReadAnimations(const RValue& target, const IBuffer* file, const oldmodel::Model& layout) {
  if (layout.clips.empty()) return;
  RValue scratch = NewArray(8);
  model::Set(target, model::kAnimations, NewArray(static_cast<double>(layout.clips.size())));
  RValue animations = model::Get(target, model::kAnimations);
  const RValue animMap = model::Get(target, model::kAnimMap);
  const RValue list = oldmodel::NodeList(model::Get(target, model::kRig));
  for (size_t a = 0; a < layout.clips.size(); ++a) {
    const oldmodel::Clip& c = layout.clips[a];
    const RValue name(c.name.c_str());
    const RValue anim = tql::New(global_pmf_anim, {name});
    oldmodel::SetClip(anim, clip::kLoop, RValue(true));
    oldmodel::SetClip(anim, clip::kNodeNum, RValue(static_cast<double>(layout.nodes.size())));
    oldmodel::SetClip(anim, clip::kInterpolation, RValue(2));
    for (const oldmodel::Keyframe& key : c.keyframes) {
      const RValue pose = oldmodel::AddKeyframe(anim, key.time);
      ReadKeyframe(file, key, list, pose, scratch, layout.nodes.size());
    }
    tql::CallBuiltin(builtin_ds_map_set, {animMap, name, RValue(static_cast<double>(a))});
    tql::SetElement(animations, static_cast<int32_t>(a), anim);
  }
}

void ReadSettings(const RValue& target, const oldmodel::Model& layout) {
  if (!layout.hasSettings) return;
  const RValue animations = model::Get(target, model::kAnimations);
  for (size_t a = 0; a < layout.settings.size(); ++a) {
    const oldmodel::Settings& s = layout.settings[a];
    const RValue anim = tql::Element(animations, static_cast<int32_t>(a));
    oldmodel::SetClip(anim, clip::kPlayTime, RValue(double{s.playTime}));
    oldmodel::UpdatePlaySpeed(anim);
    oldmodel::SetClip(anim, clip::kSampleFrameMultiplier, RValue(s.multiplier));
    oldmodel::SetClip(anim, clip::kLoop, RValue(s.loop != 0));
  }
}

// One strip per clip, over the model's rig. A game whose data file does not
// list the strip's global script has no constructor to call.
void MakeSampleStrips(const RValue& target, size_t count) {
  if (count == 0) return;
  if (!Value_GetMethod(&tql::Global(global_pmf_samplestrip))) {
    DebugConsole->Output(
        "pmf_model_load_v7_from_buffer: pmf_samplestrip is not bound (its global script has not run), %d "
        "sample strips not made\n",
        static_cast<int>(count));
    return;
  }
  RValue strips = model::Get(target, model::kSampleStrips);
  const RValue rigValue = model::Get(target, model::kRig);
  const RValue animations = model::Get(target, model::kAnimations);
  for (size_t a = 0; a < count; ++a) {
    const auto i = static_cast<int32_t>(a);
    tql::SetElement(strips, i, tql::New(global_pmf_samplestrip, {rigValue, tql::Element(animations, i)}));
  }
}

std::string Counted(size_t n, const char* one, const char* many) {
  return oldmodel::Text(RValue(static_cast<double>(n))) + (n > 1 ? many : one);
}

}  // namespace

// (buffer, path, model): the model filled from a file of version 6, 7 or
// 8, or -1. A file that is damaged is refused before anything is made.
TQL_SCRIPT(tql_Script_pmf_model_load_v7_from_buffer) {
  ScriptFrame frame("tql_Script_pmf_model_load_v7_from_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  const RValue& pathArg = Arg(argc, args, 1);
  const std::string path = tql::IsAbsent(pathArg) ? "" : oldmodel::Text(pathArg);
  IBuffer* file = mesh::BufferOf(buffer);
  if (!file) return mesh::Refused(result);
  oldmodel::Model layout;
  const oldmodel::ScanResult scan = oldmodel::ScanV7(file->data, file->size, file->alignment, &layout);
  switch (scan.verdict) {
    case oldmodel::Verdict::kRead:
      break;
    case oldmodel::Verdict::kOtherFormat:
      oldmodel::Message(kInvalid);
      return mesh::Refused(result);
    case oldmodel::Verdict::kDamaged:
      if (scan.pastEnd)
        oldmodel::FailPastEnd(buffer, file);
      else
        oldmodel::Message(std::string(kInvalid) + " (" + scan.fault + ")");
      return mesh::Refused(result);
    case oldmodel::Verdict::kNewer:
    case oldmodel::Verdict::kUnsupported: {
      const char* text = scan.verdict == oldmodel::Verdict::kNewer
                             ? "This was made with a newer version of PMF."
                             : "This was made with an unsupported version of PMF.";
      tql::CallBuiltin(builtin_show_error, {RValue(text), RValue(false)});
      return mesh::Refused(result);
    }
  }
  const RValue target = tql::IsAbsent(Arg(argc, args, 2)) ? model::New() : Arg(argc, args, 2);
  const oldmodel::TextureMap textures = oldmodel::MakeTextures(buffer, layout, path);
  oldmodel::SetParts(target, file, layout, textures,
                     tql::Global(layout.standardFormat ? global_mBuffStdFormat : global_mBuffFormat));
  ReadRig(target, layout);
  ReadExtraNodeData(target, layout);
  ReadSubRigs(target, layout);
  ReadAnimations(target, file, layout);
  ReadSettings(target, layout);
  MakeSampleStrips(target, layout.clips.size());
  file->position = static_cast<int32_t>(layout.end);
  oldmodel::Message("Successfully loaded PMF model " + path + ", containing " +
                    Counted(layout.parts.size(), " model", " models") + " and " +
                    Counted(layout.textures.size(), " texture", " textures"));
  tql::AssignValue(result, target);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_load_v7_from_buffer);
