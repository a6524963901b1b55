// Saving a model as a version-11 model file (pmf_file.h). The textures go
// into the file as pixels, or stay outside it as PNG files beside the model
// file, named so that a game that adds them as sprite assets finds them
// again on load.
//
// Stored pixels are the sprite drawn upside down (origin at the bottom,
// vertical scale -1), so a model saved with its textures and loaded again
// shows them flipped. Files in use keep that flip, so it stays.
#include <string>
#include <unordered_set>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "game/common/script_struct.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "game/model/pmf_file.h"
#include "game/model/pmf_model.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(string);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(array_length);
TQL_BUILTIN(is_struct);
TQL_BUILTIN(buffer_create);
TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(buffer_resize);
TQL_BUILTIN(buffer_save);
TQL_BUILTIN(buffer_get_surface);
TQL_BUILTIN(ds_list_size);
TQL_BUILTIN(ds_list_find_value);
TQL_BUILTIN(ds_grid_height);
TQL_BUILTIN(ds_grid_get);
TQL_BUILTIN(sprite_exists);
TQL_BUILTIN(sprite_get_width);
TQL_BUILTIN(sprite_get_height);
TQL_BUILTIN(sprite_save);
TQL_BUILTIN(filename_change_ext);
TQL_BUILTIN(surface_create);
TQL_BUILTIN(surface_resize);
TQL_BUILTIN(surface_set_target);
TQL_BUILTIN(surface_reset_target);
TQL_BUILTIN(surface_free);
TQL_BUILTIN(draw_clear_alpha);
TQL_BUILTIN(draw_sprite_ext);
TQL_BUILTIN(gpu_push_state);
TQL_BUILTIN(gpu_pop_state);
TQL_BUILTIN(gpu_set_zwriteenable);
TQL_BUILTIN(gpu_set_ztestenable);
TQL_BUILTIN(gpu_set_cullmode);
TQL_BUILTIN(gpu_set_blendmode_ext);
TQL_GLOBAL(nodeList);
TQL_GLOBAL(name);
TQL_GLOBAL(loop);
TQL_GLOBAL(playTime);
TQL_GLOBAL(interpolation);
TQL_GLOBAL(sampleFrameMultiplier);
TQL_GLOBAL(keyframeGrid);
TQL_GLOBAL(keyframe_get_node_dq);

using tql::Arg;

namespace {

constexpr int32_t kWhite = 16777215;
constexpr int32_t kBufferGrow = 1;
constexpr int32_t kBufferFast = 3;
constexpr int32_t kMaxCount = 255;
constexpr double kMaxSide = 65535;

std::string StringOf(const RValue& v) {
  const RValue s = tql::CallBuiltin(builtin_string, {v});
  return s.Kind() == VALUE_STRING ? s.Text() : "";
}

RValue MemberOf(const RValue& target, const CompiledCodeRef& member) {
  RValue v;
  RValue_ConstructUndefined(&v);
  Variable_GetOnTarget(&target, member.id, kNoArrayIndex, &v, false, false);
  return v;
}

int32_t Length(const RValue& array) {
  return static_cast<int32_t>(tql::CallBuiltinReal(builtin_array_length, {array}));
}

bool IsSprite(const RValue& sprite) {
  return tql::Truthy(tql::CallBuiltin(builtin_sprite_exists, {sprite}));
}

// The file as it is built: typed writes with the buffers' own conversions,
// into a grow buffer of alignment 1.
class FileBuffer {
 public:
  FileBuffer()
      : index_(tql::CallBuiltin(builtin_buffer_create, {RValue(100), RValue(kBufferGrow), RValue(1)})) {
    b_ = Buffer_Get(static_cast<int32_t>(tql::Real(index_)));
  }
  ~FileBuffer() { tql::CallBuiltin(builtin_buffer_delete, {index_}); }
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  void Write(int32_t type, const RValue& v) { b_->WriteValue(type, &v); }
  void Write(int32_t type, double v) { Write(type, RValue(v)); }
  void Text(const std::string& s) { Write(BUFFER_STRING, RValue(s.c_str())); }
  void Raw(const uint8_t* bytes, int32_t count) { b_->Write(bytes, 1, count); }
  int32_t Tell() const { return b_->position; }
  // A section's offset into its header slot, the position kept.
  void Poke(int32_t at, int32_t type, double v) {
    const RValue value(v);
    b_->Poke(at, type, &value);
  }
  void Save(const RValue& path) { tql::CallBuiltin(builtin_buffer_save, {index_, path}); }

