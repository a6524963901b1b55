// Loading models: by file name (the reader picked by the extension), and
// from a buffer that holds a model file from its byte 0. A version-11 file
// is read here; any other buffer goes down to the readers of older versions.
//
// The file is read field by field in its order: a field that the buffer
// ends before raises the buffer's read error there, and what was made until
// then stays. A pixel or part run longer than the bytes left ends in that
// error before a surface or buffer of its size is made.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "game/anim/clip_values.h"
#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/import/import_scripts.h"
#include "game/math/math_scripts.h"
#include "game/math/math_values.h"
#include "game/model/file_fields.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "game/model/pmf_file.h"
#include "game/model/pmf_model.h"
#include "io/buffers/buffer_table.h"

TQL_STRING(kEmpty, "");

TQL_BUILTIN(string);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(file_exists);
TQL_BUILTIN(filename_ext);
TQL_BUILTIN(filename_name);
TQL_BUILTIN(filename_change_ext);
TQL_BUILTIN(string_lower);
TQL_BUILTIN(buffer_load);
TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(buffer_create);
TQL_BUILTIN(buffer_copy);
TQL_BUILTIN(buffer_resize);
TQL_BUILTIN(buffer_seek);
TQL_BUILTIN(buffer_set_surface);
TQL_BUILTIN(array_create);
TQL_BUILTIN(asset_get_index);
TQL_BUILTIN(sprite_exists);
TQL_BUILTIN(sprite_create_from_surface);
TQL_BUILTIN(sprite_duplicate);
TQL_BUILTIN(sprite_delete);
TQL_BUILTIN(surface_create);
TQL_BUILTIN(surface_resize);
TQL_BUILTIN(surface_set_target);
TQL_BUILTIN(surface_reset_target);
TQL_BUILTIN(surface_free);
TQL_BUILTIN(draw_clear);
TQL_BUILTIN(vertex_create_buffer_from_buffer);
TQL_BUILTIN(vertex_freeze);
TQL_BUILTIN(ds_list_set);
TQL_BUILTIN(ds_list_find_value);
TQL_BUILTIN(ds_map_set);
TQL_GLOBAL(mBuffFormat);
TQL_GLOBAL(pmf_anim);
TQL_GLOBAL(nodeList);
TQL_GLOBAL(update_node);
TQL_GLOBAL(update_bindmap);
TQL_GLOBAL(update_playspeed);
TQL_GLOBAL(keyframe_add);

using mathvalues::DQConjugate;
using mathvalues::DQMul;
using tql::Arg;

namespace {

using DQ = std::array<double, 8>;
constexpr int32_t kWhite = 16777215;
constexpr int32_t kBufferFixed = 0;
constexpr int32_t kBufferFast = 3;

std::string Text(const RValue& v) {
  return v.Kind() == VALUE_STRING ? v.Text() : "";
}

// string_lower(filename_ext(path)).
std::string LowerExt(const RValue& path) {
  return Text(tql::CallBuiltin(builtin_string_lower, {tql::CallBuiltin(builtin_filename_ext, {path})}));
}

// string(value).
std::string StringOf(const RValue& v) {
  return Text(tql::CallBuiltin(builtin_string, {v}));
}

// One line through show_debug_message.
void Say(const std::string& line) {
  tql::CallBuiltin(builtin_show_debug_message, {RValue(line.c_str())});
}

DQ ReadDQ(const uint8_t* bytes, int64_t at) {
  DQ q;
  for (size_t k = 0; k < 8; ++k) q[k] = pmf::ReadF32(bytes, at + 4 * static_cast<int64_t>(k));
  return q;
}

RValue NewReals(const double* values, int32_t n) {
  RValue v;
  RValueArray* a = RValue_NewArray(&v, n);
  for (int32_t i = 0; i < n; ++i) a->items[i].real = values[i];
  return v;
}

// ---- Textures -------------------------------------------------------------

using TextureNames = std::unordered_map<std::string, RValue>;

// What the textures are read through: one surface, a blank 8 x 8 white
// sprite and one fast buffer, resized per record. They are freed however the
// reading ends, a read error included.
class TextureScratch {
 public:
  TextureScratch() {
    surface = tql::CallBuiltin(builtin_surface_create, {RValue(8), RValue(8)});
    tql::CallBuiltin(builtin_surface_set_target, {surface});
    tql::CallBuiltin(builtin_draw_clear, {RValue(kWhite)});
    tql::CallBuiltin(builtin_surface_reset_target, {});
    const RValue zero(0);
    blank = tql::CallBuiltin(builtin_sprite_create_from_surface,
                             {surface, zero, zero, RValue(8), RValue(8), zero, zero, zero, zero});
    bytes = tql::CallBuiltin(builtin_buffer_create, {RValue(1), RValue(kBufferFast), RValue(1)});
  }
  ~TextureScratch() {
    tql::CallBuiltin(builtin_sprite_delete, {blank});
    tql::CallBuiltin(builtin_surface_free, {surface});
    tql::CallBuiltin(builtin_buffer_delete, {bytes});
  }
  TextureScratch(const TextureScratch&) = delete;
  TextureScratch& operator=(const TextureScratch&) = delete;

