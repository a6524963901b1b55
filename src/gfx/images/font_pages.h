#pragma once
// The pages of the runner's two default fonts, rendered at build time
// (tools/make_font_pages) through FreeType:
// - the built-in font of newer data files: characters 32 to 127 at 11 points
//   bold on a 256 x 128 PNG page, one record per glyph;
// - the legacy font of older data files, which is also the debug overlay's:
//   characters 32 to 136 of a proportional face at 9 points in seven rows of
//   the 256 x 128 overlay image (engine image 15), given as alpha bytes and
//   one rectangle per glyph (u, v, width = advance, height).
#include <cstddef>
#include <cstdint>

struct BuiltinGlyph {
  uint16_t ch;
  int16_t x, y, w, h, shift;
};

extern const uint8_t kBuiltinFontPage[];
extern const size_t kBuiltinFontPageSize;
extern const BuiltinGlyph kBuiltinFontGlyphs[96];

constexpr int kLegacyFontWidth = 256, kLegacyFontHeight = 128, kLegacyFontGlyphs = 105;
extern const uint8_t kLegacyFontAlpha[kLegacyFontWidth * kLegacyFontHeight];
extern const uint8_t kLegacyFontRects[kLegacyFontGlyphs][4];  // x, y, width, height
