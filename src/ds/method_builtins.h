#pragma once
// Method values made and taken apart by scripts, the cache of methods
// without a self, and the weak-reference builtins.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/objects/method_value.h"

// The function index a method names: a builtin's table index, 100000 plus a
// script's index, or -1.
int32_t Method_GetFunctionIndex(const CScriptRef* method);

// Methods without a self, by function index: asking twice for the same
// function gives the same method. Entries live for the rest of the run.
void MethodCache_Insert(int32_t index, CScriptRef* method);
CScriptRef* MethodCache_Find(int32_t index);
void MethodCache_Clear();
int32_t MethodCache_Count();
int32_t MethodCache_Capacity();

// The builtins.
TQL_BuiltinSignature F_Method_method, F_Method_get_index, F_Method_get_self, F_Method_call, F_WeakRef_create,
    F_WeakRef_alive, F_WeakRef_any_alive;
