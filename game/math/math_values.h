#pragma once
// Reading and writing the math library's fixed-size values (quaternions,
// dual quaternions, matrices) as plain doubles, for the scripts of the
// matrix and dual-quaternion files. Reads go highest index first, so that a
// short array fails before the script has written anything.
#include <array>

#include "game/common/script_face.h"

namespace mathvalues {

// An array whose elements 0 to last the runtime would write as it is: no
// new array, no copy-on-write copy, no growth, not immutable.
[[gnu::always_inline]] inline bool WritableInPlace(const RValue& target, int32_t last) {
  if (!tql::IsArray(target)) return false;
  const RValueArray* r = target.array;
  const bool ownCopy = !ArrayCopyOnWrite || Array_CurrentOwner() == r->owner || r->refCount == 1;
  return last < r->length && ownCopy && !(r->flags & ARRAY_FLAG_IMMUTABLE);
}

// The first N elements from items on are all plain reals: one test of their
// kinds together.
template <size_t N>
[[gnu::always_inline]] inline bool AllReal(const RValue* items) {
  uint32_t kinds = 0;
#pragma GCC unroll 16
  for (size_t i = 0; i < N; ++i) kinds |= items[i].kind;
  return (kinds & RVALUE_KIND_MASK) == VALUE_REAL;
}

// items[i] = v over an element that holds no reference.
inline void StoreReal(RValue* items, int32_t i, double v) {
  items[i].real = v;
  items[i].flags = 0;
  items[i].kind = VALUE_REAL;
}

// The common case of both below, an array of at least N plain reals, is read
// or written in place; anything else goes through the runtime's element
// reads and writes, with their conversions and errors.
template <size_t N>
std::array<double, N> Read(const RValue& a) {
  std::array<double, N> out{};
  if (tql::IsArray(a) && a.array->length >= static_cast<int32_t>(N)) {
    const RValue* items = a.array->items;
    if (AllReal<N>(items)) {
      for (size_t i = 0; i < N; ++i) out[i] = items[i].real;
      return out;
    }
  }
  for (size_t i = N; i-- > 0;) out[i] = tql::ElementReal(a, static_cast<int32_t>(i));
  return out;
}

template <size_t N>
void Write(RValue& target, const std::array<double, N>& values) {
  if (WritableInPlace(target, static_cast<int32_t>(N) - 1)) {
    RValue* items = target.array->items;
    bool holdsReference = false;
    for (size_t i = 0; i < N; ++i) holdsReference |= items[i].NeedsRelease();
    if (!holdsReference) {
      for (size_t i = 0; i < N; ++i) StoreReal(items, static_cast<int32_t>(i), values[i]);
      return;
    }
  }
  for (size_t i = 0; i < N; ++i) tql::SetElement(target, static_cast<int32_t>(i), values[i]);
}

// Hamilton product of [x, y, z, w] quaternions held at offsets of arrays.
inline std::array<double, 4> QuatMul(const double* a, const double* b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// Two doubles side by side: the dual-quaternion product below takes two
// components per operation.
using Pair = double __attribute__((vector_size(16)));

// QuatMul on quaternions held as (x, y) and (z, w) pairs, each component
// summed in the same order as there, so the results are the same to the bit.
struct QuatPairs {
  Pair xy, zw;
};
[[gnu::always_inline]] inline QuatPairs QuatProduct(Pair axy, Pair azw, Pair bxy, Pair bzw) {
  const Pair ax = {axy[0], axy[0]}, ay = {axy[1], axy[1]}, az = {azw[0], azw[0]}, aw = {azw[1], azw[1]};
  const Pair plusMinus = {1, -1}, minusPlus = {-1, 1};
  const Pair byx = {bxy[1], bxy[0]}, bwz = {bzw[1], bzw[0]};
  return {aw * bxy + ax * (bwz * plusMinus) + ay * bzw + az * (byx * minusPlus),
          aw * bzw + ax * (byx * plusMinus) - ay * bxy + az * (bwz * plusMinus)};
}

// The product A * B of two dual quaternions (B acts first), as
// pmf_dq_multiply forms it: real part ar br, dual part ar bd + ad br. A and
// B read component k with a[k] (an array, or numbers read in place).
// Always inlined: on per-frame paths the product then goes straight from
// registers into its target.
template <typename A, typename B>
[[gnu::always_inline]] inline std::array<double, 8> DQMulOf(const A& a, const B& b) {
  const Pair a01 = {a[0], a[1]}, a23 = {a[2], a[3]}, a45 = {a[4], a[5]}, a67 = {a[6], a[7]};
  const Pair b01 = {b[0], b[1]}, b23 = {b[2], b[3]}, b45 = {b[4], b[5]}, b67 = {b[6], b[7]};
  const QuatPairs r = QuatProduct(a01, a23, b01, b23);
  const QuatPairs d1 = QuatProduct(a01, a23, b45, b67), d2 = QuatProduct(a45, a67, b01, b23);
  const Pair d01 = d1.xy + d2.xy, d23 = d1.zw + d2.zw;
  return {r.xy[0], r.xy[1], r.zw[0], r.zw[1], d01[0], d01[1], d23[0], d23[1]};
}
inline std::array<double, 8> DQMul(const std::array<double, 8>& a, const std::array<double, 8>& b) {
  return DQMulOf(a, b);
}

// Both parts' vector components negated.
inline std::array<double, 8> DQConjugate(const std::array<double, 8>& q) {
  return {-q[0], -q[1], -q[2], q[3], -q[4], -q[5], -q[6], q[7]};
}

// The dual part 1/2 * (t, 0) * r of a translation t and rotation r.
inline std::array<double, 4> DualOf(double x, double y, double z, const double* r) {
  const double t[4] = {x, y, z, 0};
  std::array<double, 4> d = QuatMul(t, r);
  for (double& v : d) v *= 0.5;
  return d;
}

// The translation 2 * d * conj(r) of a dual quaternion.
inline std::array<double, 3> TranslationOf(const std::array<double, 8>& q) {
  return {2 * (q[4] * q[3] - q[7] * q[0] + q[6] * q[1] - q[5] * q[2]),
          2 * (q[5] * q[3] - q[7] * q[1] + q[4] * q[2] - q[6] * q[0]),
          2 * (q[6] * q[3] - q[7] * q[2] + q[5] * q[0] - q[4] * q[1])};
}

}  // namespace mathvalues