 private:
  RValue index_;
  IBuffer* b_ = nullptr;
};

// The distinct sprites of the pack in the order of first appearance.
std::vector<RValue> DistinctSprites(const RValue& pack) {
  std::vector<RValue> out;
  std::unordered_set<std::string> seen;
  for (int32_t i = 0; i < Length(pack); ++i) {
    const RValue& sprite = tql::Element(pack, i);
    if (seen.insert(StringOf(sprite)).second) out.push_back(sprite);
  }
  return out;
}

// An "Error" line for a model the format cannot hold; empty when it fits.
std::string Unfit(int32_t parts, size_t textures, int32_t clips, const std::vector<RValue>& sprites,
                  bool pixels) {
  if (parts > kMaxCount || textures > kMaxCount || clips > kMaxCount)
    return "Error in script pmf_model_save: a model file holds at most 255 parts, textures and animations; "
           "the model has " +
           std::to_string(parts) + ", " + std::to_string(textures) + " and " + std::to_string(clips) +
           ". Nothing was written";
  for (const RValue& s : sprites) {
    if (!pixels || !IsSprite(s)) continue;
    if (tql::CallBuiltinReal(builtin_sprite_get_width, {s}) > kMaxSide ||
        tql::CallBuiltinReal(builtin_sprite_get_height, {s}) > kMaxSide)
      return "Error in script pmf_model_save: sprite " + StringOf(s) +
             " is wider or higher than 65535 pixels. Nothing was written";
  }
  return {};
}

// Image 0 of the sprite drawn upside down onto the surface, nothing
// blended, and read back as rows of RGBA bytes.
void WritePixels(FileBuffer& f, const RValue& sprite, const RValue& surface, const RValue& tb) {
  const RValue w = tql::CallBuiltin(builtin_sprite_get_width, {sprite});
  const RValue h = tql::CallBuiltin(builtin_sprite_get_height, {sprite});
  const RValue zero(0), one(1);
  tql::CallBuiltin(builtin_surface_resize, {surface, w, h});
  tql::CallBuiltin(builtin_surface_set_target, {surface});
  tql::CallBuiltin(builtin_draw_clear_alpha, {RValue(kWhite), zero});
  tql::CallBuiltin(builtin_draw_sprite_ext,
                   {sprite, zero, zero, h, one, RValue(-1), zero, RValue(kWhite), one});
  tql::CallBuiltin(builtin_surface_reset_target, {});
  const double bytes = tql::Real(w) * tql::Real(h) * 4;
  tql::CallBuiltin(builtin_buffer_resize, {tb, RValue(bytes)});
  tql::CallBuiltin(builtin_buffer_get_surface, {tb, surface, zero});
  f.Write(BUFFER_U16, w);
  f.Write(BUFFER_U16, h);
  const IBuffer* pixels = Buffer_Get(static_cast<int32_t>(tql::Real(tb)));
  if (pixels && bytes > 0) f.Raw(pixels->data, static_cast<int32_t>(bytes));
}

// One record per distinct sprite; a pack entry that is no sprite (the -1
// of an untextured part) gets width and height 0.
void WriteTextures(FileBuffer& f, const std::vector<RValue>& sprites, bool pixels) {
  tql::CallBuiltin(builtin_gpu_push_state, {});
  tql::CallBuiltin(builtin_gpu_set_zwriteenable, {RValue(false)});
  tql::CallBuiltin(builtin_gpu_set_ztestenable, {RValue(false)});
  tql::CallBuiltin(builtin_gpu_set_cullmode, {RValue(0)});
  f.Write(BUFFER_U8, static_cast<double>(sprites.size()));
  tql::CallBuiltin(builtin_gpu_set_blendmode_ext, {RValue(2), RValue(1)});
  const RValue surface =
      pixels ? tql::CallBuiltin(builtin_surface_create, {RValue(1), RValue(1)}) : RValue(-1);
  const RValue tb = pixels
                        ? tql::CallBuiltin(builtin_buffer_create, {RValue(1), RValue(kBufferFast), RValue(1)})
                        : RValue(-1);
  for (const RValue& sprite : sprites) {
    f.Text(StringOf(sprite));
    if (pixels && IsSprite(sprite)) {
      WritePixels(f, sprite, surface, tb);
    } else {
      f.Write(BUFFER_U16, 0);
      f.Write(BUFFER_U16, 0);
    }
  }
  if (pixels) {
    tql::CallBuiltin(builtin_surface_free, {surface});
    tql::CallBuiltin(builtin_buffer_delete, {tb});
  }
  tql::CallBuiltin(builtin_gpu_pop_state, {});
}

// The images beside the model file: <path without extension>_<sprite>.png
// for each part that has a texture pack entry naming a sprite.
void WriteImages(const RValue& pack, int32_t parts, const RValue& path) {
  const int32_t m = std::min(Length(pack), parts);
  for (int32_t j = 0; j < m; ++j) {
    const RValue& sprite = tql::Element(pack, j);
    if (!IsSprite(sprite)) continue;
    const std::string suffix = std::string("_").append(StringOf(sprite)).append(".png");
    const RValue file = tql::CallBuiltin(builtin_filename_change_ext, {path, RValue(suffix.c_str())});
    tql::CallBuiltin(builtin_sprite_save, {sprite, RValue(0), file});
  }
}

void WriteParts(FileBuffer& f, const RValue& mbuff, const RValue& pack, const RValue& vis, int32_t parts) {
  f.Write(BUFFER_U8, parts);
  for (int32_t i = 0; i < parts; ++i) {
    IBuffer* part = mesh::BufferOf(tql::Element(mbuff, i));
    if (!part) return;
    f.Write(BUFFER_U32, part->size);
    f.Raw(part->data, part->size);
    f.Text("Default");
    f.Text(StringOf(tql::Element(pack, i)));
    f.Write(BUFFER_U8, tql::Element(vis, i));
  }
}

// Node elements 1, 5, 8, 11 and 10 (0, 0, 0 when it is no array).
double WriteRig(FileBuffer& f, const RValue& rig) {
  double count = 0;
  RValue list;
  if (tql::Truthy(tql::CallBuiltin(builtin_is_struct, {rig}))) {
    list = MemberOf(rig, global_nodeList);
    count = tql::CallBuiltinReal(builtin_ds_list_size, {list});
  }
  f.Write(BUFFER_U32, count);
  for (double n = 0; n < count; ++n) {
    const RValue node = tql::CallBuiltin(builtin_ds_list_find_value, {list, RValue(n)});
    const RValue& dq = tql::Element(node, 1);
    for (int32_t k = 0; k < 8; ++k) f.Write(BUFFER_F32, tql::Element(dq, k));
    f.Write(BUFFER_U32, tql::Element(node, 5));
    f.Write(BUFFER_U8, tql::Element(node, 8));
    f.Write(BUFFER_U8, tql::Element(node, 11));
    const RValue& vector = tql::Element(node, 10);
    for (int32_t k = 0; k < 3; ++k)
      f.Write(BUFFER_F32, tql::IsArray(vector) ? tql::Element(vector, k) : RValue(0));
  }
  return count;
}

void WriteAnimations(FileBuffer& f, const RValue& animations, const RValue& rig, double nodes) {
  const int32_t count = Length(animations);
  f.Write(BUFFER_U8, count);
  for (int32_t a = 0; a < count; ++a) {
    const RValue& anim = tql::Element(animations, a);
    f.Write(BUFFER_STRING, MemberOf(anim, global_name));
    f.Write(BUFFER_U8, MemberOf(anim, global_loop));
    f.Write(BUFFER_F32, MemberOf(anim, global_playTime));
    f.Write(BUFFER_U8, MemberOf(anim, global_interpolation));
    f.Write(BUFFER_U8, MemberOf(anim, global_sampleFrameMultiplier));
    const RValue grid = MemberOf(anim, global_keyframeGrid);
    const double keyframes = tql::CallBuiltinReal(builtin_ds_grid_height, {grid});
    f.Write(BUFFER_U32, keyframes);
    for (double k = 0; k < keyframes; ++k) {
      f.Write(BUFFER_F32, tql::CallBuiltin(builtin_ds_grid_get, {grid, RValue(0), RValue(k)}));
      for (double n = 0; n < nodes; ++n) {
        const RValue dq = tql::CallMember(anim, global_keyframe_get_node_dq, {rig, RValue(k), RValue(n)});
        for (int32_t i = 0; i < 8; ++i) f.Write(BUFFER_F32, tql::Element(dq, i));
      }
    }
  }
}

}  // namespace

