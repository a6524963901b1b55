// Loading models: by file name (the reader picked by the extension), and
// from a buffer that holds a model file from its byte 0. A version-11 file
// is read here; any other buffer goes down to the readers of older versions.
//
// The file is scanned whole before anything is made (pmf_file.h): a damaged
// file gives the reader's one failure line and -1 and leaves no model,
// buffer, vertex buffer, sprite or data structure behind. Once the scan has
// passed, the steps below cannot run out of bytes.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "game/anim/clip_values.h"
#include "game/common/script_struct.h"
#include "game/import/import_scripts.h"
#include "game/math/math_values.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "game/model/pmf_file.h"
#include "game/model/pmf_model.h"
#include "io/buffer_table.h"
#include "game/common/script_constants.h"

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

// A field the scan has placed, read with the kind a typed read gives it
// (unsigned 8- and 16-bit as 32-bit integers, unsigned 32-bit as a 64-bit
// integer, floats as numbers).
RValue Field(IBuffer* b, int32_t offset, int32_t type) {
  RValue v;
  RValue_ConstructUndefined(&v);
  b->Peek(offset, type, &v);
  return v;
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

RValue NewDQ(const DQ& q) {
  return NewReals(q.data(), 8);
}

// ---- Textures -------------------------------------------------------------

// Texture name -> sprite. Every texture of the file goes through one
// surface and one fast buffer, resized per record.
std::unordered_map<std::string, RValue> ReadTextures(const RValue& buffer, const RValue& path,
                                                     const pmf::FileLayout& file) {
  std::unordered_map<std::string, RValue> names;
  if (file.textures.empty()) return names;
  const RValue s = tql::CallBuiltin(builtin_surface_create, {RValue(8), RValue(8)});
  tql::CallBuiltin(builtin_surface_set_target, {s});
  tql::CallBuiltin(builtin_draw_clear, {RValue(kWhite)});
  tql::CallBuiltin(builtin_surface_reset_target, {});
  const RValue zero(0);
  const RValue blank = tql::CallBuiltin(builtin_sprite_create_from_surface,
                                        {s, zero, zero, RValue(8), RValue(8), zero, zero, zero, zero});
  const RValue tb = tql::CallBuiltin(builtin_buffer_create, {RValue(1), RValue(kBufferFast), RValue(1)});
  const RValue stem = tql::CallBuiltin(builtin_filename_name, {path});
  for (const pmf::TextureRecord& t : file.textures) {
    const RValue assetName =
        tql::CallBuiltin(builtin_filename_change_ext, {stem, RValue(("_" + t.name).c_str())});
    const RValue asset = tql::CallBuiltin(builtin_asset_get_index, {assetName});
    if (tql::Truthy(tql::CallBuiltin(builtin_sprite_exists, {asset}))) {
      names[t.name] = asset;  // the game's own sprite, whatever the file stores
    } else if (t.width > 0 && t.height > 0) {
      const RValue w(static_cast<double>(t.width)), h(static_cast<double>(t.height));
      const RValue bytes(static_cast<double>(t.width) * t.height * 4);
      tql::CallBuiltin(builtin_surface_resize, {s, w, h});
      tql::CallBuiltin(builtin_buffer_resize, {tb, bytes});
      tql::CallBuiltin(builtin_buffer_copy, {buffer, RValue(t.pixels), bytes, tb, zero});
      tql::CallBuiltin(builtin_buffer_set_surface, {tb, s, zero});
      names[t.name] =
          tql::CallBuiltin(builtin_sprite_create_from_surface, {s, zero, zero, w, h, zero, zero, zero, zero});
    } else if (names.find(t.name) == names.end()) {
      names[t.name] = tql::CallBuiltin(builtin_sprite_duplicate, {blank});
    }
  }
  tql::CallBuiltin(builtin_sprite_delete, {blank});
  tql::CallBuiltin(builtin_surface_free, {s});
  tql::CallBuiltin(builtin_buffer_delete, {tb});
  return names;
}

// ---- Parts ----------------------------------------------------------------

RValue NewArray(size_t n) {
  return tql::CallBuiltin(builtin_array_create, {RValue(static_cast<double>(n))});
}

// A new fixed buffer holding size bytes of b from at (inside b, as the scan
// found): buffer_create and buffer_copy as the format reads a part, the
// bytes written once rather than cleared first and then overwritten.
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

void ReadParts(const RValue& m, const RValue& buffer, IBuffer* b, const pmf::FileLayout& file,
               const std::unordered_map<std::string, RValue>& names) {
  const size_t count = file.parts.size();
  RValue mbuff = NewArray(count), vbuff = NewArray(count), pack = NewArray(count), vis = NewArray(count);
  model::Set(m, model::kMBuff, mbuff);
  model::Set(m, model::kVBuff, vbuff);
  model::Set(m, model::kTexPack, pack);
  model::Set(m, model::kVis, vis);
  model::Set(m, model::kSubRigIndex, NewArray(count));
  const RValue format = tql::Global(global_mBuffFormat);
  for (size_t i = 0; i < count; ++i) {
    const pmf::PartRecord& p = file.parts[i];
    const auto at = static_cast<int32_t>(i);
    const RValue mb = NewBufferCopy(buffer, b, p.mesh, static_cast<int32_t>(p.size));
    const RValue vb = tql::CallBuiltin(builtin_vertex_create_buffer_from_buffer, {mb, format});
    tql::CallBuiltin(builtin_vertex_freeze, {vb});
    tql::SetElement(mbuff, at, mb);
    tql::SetElement(vbuff, at, vb);
    const auto found = names.find(p.texture);
    tql::SetElement(pack, at, found == names.end() ? RValue(-1) : found->second);
    tql::SetElement(vis, at, Field(b, p.visible, BUFFER_U8));
  }
}

// ---- Rig ------------------------------------------------------------------

// The nodes' elements 1, 5, 8, 10 and 11 as stored; update_node derives the
// rest, parents first.
void ReadRig(const RValue& m, IBuffer* b, const pmf::FileLayout& file) {
  if (file.nodeCount == 0) return;
  const RValue rig = model::Get(m, model::kRig);
  RValue list;
  RValue_ConstructUndefined(&list);
  Variable_GetOnTarget(&rig, global_nodeList.id, kNoArrayIndex, &list, false, false);
  for (uint32_t n = 0; n < file.nodeCount; ++n) {
    const int64_t at = file.firstNode + static_cast<int64_t>(n) * pmf::kNodeBytes;
    RValue node = tql::CallBuiltin(builtin_array_create, {RValue(13), RValue(0)});
    tql::SetElement(node, 1, NewDQ(ReadDQ(b->data, at)));
    tql::SetElement(node, 5, Field(b, static_cast<int32_t>(at + 32), BUFFER_U32));
    tql::SetElement(node, 8, Field(b, static_cast<int32_t>(at + 36), BUFFER_U8));
    tql::SetElement(node, 11, Field(b, static_cast<int32_t>(at + 37), BUFFER_U8));
    const double v[3] = {pmf::ReadF32(b->data, at + 38), pmf::ReadF32(b->data, at + 42),
                         pmf::ReadF32(b->data, at + 46)};
    if (tql::Equal(v[0], 0) && tql::Equal(v[1], 0) && tql::Equal(v[2], 0))
      tql::SetElement(node, 10, RValue_Undefined);
    else
      tql::SetElement(node, 10, NewReals(v, 3));
    tql::CallBuiltin(builtin_ds_list_set, {list, RValue(static_cast<double>(n)), node});
    tql::CallMember(rig, global_update_node, {RValue(static_cast<double>(n))});
  }
  tql::CallMember(rig, global_update_bindmap, {});
}

// ---- Animations -----------------------------------------------------------

// What the keyframes are rebuilt with: each node's inverse world and local
// dual quaternions (elements 3 and 4) and its parent, as update_node left
// them.
struct NodeFrames {
  std::vector<DQ> worldInverse, localInverse;
  std::vector<uint32_t> parent;
};

NodeFrames FramesOf(const RValue& m, IBuffer* b, const pmf::FileLayout& file) {
  NodeFrames f;
  if (file.nodeCount == 0) return f;
  const RValue rig = model::Get(m, model::kRig);
  RValue list;
  RValue_ConstructUndefined(&list);
  Variable_GetOnTarget(&rig, global_nodeList.id, kNoArrayIndex, &list, false, false);
  for (uint32_t n = 0; n < file.nodeCount; ++n) {
    const RValue node = tql::CallBuiltin(builtin_ds_list_find_value, {list, RValue(static_cast<double>(n))});
    f.worldInverse.push_back(mathvalues::Read<8>(tql::Element(node, 3)));
    f.localInverse.push_back(mathvalues::Read<8>(tql::Element(node, 4)));
    f.parent.push_back(
        pmf::ReadU32(b->data, file.firstNode + static_cast<int64_t>(n) * pmf::kNodeBytes + 32));
  }
  return f;
}

// A keyframe's stored values, each the node's world frame, made relative:
// node 0 against its inverse world frame, every other node against its
// parent's stored value of the same keyframe and its inverse local frame.
// A pose that keyframe_add has just made is empty (see ReadAnimations): it
// grows to every node at once, and the nodes' values are made as new arrays
// in its element slots, all in one run, the pose held as the root of those
// stores.
void ReadKeyframe(const RValue& pose, const uint8_t* bytes, int64_t at, const NodeFrames& f,
                  std::vector<DQ>& stored, std::vector<double>& relative) {
  RValue target = pose;
  const auto nodes = static_cast<int32_t>(f.parent.size());
  // No pose: keyframe_add placed no row for the time (NaN).
  if (nodes == 0 || !tql::IsArray(target)) return;
  if (target.array->length < nodes) tql::SetElement(target, nodes - 1, 0.0);
  // The runtime has reported why a pose cannot take every node.
  if (!Array_GetElementForWrite(&target, 0) || target.array->length < nodes) return;
  // Each product is stored straight into its row: one picked from two
  // branches went through the stack and was read back at once, a read that
  // waits for those stores.
  auto put = [&](int32_t n, const DQ& value) {
    std::copy(value.begin(), value.end(), relative.begin() + 8 * static_cast<ptrdiff_t>(n));
  };
  stored[0] = ReadDQ(bytes, at + 4);
  put(0, DQMul(f.worldInverse[0], stored[0]));
  for (int32_t n = 1; n < nodes; ++n) {
    stored[n] = ReadDQ(bytes, at + 4 + static_cast<int64_t>(n) * pmf::kDQBytes);
    put(n, DQMul(f.localInverse[n], DQMul(DQConjugate(stored[f.parent[n]]), stored[n])));
  }
  GCRootGuard holder(target.array->thing);
  RValue_NewArraysOfReals(target.array->items, nodes, relative.data(), 8);
}

void ReadAnimations(const RValue& m, IBuffer* b, const pmf::FileLayout& file) {
  const NodeFrames frames = FramesOf(m, b, file);
  std::vector<DQ> stored(file.nodeCount);
  std::vector<double> relative(8 * size_t{file.nodeCount});
  const size_t count = file.clips.size();
  RValue animations = NewArray(count);
  model::Set(m, model::kAnimations, animations);
  model::Set(m, model::kSampleStrips, NewArray(count));
  const RValue map = model::Get(m, model::kAnimMap);
  const RValue nodeNum = Field(b, file.sections[2], BUFFER_U32);
  for (size_t a = 0; a < count; ++a) {
    const pmf::ClipRecord& c = file.clips[a];
    const RValue anim = tql::New(global_pmf_anim, {RValue(c.name.c_str())});
    CInstance* clipSelf = AsInstance(RValue_GetObject(&anim));
    if (!clipSelf) continue;  // the runtime has reported why
    clip::Set(clipSelf, clip::kLoop, Field(b, c.settings, BUFFER_U8));
    clip::Set(clipSelf, clip::kPlayTime, Field(b, c.settings + 1, BUFFER_F32));
    clip::Set(clipSelf, clip::kInterpolation, Field(b, c.settings + 5, BUFFER_U8));
    clip::Set(clipSelf, clip::kSampleFrameMultiplier, Field(b, c.settings + 6, BUFFER_U8));
    clip::Set(clipSelf, clip::kNodeNum, nodeNum);
    tql::CallMember(anim, global_update_playspeed, {});
    tql::CallBuiltin(builtin_ds_map_set, {map, RValue(c.name.c_str()), RValue(static_cast<double>(a))});
    tql::SetElement(animations, static_cast<int32_t>(a), anim);
    // keyframe_add gives a new keyframe an identity pose of nodeNum entries,
    // every one of which the stored values replace: with nodeNum 0 while
    // the keyframes are added, the pose starts empty and is filled once.
    clip::Set(clipSelf, clip::kNodeNum, 0);
    for (uint32_t k = 0; k < c.keyframes; ++k) {
      const int64_t at = c.firstKeyframe + k * pmf::KeyframeBytes(file.nodeCount);
      const RValue row = tql::CallMember(anim, global_keyframe_add, {RValue(pmf::ReadF32(b->data, at))});
      CDS_Grid* grid = clip::Grid(clipSelf);
      if (!grid) break;
      ReadKeyframe(clip::Cell(grid, 1, clip::Row(tql::Real(row))), b->data, at, frames, stored, relative);
    }
    clip::Set(clipSelf, clip::kNodeNum, nodeNum);
  }
}

// Builds the model from a file the scan has passed.
void ReadFile(const RValue& m, const RValue& buffer, IBuffer* b, const RValue& path,
              const pmf::FileLayout& file) {
  const std::unordered_map<std::string, RValue> names = ReadTextures(buffer, path, file);
  ReadParts(m, buffer, b, file, names);
  ReadRig(m, b, file);
  ReadAnimations(m, b, file);
  b->Seek(0, file.end);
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
  pmf::FileLayout file;
  if (pmf::ScanFile(b->data, b->size, &file)) {
    ReadFile(m, buffer, b, path, file);
    Say("Successfully loaded PMF model " + StringOf(path) + ", containing " +
        std::to_string(file.parts.size()) + " models and " + std::to_string(file.textures.size()) +
        " textures");
    tql::AssignValue(result, m);
    return result;
  }
  if (!file.headerMatches) {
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
  }
  Say("pmf_model_load_from_buffer: The given buffer does not contain a valid PMF model");
  if (made) model::Drop(m);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_load_from_buffer);
