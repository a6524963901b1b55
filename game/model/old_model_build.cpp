// The shared half of the older model readers (see old_model_build.h).
#include "game/model/old_model_build.h"

#include <cstring>

#include "core/buffers/value_buffer.h"
#include "game/anim/clip_values.h"
#include "game/rig/rig_node.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(asset_get_index);
TQL_BUILTIN(buffer_copy);
TQL_BUILTIN(buffer_read);
TQL_BUILTIN(buffer_create);
TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(buffer_resize);
TQL_BUILTIN(buffer_set_surface);
TQL_BUILTIN(draw_clear);
TQL_BUILTIN(filename_change_ext);
TQL_BUILTIN(filename_ext);
TQL_BUILTIN(string_lower);
TQL_BUILTIN(filename_name);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(string);
TQL_BUILTIN(sprite_create_from_surface);
TQL_BUILTIN(sprite_delete);
TQL_BUILTIN(sprite_duplicate);
TQL_BUILTIN(sprite_exists);
TQL_BUILTIN(surface_create);
TQL_BUILTIN(surface_free);
TQL_BUILTIN(surface_reset_target);
TQL_BUILTIN(surface_resize);
TQL_BUILTIN(surface_set_target);
TQL_BUILTIN(vertex_create_buffer_from_buffer);
TQL_BUILTIN(vertex_freeze);
TQL_GLOBAL(update_playspeed);
TQL_GLOBAL(keyframe_add);

namespace oldmodel {

namespace {

RValue Call(const CompiledCodeRef& builtin, std::initializer_list<RValue> args) {
  return tql::CallBuiltin(builtin, args);
}

// The scratch of the texture section: made on the first record, freed
// however the section ends.
class TextureScratch {
 public:
  TextureScratch() {
    surface_ = Call(builtin_surface_create, {RValue(8), RValue(8)});
    Call(builtin_surface_set_target, {surface_});
    Call(builtin_draw_clear, {RValue(16777215)});
    Call(builtin_surface_reset_target, {});
    blank_ = Call(builtin_sprite_create_from_surface, {surface_, RValue(0), RValue(0), RValue(8), RValue(8),
                                                       RValue(0), RValue(0), RValue(0), RValue(0)});
    pixels_ = Call(builtin_buffer_create, {RValue(1), RValue(3), RValue(1)});
  }
  ~TextureScratch() {
    try {
      Call(builtin_sprite_delete, {blank_});
      Call(builtin_surface_free, {surface_});
      Call(builtin_buffer_delete, {pixels_});
    } catch (...) {  // an error already on its way keeps going
    }
  }
  // A new sprite of the pixels at the offset.
  RValue FromPixels(const RValue& file, const Texture& t) {
    const RValue bytes(static_cast<double>(int64_t{t.width} * t.height * 4));
    Call(builtin_surface_resize, {surface_, RValue(t.width), RValue(t.height)});
    Call(builtin_buffer_resize, {pixels_, bytes});
    Call(builtin_buffer_copy, {file, RValue(static_cast<double>(t.pixels)), bytes, pixels_, RValue(0)});
    Call(builtin_buffer_set_surface, {pixels_, surface_, RValue(0)});
    return Call(builtin_sprite_create_from_surface,
                {surface_, RValue(0), RValue(0), RValue(t.width), RValue(t.height), RValue(0), RValue(0),
                 RValue(0), RValue(0)});
  }
  RValue Blank() { return Call(builtin_sprite_duplicate, {blank_}); }

