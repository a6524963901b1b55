#pragma once
// Whole parts of heads, lengths and image indices. Scripts can make any of
// them 0, non-finite or huge, so the conversion saturates instead of being
// undefined: NaN gives 0, values past the int32 range its nearest end.
#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t Sequence_WholePart(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
