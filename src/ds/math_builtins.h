#pragma once
// The numeric builtins of the math module and the entry points through
// which compiled scripts reach the hottest of them without the builtin
// table. Rows marked single precision compute in float, as the game's
// numbers were tuned against them.
#include <cstdint>

#include "core/builtin_table.h"
#include "core/value.h"

// Direct entry points: each computes exactly what its builtin computes.
double ScriptMath_Abs(double x);
double ScriptMath_Cos(double x);
double ScriptMath_DegToRad(double x);
double ScriptMath_Sign(double x);
float ScriptMath_LengthDirX(float length, float direction);
float ScriptMath_LengthDirY(float length, float direction);
float ScriptMath_PointDirection(float x1, float y1, float x2, float y2);
RValue* ScriptMath_Max(RValue* result, int count, RValue** values);
RValue* ScriptMath_Min(RValue* result, int count, RValue** values);

// Sorts n doubles ascending by the sign of their difference (a NaN
// difference sorts after), as median orders its arguments.
void Math_SortForMedian(double* values, int32_t n);

// The builtins themselves, in the order the module registers them.
#define KK_MATH_BUILTINS(X)                                                                           \
  X(abs) X(round) X(floor) X(ceil) X(sign) X(frac) X(sqrt) X(sqr) X(exp) X(ln) X(log2) X(log10)       \
  X(sin) X(cos) X(tan) X(arcsin) X(arccos) X(arctan) X(arctan2) X(dsin) X(dcos) X(dtan) X(darcsin)    \
  X(darccos) X(darctan) X(darctan2) X(degtorad) X(radtodeg) X(power) X(logn) X(min) X(max) X(mean)    \
  X(median) X(clamp) X(lerp) X(point_distance) X(point_direction) X(lengthdir_x) X(lengthdir_y)       \
  X(point_distance_3d) X(dot_product) X(dot_product_normalised) X(dot_product_3d)                     \
  X(dot_product_3d_normalised) X(math_set_epsilon) X(math_get_epsilon) X(angle_difference)

#define KK_DECLARE_MATH_BUILTIN(name) \
  void F_Math_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
KK_MATH_BUILTINS(KK_DECLARE_MATH_BUILTIN)
#undef KK_DECLARE_MATH_BUILTIN
