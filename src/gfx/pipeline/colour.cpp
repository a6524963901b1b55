#include "gfx/pipeline/colour.h"

#include <algorithm>
#include <cstring>

#include "core/values/hash.h"
#include "gfx/pipeline/draw_state.h"

namespace {

float Clamp255(float x) {
  return std::clamp(x, 0.0f, 255.0f);
}

uint8_t ChannelByte(float x) {
  const int value = static_cast<int>(x * 255.0f + 0.5f);
  if (value > 254) return 255;
  if (value < 0) return 0;
  return static_cast<uint8_t>(value);
}

}  // namespace

ColourHSV Colour_ToHSV(uint32_t colour) {
  const float r = static_cast<float>(colour & 0xFF) / 255.0f;
  const float g = static_cast<float>(colour >> 8 & 0xFF) / 255.0f;
  const float b = static_cast<float>(colour >> 16 & 0xFF) / 255.0f;
  const float max = std::max({r, g, b}), min = std::min({r, g, b});
  const float delta = max - min;
  const float saturation = max == 0.0f ? 0.0f : delta / max;
  float hue = 0.0f;
  if (saturation != 0.0f) {
    if (r == max)
      hue = (g - b) * 60.0f / delta;
    else if (g == max)
      hue = (b - r) * 60.0f / delta + 120.0f;
    else
      hue = (r - g) * 60.0f / delta + 240.0f;
    if (hue < 0.0f) hue += 360.0f;
  }
  return {Clamp255(hue * 255.0f / 360.0f), Clamp255(saturation * 255.0f), Clamp255(max * 255.0f)};
}

ColourHSV ColourHSV_Set(float h, float s, float v) {
  return {Clamp255(h), Clamp255(s), Clamp255(v)};
}

ColourHSV ColourHSV_Set(const ColourHSV& hsv) {
  return ColourHSV_Set(hsv.h, hsv.s, hsv.v);
}

uint32_t ColourHSV_ToRGB(const ColourHSV& hsv) {
  float hue = hsv.h * 360.0f / 255.0f;
  if (hue == 360.0f) hue = 0.0f;
  const float s = hsv.s / 255.0f, v = hsv.v / 255.0f;
  float r = v, g = v, b = v;
  if (s != 0.0f) {
    const int sector = static_cast<int>(hue / 60.0f);
    const float f = hue / 60.0f - static_cast<float>(sector);
    const float p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
    switch (sector) {
      case 0:
        r = v, g = t, b = p;
        break;
      case 1:
        r = q, g = v, b = p;
        break;
      case 2:
        r = p, g = v, b = t;
        break;
      case 3:
        r = p, g = q, b = v;
        break;
      case 4:
        r = t, g = p, b = v;
        break;
      default:
        r = v, g = p, b = q;
        break;
    }
  }
  return Colour_MakeRGBBytes(ChannelByte(r), ChannelByte(g), ChannelByte(b));
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount) {
  return ColourLerp(a, b, amount);
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= ((a >> shift & 0xFF) * (b >> shift & 0xFF) / 255) << shift;
  return out;
}

ColourRGB ColourRGB_Set(uint8_t r, uint8_t g, uint8_t b) {
  ColourRGB rgb;
  rgb.b = b, rgb.g = g, rgb.r = r;
  return rgb;
}

uint32_t ColourRGB_ToColour(const ColourRGB& rgb) {
  return rgb.r | rgb.g << 8 | rgb.b << 16;
}

uint32_t CalcStringHash(const char* text) {
  return MurmurHash3_x86_32(text, std::strlen(text), 0);
}

bool StringsEqual(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}
