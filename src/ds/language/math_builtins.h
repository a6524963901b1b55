#pragma once
// The numeric builtins of the math module and the entry points through
// which compiled scripts reach the hottest of them without the builtin
// table. Rows marked single precision compute in float, as the game's
// numbers were tuned against them.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/values/value.h"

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
TQL_BuiltinSignature F_Math_abs, F_Math_round, F_Math_floor, F_Math_ceil, F_Math_sign, F_Math_frac,
    F_Math_sqrt, F_Math_sqr, F_Math_exp, F_Math_ln, F_Math_log2, F_Math_log10, F_Math_sin, F_Math_cos,
    F_Math_tan, F_Math_arcsin, F_Math_arccos, F_Math_arctan, F_Math_arctan2, F_Math_dsin, F_Math_dcos,
    F_Math_dtan, F_Math_darcsin, F_Math_darccos, F_Math_darctan, F_Math_darctan2, F_Math_degtorad,
    F_Math_radtodeg, F_Math_power, F_Math_logn, F_Math_min, F_Math_max, F_Math_mean, F_Math_median,
    F_Math_clamp, F_Math_lerp, F_Math_point_distance, F_Math_point_direction, F_Math_lengthdir_x,
    F_Math_lengthdir_y, F_Math_point_distance_3d, F_Math_dot_product, F_Math_dot_product_normalised,
    F_Math_dot_product_3d, F_Math_dot_product_3d_normalised, F_Math_math_set_epsilon, F_Math_math_get_epsilon,
    F_Math_angle_difference;
