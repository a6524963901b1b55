// IEEE 754 half precision for the buffers' half value type.
#include <cmath>
#include <cstring>

#include "core/buffers/value_buffer.h"

uint16_t Half_FromReal(double d) {
  const float f = static_cast<float>(d);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
  const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
  uint32_t mantissa = bits & 0x7FFFFF;
  if (exponent == 0xFF) return static_cast<uint16_t>(sign | (mantissa ? 0x7E00 : 0x7C00));
  int32_t halfExponent = exponent - 112;  // rebased from bias 127 to bias 15
  if (halfExponent <= 0) {
    // Below the smallest normal half: a subnormal, truncated.
    const int32_t shift = 14 - halfExponent;
    if (exponent == 0 || shift >= 24) return sign;
    return static_cast<uint16_t>(sign | ((mantissa | 0x800000) >> shift));
  }
  mantissa += 0x1000;  // half a unit of the 10-bit mantissa: ties go away from zero
  if (mantissa & 0x800000) {
    mantissa = 0;
    ++halfExponent;
  }
  if (halfExponent >= 31) return static_cast<uint16_t>(sign | 0x7C00);
  return static_cast<uint16_t>(sign | (halfExponent << 10) | (mantissa >> 13));
}

float Half_ToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
  const int32_t exponent = (half >> 10) & 0x1F;
  const uint32_t mantissa = half & 0x3FF;
  float magnitude;
  if (exponent == 0) {
    magnitude = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    magnitude = mantissa ? NAN : INFINITY;
  } else {
    magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  }
  uint32_t bits;
  std::memcpy(&bits, &magnitude, 4);
  bits |= sign;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
