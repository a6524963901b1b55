#pragma once
// The comparison of two values under an epsilon, behind the comparison
// operators, the interpreter's compare instructions and every lookup, sort
// and search of the data structures.
#include <cmath>
#include <cstdint>

#include "core/values/value.h"

// -1 left lower, 0 equal, 1 left higher (or merely not equal), -2 the pair
// cannot be ordered. With report set (ordering mode), arrays compared with
// other kinds and strings that do not parse are reported; unset values
// always are.
int32_t RValue_Compare(const RValue* left, const RValue* right, double epsilon, bool report);

// Two numbers (or bools): within epsilon they are equal. Infinity minus
// infinity counts as equal; any other NaN difference as 2 x epsilon, so a
// NaN is unequal (1) to everything while epsilon is above 0.
inline int32_t RValue_CompareReals(double a, double b, double epsilon) {
  double d = a - b;
  if (std::isnan(d)) d = std::isinf(a) && std::isinf(b) ? 0 : 2 * epsilon;
  if (std::fabs(d) <= epsilon) return 0;
  return d < 0 ? -1 : 1;
}
// The three outcomes of RValue_CompareReals one at a time, for hot paths:
// a subtraction and a test or two, given that the epsilon is above 0 (the
// runtime keeps it so). A NaN difference is unequal and counts as higher,
// except that of two equal infinities, which is equal.
inline bool RValue_RealsLess(double a, double b, double epsilon) {
  return a - b < -epsilon;
}
inline bool RValue_RealsGreater(double a, double b, double epsilon) {
  return !(a - b <= epsilon) && a != b;
}
inline bool RValue_RealsEqual(double a, double b, double epsilon) {
  return std::fabs(a - b) <= epsilon || a == b;
}
