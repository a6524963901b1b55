#pragma once
// The number conversions that builtin-variable setters apply to the values
// they receive.
#include <cmath>
#include <cstdint>

#include "core/values/conversions.h"
#include "core/values/value.h"

namespace instvar {

inline double Number(const RValue* v) {
  return v->Kind() == VALUE_REAL ? v->real : RValue_AsReal(v);
}
inline float Single(const RValue* v) {
  return static_cast<float>(Number(v));
}
// Nearest, ties to even; NaN and numbers outside int32 give INT32_MIN.
inline int32_t RoundInt(double d) {
  if (!(d >= -2147483648.5 && d < 2147483647.5)) return INT32_MIN;
  double r = std::nearbyint(d);
  if (r > 2147483647.0 || r < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}
inline int32_t Rounded(const RValue* v) {
  return RoundInt(Number(v));
}
inline int32_t RoundedThroughSingle(const RValue* v) {
  return RoundInt(static_cast<double>(Single(v)));
}
inline int32_t Truncated(const RValue* v) {
  return Real_Trunc32(Number(v));
}
inline bool FlagAboveHalf(const RValue* v) {
  return Rounded(v) > 0.5;
}
inline bool FlagNonZero(const RValue* v) {
  return RoundedThroughSingle(v) != 0;
}

inline void Real(RValue* out, double d) {
  RValue_AssignReal(out, d);
}
inline void Ref(RValue* out, uint32_t refType, int32_t index) {
  RValue_Release(out);
  RValue_ConstructRefTyped(out, refType, index);
}
inline void Bit(RValue* out, uint32_t flags, uint32_t bit) {
  RValue_AssignReal(out, (flags & bit) ? 1.0 : 0.0);
}

}  // namespace instvar
