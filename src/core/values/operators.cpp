#include "core/values/operators.h"

#include <cmath>
#include <cstdio>

#include "core/errors/error.h"
#include "core/values/conversions.h"

constinit double g_mathEpsilon = 1e-05;

void Math_SetEpsilon(double epsilon) {
  if (epsilon >= 0 && epsilon < 1) Math_Epsilon() = epsilon == 0 ? 1e-11 : epsilon;
}

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

// right's number: the payload of a number, else the reporting conversion.
double Num(const RValue* right) {
  return KindOf(right) == VALUE_REAL ? right->real : RValue_AsReal(right);
}

// Kind changes keep the flags word; only the payload and kind are written.
void SetNumber(RValue* v, double d) {
  RValue_Release(v);
  v->real = d;
  v->kind = VALUE_REAL;
}
void SetInt32(RValue* v, int32_t i) {
  v->i64 = 0;
  v->i32 = i;
  v->kind = VALUE_INT32;
}
void SetInt64(RValue* v, int64_t i) {
  v->i64 = i;
  v->kind = VALUE_INT64;
}

// Integer arithmetic wraps at its width.
int32_t Wrap32(int64_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}
int64_t Add64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// The most negative integer divided by -1 wraps to itself; its remainder is 0.
int64_t Div64(int64_t a, int64_t b) {
  return b == -1 ? Sub64(0, a) : a / b;
}
int64_t Rem64(int64_t a, int64_t b) {
  return b == -1 ? 0 : a % b;
}

RValue NumberValue(double d) {
  RValue v;
  RValue_ConstructFromReal(&v, d);
  return v;
}

void AddStrings(RValue* left, const RValue* right) {
  CountedString* joined = CountedString_Join(left->str, right->str);
  RValue_AssignUndefined(left);
  left->str = joined;
  left->kind = VALUE_STRING;
}

}  // namespace

void RValue_ReportOperatorTypeError(const char* operatorText, const RValue* left, const RValue* right) {
  char* lhs = RValue_ToText(left);
  char* rhs = RValue_ToText(right);
  char message[1100];
  std::snprintf(message, sizeof message, "invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)",
                operatorText, lhs ? lhs : "", static_cast<int>(KindOf(left)), rhs ? rhs : "",
                static_cast<int>(KindOf(right)));
  String_Free(lhs);
  String_Free(rhs);
  Error_ReportText(message);
}