  RValue surface, blank, bytes;
};

// Texture name -> sprite; false when the reading stopped. count is T.
bool ReadTextures(modelfile::Fields& f, const RValue& path, double offset, TextureNames& names,
                  RValue* count) {
  f.Seek(0, offset);
  *count = f.Read(BUFFER_U8);
  const double textures = tql::Real(*count);
  if (f.failed() || textures <= 0) return !f.failed();
  TextureScratch scratch;
  const RValue zero(0);
  const RValue stem = tql::CallBuiltin(builtin_filename_name, {path});
  for (double i = 0; i < textures; ++i) {
    const std::string name = f.Text();
    const double width = f.Number(BUFFER_U16), height = f.Number(BUFFER_U16);
    if (f.failed()) return false;
    const double run = width * height * 4;
    const RValue assetName =
        tql::CallBuiltin(builtin_filename_change_ext, {stem, RValue(("_" + name).c_str())});
    const RValue asset = tql::CallBuiltin(builtin_asset_get_index, {assetName});
    if (tql::Truthy(tql::CallBuiltin(builtin_sprite_exists, {asset}))) {
      names[name] = asset;  // the game's own sprite, whatever the file stores
    } else if (width > 0 && height > 0) {
      if (!f.Holds(static_cast<int64_t>(run))) {
        f.FailPastEnd();
        return false;
      }
      const RValue w(width), h(height), bytes(run);
      tql::CallBuiltin(builtin_surface_resize, {scratch.surface, w, h});
      tql::CallBuiltin(builtin_buffer_resize, {scratch.bytes, bytes});
      tql::CallBuiltin(builtin_buffer_copy, {f.buffer(), RValue(f.Tell()), bytes, scratch.bytes, zero});
      tql::CallBuiltin(builtin_buffer_set_surface, {scratch.bytes, scratch.surface, zero});
      names[name] = tql::CallBuiltin(builtin_sprite_create_from_surface,
                                     {scratch.surface, zero, zero, w, h, zero, zero, zero, zero});
    } else if (names.find(name) == names.end()) {
      names[name] = tql::CallBuiltin(builtin_sprite_duplicate, {scratch.blank});
    }
    f.Seek(1, run);
  }
  return true;
}

// ---- Parts ----------------------------------------------------------------

RValue NewArray(double n) {
  return tql::CallBuiltin(builtin_array_create, {RValue(n)});
}

// A new fixed buffer holding size bytes of b from at (inside b):
// buffer_create and buffer_copy as the format reads a part, the bytes
// written once rather than cleared first and then overwritten.
RValue NewBufferCopy(const RValue& buffer, IBuffer* b, int32_t at, int32_t size) {
  const RValue length(static_cast<double>(size));
  void* bytes = size > 0 ? KK_MALLOC(static_cast<size_t>(size)) : nullptr;
  if (!bytes) {
    // The builtins report what cannot be had.
    const RValue made = tql::CallBuiltin(builtin_buffer_create, {length, RValue(kBufferFixed), RValue(1)});
    tql::CallBuiltin(builtin_buffer_copy, {buffer, RValue(at), length, made, RValue(0)});
    return made;
  }
  std::memcpy(bytes, b->data + at, static_cast<size_t>(size));
  return RValue(static_cast<double>(Buffer_CreateFromMemory(bytes, size, true, kBufferFixed, 1)));
}

bool ReadParts(const RValue& m, modelfile::Fields& f, double offset, const TextureNames& names,
               RValue* count) {
  f.Seek(0, offset);
  *count = f.Read(BUFFER_U8);
  if (f.failed()) return false;
  const double parts = tql::Real(*count);
  RValue mbuff = NewArray(parts), vbuff = NewArray(parts), pack = NewArray(parts), vis = NewArray(parts);
  model::Set(m, model::kMBuff, mbuff);
  model::Set(m, model::kVBuff, vbuff);
  model::Set(m, model::kTexPack, pack);
  model::Set(m, model::kVis, vis);
  model::Set(m, model::kSubRigIndex, NewArray(parts));
  const RValue format = tql::Global(global_mBuffFormat);
  for (int32_t i = 0; i < parts; ++i) {
    const double size = f.Number(BUFFER_U32);
    if (f.failed()) return false;
    if (!f.Holds(static_cast<int64_t>(size))) {
      f.FailPastEnd();
      return false;
    }
    const RValue mb = NewBufferCopy(f.buffer(), f.raw(), f.Tell(), static_cast<int32_t>(size));
    f.Seek(1, size);
    const RValue vb = tql::CallBuiltin(builtin_vertex_create_buffer_from_buffer, {mb, format});
    tql::CallBuiltin(builtin_vertex_freeze, {vb});
    tql::SetElement(mbuff, i, mb);
    tql::SetElement(vbuff, i, vb);
    f.Read(BUFFER_STRING);  // the material name
    const std::string texture = f.Text();
    if (f.failed()) return false;
    const auto found = names.find(texture);
    tql::SetElement(pack, i, found == names.end() ? RValue(-1) : found->second);
    const RValue visible = f.Read(BUFFER_U8);
    if (f.failed()) return false;
    tql::SetElement(vis, i, visible);
  }
  return true;
}

// ---- Rig ------------------------------------------------------------------

// The nodes' elements 1, 5, 8, 10 and 11 as stored; update_node derives the
// rest, parents first. count is N; parents gets each node's element 5.
bool ReadRig(const RValue& m, modelfile::Fields& f, double offset, RValue* count,
             std::vector<int64_t>& parents) {
  f.Seek(0, offset);
  *count = f.Read(BUFFER_U32);
  if (f.failed()) return false;
  const double nodes = tql::Real(*count);
  if (nodes <= 0) return true;
  const RValue rig = model::Get(m, model::kRig);
  RValue list;
  RValue_ConstructUndefined(&list);
  Variable_GetOnTarget(&rig, global_nodeList.id, kNoArrayIndex, &list, false, false);
  for (double n = 0; n < nodes; ++n) {
    double dq[8];
    for (double& d : dq) d = f.Number(BUFFER_F32);
    RValue node = tql::CallBuiltin(builtin_array_create, {RValue(13), RValue(0)});
    tql::SetElement(node, 1, NewReals(dq, 8));
    const RValue parent = f.Read(BUFFER_U32), bone = f.Read(BUFFER_U8), locked = f.Read(BUFFER_U8);
    double v[3];
    for (double& x : v) x = f.Number(BUFFER_F32);
    if (f.failed()) return false;
    tql::SetElement(node, 5, parent);
    tql::SetElement(node, 8, bone);
    tql::SetElement(node, 11, locked);
    if (tql::Equal(v[0], 0) && tql::Equal(v[1], 0) && tql::Equal(v[2], 0))
      tql::SetElement(node, 10, RValue_Undefined);
    else
      tql::SetElement(node, 10, NewReals(v, 3));
    parents.push_back(static_cast<int64_t>(tql::Real(parent)));
    tql::CallBuiltin(builtin_ds_list_set, {list, RValue(n), node});
    tql::CallMember(rig, global_update_node, {RValue(n)});
  }
  tql::CallMember(rig, global_update_bindmap, {});
  return true;
}

// ---- Animations -----------------------------------------------------------

// What the keyframes are rebuilt with: each node's inverse world and local
// dual quaternions (elements 3 and 4) as update_node left them, and its
// parent as read.
struct NodeFrames {
  std::vector<DQ> worldInverse, localInverse;
  std::vector<int64_t> parent;
};

NodeFrames FramesOf(const RValue& m, std::vector<int64_t> parents) {
  NodeFrames f;
  f.parent = std::move(parents);
  if (f.parent.empty()) return f;
  const RValue rig = model::Get(m, model::kRig);
  RValue list;
  RValue_ConstructUndefined(&list);
  Variable_GetOnTarget(&rig, global_nodeList.id, kNoArrayIndex, &list, false, false);
  for (size_t n = 0; n < f.parent.size(); ++n) {
    const RValue node = tql::CallBuiltin(builtin_ds_list_find_value, {list, RValue(static_cast<double>(n))});
    f.worldInverse.push_back(mathvalues::Read<8>(tql::Element(node, 3)));
    f.localInverse.push_back(mathvalues::Read<8>(tql::Element(node, 4)));
  }
  return f;
}

// The node values of the keyframe being read, by node, as the reading
// leaves them: a node whose parent comes after it meets that parent's value
// of the keyframe before (none yet: the value the conjugate is given is the
// number 0, as the script's array of node values starts out).
class KeyframeValues {
 public:
  explicit KeyframeValues(size_t nodes)
      : values_(nodes),
        have_(nodes, false),
        relative_(8 * nodes),
        byIndex_(NewArray(static_cast<double>(nodes))) {}

