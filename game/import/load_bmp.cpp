// _load_bmp: a BMP file to a new one-frame sprite, through a surface.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "game/import/bmp_reader.h"
#include "game/import/import_scripts.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(file_exists);
TQL_BUILTIN(buffer_load);
TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(buffer_set_surface);
TQL_BUILTIN(show_message);
TQL_BUILTIN(string);
TQL_BUILTIN(surface_create);
TQL_BUILTIN(surface_free);
TQL_BUILTIN(sprite_create_from_surface);

using tql::Arg;

namespace {

RValue& Failed(RValue& result, const std::string& message) {
  tql::CallBuiltin(builtin_show_message, {RValue(message.c_str())});
  tql::AssignReal(result, -1);
  return result;
}

}  // namespace

// Every failure it detects gives -1 after its message, so that callers
// comparing with 0 see it.
TQL_SCRIPT(tql_Script__load_bmp) {
  ScriptFrame frame("tql_Script__load_bmp");
  const RValue& path = Arg(argc, args, 0);
  const RValue pathText = tql::CallBuiltin(builtin_string, {path});
  const std::string name = pathText.Kind() == VALUE_STRING ? pathText.Text() : "";
  if (!tql::Truthy(tql::CallBuiltin(builtin_file_exists, {path})))
    return Failed(result, "File does not exist\n" + name);
  const RValue file = tql::CallBuiltin(builtin_buffer_load, {path});
  IBuffer* b =
      file.Kind() == VALUE_REAL && file.real >= 0 ? Buffer_Get(static_cast<int32_t>(file.real)) : nullptr;
  if (!b) return Failed(result, "Error opening file\n" + name);
  bmp::Image image;
  const bmp::Fault fault = bmp::Decode(b->data, static_cast<size_t>(b->size), &image);
  if (fault != bmp::Fault::kNone) {
    tql::CallBuiltin(builtin_buffer_delete, {file});
    return Failed(result, bmp::Message(fault, image, name));
  }
  const RValue w(static_cast<double>(image.width)), h(static_cast<double>(image.height));
  const RValue surface = tql::CallBuiltin(builtin_surface_create, {w, h});
  const auto bytes = static_cast<int32_t>(image.rgba.size());
  const int32_t pixels = Buffer_Create(bytes, buffer_grow, 1);
  IBuffer* p = Buffer_Get(pixels);
  std::memcpy(p->data, image.rgba.data(), image.rgba.size());
  p->usedSize = bytes;
  p->position = bytes;
  tql::CallBuiltin(builtin_buffer_set_surface, {RValue(pixels), surface, RValue(0)});
  const RValue sprite = tql::CallBuiltin(
      builtin_sprite_create_from_surface,
      {surface, RValue(0), RValue(0), w, h, RValue(false), RValue(false), RValue(0), RValue(0)});
  tql::CallBuiltin(builtin_surface_free, {surface});
  tql::CallBuiltin(builtin_buffer_delete, {file});
  tql::CallBuiltin(builtin_buffer_delete, {RValue(pixels)});
  // A sprite maker that gave no index (none registered) is a failure too.
  if (sprite.Kind() != VALUE_REAL || tql::Less(sprite.real, 0)) {
    tql::AssignReal(result, -1);
    return result;
  }
  tql::AssignValue(result, sprite);
  return result;
}
TQL_REGISTER_CODE(tql_Script__load_bmp);
TQL_SINGLE_BINDER(_load_bmp);
