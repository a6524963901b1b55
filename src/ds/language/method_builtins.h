#pragma once
// Method values made and taken apart by scripts (methods without a self
// come from the core's method cache), and the weak-reference builtins.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/objects/method_cache.h"
#include "core/objects/method_value.h"

// The function index a method names: a builtin's table index, 100000 plus a
// script's index, or -1.
int32_t Method_GetFunctionIndex(const CScriptRef* method);

// The builtins.
TQL_BuiltinSignature F_Method_method, F_Method_get_index, F_Method_get_self, F_Method_call, F_WeakRef_create,
    F_WeakRef_alive, F_WeakRef_any_alive;
