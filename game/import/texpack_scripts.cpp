// Texture packs: arrays of sprites, part i of a model taking cell i mod the
// pack's length. Sprites come from image files or, for a material with only
// a colour, from a small surface painted with it.
#include <cctype>
#include <map>

#include "game/import/import_scripts.h"
#include "game/import/mtl_reader.h"
#include "game/model/model_scripts.h"

TQL_BUILTIN(array_copy);
TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_map_set);
TQL_BUILTIN(filename_ext);
TQL_BUILTIN(filename_name);
TQL_BUILTIN(filename_path);
TQL_BUILTIN(file_text_open_read);
TQL_BUILTIN(file_text_read_string);
TQL_BUILTIN(file_text_readln);
TQL_BUILTIN(file_text_eof);
TQL_BUILTIN(file_text_close);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(sprite_add);
TQL_BUILTIN(sprite_create_from_surface);
TQL_BUILTIN(surface_create);
TQL_BUILTIN(surface_set_target);
TQL_BUILTIN(surface_reset_target);
TQL_BUILTIN(surface_free);
TQL_BUILTIN(draw_clear_alpha);
TQL_GLOBAL(TexMapExternalSprite);

using tql::Arg;

namespace {

std::string Text(const RValue& v) {
  return v.Kind() == VALUE_STRING ? std::string(v.Text()) : std::string();
}

void Debug(const std::string& text) {
  tql::CallBuiltin(builtin_show_debug_message, {RValue(text.c_str())});
}

// A sprite index the loaders gave: a number at or above 0. A loader that
// this runner lacks gives undefined, which counts as a failure.
bool IsSprite(const RValue& v) {
  return (v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64) &&
         !tql::Less(tql::Real(v), 0);
}

// A 4 x 4 sprite of one colour; channels are cut toward zero, not clamped.
RValue ColourSprite(const std::array<double, 4>& c) {
  const double colour =
      std::trunc(c[0] * 255) + 256 * std::trunc(c[1] * 255) + 65536 * std::trunc(c[2] * 255);
  const RValue surface = tql::CallBuiltin(builtin_surface_create, {RValue(4), RValue(4)});
  tql::CallBuiltin(builtin_surface_set_target, {surface});
  tql::CallBuiltin(builtin_draw_clear_alpha, {RValue(colour), RValue(c[3])});
  tql::CallBuiltin(builtin_surface_reset_target, {});
  RValue sprite = tql::CallBuiltin(
      builtin_sprite_create_from_surface,
      {surface, RValue(0), RValue(0), RValue(4), RValue(4), RValue(0), RValue(0), RValue(0), RValue(0)});
  tql::CallBuiltin(builtin_surface_free, {surface});
  return sprite;
}

}  // namespace

TQL_SCRIPT(tql_Script_texpack_load_sprite) {
  ScriptFrame frame("tql_Script_texpack_load_sprite");
  const RValue& path = Arg(argc, args, 0);
  std::string ext = Text(tql::CallBuiltin(builtin_filename_ext, {path}));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  RValue sprite(-1.0);
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".png") {
    sprite =
        tql::CallBuiltin(builtin_sprite_add, {path, RValue(0), RValue(0), RValue(0), RValue(0), RValue(0)});
  } else if (ext == ".bmp") {
    sprite = tql::CallScript(tql_Script__load_bmp, {path});
  }
  if (!IsSprite(sprite)) {
    Debug("ERROR in script texpack_load_sprite: Could not load sprite " +
          Text(tql::CallBuiltin(builtin_filename_name, {path})));
    tql::AssignReal(result, -1);
    return result;
  }
  tql::CallBuiltin(builtin_ds_map_set, {tql::Global(global_TexMapExternalSprite), sprite, RValue(true)});
  tql::AssignValue(result, sprite);
  return result;
}
TQL_REGISTER_CODE(tql_Script_texpack_load_sprite);
TQL_SINGLE_BINDER(texpack_load_sprite);

// The same append as an mBuff's: the source's cells after the target's.
TQL_SCRIPT(tql_Script_texpack_add_texpack) {
  ScriptFrame frame("tql_Script_texpack_add_texpack");
  return tql_Script_mbuff_add(self, other, result, argc, args);
}
TQL_REGISTER_CODE(tql_Script_texpack_add_texpack);
TQL_SINGLE_BINDER(texpack_add_texpack);

// An index outside the pack is refused (nothing copied, the runtime's
// index error) rather than left to the copies' clamping.
TQL_SCRIPT(tql_Script_texpack_remove_sprite) {
  ScriptFrame frame("tql_Script_texpack_remove_sprite");
  const RValue& pack = Arg(argc, args, 0);
  const auto index = static_cast<int32_t>(tql::Real(Arg(argc, args, 1)));
  tql::Element(pack, index);  // reports an index outside the pack
  if (!tql::IsArray(pack) || index < 0 || index >= pack.array->length) return result;
  const int32_t n = pack.array->length;
  RValue rest = tql::CallBuiltin(builtin_array_create, {RValue(n - 1)});
  tql::CallBuiltin(builtin_array_copy, {rest, RValue(0), pack, RValue(0), RValue(index)});
  tql::CallBuiltin(builtin_array_copy, {rest, RValue(index), pack, RValue(index + 1), RValue(n - index - 1)});
  tql::AssignValue(result, rest);
  return result;
}
TQL_REGISTER_CODE(tql_Script_texpack_remove_sprite);
TQL_SINGLE_BINDER(texpack_remove_sprite);

