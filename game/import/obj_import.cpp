// The OBJ import scripts: single lines for the model readers, and whole
// texts into an mBuff with one part per material and its texture pack.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "game/common/script_constants.h"
#include "game/import/import_scripts.h"
#include "game/import/obj_reader.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

TQL_STRING(kEmpty, "");

TQL_BUILTIN(buffer_read);
TQL_BUILTIN(buffer_load);
TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(ds_list_add);
TQL_BUILTIN(filename_path);
TQL_BUILTIN(filename_name);

using tql::Arg;

namespace {

constexpr int kBufferText = 11;

RValue NumberArray(const std::vector<double>& numbers) {
  RValue a;
  RValue_NewArray(&a, static_cast<int32_t>(numbers.size()));
  for (size_t i = 0; i < numbers.size(); ++i) tql::SetElement(a, static_cast<int32_t>(i), numbers[i]);
  return a;
}

std::string Text(const RValue& v) {
  return v.Kind() == VALUE_STRING ? std::string(v.Text()) : std::string();
}

// A fixed buffer holding the bytes, its position at the end.
RValue PartBuffer(const std::vector<uint8_t>& bytes) {
  const auto size = static_cast<int32_t>(bytes.size());
  const int32_t index = Buffer_Create(size, buffer_fixed, 1);
  IBuffer* b = Buffer_Get(index);
  if (size > 0) std::memcpy(b->data, bytes.data(), bytes.size());
  b->usedSize = size;
  b->position = size;
  return RValue(index);
}

}  // namespace

TQL_SCRIPT(tql_Script__mbuff_read_obj_line) {
  ScriptFrame frame("tql_Script__mbuff_read_obj_line");
  std::vector<double> numbers;
  std::string error;
  if (!obj::ReadNumbers(Text(Arg(argc, args, 0)), &numbers, &error)) {
    Error_Report("%s", error.c_str());
    return result;
  }
  tql::AssignValue(result, NumberArray(numbers));
  return result;
}
TQL_REGISTER_CODE(tql_Script__mbuff_read_obj_line);
TQL_SINGLE_BINDER(_mbuff_read_obj_line);

TQL_SCRIPT(tql_Script__mbuff_read_obj_face) {
  ScriptFrame frame("tql_Script__mbuff_read_obj_face");
  RValue_AssignUndefined(&result);
  std::vector<obj::Corner> corners;
  std::string error;
  if (!obj::ReadFace(Text(Arg(argc, args, 1)), &corners, &error)) {
    Error_Report("%s", error.c_str());
    return result;
  }
  const RValue& list = Arg(argc, args, 0);
  for (const obj::Corner& c : corners)
    tql::CallBuiltin(builtin_ds_list_add, {list, NumberArray({c[0], c[1], c[2]})});
  return result;
}
TQL_REGISTER_CODE(tql_Script__mbuff_read_obj_face);
TQL_SINGLE_BINDER(_mbuff_read_obj_face);

TQL_SCRIPT(tql_Script_mbuff_load_obj_from_buffer) {
  ScriptFrame frame("tql_Script_mbuff_load_obj_from_buffer");
  const RValue& pathArg = Arg(argc, args, 1);
  const RValue path = tql::IsAbsent(pathArg) ? kEmpty.value() : pathArg;
  const bool loadMaterials = tql::IsAbsent(Arg(argc, args, 2)) || tql::Truthy(Arg(argc, args, 2));
  if (!mesh::BufferOf(Arg(argc, args, 0))) return result;
  const RValue text = tql::CallBuiltin(builtin_buffer_read, {Arg(argc, args, 0), RValue(kBufferText)});
  obj::Model model;
  if (!obj::Read(text.Kind() == VALUE_STRING ? text.Text() : "", &model)) {
    Error_Report("%s", model.error.c_str());
    return result;
  }
  RValue mbuff;
  RValue_NewArray(&mbuff, static_cast<int32_t>(model.parts.size()));
  for (size_t m = 0; m < model.parts.size(); ++m)
    tql::SetElement(mbuff, static_cast<int32_t>(m), PartBuffer(model.parts[m]));
  RValue names;
  RValue_NewArray(&names, static_cast<int32_t>(model.materials.size()));
  for (size_t i = 0; i < model.materials.size(); ++i)
    tql::SetElement(names, static_cast<int32_t>(i), RValue(model.materials[i].c_str()));
  RValue pack = tql::NewArray({});
  if (loadMaterials) {
    const RValue folder = tql::CallBuiltin(builtin_filename_path, {path});
    const RValue name = tql::CallBuiltin(builtin_filename_name, {RValue(model.library.c_str())});
    const RValue library((Text(folder) + Text(name)).c_str());
    pack = tql::CallScript(tql_Script_texpack_load_mtl, {library, names});
  }
  tql::AssignValue(result, tql::NewArray({mbuff, pack}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_load_obj_from_buffer);
TQL_SINGLE_BINDER(mbuff_load_obj_from_buffer);

TQL_SCRIPT(tql_Script_mbuff_load_obj) {
  ScriptFrame frame("tql_Script_mbuff_load_obj");
  const RValue buffer = tql::CallBuiltin(builtin_buffer_load, {Arg(argc, args, 0)});
  const RValue r =
      tql::CallScript(tql_Script_mbuff_load_obj_from_buffer, {buffer, RValue_Undefined, RValue(false)});
  tql::CallBuiltin(builtin_buffer_delete, {buffer});
  if (tql::IsArray(r)) tql::AssignValue(result, tql::Element(r, 0));
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_load_obj);
TQL_SINGLE_BINDER(mbuff_load_obj);

TQL_SCRIPT(tql_Script_vbuff_load_obj) {
  ScriptFrame frame("tql_Script_vbuff_load_obj");
  const RValue mbuff = tql::CallScript(tql_Script_mbuff_load_obj, {Arg(argc, args, 0)});
  if (!tql::IsArray(mbuff)) return result;
  const RValue vbuff = tql::CallScript(tql_Script_vbuff_create_from_mbuff, {mbuff});
  tql::CallScript(tql_Script_mbuff_delete, {mbuff});
  tql::AssignValue(result, vbuff);
  return result;
}
TQL_REGISTER_CODE(tql_Script_vbuff_load_obj);
TQL_SINGLE_BINDER(vbuff_load_obj);

TQL_SCRIPT(tql_Script_mbuff_load) {
  ScriptFrame frame("tql_Script_mbuff_load");
  const RValue buffer = tql::CallBuiltin(builtin_buffer_load, {Arg(argc, args, 0)});
  const RValue r = tql::CallScript(tql_Script_mbuff_read_from_buffer, {buffer});
  tql::CallBuiltin(builtin_buffer_delete, {buffer});
  tql::AssignValue(result, r);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_load);
TQL_SINGLE_BINDER(mbuff_load);
