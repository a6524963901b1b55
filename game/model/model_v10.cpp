// The reader of version-10 model files: world matrices become the rig's
// dual quaternions, and each keyframe's world matrices become the clip's
// node transforms relative to the parent and the bind placement, each node
// kept in the hemisphere of its previous keyframe so that blending between
// keyframes takes the short way round. A buffer without the version-10
// header goes on to the reader of versions 6 to 8.
#include <vector>

#include "core/buffers/value_buffer.h"
#include "game/anim/clip_values.h"
#include "game/math/math_scripts.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "game/model/old_model_build.h"
#include "game/model/old_model_scripts.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_list_find_value);
TQL_BUILTIN(ds_list_set);
TQL_BUILTIN(ds_map_set);
TQL_GLOBAL(pmf_anim);
TQL_GLOBAL(mBuffFormat);
TQL_GLOBAL(update_node);
TQL_GLOBAL(update_bindmap);

using tql::Arg;

namespace {

constexpr char kInvalidPmf[] =
    "pmf_model_load_from_buffer: The given buffer does not contain a valid PMF model";

RValue Eight() {
  return tql::CallBuiltin(builtin_array_create, {RValue(8)});
}

// A stored matrix, made orthogonal, as a new dual quaternion.
RValue DQOfMatrix(const float* matrix, RValue& scratch) {
  for (int32_t k = 0; k < 16; ++k) tql::SetElement(scratch, k, double{matrix[k]});
  tql::CallScript(tql_Script_pmf_mat_orthogonalize, {scratch});
  return tql::CallScript(tql_Script_pmf_dq_create_from_matrix, {scratch, Eight()});
}

// The nodes go into the model's own rig at their indices, each updated as
// it arrives; the bind map once at the end.
void ReadRig(const RValue& target, const oldmodel::Model& layout) {
  if (layout.nodes.empty()) return;
  const RValue rigValue = model::Get(target, model::kRig);
  const RValue list = oldmodel::NodeList(rigValue);
  RValue scratch = tql::CallBuiltin(builtin_array_create, {RValue(16)});
  for (size_t i = 0; i < layout.nodes.size(); ++i) {
    const oldmodel::Node& n = layout.nodes[i];
    RValue node = tql::CallBuiltin(builtin_array_create, {RValue(13), RValue(0)});
    tql::SetElement(node, 1, DQOfMatrix(n.values, scratch));
    tql::SetElement(node, 5, n.parent);
    tql::SetElement(node, 8, n.bone);
    tql::SetElement(node, 11, n.locked);
    tql::SetElement(node, 10,
                    n.hasVector ? tql::NewArray({RValue(double{n.vector[0]}), RValue(double{n.vector[1]}),
                                                 RValue(double{n.vector[2]})})
                                : RValue_Undefined);
    tql::CallBuiltin(builtin_ds_list_set, {list, RValue(static_cast<double>(i)), node});
    tql::CallMember(rigValue, global_update_node, {RValue(static_cast<double>(i))});
  }
  tql::CallMember(rigValue, global_update_bindmap, {});
}

// One keyframe: node 0 against its bind inverse, every other node relative
// to its parent at this keyframe and then to its bind placement under the
// parent; from the second keyframe on, a node whose rotation points away
// from the previous keyframe's is negated (the same transform).
void ReadKeyframe(const IBuffer* file, const oldmodel::Keyframe& key, const RValue& list, const RValue& frame,
                  const RValue* previous, std::vector<RValue>& world, RValue& scratch) {
  for (size_t n = 0; n < world.size(); ++n) {
    float matrix[16];
    for (int k = 0; k < 16; ++k)
      matrix[k] = oldmodel::FloatAt(file->data, key.values + 64 * static_cast<int64_t>(n) + 4 * k);
    world[n] = DQOfMatrix(matrix, scratch);
    const RValue node = tql::CallBuiltin(builtin_ds_list_find_value, {list, RValue(static_cast<double>(n))});
    const auto slot = static_cast<int32_t>(n);
    RValue frameCopy = frame;
    if (n == 0) {
      tql::SetElement(
          frameCopy, 0,
          tql::CallScript(tql_Script_pmf_dq_multiply, {tql::Element(node, 3), world[0], Eight()}));
      continue;
    }
    const auto parent = static_cast<size_t>(tql::ElementReal(node, 5));
    const RValue conjugate = tql::CallScript(tql_Script_pmf_dq_get_conjugate, {world[parent], Eight()});
    const RValue local = tql::CallScript(tql_Script_pmf_dq_multiply, {conjugate, world[n], Eight()});
    const RValue dq = tql::CallScript(tql_Script_pmf_dq_multiply, {tql::Element(node, 4), local, Eight()});
    tql::SetElement(frameCopy, slot, dq);
    if (previous &&
        tql::Less(tql::Real(tql::CallScript(tql_Script_pmf_quat_dot, {tql::Element(*previous, slot), dq})),
                  0))
      tql::CallScript(tql_Script_pmf_dq_invert, {dq});
  }
}

void ReadAnimations(const RValue& target, const IBuffer* file, const oldmodel::Model& layout) {
  const auto count = static_cast<double>(layout.clips.size());
  const auto nodeCount = static_cast<double>(layout.nodes.size());
  const RValue list = oldmodel::NodeList(model::Get(target, model::kRig));
  std::vector<RValue> world(layout.nodes.size());
  RValue scratch = tql::CallBuiltin(builtin_array_create, {RValue(16)});
  model::Set(target, model::kAnimations, tql::CallBuiltin(builtin_array_create, {RValue(count)}));
  model::Set(target, model::kSampleStrips, tql::CallBuiltin(builtin_array_create, {RValue(count)}));
  RValue animations = model::Get(target, model::kAnimations);
  const RValue animMap = model::Get(target, model::kAnimMap);
  for (size_t a = 0; a < layout.clips.size(); ++a) {
    const oldmodel::Clip& c = layout.clips[a];
    const RValue name(c.name.c_str());
    const RValue anim = tql::New(global_pmf_anim, {name});
    oldmodel::SetClip(anim, clip::kLoop, RValue(c.loop));
    oldmodel::SetClip(anim, clip::kPlayTime, RValue(double{c.playTime}));
    oldmodel::SetClip(anim, clip::kInterpolation, RValue(c.interpolation));
    oldmodel::SetClip(anim, clip::kSampleFrameMultiplier, RValue(c.multiplier));
    oldmodel::SetClip(anim, clip::kNodeNum, RValue(nodeCount));
    oldmodel::UpdatePlaySpeed(anim);
    tql::CallBuiltin(builtin_ds_map_set, {animMap, name, RValue(static_cast<double>(a))});
    tql::SetElement(animations, static_cast<int32_t>(a), anim);
    RValue previous;
    for (size_t k = 0; k < c.keyframes.size(); ++k) {
      const RValue frame = oldmodel::AddKeyframe(anim, c.keyframes[k].time);
      ReadKeyframe(file, c.keyframes[k], list, frame, k > 0 ? &previous : nullptr, world, scratch);
      previous = frame;
    }
  }
}

}  // namespace

