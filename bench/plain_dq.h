#pragma once
// The plain baselines' dual-quaternion product (real x, y, z, w, then dual
// x, y, z, w), in doubles or floats as each baseline keeps its poses.
#include <array>

namespace bench {

template <typename T>
std::array<T, 8> PlainDQMul(const std::array<T, 8>& a, const std::array<T, 8>& b) {
  auto q = [](const T* x, const T* y, T* o) {
    o[0] = x[3] * y[0] + x[0] * y[3] + x[1] * y[2] - x[2] * y[1];
    o[1] = x[3] * y[1] - x[0] * y[2] + x[1] * y[3] + x[2] * y[0];
    o[2] = x[3] * y[2] + x[0] * y[1] - x[1] * y[0] + x[2] * y[3];
    o[3] = x[3] * y[3] - x[0] * y[0] - x[1] * y[1] - x[2] * y[2];
  };
  std::array<T, 8> o;
  T d1[4], d2[4];
  q(a.data(), b.data(), o.data());
  q(a.data(), b.data() + 4, d1);
  q(a.data() + 4, b.data(), d2);
  for (int k = 0; k < 4; ++k) o[4 + k] = d1[k] + d2[k];
  return o;
}

}  // namespace bench
