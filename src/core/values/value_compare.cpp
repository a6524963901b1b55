#include "core/values/value_compare.h"

#include <cstring>

#include "core/errors/error.h"
#include "core/values/conversions.h"

// The first rule that fits the pair of kinds decides; the rules run from
// unset values through numbers, integers, strings, references and
// undefined to the catch-all. Only the low 24 bits of a kind count, so the
// nested-structure marks never change a result.

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

bool IsRealOrBool(uint32_t k) {
  return k == VALUE_REAL || k == VALUE_BOOL;
}
bool IsIntLike(uint32_t k) {
  return k == VALUE_INT32 || k == VALUE_REF || k == VALUE_INT64;
}
bool IsScalar(uint32_t k) {
  return IsRealOrBool(k) || IsIntLike(k);
}

template <typename T>
int32_t Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A difference against epsilon with no NaN step: a NaN gives 1.
template <typename T>
int32_t CompareDifference(T d, double epsilon) {
  if (std::fabs(d) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}

// The integer of an int32 or ref (its low 32 bits, signed) or int64.
int64_t IntOf(const RValue* v) {
  return KindOf(v) == VALUE_INT64 ? v->i64 : v->i32;
}

// A bool's double truncated toward zero, as an int32 or int64 side needs it.
int64_t BoolAs(const RValue* boolean, uint32_t otherKind) {
  if (otherKind == VALUE_INT64) return static_cast<int64_t>(boolean->real);
  return static_cast<int32_t>(boolean->real);
}

const char* TextOf(const RValue* v) {
  return v->str && v->str->text ? v->str->text : "";
}

// Number against number-like, and the exact integer pairs.
int32_t CompareScalars(const RValue* a, const RValue* b, double epsilon) {
  uint32_t ka = KindOf(a), kb = KindOf(b);
  if (IsRealOrBool(ka) && IsRealOrBool(kb)) return RValue_CompareReals(a->real, b->real, epsilon);
  if (ka == VALUE_REAL && kb == VALUE_INT64) {
    return CompareDifference(a->real - static_cast<double>(b->i64), epsilon);
  }
  if (ka == VALUE_INT64 && kb == VALUE_REAL) {
    return CompareDifference(static_cast<double>(a->i64) - b->real, epsilon);
  }
  if (ka == VALUE_REAL)
    return CompareDifference(static_cast<float>(a->real) - static_cast<float>(b->i32), epsilon);
  if (kb == VALUE_REAL)
    return CompareDifference(static_cast<float>(a->i32) - static_cast<float>(b->real), epsilon);
  if (ka == VALUE_BOOL) return Sign(BoolAs(a, kb), IntOf(b));
  if (kb == VALUE_BOOL) return Sign(IntOf(a), BoolAs(b, ka));
  if (ka == VALUE_REF && kb == VALUE_REF) return Sign(a->i64, b->i64);
  if ((ka == VALUE_INT32 && kb == VALUE_REF) || (ka == VALUE_REF && kb == VALUE_INT32)) return 1;
  return Sign(IntOf(a), IntOf(b));
}

// A string against a number-like value, the text on the left when textLeft.
// A text that does not convert gives 1 in either order. Against a real the
// difference is left minus right under epsilon, so a NaN gives 1 in either
// order too.
int32_t CompareStringScalar(const char* text, const RValue* other, bool textLeft, double epsilon,
                            bool report) {
  bool failed = false;
  uint32_t k = KindOf(other);
  if (k == VALUE_REAL) {
    double d = String_ToRealChecked(text, report, &failed);
    if (failed) return 1;
    double diff = textLeft ? d - other->real : other->real - d;
    if (std::isnan(diff) && std::isinf(d) && std::isinf(other->real)) return 0;
    return CompareDifference(diff, epsilon);
  }
  int32_t r = 0;
  if (k == VALUE_BOOL) {
    bool b = String_ToBoolChecked(text, report, &failed);
    r = Sign<int32_t>(b ? 1 : 0, static_cast<int32_t>(other->real));
  } else {
    int64_t n = String_ToInt64Checked(text, report, &failed);
    r = k == VALUE_INT64 ? Sign(n, other->i64) : Sign<int32_t>(static_cast<int32_t>(n), other->i32);
  }
  if (failed) return 1;
  return textLeft ? r : -r;
}

bool HasNoText(const RValue* v) {
  return !v->str || !v->str->text;
}

// Byte order as unsigned bytes; a string with no text equals an empty text
// and is unequal (1, in either order) to any other.
int32_t CompareStrings(const RValue* a, const RValue* b) {
  if (HasNoText(a) || HasNoText(b)) return *TextOf(a) == '\0' && *TextOf(b) == '\0' ? 0 : 1;
  int c = std::strcmp(TextOf(a), TextOf(b));  // strcmp orders bytes as unsigned
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t ComparePointers(const void* a, const void* b) {
  if (a == b) return 0;
  return a < b ? 1 : -1;
}

int32_t CompareArrays(const RValue* a, const RValue* b, bool report) {
  uint32_t ka = KindOf(a), kb = KindOf(b);
  if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return a->array && a->array == b->array ? 0 : 1;
  const RValue* array = ka == VALUE_ARRAY ? a : b;
  uint32_t other = ka == VALUE_ARRAY ? kb : ka;
  if (other == VALUE_UNDEFINED) return array->array ? 1 : 0;
  if (IsScalar(other) || other == VALUE_OBJECT) {
    if (report) Error_Report("Illegal array use");
    return 1;
  }
  return ka != VALUE_REAL ? 1 : -1;
}

bool ComparableWithUnset(uint32_t k) {
  return IsScalar(k) || k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_UNSET;
}

}  // namespace

int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool report) {
  uint32_t ka = KindOf(a), kb = KindOf(b);
  if ((ka == VALUE_UNSET && ComparableWithUnset(kb)) || (kb == VALUE_UNSET && ComparableWithUnset(ka))) {
    Error_Report("Cannot compare unset variables");
    return 0;
  }
  if (IsScalar(ka) && IsScalar(kb)) return CompareScalars(a, b, epsilon);
  if (ka == VALUE_STRING && kb == VALUE_STRING) return CompareStrings(a, b);
  if (ka == VALUE_STRING && IsScalar(kb)) return CompareStringScalar(TextOf(a), b, true, epsilon, report);
  if (kb == VALUE_STRING && IsScalar(ka)) return CompareStringScalar(TextOf(b), a, false, epsilon, report);
  if (ka == VALUE_ARRAY || kb == VALUE_ARRAY) return CompareArrays(a, b, report);
  if ((ka == VALUE_PTR && kb == VALUE_PTR) || (ka == VALUE_OBJECT && kb == VALUE_OBJECT)) {
    return ComparePointers(a->ptr, b->ptr);
  }
  if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
  if ((ka == VALUE_UNDEFINED && (IsScalar(kb) || kb == VALUE_OBJECT)) ||
      (kb == VALUE_UNDEFINED && (IsScalar(ka) || ka == VALUE_OBJECT))) {
    return -2;
  }
  return ka != VALUE_REAL ? 1 : -1;
}
