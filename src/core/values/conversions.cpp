#include "core/values/conversions.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/errors/error.h"
#include "core/values/js_conversions.h"

int64_t Real_Trunc64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// ---- Text parsers -----------------------------------------------------------

namespace {

bool HasBinaryPrefix(const char* text) {
  return text[0] == '0' && text[1] == 'b';
}

template <typename T>
bool ParseInteger(const char* text, T* out, T low, T high) {
  int base = HasBinaryPrefix(text) ? 2 : 10;
  const char* start = base == 2 ? text + 2 : text;
  char* end = nullptr;
  long long n = std::strtoll(start, &end, base);
  *out = n < low ? low : (n > high ? high : static_cast<T>(n));
  return end != start;
}

}  // namespace

bool String_ToNumber(const char* text, double* out) {
  char* end = nullptr;
  if (HasBinaryPrefix(text)) {
    long long bits = std::strtoll(text + 2, &end, 2);
    *out = static_cast<double>(bits);
    return end != text + 2;
  }
  *out = std::strtod(text, &end);
  if (end != text) return true;
  if (text[0] == 'r' && text[1] == 'e' && text[2] == 'f' && text[3] == ' ') {
    *out = std::strtod(text + 4, &end);
    return end != text + 4;
  }
  return false;
}

bool String_ToBool(const char* text, bool* out) {
  double d;
  if (String_ToNumber(text, &d)) {
    *out = d > 0.5;
    return true;
  }
  if (strcasecmp(text, "true") == 0) {
    *out = true;
    return true;
  }
  if (strcasecmp(text, "false") == 0) {
    *out = false;
    return true;
  }
  return false;
}

bool String_ToInt32(const char* text, int32_t* out) {
  return ParseInteger<int32_t>(text, out, INT32_MIN, INT32_MAX);
}

bool String_ToInt64(const char* text, int64_t* out) {
  return ParseInteger<int64_t>(text, out, INT64_MIN, INT64_MAX);
}

bool String_ToBoolChecked(const char* text, bool report, bool* failed) {
  bool b = false;
  if (String_ToBool(text, &b)) return b;
  *failed = true;
  if (report) Error_Report("unable to convert string \"%s\" to bool", text);
  return false;
}

double String_ToRealChecked(const char* text, bool report, bool* failed) {
  double d = 0;
  if (String_ToNumber(text, &d)) return d;
  *failed = true;
  if (report) Error_Report("unable to convert string \"%s\" to float", text);
  return 0;
}

int64_t String_ToInt64Checked(const char* text, bool report, bool* failed) {
  int64_t n = 0;
  if (String_ToInt64(text, &n)) return n;
  *failed = true;
  if (report) Error_Report("unable to convert string \"%s\" to int64", text);
  return n;
}

// ---- Conversions of values ----------------------------------------------------

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

// A string value with no text converts to false / 0 without a message.
const char* TextOrNull(const RValue* v) {
  return v->str ? v->str->text : nullptr;
}

// A struct converts through its number value ("valueOf").
RValue StructNumber(const RValue* v) {
  RValue n;
  RValue_ConstructFromReal(&n, 0);
  JS_ToNumber(&n, v, false);
  return n;
}

}  // namespace

bool RValue_AsBool(const RValue* v) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return v->real > 0.5;
    case VALUE_STRING: {
      const char* text = TextOrNull(v);
      bool b = false;
      if (!text) return false;
      if (String_ToBool(text, &b)) return b;
      Error_Report("unable to convert string \"%s\" to bool", text);
      return false;
    }
    case VALUE_ARRAY:
      Error_Report("bool argument is array");
      return false;
    case VALUE_PTR:
    case VALUE_OBJECT:
      return v->ptr != nullptr;
    case VALUE_UNDEFINED:
      return false;
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32 > 0;
    case VALUE_INT64:
      return v->i64 > 0;
    case VALUE_UNSET:
      Error_Report("bool argument is unset");
      return false;
    default:
      Error_Report("bool argument incorrect type %d", KindOf(v));
      return false;
  }
}

int32_t RValue_AsInt32(const RValue* v) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return Real_Trunc32(v->real);
    case VALUE_STRING: {
      const char* text = TextOrNull(v);
      int32_t n = 0;
      if (!text) return 0;
      if (!String_ToInt32(text, &n)) Error_Report("unable to convert string \"%s\" to integer", text);
      return n;
    }
    case VALUE_ARRAY:
      Error_Report("I32 argument is array");
      return 0;
    case VALUE_PTR:
    case VALUE_INT64:
      return static_cast<int32_t>(v->i64);
    case VALUE_UNDEFINED:
      Error_Report("I32 argument is undefined");
      return 0;
    case VALUE_OBJECT: {
      RValue n = StructNumber(v);
      return RValue_AsInt32(&n);
    }
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32;
    case VALUE_UNSET:
      Error_Report("I32 argument is unset");
      return 0;
    default:
      Error_Report("I32 argument incorrect type %d", KindOf(v));
      return 0;
  }
}

namespace {

int64_t RealToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (std::isinf(d)) return d > 0 ? INT64_MAX : INT64_MIN;
  return Real_Trunc64(d);
}

}  // namespace

int64_t RValue_AsInt64(const RValue* v) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return RealToInt64(v->real);
    case VALUE_STRING: {
      const char* text = TextOrNull(v);
      int64_t n = 0;
      if (!text) return 0;
      if (!String_ToInt64(text, &n)) Error_Report("unable to convert string \"%s\" to int64", text);
      return n;
    }
    case VALUE_ARRAY:
      Error_Report("INT64 argument is array");
      return 0;
    case VALUE_PTR:
    case VALUE_INT64:
      return v->i64;
    case VALUE_UNDEFINED:
      Error_Report("I64 argument is undefined");
      return 0;
    case VALUE_OBJECT: {
      RValue n = StructNumber(v);
      return RValue_AsInt64(&n);
    }
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32;
    case VALUE_UNSET:
      Error_Report("I64 argument is unset");
      return 0;
    default:
      Error_Report("I64 argument incorrect type %d", KindOf(v));
      return 0;
  }
}

double RValue_AsReal(const RValue* v) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return v->real;
    case VALUE_STRING: {
      const char* text = TextOrNull(v);
      double d = 0;
      if (!text) return 0;
      if (String_ToNumber(text, &d)) return d;
      Error_Report("unable to convert string \"%s\" to number", text);
      return 0;
    }
    case VALUE_OBJECT: {
      RValue n = StructNumber(v);
      return RValue_AsReal(&n);
    }
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32;
    case VALUE_INT64:
      return static_cast<double>(v->i64);
    case VALUE_UNSET:
      Error_Report("REAL argument is unset");
      return 0;
    default:
      Error_Report("REAL argument incorrect type %s", RValue_KindName(v));
      return 0;
  }
}

int64_t RValue_AsPointer(const RValue* v) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return Real_Trunc64(v->real);
    case VALUE_STRING: {
      const char* text = TextOrNull(v);
      return text ? static_cast<int64_t>(std::strtoull(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64:
      return v->i64;
    case VALUE_UNDEFINED:
      Error_Report("PTR argument is undefined");
      return 0;
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32;
    case VALUE_UNSET:
      Error_Report("PTR argument is unset");
      return 0;
    default:
      Error_Report("PTR argument incorrect type %d", KindOf(v));
      return 0;
  }
}