RValue* RValue_AddAssign(RValue* left, const RValue* right) {
  uint32_t kr = KindOf(right);
  switch (KindOf(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      left->real += Num(right);
      break;
    case VALUE_STRING:
      if (kr == VALUE_STRING) {
        AddStrings(left, right);
      } else {
        Error_Report("unable to add a number to string");
      }
      break;
    case VALUE_INT32:
      if (kr == VALUE_REAL) {
        SetNumber(left, left->i32 + right->real);
      } else if (kr == VALUE_INT64) {
        SetInt64(left, Add64(left->i32, right->i64));
      } else {
        int32_t r = RValue_AsInt32(right);
        SetInt32(left, Wrap32(int64_t{left->i32} + r));
      }
      break;
    case VALUE_INT64:
      if (kr == VALUE_REAL) {
        SetNumber(left, static_cast<double>(left->i64) + right->real);
      } else {
        SetInt64(left, Add64(left->i64, RValue_AsInt64(right)));
      }
      break;
    default:
      RValue_ReportOperatorTypeError("+=", left, right);
  }
  return left;
}

RValue* RValue_SubAssign(RValue* left, const RValue* right) {
  uint32_t kr = KindOf(right);
  switch (KindOf(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      left->real -= Num(right);
      break;
    case VALUE_STRING: {
      double a = RValue_AsReal(left);
      SetNumber(left, a - Num(right));
      break;
    }
    case VALUE_INT32:
      if (kr == VALUE_REAL) {
        SetNumber(left, left->i32 - right->real);
      } else if (kr == VALUE_INT64) {
        SetInt64(left, Sub64(left->i32, right->i64));
      } else {
        int32_t r = RValue_AsInt32(right);
        SetInt32(left, Wrap32(int64_t{left->i32} - r));
      }
      break;
    case VALUE_INT64:
      if (kr == VALUE_REAL) {
        SetNumber(left, static_cast<double>(left->i64) - right->real);
      } else {
        SetInt64(left, Sub64(left->i64, RValue_AsInt64(right)));
      }
      break;
    default:
      RValue_ReportOperatorTypeError("-=", left, right);
  }
  return left;
}

RValue* RValue_MulAssign(RValue* left, const RValue* right) {
  uint32_t kr = KindOf(right);
  uint32_t word = left->kind;
  if ((word == VALUE_REAL || word == VALUE_INT32 || word == VALUE_INT64 || word == VALUE_BOOL) &&
      kr == VALUE_STRING) {
    RValue_RepeatString(left, right);
    return left;
  }
  switch (KindOf(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      left->real *= Num(right);
      break;
    case VALUE_INT32:
      if (kr == VALUE_INT32) {
        SetInt32(left, Wrap32(int64_t{left->i32} * right->i32));
      } else if (kr == VALUE_INT64) {
        SetInt64(left, Mul64(left->i32, right->i64));
      } else {
        SetNumber(left, left->i32 * Num(right));
      }
      break;
    case VALUE_INT64:
      if (kr == VALUE_INT32) {
        SetInt64(left, Mul64(left->i64, right->i32));
      } else if (kr == VALUE_INT64) {
        SetInt64(left, Mul64(left->i64, right->i64));
      } else {
        SetNumber(left, static_cast<double>(left->i64) * Num(right));
      }
      break;
    default:
      RValue_ReportOperatorTypeError("*=", left, right);
  }
  return left;
}

RValue* RValue_DivAssign(RValue* left, const RValue* right) {
  uint32_t kr = KindOf(right);
  switch (KindOf(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      if (kr == VALUE_PTR) {
        RValue_ReportOperatorTypeError("/=", left, right);
      } else {
        left->real /= Num(right);
      }
      break;
    case VALUE_STRING: {
      double a = RValue_AsReal(left);
      SetNumber(left, a / Num(right));
      break;
    }
    case VALUE_INT32:
      if (kr == VALUE_INT32 || kr == VALUE_INT64) {
        int64_t d = kr == VALUE_INT32 ? right->i32 : right->i64;
        if (d == 0) {
          Error_Report("divide by zero");
        } else if (kr == VALUE_INT32) {
          SetInt32(left, Wrap32(Div64(left->i32, d)));
        } else {
          SetInt64(left, Div64(left->i32, d));
        }
      } else {
        SetNumber(left, left->i32 / Num(right));
      }
      break;
    case VALUE_INT64:
      if (kr == VALUE_PTR) {
        RValue_ReportOperatorTypeError("/=", left, right);
      } else if (kr == VALUE_INT32 || kr == VALUE_INT64) {
        int64_t d = kr == VALUE_INT32 ? right->i32 : right->i64;
        if (d == 0) {
          Error_Report("divide by zero");
        } else {
          SetInt64(left, Div64(left->i64, d));
        }
      } else {
        SetNumber(left, static_cast<double>(left->i64) / Num(right));
      }
      break;
    default:
      RValue_ReportOperatorTypeError("/=", left, right);
  }
  return left;
}

namespace {

// The divisor of a floating remainder; 0 and NaN are reported (the remainder
// is then NaN).
double ModDivisor(const RValue* right) {
  double d = Num(right);
  if (d == 0 || std::isnan(d)) Error_Report("unable to mod by 0");
  return d;
}

}  // namespace

RValue* RValue_ModAssign(RValue* left, const RValue* right) {
  uint32_t kr = KindOf(right);
  uint32_t kl = KindOf(left);
  bool numeric = kl == VALUE_REAL || kl == VALUE_BOOL || kl == VALUE_INT32 || kl == VALUE_INT64;
  if (numeric && kr == VALUE_PTR) {
    RValue_ReportOperatorTypeError("%=", left, right);
    return left;
  }
  bool intRight = kr == VALUE_INT32 || kr == VALUE_INT64;
  if ((kl == VALUE_INT32 || kl == VALUE_INT64) && intRight) {
    int64_t d = kr == VALUE_INT32 ? right->i32 : right->i64;
    if (d == 0) {
      Error_Report("unable to mod by 0");
    } else if (kl == VALUE_INT32 && kr == VALUE_INT32) {
      SetInt32(left, Wrap32(Rem64(left->i32, d)));
    } else {
      SetInt64(left, Rem64(kl == VALUE_INT32 ? left->i32 : left->i64, d));
    }
    return left;
  }
  switch (kl) {
    case VALUE_REAL:
    case VALUE_BOOL:
      left->real = std::fmod(left->real, ModDivisor(right));
      break;
    case VALUE_STRING: {
      double a = RValue_AsReal(left);
      SetNumber(left, std::fmod(a, ModDivisor(right)));
      break;
    }
    case VALUE_INT32:
      SetNumber(left, std::fmod(left->i32, ModDivisor(right)));
      break;
    case VALUE_INT64:
      SetNumber(left, std::fmod(static_cast<double>(left->i64), ModDivisor(right)));
      break;
    default:
      RValue_ReportOperatorTypeError("%=", left, right);
  }
  return left;
}

namespace {

RValue* Step(RValue* v, int delta, const char* operatorText) {
  switch (KindOf(v)) {
    case VALUE_REAL:
      v->real += delta;
      break;
    case VALUE_BOOL:
      // ++ turns a bool into a number; -- leaves it a bool.
      v->real += delta;
      if (delta > 0) v->kind = VALUE_REAL;
      break;
    case VALUE_STRING:
      SetNumber(v, RValue_AsReal(v) + delta);
      break;
    case VALUE_INT32:
      SetInt32(v, Wrap32(int64_t{v->i32} + delta));
      break;
    case VALUE_INT64:
      SetInt64(v, Add64(v->i64, delta));
      break;
    default: {
      RValue one = NumberValue(1);
      RValue_ReportOperatorTypeError(operatorText, v, &one);
    }
  }
  return v;
}

}  // namespace

RValue* RValue_PreIncrement(RValue* v) {
  return Step(v, 1, "++");
}
RValue* RValue_PreDecrement(RValue* v) {
  return Step(v, -1, "--");
}

RValue* RValue_AddAssignInt(RValue* left, int32_t i) {
  switch (KindOf(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      left->real += i;
      break;
    case VALUE_STRING:
      Error_Report("unable to add a number to string");
      break;
    case VALUE_INT32:
      SetInt32(left, Wrap32(int64_t{left->i32} + i));
      break;
    case VALUE_INT64:
      SetInt64(left, Add64(left->i64, i));
      break;
    default: {
      RValue right = NumberValue(i);
      RValue_ReportOperatorTypeError("+=", left, &right);
    }
  }
  return left;
}

RValue* RValue_AddAssignReal(RValue* left, double x) {
  switch (left->kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      left->real += x;
      break;
    case VALUE_STRING:
      Error_Report("unable to add a number to string");
      break;
    case VALUE_INT32:
      SetNumber(left, left->i32 + x);
      break;
    case VALUE_INT64:
      SetNumber(left, static_cast<double>(left->i64) + x);
      break;
    default: {
      RValue right = NumberValue(x);
      RValue_ReportOperatorTypeError("+=", left, &right);
    }
  }
  return left;
}