  // Reads node n's value (from raw where the bytes were taken whole) and
  // makes it relative; false when the reading stopped.
  bool Node(modelfile::Fields& f, const uint8_t* raw, const NodeFrames& frames, size_t n) {
    if (raw) {
      values_[n] = ReadDQ(raw, 4 + static_cast<int64_t>(n) * pmf::kDQBytes);
    } else {
      for (double& d : values_[n]) d = f.Number(BUFFER_F32);
      if (f.failed()) return false;
    }
    have_[n] = true;
    DQ value;
    if (n == 0) {
      value = DQMul(frames.worldInverse[0], values_[0]);
    } else {
      const int64_t p = frames.parent[n];
      if (p < 0 || p >= static_cast<int64_t>(values_.size())) {
        // v[p] outside the node values: the runtime's index error.
        tql::Element(byIndex_, static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX)));
        return false;
      }
      if (!have_[static_cast<size_t>(p)]) {
        tql::CallScript(tql_Script_pmf_dq_get_conjugate, {RValue(0), NewArray(8)});
        return false;
      }
      value = DQMul(frames.localInverse[n], DQMul(DQConjugate(values_[static_cast<size_t>(p)]), values_[n]));
    }
    std::copy(value.begin(), value.end(), relative_.begin() + 8 * static_cast<ptrdiff_t>(n));
    return true;
  }
  const double* relative() const { return relative_.data(); }

 private:
  std::vector<DQ> values_;
  std::vector<bool> have_;
  std::vector<double> relative_;
  RValue byIndex_;
};

