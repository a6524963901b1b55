#pragma once
// The type tests (is_ and typeof), the class-name builtins instanceof and
// is_instanceof, and the conversions real, bool, int64 and ptr.
#include <cstdint>

#include "core/code/builtin_table.h"

// is_real, is_string, ...: true when the whole kind word is Kind, so a value
// carrying a list or map mark fails.
template <uint32_t Kind>
void F_Type_IsKind(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_ConstructFromBool(&result, args[0].kind == Kind);
}

TQL_BuiltinSignature F_Type_is_numeric, F_Type_is_struct, F_Type_is_callable, F_Type_is_handle, F_Type_kkAsm,
    F_Type_is_method, F_Type_is_nan, F_Type_is_infinity, F_Type_typeof, F_Type_instanceof,
    F_Type_is_instanceof, F_Type_real, F_Type_bool, F_Type_int64, F_Type_ptr;
