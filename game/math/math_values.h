#pragma once
// Reading and writing the math library's fixed-size values (quaternions,
// dual quaternions, matrices) as plain doubles, for the scripts of the
// matrix and dual-quaternion files. Reads go highest index first, so that a
// short array fails before the script has written anything.
#include <array>

#include "game/common/script_face.h"

namespace mathvalues {

template <size_t N>
std::array<double, N> Read(const RValue& a) {
  std::array<double, N> out{};
  for (size_t i = N; i-- > 0;) out[i] = tql::ElementReal(a, static_cast<int32_t>(i));
  return out;
}

template <size_t N>
void Write(RValue& target, const std::array<double, N>& values) {
  for (size_t i = 0; i < N; ++i) tql::SetElement(target, static_cast<int32_t>(i), values[i]);
}

// Hamilton product of [x, y, z, w] quaternions held at offsets of arrays.
inline std::array<double, 4> QuatMul(const double* a, const double* b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The product A * B of two dual quaternions (B acts first), as
// pmf_dq_multiply forms it.
inline std::array<double, 8> DQMul(const std::array<double, 8>& a, const std::array<double, 8>& b) {
  const std::array<double, 4> r = QuatMul(a.data(), b.data());
  const std::array<double, 4> d1 = QuatMul(a.data(), b.data() + 4);
  const std::array<double, 4> d2 = QuatMul(a.data() + 4, b.data());
  return {r[0], r[1], r[2], r[3], d1[0] + d2[0], d1[1] + d2[1], d1[2] + d2[2], d1[3] + d2[3]};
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
