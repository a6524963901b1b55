#pragma once
// Conversion of values to primitives, numbers, texts and truth values, and
// the comparisons, in the ECMAScript-like form of the byte-code interpreter
// and of the engine's own conversions of structs. Operations that may run
// script code return a status.
#include <cstdint>

#include "core/code/script_interface.h"
#include "core/values/value.h"

struct KKObjectBase;

// Statuses.
constexpr int32_t JS_OK = 0;
constexpr int32_t JS_FAILED = 1;     // no primitive could be obtained
constexpr int32_t JS_UNWINDING = 2;  // a byte-code handler is being searched: stop at once

// Hints.
constexpr int32_t JS_HINT_NUMBER = 0;
constexpr int32_t JS_HINT_STRING = 1;

int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint);
int32_t JS_DefaultValue(KKObjectBase* object, RValue* out, int32_t hint);
int32_t JS_ToNumber(RValue* out, const RValue* value, bool wantInt64);
int32_t JS_ToString(RValue* out, const RValue* value);
bool JS_ToBoolean(const RValue* value);
int32_t JS_ToInt32(RValue* out, const RValue* value);
int32_t JS_ToUint32(RValue* out, const RValue* value);
bool JS_IsCallable(const RValue* value);
int32_t JS_AbstractEquals(double* out, const RValue* x, const RValue* y);
int32_t JS_AbstractRelational(RValue* out, const RValue* x, const RValue* y, bool leftFirst);
bool JS_StrictEquals(const RValue* x, const RValue* y);
bool JS_SameValue(const RValue* x, const RValue* y);

// The number a number-like value (number, bool, int32, int64, reference)
// stands for; other kinds read their real field.
inline double JS_NumericValue(const RValue* v) {
  switch (v->Kind()) {
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32;
    case VALUE_INT64:
      return static_cast<double>(v->i64);
    default:
      return v->real;
  }
}

// The text form of a struct: "{ name : value, ... }".
void Struct_ToString(RValue* result, KKObjectBase* object);
// The same as a builtin (the "toString" of the Object and struct prototypes).
void Struct_ToStringBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
