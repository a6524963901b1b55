// The numeric builtins: doubles unless a row says single precision, the
// arc functions' domain check under the comparison epsilon, and the
// aggregates over any number of arguments.
#include "ds/language/math_builtins.h"

#include <cmath>
#include <cstdint>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/memory/small_buffer.h"
#include "core/values/operators.h"
#include "ds/collections/ds_values.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;

using Unary = double (*)(double);

void SetReal(RValue& result, double d) {
  RValue_ConstructFromReal(&result, d);
}

// One double argument in, one double out.
void UnaryReal(RValue& result, RValue* args, Unary f) {
  SetReal(result, f(Arg_GetReal(args, 0)));
}

double Round(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::nearbyint(x);  // the default mode: halves to the even neighbour
  // Through a signed 64-bit integer: beyond its range the value is lost.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return 0;
  return static_cast<double>(static_cast<int64_t>(r));
}

double Sign(double x) {
  if (x < 0 || std::isnan(x)) return -1;
  return x == 0 ? 0 : 1;
}

// x within the epsilon of [-1, 1], clamped onto it; false (after the report)
// outside, NaN included.
bool ArcArgument(double* x, const char* message) {
  double e = Math_Epsilon();
  if (!(*x >= -1 - e && *x <= 1 + e)) {
    Error_ReportText(message);
    return false;
  }
  *x = *x < -1 ? -1 : (*x > 1 ? 1 : *x);
  return true;
}

constexpr const char* kArccosError = "Error in function arccos().";
constexpr const char* kArcsinError = "Error in function arcsin().";

void Arc(RValue& result, double x, const char* message, double (*f)(double), double scale) {
  if (!ArcArgument(&x, message)) return;
  double r = f(x);
  SetReal(result, scale == 1 ? r : (r * 180) / kPi);
}

float Snap(float v) {
  float whole = std::trunc(v);
  return std::fabs(v - whole) < 0.0001f ? whole : v;
}

float PointDirectionF(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1, dy = y2 - y1;
  if (dx == 0) return dy > 0 ? 270.0f : (dy < 0 ? 90.0f : 0.0f);
  float a = (std::atan2(dy, dx) * 180.0f) / kPiF;
  return a <= 0 ? -a : 360.0f - a;
}

float LengthDirXF(float length, float direction) {
  return Snap(length * std::cos((direction * kPiF) / 180.0f));
}

float LengthDirYF(float length, float direction) {
  return Snap(-(length * std::sin((direction * kPiF) / 180.0f)));
}

// max and min: the result is a copy of the winning argument itself; value(i)
// is argument i and real(i) its number.
template <typename Value, typename Real, typename Better>
void Extreme(RValue* result, int count, Value value, Real real, Better better) {
  if (count <= 0) {
    RValue_AssignReal(result, 0);
    return;
  }
  int best = 0;
  double bestValue = real(0);
  for (int i = 1; i < count; ++i) {
    double v = real(i);
    if (better(v, bestValue)) {
      best = i;
      bestValue = v;
    }
  }
  RValue_CopyAssign(result, value(best));
}

template <typename Better>
void ExtremeOfArgs(RValue& result, int argc, RValue* args, Better better) {
  Extreme(
      &result, argc, [args](int i) { return &args[i]; }, [args](int i) { return Arg_GetReal(args, i); },
      better);
}

template <typename Better>
void ExtremeOfPointers(RValue* result, int count, RValue** values, Better better) {
  Extreme(
      result, count, [values](int i) { return values[i]; },
      [values](int i) { return Arg_GetReal(values[i], 0); }, better);
}

bool Greater(double a, double b) {
  return a > b;
}
bool Less(double a, double b) {
  return a < b;
}

}  // namespace

// ---- Doubles -------------------------------------------------------------

