#pragma once
// The built-in default font of newer data files, rendered at build time
// (tools/make_builtin_font): a 256 x 128 PNG page and 96 glyphs, characters
// 32 to 127, without kerning.
#include <cstddef>
#include <cstdint>

class CFontTQ;

struct BuiltinGlyph {
  uint16_t ch;
  int16_t x, y, w, h, shift;
};

extern const uint8_t kBuiltinFontPage[];
extern const size_t kBuiltinFontPageSize;
extern const BuiltinGlyph kBuiltinFontGlyphs[96];

// The "builtin" font over its own texture and page entry; null when the
// page cannot be made into a texture.
CFontTQ* Font_MakeBuiltin();
