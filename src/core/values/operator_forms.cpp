// Two-operand and native-operand forms of the operators, the comparisons and
// string repetition.
#include <climits>
#include <cstring>

#include "core/errors/error.h"
#include "core/values/conversions.h"
#include "core/values/operators.h"
#include "core/values/value_compare.h"

namespace {

// result = a counted copy of left; right is copied first when it is the
// result itself, so that it survives the overwrite.
template <typename Op>
RValue* Binary(RValue* result, const RValue* left, const RValue* right, Op op) {
  RValue rightCopy;
  if (result == right) {
    rightCopy = *right;
    right = &rightCopy;
  }
  if (result != left) RValue_CopyAssign(result, left);
  return op(result, right);
}

RValue Number(double d) {
  RValue v;
  RValue_ConstructFromReal(&v, d);
  return v;
}

}  // namespace

RValue* RValue_Add(RValue* r, const RValue* a, const RValue* b) {
  return Binary(r, a, b, RValue_AddAssign);
}
RValue* RValue_Sub(RValue* r, const RValue* a, const RValue* b) {
  return Binary(r, a, b, RValue_SubAssign);
}
RValue* RValue_Mul(RValue* r, const RValue* a, const RValue* b) {
  return Binary(r, a, b, RValue_MulAssign);
}
RValue* RValue_Div(RValue* r, const RValue* a, const RValue* b) {
  return Binary(r, a, b, RValue_DivAssign);
}
RValue* RValue_Mod(RValue* r, const RValue* a, const RValue* b) {
  return Binary(r, a, b, RValue_ModAssign);
}

RValue* RValue_AddInt(RValue* result, const RValue* left, int32_t i) {
  if (result != left) RValue_CopyAssign(result, left);
  return RValue_AddAssignInt(result, i);
}

// The constant becomes a number first, so int32 - int gives a number while
// int32 + int stays an int32.
RValue* RValue_SubInt(RValue* result, const RValue* left, int32_t i) {
  RValue n = Number(i);
  return Binary(result, left, &n, RValue_SubAssign);
}
RValue* RValue_MulInt(RValue* result, const RValue* left, int32_t i) {
  RValue n = Number(i);
  return Binary(result, left, &n, RValue_MulAssign);
}
RValue* RValue_MulReal(RValue* result, const RValue* left, double x) {
  RValue n = Number(x);
  return Binary(result, left, &n, RValue_MulAssign);
}
RValue* RValue_DivReal(RValue* result, const RValue* left, double x) {
  RValue n = Number(x);
  return Binary(result, left, &n, RValue_DivAssign);
}

namespace {

template <typename Op>
RValue* FromNumber(RValue* result, double x, const RValue* right, Op op) {
  RValue n = Number(x);
  return Binary(result, &n, right, op);
}

}  // namespace

RValue* RValue_IntAdd(RValue* r, int32_t i, const RValue* b) {
  return FromNumber(r, i, b, RValue_AddAssign);
}
RValue* RValue_IntSub(RValue* r, int32_t i, const RValue* b) {
  return FromNumber(r, i, b, RValue_SubAssign);
}
RValue* RValue_IntMul(RValue* r, int32_t i, const RValue* b) {
  return FromNumber(r, i, b, RValue_MulAssign);
}
RValue* RValue_RealAdd(RValue* r, double x, const RValue* b) {
  return FromNumber(r, x, b, RValue_AddAssign);
}
RValue* RValue_RealMul(RValue* r, double x, const RValue* b) {
  return FromNumber(r, x, b, RValue_MulAssign);
}
RValue* RValue_RealDiv(RValue* r, double x, const RValue* b) {
  return FromNumber(r, x, b, RValue_DivAssign);
}

RValue* RValue_PostIncrement(RValue* result, RValue* v) {
  if (result != v) RValue_CopyAssign(result, v);
  RValue_PreIncrement(v);
  return result;
}

namespace {

int32_t Compare(const RValue* left, const RValue* right, bool report) {
  return RValue_Compare(left, right, Math_Epsilon(), report);
}

int32_t CompareInt(const RValue* left, int32_t i, bool report) {
  RValue n = Number(i);
  return Compare(left, &n, report);
}

}  // namespace

bool RValue_Equal(const RValue* a, const RValue* b) {
  return Compare(a, b, false) == 0;
}
bool RValue_NotEqual(const RValue* a, const RValue* b) {
  return Compare(a, b, false) != 0;
}
bool RValue_Less(const RValue* a, const RValue* b) {
  int32_t r = Compare(a, b, true);
  return r != -2 && r < 0;
}
bool RValue_LessEqual(const RValue* a, const RValue* b) {
  int32_t r = Compare(a, b, true);
  return r != -2 && r <= 0;
}
bool RValue_Greater(const RValue* a, const RValue* b) {
  int32_t r = Compare(a, b, true);
  return r != -2 && r > 0;
}
bool RValue_GreaterEqual(const RValue* a, const RValue* b) {
  int32_t r = Compare(a, b, true);
  return r != -2 && r >= 0;
}
bool RValue_EqualInt(const RValue* a, int32_t i) {
  return CompareInt(a, i, false) == 0;
}
bool RValue_NotEqualInt(const RValue* a, int32_t i) {
  return CompareInt(a, i, false) != 0;
}
bool RValue_LessInt(const RValue* a, int32_t i) {
  int32_t r = CompareInt(a, i, true);
  return r != -2 && r < 0;
}
bool RValue_LessEqualInt(const RValue* a, int32_t i) {
  int32_t r = CompareInt(a, i, true);
  return r != -2 && r <= 0;
}
bool RValue_GreaterInt(const RValue* a, int32_t i) {
  int32_t r = CompareInt(a, i, true);
  return r != -2 && r > 0;
}
bool RValue_GreaterEqualInt(const RValue* a, int32_t i) {
  int32_t r = CompareInt(a, i, true);
  return r != -2 && r >= 0;
}

// A repetition whose text would pass 2 GiB is reported instead of being
// built: the builder's sizes are 32-bit.
void RValue_RepeatString(RValue* count, const RValue* text) {
  const char* piece = "";
  if ((text->kind & RVALUE_KIND_MASK) == VALUE_STRING && text->str) piece = text->str->text;
  int32_t n = RValue_AsInt32(count);
  TextBuilder builder;
  size_t length = piece ? std::strlen(piece) : 0;
  if (piece && n > 0 && length > 0 && length * static_cast<size_t>(n) >= INT_MAX / 2) {
    Error_Report("out of memory: string of %zu bytes", length * static_cast<size_t>(n));
    n = 0;
  }
  for (int32_t i = 0; piece && i < n; ++i) TextBuilder_Append(&builder, piece);
  RValue_AssignUndefined(count);
  RValue_SetString(count, builder.data ? builder.data : "");
  TextBuilder_Free(&builder);
}
