#pragma once
// Conversions of values to native bool, integers, floats and pointers, with
// the text parsers beneath them. Errors go through Error_Report; when the
// report returns (errors suppressed) the result is false or 0, or for a
// string that does not parse, what the parser gave.
#include <cstdint>

#include "core/values/value.h"

bool RValue_AsBool(const RValue* v);
int32_t RValue_AsInt32(const RValue* v);
int64_t RValue_AsInt64(const RValue* v);
double RValue_AsReal(const RValue* v);
int64_t RValue_AsPointer(const RValue* v);

// The compiled scripts' copies.
inline int32_t RValue_AsInt32_Inline(const RValue* v) {
  return RValue_AsInt32(v);
}
inline int64_t RValue_AsInt64_Inline(const RValue* v) {
  return RValue_AsInt64(v);
}
inline bool RValue_AsBool_Inline(const RValue* v) {
  return RValue_AsBool(v);
}
inline double RValue_AsReal_Inline(const RValue* v) {
  return (v->kind & RVALUE_KIND_MASK) == VALUE_REAL ? v->real : RValue_AsReal(v);
}

// Truncation toward zero; NaN and values outside the range give the most
// negative integer.
inline int32_t Real_Trunc32(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}
int64_t Real_Trunc64(double d);

// Text parsers: each returns whether text was consumed.
// "0b" then base-2 digits; else strtod; else "ref " then strtod.
bool String_ToNumber(const char* text, double* out);
// A number > 0.5, or "true" / "false" in any case.
bool String_ToBool(const char* text, bool* out);
// Base 2 after "0b", else base 10; saturates at the type's range; out holds
// what the conversion gave even on failure.
bool String_ToInt32(const char* text, int32_t* out);
bool String_ToInt64(const char* text, int64_t* out);

// As the parsers; on failure set *failed and, when report is set, report.
bool String_ToBoolChecked(const char* text, bool report, bool* failed);
double String_ToRealChecked(const char* text, bool report, bool* failed);
int64_t String_ToInt64Checked(const char* text, bool report, bool* failed);