// Stores a keyframe's relative values in its pose. A pose that keyframe_add
// has just made is empty (see ReadAnimations): it grows to every node at
// once, and the nodes' values are made as new arrays in its element slots,
// all in one run, the pose held as the root of those stores.
void StorePose(const RValue& pose, int32_t nodes, const double* relative) {
  RValue target = pose;
  // No pose: keyframe_add placed no row for the time (NaN).
  if (nodes == 0 || !tql::IsArray(target)) return;
  if (target.array->length < nodes) tql::SetElement(target, nodes - 1, 0.0);
  // The runtime has reported why a pose cannot take every node.
  if (!Array_GetElementForWrite(&target, 0) || target.array->length < nodes) return;
  GCRootGuard holder(target.array->thing);
  RValue_NewArraysOfReals(target.array->items, nodes, relative, 8);
}

// keyframe_add gives a new keyframe an identity pose of nodeNum entries,
// every one of which the stored values replace: with nodeNum 0 while the
// keyframes are added, the pose starts empty and is filled once. The clip
// gets its nodeNum back however the reading ends.
class KeyframesWithoutPoses {
 public:
  KeyframesWithoutPoses(CInstance* clip, const RValue& nodeNum) : clip_(clip), nodeNum_(nodeNum) {
    clip::Set(clip_, clip::kNodeNum, 0);
  }
  ~KeyframesWithoutPoses() { clip::Set(clip_, clip::kNodeNum, nodeNum_); }
  KeyframesWithoutPoses(const KeyframesWithoutPoses&) = delete;
  KeyframesWithoutPoses& operator=(const KeyframesWithoutPoses&) = delete;

