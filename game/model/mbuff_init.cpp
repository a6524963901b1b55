// The library's vertex layouts. A library vertex (mBuffFormat, 44 bytes):
// position (3 floats), normal (3 floats), texture coordinates (2 floats),
// then three 4-byte colour attributes: the packed tangent at byte 32, four
// bone indices at byte 36, four bone weights at byte 40. The standard
// vertex (mBuffStdFormat, 36 bytes) is its first four elements.
#include "game/model/model_scripts.h"

TQL_BUILTIN(vertex_format_begin);
TQL_BUILTIN(vertex_format_add_position_3d);
TQL_BUILTIN(vertex_format_add_normal);
TQL_BUILTIN(vertex_format_add_texcoord);
TQL_BUILTIN(vertex_format_add_color);
TQL_BUILTIN(vertex_format_end);
TQL_BUILTIN(ds_map_create);
TQL_GLOBAL(mBuffStdFormat);
TQL_GLOBAL(mBuffStdValues);
TQL_GLOBAL(mBuffFormat);
TQL_GLOBAL(mBuffValues);
TQL_GLOBAL(TexMapExternalSprite);
TQL_GLOBAL(_mbuff_init);

namespace {

// Begins a format with position, normal and texture coordinates and the
// given number of colour attributes; returns the ended format.
RValue BuildFormat(int colours) {
  tql::CallBuiltin(builtin_vertex_format_begin, {});
  tql::CallBuiltin(builtin_vertex_format_add_position_3d, {});
  tql::CallBuiltin(builtin_vertex_format_add_normal, {});
  tql::CallBuiltin(builtin_vertex_format_add_texcoord, {});
  for (int i = 0; i < colours; ++i) tql::CallBuiltin(builtin_vertex_format_add_color, {});
  return tql::CallBuiltin(builtin_vertex_format_end, {});
}

}  // namespace

// Called again later it makes two new formats and a new map in the same
// globals; the earlier ones are not deleted.
TQL_SCRIPT(tql_Script__mbuff_init) {
  ScriptFrame frame("tql_Script__mbuff_init");
  tql::SetGlobal(global_mBuffStdFormat, BuildFormat(1));
  tql::SetGlobal(global_mBuffStdValues, 12);
  tql::SetGlobal(global_mBuffFormat, BuildFormat(3));
  tql::SetGlobal(global_mBuffValues, 20);
  tql::SetGlobal(global_TexMapExternalSprite, tql::CallBuiltin(builtin_ds_map_create, {}));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script__mbuff_init);

TQL_SCRIPT(tql_GlobalScript__mbuff_init) {
  ScriptFrame frame("tql_GlobalScript__mbuff_init");
  tql::BindGlobalMethod(global__mbuff_init, tql_Script__mbuff_init, Object_GlobalObject());
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript__mbuff_init);

// The first global script: builds the formats by a direct call.
TQL_SCRIPT(tql_GlobalScript_0) {
  ScriptFrame frame("tql_GlobalScript_0");
  RValue ignored;
  tql_Script__mbuff_init(self, other, ignored, 0, nullptr);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_0);
