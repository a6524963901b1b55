#include "core/builtin_args.h"

#include <cstring>

#include "core/array.h"
#include "core/conversions.h"
#include "core/error.h"
#include "core/js_conversions.h"
#include "core/method_value.h"
#include "core/runtime_memory.h"
#include "core/scratch_arena.h"

const char* Builtin_CurrentName() {
  return g_CurrentBuiltin && g_CurrentBuiltin->name ? g_CurrentBuiltin->name : "";
}

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

void ReportType(const RValue* args, int32_t i, const char* expecting) {
  Error_Report("%s argument %d incorrect type (%s) %s", Builtin_CurrentName(), i + 1,
               RValue_KindName(&args[i]), expecting);
}

const char* TextOf(const RValue* v) {
  return v->str && v->str->text ? v->str->text : nullptr;
}

// A string whose first character is a decimal digit (for floats also a minus
// sign and a digit).
bool IsNumericText(const RValue* v, bool allowMinus) {
  const char* t = TextOf(v);
  if (!t) return false;
  if (t[0] >= '0' && t[0] <= '9') return true;
  return allowMinus && t[0] == '-' && t[1] >= '0' && t[1] <= '9';
}

// Numeric text and structs become their number (or int64) first.
bool ConvertsThroughNumber(const RValue* v, bool allowMinus) {
  uint32_t k = KindOf(v);
  return k == VALUE_OBJECT || (k == VALUE_STRING && IsNumericText(v, allowMinus));
}

RValue ToNumber(const RValue* v, bool wantInt64) {
  RValue n;
  RValue_ConstructFromReal(&n, 0);
  JS_ToNumber(&n, v, wantInt64);
  return n;
}

// Kinds 0, 13, 7, 15 and 10 as a double; false for the others.
bool NumberOf(const RValue* v, double* out) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      *out = v->real;
      return true;
    case VALUE_INT32:
    case VALUE_REF:
      *out = v->i32;
      return true;
    case VALUE_INT64:
      *out = static_cast<double>(v->i64);
      return true;
    default:
      return false;
  }
}

double GetReal(const RValue* args, int32_t i, bool allowMinus, const char* expecting) {
  const RValue* v = &args[i];
  double d = 0;
  if (ConvertsThroughNumber(v, allowMinus)) {
    RValue n = ToNumber(v, false);
    if (NumberOf(&n, &d)) return d;
  } else if (NumberOf(v, &d)) {
    return d;
  }
  ReportType(args, i, expecting);
  return 0;
}

// The low 32 bits of an integer-like value; false for other kinds.
bool Low32Of(const RValue* v, uint32_t* out, bool negativeAsTrunc32) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      if (negativeAsTrunc32 && v->real < 0) {
        *out = static_cast<uint32_t>(Real_Trunc32(v->real));
      } else {
        *out = static_cast<uint32_t>(static_cast<uint64_t>(Real_Trunc64(v->real)));
      }
      return true;
    case VALUE_INT32:
    case VALUE_REF:
      *out = static_cast<uint32_t>(v->i32);
      return true;
    case VALUE_INT64:
      *out = static_cast<uint32_t>(static_cast<uint64_t>(v->i64));
      return true;
    default:
      return false;
  }
}

uint32_t GetLow32(const RValue* args, int32_t i, bool negativeAsTrunc32, const char* expecting) {
  const RValue* v = &args[i];
  uint32_t n = 0;
  if (ConvertsThroughNumber(v, false)) {
    RValue number = ToNumber(v, false);
    if (Low32Of(&number, &n, negativeAsTrunc32)) return n;
  } else if (Low32Of(v, &n, negativeAsTrunc32)) {
    return n;
  }
  ReportType(args, i, expecting);
  return 0;
}

}  // namespace

double Arg_GetReal(const RValue* args, int32_t i) {
  return GetReal(args, i, false, "expecting a Number (KKGR)");
}

float Arg_GetFloat(const RValue* args, int32_t i) {
  return static_cast<float>(GetReal(args, i, true, "expecting a Number (KKGF)"));
}

int32_t Arg_GetInt32(const RValue* args, int32_t i) {
  return static_cast<int32_t>(GetLow32(args, i, false, "expecting a Number (KKGI32)"));
}

uint32_t Arg_GetUInt32(const RValue* args, int32_t i) {
  return GetLow32(args, i, true, "expecting a Number (KKGU32)");
}

int64_t Arg_GetInt64(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  RValue number;
  if (ConvertsThroughNumber(v, false)) {
    number = ToNumber(v, true);
    v = &number;
  }
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return Real_Trunc64(v->real);
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32;
    case VALUE_INT64:
      return v->i64;
    default:
      ReportType(args, i, "expecting a Number");
      return 0;
  }
}

bool Arg_GetBool(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  switch (KindOf(v)) {
    case VALUE_REAL:
      return v->real > 0.5;
    case VALUE_BOOL:
      return v->real != 0;
    case VALUE_PTR:
    case VALUE_OBJECT:
      return v->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32 > 0;
    case VALUE_INT64:
      return v->i64 > 0;
    case VALUE_UNDEFINED:
      return false;
    default:
      ReportType(args, i, "expecting a Boolean (KKGB)");
      return false;
  }
}

int64_t Arg_GetNumberOrPointer(const RValue* args, int32_t i) {
  const RValue* v = &args[i];
  switch (KindOf(v)) {
    case VALUE_REAL:
      return Real_Trunc64(v->real);
    case VALUE_PTR:
    case VALUE_INT64:
      return v->i64;
    case VALUE_INT32:
    case VALUE_REF:
      return v->i32;
    default:
      ReportType(args, i, "expecting a Number or Pointer");
      return -1;
  }
}

void* Arg_GetPointer(const RValue* args, int32_t i) {
  if (KindOf(&args[i]) == VALUE_PTR) return args[i].ptr;
  ReportType(args, i, "expecting a Pointer");
  return nullptr;
}