 private:
  CInstance* clip_;
  RValue nodeNum_;
};

bool ReadKeyframes(const RValue& anim, CInstance* clipSelf, modelfile::Fields& f, const NodeFrames& frames,
                   const RValue& nodeNum, KeyframeValues& values) {
  const double keyframes = f.Number(BUFFER_U32);
  if (f.failed()) return false;
  const KeyframesWithoutPoses quiet(clipSelf, nodeNum);
  const size_t nodes = frames.parent.size();
  for (double k = 0; k < keyframes; ++k) {
    // A whole record lies there: its fields are taken as they lie.
    const uint8_t* raw = f.Take(pmf::KeyframeBytes(static_cast<uint32_t>(nodes)));
    const double time = raw ? pmf::ReadF32(raw, 0) : f.Number(BUFFER_F32);
    if (f.failed()) return false;
    const RValue row = tql::CallMember(anim, global_keyframe_add, {RValue(time)});
    for (size_t n = 0; n < nodes; ++n)
      if (!values.Node(f, raw, frames, n)) return false;
    CDS_Grid* grid = clip::Grid(clipSelf);
    if (!grid) return false;
    StorePose(clip::Cell(grid, 1, clip::Row(tql::Real(row))), static_cast<int32_t>(nodes), values.relative());
  }
  return true;
}

bool ReadAnimations(const RValue& m, modelfile::Fields& f, double offset, const RValue& nodeNum,
                    std::vector<int64_t> parents) {
  f.Seek(0, offset);
  const double count = f.Number(BUFFER_U8);
  if (f.failed()) return false;
  const NodeFrames frames = FramesOf(m, std::move(parents));
  KeyframeValues values(frames.parent.size());
  RValue animations = NewArray(count);
  model::Set(m, model::kAnimations, animations);
  model::Set(m, model::kSampleStrips, NewArray(count));
  const RValue map = model::Get(m, model::kAnimMap);
  for (int32_t a = 0; a < count; ++a) {
    const std::string name = f.Text();
    if (f.failed()) return false;
    const RValue anim = tql::New(global_pmf_anim, {RValue(name.c_str())});
    CInstance* clipSelf = AsInstance(RValue_GetObject(&anim));
    if (!clipSelf) return false;  // the runtime has reported why
    const RValue loop = f.Read(BUFFER_U8), playTime = f.Read(BUFFER_F32), interpolation = f.Read(BUFFER_U8),
                 multiplier = f.Read(BUFFER_U8);
    if (f.failed()) return false;
    clip::Set(clipSelf, clip::kLoop, loop);
    clip::Set(clipSelf, clip::kPlayTime, playTime);
    clip::Set(clipSelf, clip::kInterpolation, interpolation);
    clip::Set(clipSelf, clip::kSampleFrameMultiplier, multiplier);
    clip::Set(clipSelf, clip::kNodeNum, nodeNum);
    tql::CallMember(anim, global_update_playspeed, {});
    tql::CallBuiltin(builtin_ds_map_set, {map, RValue(name.c_str()), RValue(static_cast<double>(a))});
    tql::SetElement(animations, a, anim);
    if (!ReadKeyframes(anim, clipSelf, f, frames, nodeNum, values)) return false;
  }
  return true;
}

// Reads the fields after the header in the file's order; false when the
// reading stopped at a field the buffer does not hold (its read error has
// been reported). parts and textures are P and T as read.
bool ReadFile(const RValue& m, modelfile::Fields& f, const RValue& path, RValue* parts, RValue* textures) {
  double sections[4];
  for (double& s : sections) s = f.Number(BUFFER_U32);
  if (f.failed()) return false;
  TextureNames names;
  if (!ReadTextures(f, path, sections[0], names, textures) || !ReadParts(m, f, sections[1], names, parts))
    return false;
  RValue nodeNum;
  std::vector<int64_t> parents;
  return ReadRig(m, f, sections[2], &nodeNum, parents) &&
         ReadAnimations(m, f, sections[3], nodeNum, std::move(parents));
}