TQL_SCRIPT(tql_Script_texpack_create) {
  ScriptFrame frame("tql_Script_texpack_create");
  tql::AssignValue(result, tql::NewArray({}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_texpack_create);
TQL_SINGLE_BINDER(texpack_create);

TQL_SCRIPT(tql_Script_texpack_add_sprite) {
  ScriptFrame frame("tql_Script_texpack_add_sprite");
  RValue* pack = argc > 0 ? args[0] : nullptr;
  if (!pack || !tql::IsArray(*pack)) {
    Error_Report("array_length :: argument 0 is not an array");
    return result;
  }
  const int32_t n = pack->array->length;
  tql::SetElement(*pack, n, Arg(argc, args, 1));
  tql::AssignReal(result, n);
  return result;
}
TQL_REGISTER_CODE(tql_Script_texpack_add_sprite);
TQL_SINGLE_BINDER(texpack_add_sprite);

// A negative cell is refused with the runtime's index error; an index past
// the end grows the pack as an array write does.
TQL_SCRIPT(tql_Script_texpack_replace_sprite) {
  ScriptFrame frame("tql_Script_texpack_replace_sprite");
  RValue_AssignUndefined(&result);
  RValue* pack = argc > 0 ? args[0] : nullptr;
  const int32_t cell = RValue_AsInt32(&Arg(argc, args, 1));
  if (!pack) return result;
  if (cell < 0) {
    Error_Report("index out of bounds request %d maximum size is %d", cell,
                 tql::IsArray(*pack) ? pack->array->length : 0);
    return result;
  }
  tql::SetElement(*pack, cell, Arg(argc, args, 2));
  return result;
}
TQL_REGISTER_CODE(tql_Script_texpack_replace_sprite);
TQL_SINGLE_BINDER(texpack_replace_sprite);

TQL_SCRIPT(tql_Script_texpack_load_mtl) {
  ScriptFrame frame("tql_Script_texpack_load_mtl");
  const RValue& path = Arg(argc, args, 0);
  const RValue file = tql::CallBuiltin(builtin_file_text_open_read, {path});
  if (file.Kind() != VALUE_REAL || tql::Less(file.real, 0)) {
    Debug("ERROR in script texpack_load_mtl: Failed to load mtl file " + Text(path));
    tql::AssignValue(result, tql::NewArray({}));
    return result;
  }
  Debug("Script texpack_load_mtl: Loading mtl file " + Text(path));
  const std::string folder = Text(tql::CallBuiltin(builtin_filename_path, {path}));
  mtl::Library library;
  std::string current;
  std::map<std::string, RValue> spriteOf;
  size_t loaded = 0;
  bool sound = true;
  while (sound && !tql::Truthy(tql::CallBuiltin(builtin_file_text_eof, {file}))) {
    const std::string line = Text(tql::CallBuiltin(builtin_file_text_read_string, {file}));
    tql::CallBuiltin(builtin_file_text_readln, {file});
    sound = mtl::ReadLine(line, &current, &library);
    // Each image is loaded as its line is read, once per texture name.
    for (; loaded < library.textures.size(); ++loaded) {
      const mtl::Texture& t = library.textures[loaded];
      if (spriteOf.count(t.name)) continue;
      const std::string file_name(mtl::FileName(t.file));
      RValue sprite = tql::CallScript(tql_Script_texpack_load_sprite, {RValue((folder + file_name).c_str())});
      if (tql::Less(tql::Real(sprite), 0))
        sprite = tql::CallScript(tql_Script_texpack_load_sprite,
                                 {RValue((folder + "textures\\" + file_name).c_str())});
      spriteOf[t.name] = sprite;
    }
  }
  tql::CallBuiltin(builtin_file_text_close, {file});
  if (!sound) {
    Error_Report("%s", library.error.c_str());
    return result;
  }
  const RValue& names = Arg(argc, args, 1);
  const int32_t n = tql::IsArray(names) ? names.array->length : 0;
  RValue pack = tql::CallBuiltin(builtin_array_create, {RValue(n)});
  for (int32_t i = 0; i < n; ++i) {
    const RValue& name = tql::Element(names, i);
    const std::string key = Text(name);
    const bool isText = name.Kind() == VALUE_STRING;
    const auto texture = isText ? library.textureOf.find(key) : library.textureOf.end();
    RValue cell(-1.0);
    if (texture != library.textureOf.end()) {
      const auto sprite = spriteOf.find(texture->second);
      if (sprite != spriteOf.end()) cell = sprite->second;
    } else if (isText) {
      const auto colour = library.colourOf.find(key);
      if (colour != library.colourOf.end()) cell = ColourSprite(colour->second);
    }
    tql::SetElement(pack, i, cell);
  }
  tql::AssignValue(result, pack);
  return result;
}
TQL_REGISTER_CODE(tql_Script_texpack_load_mtl);
TQL_SINGLE_BINDER(texpack_load_mtl);
