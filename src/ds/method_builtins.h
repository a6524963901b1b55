#pragma once
// Method values made and taken apart by scripts, the cache of methods
// without a self, and the weak-reference builtins.
#include <cstdint>

#include "core/builtin_table.h"
#include "core/method_value.h"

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

#define KK_METHOD_BUILTINS(X) \
  X(method) X(method_get_index) X(method_get_self) X(method_call) X(weak_ref_create) X(weak_ref_alive) \
  X(weak_ref_any_alive)
#define KK_DECLARE_METHOD_BUILTIN(name) \
  void F_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
KK_METHOD_BUILTINS(KK_DECLARE_METHOD_BUILTIN)
#undef KK_DECLARE_METHOD_BUILTIN
