#include "core/code/builtin_args.h"

#include <cstring>

#include "core/errors/error.h"
#include "core/memory/runtime_memory.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "core/values/js_conversions.h"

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

// Kinds 0, 13, 7, 15 and 10: the ones the numeric readers take as they are.
bool IsNumberKind(uint32_t k) {
  return k == VALUE_REAL || k == VALUE_BOOL || k == VALUE_INT32 || k == VALUE_REF || k == VALUE_INT64;
}

bool NumberOf(const RValue* v, double* out) {
  if (!IsNumberKind(KindOf(v))) return false;
  *out = JS_NumericValue(v);
  return true;
}

// Numbers and bools truncate toward zero.
bool Int64Of(const RValue* v, int64_t* out) {
  switch (KindOf(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      *out = Real_Trunc64(v->real);
      return true;
    case VALUE_INT32:
    case VALUE_REF:
      *out = v->i32;
      return true;
    case VALUE_INT64:
      *out = v->i64;
      return true;
    default:
      return false;
  }
}

// The low 32 bits of the integer; a negative number may instead take its
// int32 truncation (INT32_MIN when out of range).
bool Low32Of(const RValue* v, uint32_t* out, bool negativeAsTrunc32) {
  int64_t n;
  if (!Int64Of(v, &n)) return false;
  uint32_t k = KindOf(v);
  bool negativeNumber = (k == VALUE_REAL || k == VALUE_BOOL) && v->real < 0;
  *out = negativeAsTrunc32 && negativeNumber ? static_cast<uint32_t>(Real_Trunc32(v->real))
                                             : static_cast<uint32_t>(static_cast<uint64_t>(n));
  return true;
}

// Argument i read by `read` (one of the ...Of above), after numeric text or a
// struct has become its number; a kind `read` refuses reports the type error
// and gives 0.
template <typename T, typename Read>
T GetNumeric(const RValue* args, int32_t i, bool allowMinus, bool wantInt64, const char* expecting,
             Read read) {
  const RValue* v = &args[i];
  RValue number;
  if (ConvertsThroughNumber(v, allowMinus)) {
    number = ToNumber(v, wantInt64);
    v = &number;
  }
  T out = 0;
  if (read(v, &out)) return out;
  ReportType(args, i, expecting);
  return 0;
}

uint32_t GetLow32(const RValue* args, int32_t i, bool negativeAsTrunc32, const char* expecting) {
  return GetNumeric<uint32_t>(args, i, false, false, expecting, [=](const RValue* v, uint32_t* out) {
    return Low32Of(v, out, negativeAsTrunc32);
  });
}

}  // namespace

double Arg_GetReal(const RValue* args, int32_t i) {
  return GetNumeric<double>(args, i, false, false, "expecting a Number (KKGR)", NumberOf);
}

float Arg_GetFloat(const RValue* args, int32_t i) {
  return static_cast<float>(GetNumeric<double>(args, i, true, false, "expecting a Number (KKGF)", NumberOf));
}

int32_t Arg_GetInt32(const RValue* args, int32_t i) {
  return static_cast<int32_t>(GetLow32(args, i, false, "expecting a Number (KKGI32)"));
}

uint32_t Arg_GetUInt32(const RValue* args, int32_t i) {
  return GetLow32(args, i, true, "expecting a Number (KKGU32)");
}

int64_t Arg_GetInt64(const RValue* args, int32_t i) {
  return GetNumeric<int64_t>(args, i, false, true, "expecting a Number", Int64Of);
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
