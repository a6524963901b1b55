#pragma once
// The meaning of the script operators for every pair of value kinds:
// compound assignment, their two-operand forms, the forms with a native int
// or double on one side, and the six comparisons.
#include <cmath>
#include <cstdint>

#include "core/values/value.h"

// The comparison epsilon (1e-05 at start; math_set_epsilon changes it).
extern constinit double g_mathEpsilon;
inline double& Math_Epsilon() {
  return g_mathEpsilon;
}
// What math_set_epsilon does: values in [0, 1) are taken, 0 becoming 1e-11.
void Math_SetEpsilon(double epsilon);

// a when b <= 0 or a already lies in [0, b), else a wrapped into [0, b).
inline float FmodPositive(float a, float b) {
  if (b <= 0 || (a >= 0 && a < b)) return a;
  return std::fmod(std::fmod(a, b) + b, b);
}

RValue* RValue_AddAssign(RValue* left, const RValue* right);
RValue* RValue_SubAssign(RValue* left, const RValue* right);
RValue* RValue_MulAssign(RValue* left, const RValue* right);
RValue* RValue_DivAssign(RValue* left, const RValue* right);
RValue* RValue_ModAssign(RValue* left, const RValue* right);
RValue* RValue_AddAssignInt(RValue* left, int32_t i);
RValue* RValue_AddAssignReal(RValue* left, double x);
RValue* RValue_PreIncrement(RValue* v);
RValue* RValue_PreDecrement(RValue* v);

RValue* RValue_Add(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Sub(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Mul(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Div(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Mod(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_AddInt(RValue* result, const RValue* left, int32_t i);
RValue* RValue_SubInt(RValue* result, const RValue* left, int32_t i);
RValue* RValue_MulInt(RValue* result, const RValue* left, int32_t i);
RValue* RValue_MulReal(RValue* result, const RValue* left, double x);
RValue* RValue_DivReal(RValue* result, const RValue* left, double x);
RValue* RValue_IntAdd(RValue* result, int32_t i, const RValue* right);
RValue* RValue_IntSub(RValue* result, int32_t i, const RValue* right);
RValue* RValue_IntMul(RValue* result, int32_t i, const RValue* right);
RValue* RValue_RealAdd(RValue* result, double x, const RValue* right);
RValue* RValue_RealMul(RValue* result, double x, const RValue* right);
RValue* RValue_RealDiv(RValue* result, double x, const RValue* right);
RValue* RValue_PostIncrement(RValue* result, RValue* v);

bool RValue_Equal(const RValue* left, const RValue* right);
bool RValue_NotEqual(const RValue* left, const RValue* right);
bool RValue_Less(const RValue* left, const RValue* right);
bool RValue_LessEqual(const RValue* left, const RValue* right);
bool RValue_Greater(const RValue* left, const RValue* right);
bool RValue_GreaterEqual(const RValue* left, const RValue* right);
bool RValue_EqualInt(const RValue* left, int32_t i);
bool RValue_NotEqualInt(const RValue* left, int32_t i);
bool RValue_LessInt(const RValue* left, int32_t i);
bool RValue_LessEqualInt(const RValue* left, int32_t i);
bool RValue_GreaterInt(const RValue* left, int32_t i);
bool RValue_GreaterEqualInt(const RValue* left, int32_t i);

// count becomes a string holding text's text count times.
void RValue_RepeatString(RValue* count, const RValue* text);
void RValue_ReportOperatorTypeError(const char* operatorText, const RValue* left, const RValue* right);