// (model, path [, textures]): nothing printed unless the model does not fit
// the format, in which case one "Error" line and no file.
TQL_SCRIPT(tql_Script_pmf_model_save) {
  ScriptFrame frame("tql_Script_pmf_model_save");
  RValue_AssignUndefined(&result);
  const RValue& m = Arg(argc, args, 0);
  const RValue& path = Arg(argc, args, 1);
  const bool pixels = tql::Truthy(Arg(argc, args, 2));
  const RValue mbuff = model::Get(m, model::kMBuff), pack = model::Get(m, model::kTexPack);
  const RValue vis = model::Get(m, model::kVis), rig = model::Get(m, model::kRig);
  const RValue animations = model::Get(m, model::kAnimations);
  const int32_t parts = Length(mbuff);
  const std::vector<RValue> sprites = DistinctSprites(pack);
  const std::string unfit = Unfit(parts, sprites.size(), Length(animations), sprites, pixels);
  if (!unfit.empty()) {
    tql::CallBuiltin(builtin_show_debug_message, {RValue(unfit.c_str())});
    return result;
  }
  FileBuffer f;
  f.Text(pmf::kHeaderV11);
  const int32_t slots = f.Tell();
  for (int i = 0; i < 5; ++i) f.Write(BUFFER_U32, 0);
  f.Poke(slots, BUFFER_U32, f.Tell());
  WriteTextures(f, sprites, pixels);
  if (!pixels) {
    f.Write(BUFFER_U8, pmf::kNamesOnlyMarker);
    WriteImages(pack, parts, path);
  }
  f.Poke(slots + 4, BUFFER_U32, f.Tell());
  WriteParts(f, mbuff, pack, vis, parts);
  f.Poke(slots + 8, BUFFER_U32, f.Tell());
  const double nodes = WriteRig(f, rig);
  f.Poke(slots + 12, BUFFER_U32, f.Tell());
  WriteAnimations(f, animations, rig, nodes);
  f.Save(path);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_save);
