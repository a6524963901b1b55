// Frozen vertex buffers made from mesh buffers, one per part in the library
// vertex format, and drawn as triangle lists with a texture pack: part i
// takes the pack's cell i mod its length, a cell below 0 none.
#include "core/code/builtin_args.h"
#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(vertex_create_buffer_from_buffer);
TQL_BUILTIN(vertex_freeze);
TQL_BUILTIN(vertex_submit);
TQL_BUILTIN(sprite_get_texture);
TQL_GLOBAL(mBuffFormat);

using tql::Arg;

namespace {

constexpr int kTriangleList = 4;

RValue FrozenCopy(const RValue& part, const RValue& format) {
  RValue vb = tql::CallBuiltin(builtin_vertex_create_buffer_from_buffer, {part, format});
  tql::CallBuiltin(builtin_vertex_freeze, {vb});
  return vb;
}

// At or above 0 by the runtime's comparison; undefined is not.
bool AtLeastZero(const RValue& v) {
  const RValue zero(0.0);
  const int32_t order = RValue_Compare(&v, &zero, Math_Epsilon(), false);
  return order == 0 || order == 1;
}

RValue PackTexture(const RValue& pack, int32_t part) {
  const int32_t m = pack.array->length;
  if (m == 0) return RValue(-1);
  const RValue& sprite = tql::Element(pack, part % m);
  if (!AtLeastZero(sprite)) return RValue(-1);
  return tql::CallBuiltin(builtin_sprite_get_texture, {sprite, RValue(0)});
}

}  // namespace

TQL_SCRIPT(tql_Script_vbuff_create_from_mbuff) {
  ScriptFrame frame("tql_Script_vbuff_create_from_mbuff");
  const RValue& mbuff = Arg(argc, args, 0);
  const RValue format = tql::Global(global_mBuffFormat);
  if (!tql::IsArray(mbuff)) {
    tql::AssignValue(result, FrozenCopy(mbuff, format));
    return result;
  }
  const int32_t n = mbuff.array->length;
  if (n < 1) {
    mesh::DebugLine("Error in script vbuff_create_from_mbuff: Mbuff does not contain any buffers");
    return mesh::Refused(result);
  }
  // Every part is looked up first, so a bad one leaves no vertex buffer made.
  for (int32_t i = 0; i < n; ++i) {
    if (!Buffer_Get(Arg_GetInt32(&tql::Element(mbuff, i), 0))) {
      Error_Report("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
      return result;
    }
  }
  RValue vbuff;
  RValue_NewArray(&vbuff, n);
  for (int32_t i = 0; i < n; ++i) tql::SetElement(vbuff, i, FrozenCopy(tql::Element(mbuff, i), format));
  tql::AssignValue(result, vbuff);
  return result;
}
TQL_REGISTER_CODE(tql_Script_vbuff_create_from_mbuff);
TQL_SINGLE_BINDER(vbuff_create_from_mbuff);

// Draws with whatever shader, matrices and render state the caller set.
TQL_SCRIPT(tql_Script_vbuff_draw) {
  ScriptFrame frame("tql_Script_vbuff_draw");
  RValue_AssignUndefined(&result);
  const RValue& vbuff = Arg(argc, args, 0);
  const RValue& tex = Arg(argc, args, 1);
  if (!tql::IsArray(vbuff)) {
    tql::CallBuiltin(builtin_vertex_submit, {vbuff, RValue(kTriangleList), tex});
    return result;
  }
  for (int32_t i = 0; i < vbuff.array->length; ++i) {
    const RValue texture = tql::IsArray(tex) ? PackTexture(tex, i) : tex;
    tql::CallBuiltin(builtin_vertex_submit, {tql::Element(vbuff, i), RValue(kTriangleList), texture});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_vbuff_draw);
TQL_SINGLE_BINDER(vbuff_draw);
