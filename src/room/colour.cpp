// Colour helpers of the drawing primitives and fog.
#include <cmath>

#include "room/camera.h"

int64_t ColourComponentToByte(float v) {
  v = std::fmax(std::fmin(v, 1.0f), 0.0f);
  return static_cast<int64_t>(v * 255.0f);
}

// Each of the three 8-bit channels mixed in single precision and rounded in
// the current rounding mode; the top byte of the result is 0.
uint32_t ColourLerp(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
    auto mixed = static_cast<uint32_t>(std::lrint(ca * (1.0f - t) + cb * t));
    out |= (mixed & 0xFF) << shift;
  }
  return out;
}

uint32_t ColourWithAlpha(uint32_t colour, uint32_t alpha) {
  return (alpha << 24) | (colour & 0xFFFFFF);
}