void F_Math_abs(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, ScriptMath_Abs);
}
void F_Math_round(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, Round);
}
void F_Math_floor(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::floor(x); });
}
void F_Math_ceil(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::ceil(x); });
}
void F_Math_sign(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, Sign);
}
void F_Math_frac(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return x - std::trunc(x); });
}
void F_Math_sqrt(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double x = Arg_GetReal(a, 0);
  if (std::isnan(x)) {
    Error_ReportText("Cannot apply sqrt to NaN");
  } else if (x < 0) {
    Error_ReportText("Cannot apply sqrt to negative number.");
  } else {
    SetReal(r, std::sqrt(x));
  }
}
void F_Math_sqr(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return x * x; });
}
void F_Math_exp(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::exp(x); });
}
void F_Math_ln(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::log(x); });
}
void F_Math_log2(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::log(x) / std::log(2.0); });
}
void F_Math_log10(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::log10(x); });
}
void F_Math_sin(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::sin(x); });
}
void F_Math_cos(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, ScriptMath_Cos);
}
void F_Math_tan(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::tan(x); });
}
void F_Math_arcsin(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Arc(
      r, Arg_GetFloat(a, 0), kArcsinError, [](double x) { return std::asin(x); }, 1);
}
void F_Math_arccos(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Arc(
      r, Arg_GetReal(a, 0), kArccosError, [](double x) { return std::acos(x); }, 1);
}
void F_Math_arctan(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::atan(x); });
}
void F_Math_arctan2(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double y = Arg_GetReal(a, 0);
  SetReal(r, std::atan2(y, Arg_GetReal(a, 1)));
}
void F_Math_dsin(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::sin((x * kPi) / 180); });
}
void F_Math_dcos(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::cos((x * kPi) / 180); });
}
void F_Math_dtan(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return std::tan((x * kPi) / 180); });
}
void F_Math_darcsin(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Arc(
      r, Arg_GetReal(a, 0), kArcsinError, [](double x) { return std::asin(x); }, 180);
}
void F_Math_darccos(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  Arc(
      r, Arg_GetReal(a, 0), kArccosError, [](double x) { return std::acos(x); }, 180);
}
void F_Math_darctan(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return (std::atan(x) * 180) / kPi; });
}
void F_Math_darctan2(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double y = Arg_GetReal(a, 0);
  SetReal(r, (std::atan2(y, Arg_GetReal(a, 1)) * 180) / kPi);
}
void F_Math_degtorad(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, ScriptMath_DegToRad);
}
void F_Math_radtodeg(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  UnaryReal(r, a, [](double x) { return (x * 180) / kPi; });
}
void F_Math_power(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double x = Arg_GetReal(a, 0);
  SetReal(r, std::pow(x, Arg_GetReal(a, 1)));
}
void F_Math_logn(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double n = Arg_GetReal(a, 0);
  SetReal(r, std::log(Arg_GetReal(a, 1)) / std::log(n));
}
void F_Math_clamp(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double x = Arg_GetReal(a, 0), lo = Arg_GetReal(a, 1), hi = Arg_GetReal(a, 2);
  double t = lo > x ? lo : x;
  SetReal(r, hi < t ? hi : t);
}
void F_Math_lerp(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double from = Arg_GetReal(a, 0), to = Arg_GetReal(a, 1), t = Arg_GetReal(a, 2);
  SetReal(r, t * (to - from) + from);
}
void F_Math_dot_product(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double x1 = Arg_GetReal(a, 0), y1 = Arg_GetReal(a, 1), x2 = Arg_GetReal(a, 2), y2 = Arg_GetReal(a, 3);
  SetReal(r, x2 * x1 + y2 * y1);
}
void F_Math_dot_product_3d(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  double x1 = Arg_GetReal(a, 0), y1 = Arg_GetReal(a, 1), z1 = Arg_GetReal(a, 2);
  double x2 = Arg_GetReal(a, 3), y2 = Arg_GetReal(a, 4), z2 = Arg_GetReal(a, 5);
  SetReal(r, (x2 * x1 + y2 * y1) + z2 * z1);
}
void F_Math_math_set_epsilon(RValue&, CInstance*, CInstance*, int, RValue* a) {
  Math_SetEpsilon(Arg_GetReal(a, 0));
}
void F_Math_math_get_epsilon(RValue& r, CInstance*, CInstance*, int, RValue*) {
  SetReal(r, Math_Epsilon());
}

// ---- Aggregates ------------------------------------------------------------