// (buffer, path, model): the model filled from a version-10 file; for
// another file the older reader's model; -1 when neither reads it. A file
// that is damaged (cut short, counts past its end, a parent that is not a
// node before its child) is refused before anything is made.
TQL_SCRIPT(tql_Script_pmf_model_load_v10_from_buffer) {
  ScriptFrame frame("tql_Script_pmf_model_load_v10_from_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  const RValue& pathArg = Arg(argc, args, 1);
  const std::string path = tql::IsAbsent(pathArg) ? "" : oldmodel::Text(pathArg);
  if (oldmodel::IsObjPath(path)) {
    // The current reader takes an OBJ file the same way, by its name.
    tql::AssignValue(result, tql::CallScript(tql_Script_pmf_model_load_from_buffer,
                                             {buffer, RValue(path.c_str()), Arg(argc, args, 2)}));
    return result;
  }
  IBuffer* file = mesh::BufferOf(buffer);
  if (!file) return mesh::Refused(result);
  oldmodel::Model layout;
  const oldmodel::ScanResult scan = oldmodel::ScanV10(file->data, file->size, file->alignment, &layout);
  if (scan.verdict == oldmodel::Verdict::kOtherFormat) {
    const RValue m = tql::CallScript(tql_Script_pmf_model_load_v7_from_buffer,
                                     {buffer, RValue(path.c_str()), Arg(argc, args, 2)});
    if (m.Kind() == VALUE_OBJECT && RValue_GetObject(&m)) {
      tql::AssignValue(result, m);
      return result;
    }
    oldmodel::Message(kInvalidPmf);
    return mesh::Refused(result);
  }
  if (scan.verdict != oldmodel::Verdict::kRead) {
    if (scan.pastEnd)
      oldmodel::FailPastEnd(buffer, file);
    else
      oldmodel::Message(std::string(kInvalidPmf) + " (" + scan.fault + ")");
    return mesh::Refused(result);
  }
  const RValue target = tql::IsAbsent(Arg(argc, args, 2)) ? model::New() : Arg(argc, args, 2);
  const oldmodel::TextureMap textures = oldmodel::MakeTextures(buffer, layout, path);
  oldmodel::SetParts(target, file, layout, textures, tql::Global(global_mBuffFormat));
  ReadRig(target, layout);
  ReadAnimations(target, file, layout);
  file->position = static_cast<int32_t>(layout.end);
  oldmodel::Message("Successfully loaded PMF model " + path + ", containing " +
                    oldmodel::Text(RValue(static_cast<double>(layout.parts.size()))) + " models and " +
                    oldmodel::Text(RValue(static_cast<double>(layout.textures.size()))) + " textures");
  tql::AssignValue(result, target);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_load_v10_from_buffer);
