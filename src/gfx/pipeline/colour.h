#pragma once
// Colour conversions (hue, saturation and value on the 0..255 scale, merge,
// multiply), the packed three-byte colour record, and the hash and equality
// of zero-terminated strings used by name tables.
//
// Colour words: red in bits 0-7, green 8-15, blue 16-23; these helpers ignore
// and clear bits 24-31.
#include <cstdint>

// Hue 255 stands for 360 degrees.
struct ColourHSV {
  float h = 0, s = 0, v = 0;
};

// Bytes in the order blue, green, red.
struct ColourRGB {
  uint8_t b = 0, g = 0, r = 0;
};

// Each component clamped to 0..255, not rounded.
ColourHSV Colour_ToHSV(uint32_t colour);
ColourHSV ColourHSV_Set(float h, float s, float v);
ColourHSV ColourHSV_Set(const ColourHSV& hsv);
uint32_t ColourHSV_ToRGB(const ColourHSV& hsv);
// Channels rounded to the nearest, ties to even; no alpha bits.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount);
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
ColourRGB ColourRGB_Set(uint8_t r, uint8_t g, uint8_t b);
uint32_t ColourRGB_ToColour(const ColourRGB& rgb);

uint32_t CalcStringHash(const char* text);
bool StringsEqual(const char* a, const char* b);