void F_Math_max(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  ExtremeOfArgs(r, argc, a, Greater);
}
void F_Math_min(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  ExtremeOfArgs(r, argc, a, Less);
}
void F_Math_mean(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  double sum = 0;
  for (int i = 0; i < argc; ++i) sum += Arg_GetReal(a, i);
  SetReal(r, argc > 0 ? sum / argc : 0);
}
void F_Math_median(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  if (argc <= 0) {
    SetReal(r, 0);
    return;
  }
  SmallBuffer<double, 32> values(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) values.data()[i] = Arg_GetReal(a, i);
  Math_SortForMedian(values.data(), argc);
  SetReal(r, values.data()[argc / 2]);
}

void Math_SortForMedian(double* values, int32_t n) {
  Ds_MergeSort(values, n, [](double x, double y) {
    double d = x - y;
    return d < 0 ? -1 : (d != 0 ? 1 : 0);
  });
}

// ---- Single precision ------------------------------------------------------

void F_Math_point_distance(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), x2 = Arg_GetFloat(a, 2), y2 = Arg_GetFloat(a, 3);
  float dx = x2 - x1, dy = y2 - y1;
  SetReal(r, std::sqrt(dx * dx + dy * dy));
}
void F_Math_point_distance_3d(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), z1 = Arg_GetFloat(a, 2);
  float x2 = Arg_GetFloat(a, 3), y2 = Arg_GetFloat(a, 4), z2 = Arg_GetFloat(a, 5);
  float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  SetReal(r, std::sqrt((dx * dx + dy * dy) + dz * dz));
}
void F_Math_point_direction(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), x2 = Arg_GetFloat(a, 2), y2 = Arg_GetFloat(a, 3);
  SetReal(r, PointDirectionF(x1, y1, x2, y2));
}
void F_Math_lengthdir_x(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float length = Arg_GetFloat(a, 0);
  SetReal(r, LengthDirXF(length, Arg_GetFloat(a, 1)));
}
void F_Math_lengthdir_y(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float length = Arg_GetFloat(a, 0);
  SetReal(r, LengthDirYF(length, Arg_GetFloat(a, 1)));
}
void F_Math_dot_product_normalised(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), x2 = Arg_GetFloat(a, 2), y2 = Arg_GetFloat(a, 3);
  SetReal(r, (x2 * x1 + y2 * y1) / (std::sqrt(x2 * x2 + y2 * y2) * std::sqrt(x1 * x1 + y1 * y1)));
}
void F_Math_dot_product_3d_normalised(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), z1 = Arg_GetFloat(a, 2);
  float x2 = Arg_GetFloat(a, 3), y2 = Arg_GetFloat(a, 4), z2 = Arg_GetFloat(a, 5);
  float lengths = std::sqrt((x2 * x2 + y2 * y2) + z2 * z2) * std::sqrt((x1 * x1 + y1 * y1) + z1 * z1);
  SetReal(r, ((x2 * x1 + y2 * y1) + z2 * z1) / lengths);
}
void F_Math_angle_difference(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  float from = Arg_GetFloat(a, 0);
  float to = Arg_GetFloat(a, 1);
  SetReal(r, std::fmod(std::fmod(from - to, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

// ---- Direct entry points ---------------------------------------------------

double ScriptMath_Abs(double x) {
  return std::fabs(x);
}
double ScriptMath_Cos(double x) {
  return std::cos(x);
}
double ScriptMath_DegToRad(double x) {
  return (x * kPi) / 180;
}
double ScriptMath_Sign(double x) {
  return Sign(x);
}
float ScriptMath_LengthDirX(float length, float direction) {
  return LengthDirXF(length, direction);
}
float ScriptMath_LengthDirY(float length, float direction) {
  return LengthDirYF(length, direction);
}
float ScriptMath_PointDirection(float x1, float y1, float x2, float y2) {
  return PointDirectionF(x1, y1, x2, y2);
}
RValue* ScriptMath_Max(RValue* result, int count, RValue** values) {
  ExtremeOfPointers(result, count, values, Greater);
  return result;
}
RValue* ScriptMath_Min(RValue* result, int count, RValue** values) {
  ExtremeOfPointers(result, count, values, Less);
  return result;
}