 private:
  RValue surface_, blank_, pixels_;
};

// The game's sprite asset for the texture, or undefined.
RValue AssetFor(const std::string& path, const std::string& name) {
  const RValue file = Call(builtin_filename_name, {RValue(path.c_str())});
  const RValue asset = Call(builtin_asset_get_index,
                            {Call(builtin_filename_change_ext, {file, RValue(("_" + name).c_str())})});
  if (tql::IsAbsent(asset) || !tql::Truthy(Call(builtin_sprite_exists, {asset}))) return RValue_Undefined;
  return asset;
}

}  // namespace

RValue NodeList(const RValue& rigValue) {
  return rig::Get(AsInstance(RValue_GetObject(&rigValue)), rig::kNodeList);
}

void SetClip(const RValue& anim, int member, const RValue& value) {
  clip::Set(AsInstance(RValue_GetObject(&anim)), static_cast<clip::Member>(member), value);
}

void UpdatePlaySpeed(const RValue& anim) {
  tql::CallMember(anim, global_update_playspeed, {});
}

RValue AddKeyframe(const RValue& anim, double time) {
  const RValue row = tql::CallMember(anim, global_keyframe_add, {RValue(time)});
  CDS_Grid* grid = clip::Grid(AsInstance(RValue_GetObject(&anim)));
  return grid ? clip::Cell(grid, 1, clip::Row(tql::Real(row))) : RValue_Undefined;
}

bool IsObjPath(const std::string& path) {
  if (path.empty()) return false;
  const RValue ext = Call(builtin_string_lower, {Call(builtin_filename_ext, {RValue(path.c_str())})});
  return ext.Kind() == VALUE_STRING && ext.Text() && std::string(ext.Text()) == ".obj";
}

TextureMap MakeTextures(const RValue& buffer, const Model& layout, const std::string& path) {
  TextureMap map;
  if (layout.textures.empty()) return map;
  TextureScratch scratch;
  for (const Texture& t : layout.textures) {
    const RValue asset = AssetFor(path, t.name);
    if (!tql::IsAbsent(asset)) {
      map[t.name] = tql::Real(asset);
    } else if (t.width > 0 && t.height > 0) {
      map[t.name] = tql::Real(scratch.FromPixels(buffer, t));
    } else if (map.find(t.name) == map.end()) {
      map[t.name] = tql::Real(scratch.Blank());
    }
  }
  return map;
}

void SetParts(const RValue& target, const IBuffer* file, const Model& layout, const TextureMap& textures,
              const RValue& format) {
  const RValue count(static_cast<double>(layout.parts.size()));
  for (model::Member m : {model::kMBuff, model::kVBuff, model::kTexPack, model::kVis, model::kSubRigIndex})
    model::Set(target, m, Call(builtin_array_create, {count}));
  RValue mbuff = model::Get(target, model::kMBuff), vbuff = model::Get(target, model::kVBuff);
  RValue texPack = model::Get(target, model::kTexPack), vis = model::Get(target, model::kVis);
  RValue subRigIndex = model::Get(target, model::kSubRigIndex);
  for (size_t i = 0; i < layout.parts.size(); ++i) {
    const Part& p = layout.parts[i];
    const auto m = static_cast<int32_t>(i);
    const RValue part = Call(builtin_buffer_create, {RValue(p.size), RValue(0), RValue(1)});
    if (IBuffer* b = Buffer_Get(static_cast<int32_t>(tql::Real(part)));
        b && p.size > 0 && b->size >= p.size) {
      std::memcpy(b->data, file->data + p.mesh, static_cast<size_t>(p.size));
      if (b->usedSize < p.size) b->usedSize = p.size;
    }
    const RValue vertices = Call(builtin_vertex_create_buffer_from_buffer, {part, format});
    Call(builtin_vertex_freeze, {vertices});
    tql::SetElement(mbuff, m, part);
    tql::SetElement(vbuff, m, vertices);
    const auto found = textures.find(p.texture);
    tql::SetElement(texPack, m, found == textures.end() ? -1.0 : found->second);
    tql::SetElement(vis, m, p.visible);
    tql::SetElement(subRigIndex, m, p.subRig);
  }
}

std::string Text(const RValue& value) {
  const RValue text = Call(builtin_string, {value});
  const char* s = text.Kind() == VALUE_STRING ? text.Text() : nullptr;
  return s ? s : "";
}

void Message(const std::string& text) {
  Call(builtin_show_debug_message, {RValue(text.c_str())});
}

void FailPastEnd(const RValue& buffer, IBuffer* file) {
  file->position = file->size;
  Call(builtin_buffer_read, {buffer, RValue(BUFFER_U8)});
}

}  // namespace oldmodel