// The OBJ file of that name, read anew and appended to the model.
void LoadObjInto(RValue& result, const RValue& m, const RValue& path) {
  const RValue b = tql::CallBuiltin(builtin_buffer_load, {path});
  if (tql::Real(b) < 0) {
    Say("pmf_model_load_from_buffer: The given buffer does not contain a valid OBJ model");
    tql::AssignReal(result, -1);
    return;
  }
  const RValue r = tql::CallScript(tql_Script_mbuff_load_obj_from_buffer, {b, path, RValue(true)});
  tql::CallBuiltin(builtin_buffer_delete, {b});
  const RValue parts = tql::Element(r, 0), pack = tql::Element(r, 1);
  tql::CallScript(tql_Script_mbuff_add, {model::Get(m, model::kMBuff), parts});
  tql::CallScript(tql_Script_texpack_add_texpack, {model::Get(m, model::kTexPack), pack});
  model::Set(m, model::kVBuff,
             tql::CallScript(tql_Script_vbuff_create_from_mbuff, {model::Get(m, model::kMBuff)}));
  Say("pmf_model_load_from_buffer: Successfully loaded OBJ model " + StringOf(path) + ", containing " +
      std::to_string(tql::IsArray(parts) ? parts.array->length : 0) + " models and " +
      std::to_string(tql::IsArray(pack) ? pack.array->length : 0) + " textures");
  tql::AssignValue(result, m);
}

}  // namespace

// (path): the reader by the lower-cased extension; -1 for a missing file
// (silently) and for any other extension (with a line).
TQL_SCRIPT(tql_Script_pmf_model_load) {
  ScriptFrame frame("tql_Script_pmf_model_load");
  const RValue& path = Arg(argc, args, 0);
  tql::AssignReal(result, -1);
  if (!tql::Truthy(tql::CallBuiltin(builtin_file_exists, {path}))) return result;
  const std::string ext = LowerExt(path);
  if (ext == ".obj") {
    tql::AssignValue(result, tql::CallScript(tql_Script_pmf_model_load_obj, {path}));
  } else if (ext == ".pmf") {
    const RValue b = tql::CallBuiltin(builtin_buffer_load, {path});
    tql::AssignValue(result,
                     tql::CallScript(tql_Script_pmf_model_load_from_buffer, {b, path, RValue_Undefined}));
    tql::CallBuiltin(builtin_buffer_delete, {b});
  } else {
    Say("pmf_model_load could not load file " + StringOf(path));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_load);

// (buffer [, path [, model]]): the filled model, or -1. A model that this
// call made itself and that no reader filled is dropped with its rig lists
// and map freed.
TQL_SCRIPT(tql_Script_pmf_model_load_from_buffer) {
  ScriptFrame frame("tql_Script_pmf_model_load_from_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  const RValue path = tql::IsAbsent(Arg(argc, args, 1)) ? kEmpty.value() : Arg(argc, args, 1);
  const bool made = tql::IsAbsent(Arg(argc, args, 2));
  const RValue m = made ? model::New() : Arg(argc, args, 2);
  tql::AssignReal(result, -1);
  if (Text(path) != "" && LowerExt(path) == ".obj") {
    LoadObjInto(result, m, path);
    if (made && tql::Real(result) < 0) model::Drop(m);
    return result;
  }
  IBuffer* b = mesh::BufferOf(buffer);
  if (!b) {
    if (made) model::Drop(m);
    return result;
  }
  modelfile::Fields f(buffer, b);
  f.Seek(0, 0);
  const RValue header = f.Read(BUFFER_STRING);
  if (f.failed()) {
    if (made) model::Drop(m);
    return result;
  }
  if (header.Kind() == VALUE_STRING && std::strcmp(header.Text(), pmf::kHeaderV11) == 0) {
    RValue parts(0), textures(0);
    if (!ReadFile(m, f, path, &parts, &textures)) return result;
    Say("Successfully loaded PMF model " + StringOf(path) + ", containing " + StringOf(parts) +
        " models and " + StringOf(textures) + " textures");
    tql::AssignValue(result, m);
    return result;
  }
  RValue older;
  try {
    // show_error raises for a version no reader takes.
    older = model::LoadOlderVersion(buffer, path, m);
  } catch (...) {
    if (made) model::Drop(m);
    throw;
  }
  if (older.Kind() == VALUE_OBJECT) {
    tql::AssignValue(result, older);
    return result;
  }
  Say("pmf_model_load_from_buffer: The given buffer does not contain a valid PMF model");
  if (made) model::Drop(m);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_load_from_buffer);
