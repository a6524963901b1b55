// The list scripts of mBuffs and vBuffs: appending, joining two part
// buffers, deleting every element, removing one.
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(array_copy);
TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(vertex_delete_buffer);

using tql::Arg;

namespace {

int32_t LengthOf(const RValue& v) {
  return tql::IsArray(v) ? v.array->length : 0;
}

// Every element of an array, or the one index given when it compares at or
// above 0; anything else deletes nothing.
void DeleteAll(const RValue& list, const CompiledCodeRef& deleter) {
  if (tql::IsArray(list)) {
    for (int32_t i = 0; i < list.array->length; ++i) tql::CallBuiltin(deleter, {tql::Element(list, i)});
    return;
  }
  const RValue zero(0.0);
  const int32_t order = RValue_Compare(&list, &zero, Math_Epsilon(), false);
  if (order == 0 || order == 1) tql::CallBuiltin(deleter, {list});
}

// A new array without element `index`, whose resource is deleted; -1 for a
// list that is no array. The element is read (and an index outside the
// list reported) before anything is deleted.
void RemoveOne(RValue& result, const RValue& list, const RValue& indexValue, const CompiledCodeRef& deleter) {
  if (!tql::IsArray(list)) {
    tql::AssignReal(result, -1);
    return;
  }
  const auto index = static_cast<int32_t>(tql::Real(indexValue));
  const RValue doomed = tql::Element(list, index);
  const int32_t n = list.array->length;
  RValue rest;
  RValue_NewArray(&rest, n - 1);
  for (int32_t i = 0, j = 0; i < n; ++i) {
    if (i != index) tql::SetElement(rest, j++, tql::Element(list, i));
  }
  tql::CallBuiltin(deleter, {doomed});
  tql::AssignValue(result, rest);
}

}  // namespace

TQL_SCRIPT(tql_Script_mbuff_add) {
  ScriptFrame frame("tql_Script_mbuff_add");
  const RValue& target = Arg(argc, args, 0);
  const RValue& source = Arg(argc, args, 1);
  tql::CallBuiltin(builtin_array_copy,
                   {target, RValue(LengthOf(target)), source, RValue(0), RValue(LengthOf(source))});
  tql::AssignValue(result, target);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_add);
TQL_SINGLE_BINDER(mbuff_add);

// The first buffer grows by the second's bytes; joining a buffer to itself
// is refused before it is resized.
TQL_SCRIPT(tql_Script_mbuff_combine) {
  ScriptFrame frame("tql_Script_mbuff_combine");
  RValue_AssignUndefined(&result);
  IBuffer* second = mesh::BufferOf(Arg(argc, args, 1));
  IBuffer* buffer = second ? mesh::BufferOf(Arg(argc, args, 0)) : nullptr;
  if (!buffer) return result;
  if (buffer == second) {
    Error_Report("Source and Destination buffers can't be the same");
    return result;
  }
  const int32_t sB = second->size;
  const int32_t sA = buffer->size;
  buffer->Resize(sA + sB);
  second->Copy(0, sB, buffer, sA);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_combine);
TQL_SINGLE_BINDER(mbuff_combine);

TQL_SCRIPT(tql_Script_mbuff_delete) {
  ScriptFrame frame("tql_Script_mbuff_delete");
  DeleteAll(Arg(argc, args, 0), builtin_buffer_delete);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_delete);
TQL_SINGLE_BINDER(mbuff_delete);

TQL_SCRIPT(tql_Script_vbuff_delete) {
  ScriptFrame frame("tql_Script_vbuff_delete");
  DeleteAll(Arg(argc, args, 0), builtin_vertex_delete_buffer);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_vbuff_delete);
TQL_SINGLE_BINDER(vbuff_delete);

TQL_SCRIPT(tql_Script_mbuff_remove) {
  ScriptFrame frame("tql_Script_mbuff_remove");
  RemoveOne(result, Arg(argc, args, 0), Arg(argc, args, 1), builtin_buffer_delete);
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_remove);
TQL_SINGLE_BINDER(mbuff_remove);

TQL_SCRIPT(tql_Script_vbuff_remove) {
  ScriptFrame frame("tql_Script_vbuff_remove");
  RemoveOne(result, Arg(argc, args, 0), Arg(argc, args, 1), builtin_vertex_delete_buffer);
  return result;
}
TQL_REGISTER_CODE(tql_Script_vbuff_remove);
TQL_SINGLE_BINDER(vbuff_remove);
