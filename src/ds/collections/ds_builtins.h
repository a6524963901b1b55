#pragma once
// What the data-structure builtins share: resolving a structure argument
// (a handle of the kind or a plain index; anything else is a script error)
// and handing stored values to scripts.
#include <cstddef>
#include <cstdint>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "ds/collections/ds_registry.h"

// The index named by argument i, or -1 after the error (a foreign handle,
// an index outside the table or a free slot).
template <typename T>
int32_t DsArg_Index(const RValue* args, int32_t i, DsKind kind, DsTable<T>& table) {
  return Arg_GetRefIndex(args, i, DsKind_RefType(kind), table.length,
                         reinterpret_cast<void* const*>(table.items), false);
}
template <typename T>
T* DsArg_Get(const RValue* args, int32_t i, DsKind kind, DsTable<T>& table) {
  return table.At(DsArg_Index(args, i, kind, table));
}

// result becomes a copy of value with the nested marks cleared (the whole
// top byte of the kind word); a null value gives undefined.
void Ds_CopyOut(RValue* result, const RValue* value);
// result becomes a handle (kind ref) of the kind for the slot.
void Ds_MakeHandle(RValue* result, DsKind kind, int32_t index);
// result becomes the string of a new memory-manager text (freed here).
void Ds_TakeText(RValue* result, char* text);
// result becomes the structure's text form (ds_*_write).
template <typename T>
void Ds_WriteText(RValue* result, const T* ds) {
  char* text = nullptr;
  ds->WriteText(&text);
  Ds_TakeText(result, text);
}

// One row of a builtin group's table, registered in table order.
struct DsBuiltinRow {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};
template <size_t N>
void Ds_AddBuiltins(const DsBuiltinRow (&rows)[N]) {
  for (const DsBuiltinRow& row : rows) Code_Function_Add(row.name, row.function, row.argumentCount);
}

// Destroys the structure named by argument 0 and frees its slot.
template <typename T>
void Ds_DestroyArg(const RValue* args, DsKind kind, DsTable<T>& table) {
  int32_t index = DsArg_Index(args, 0, kind, table);
  if (index < 0) return;
  T* item = table.items[index];
  table.Release(index);
  delete item;
}

void DsList_RegisterBuiltins();
void DsMap_RegisterBuiltins();
// Grids; ds_grid_set and ds_grid_get get the bodies Runner_CheckedMode
// selects.
void DsGrid_RegisterBuiltins();
// Rebinds ds_grid_set and ds_grid_get: with checked false the release-mode
// bodies, which skip the out-of-bounds lines (they still refuse positions
// outside the grid).
void DsGrid_RegisterAccessors(bool checked);
void DsSequence_RegisterBuiltins();  // stacks, queues and priority queues
void DsSecure_RegisterBuiltins();
// Every data-structure builtin group of this module.
void Function_Data_Structures_Init();
