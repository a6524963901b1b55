#pragma once
// What the data-structure builtins share: resolving a structure argument
// (a handle of the kind or a plain index; anything else is a script error)
// and handing stored values to scripts.
#include <cstdint>

#include "core/builtin_args.h"
#include "ds/ds_registry.h"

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

void DsList_RegisterBuiltins();
void DsMap_RegisterBuiltins();
// Every data-structure builtin group of this module.
void Ds_RegisterBuiltins();
