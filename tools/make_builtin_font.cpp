// Renders the runner's built-in default font at build time: the printable
// characters 32 to 127 of a monospaced bold face at 11 points (96 dpi) on a
// 256 x 128 page, written as a C++ source holding the PNG page and the 96
// glyph records.
//
//   make_builtin_font --font DejaVuSansMono-Bold.ttf --out builtin_font_data.cpp
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/png_writer.h"

namespace {

constexpr int kPageWidth = 256, kPageHeight = 128;
constexpr int kFirst = 32, kLast = 127;
constexpr int kGap = 2;  // between cells: drawers read one texel around each glyph

int Ceil26(long v) { return static_cast<int>((v + 63) >> 6); }

struct Glyph {
  int ch, x, y, w, h, shift;
};

bool Render(const char* fontPath, std::vector<uint8_t>* png, std::vector<Glyph>* glyphs) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return false;
  if (FT_New_Face(library, fontPath, 0, &face) != 0 || FT_Set_Char_Size(face, 0, 11 * 64, 96, 96) != 0) {
    std::fprintf(stderr, "make_builtin_font: cannot open %s\n", fontPath);
    return false;
  }
  const int ascender = Ceil26(face->size->metrics.ascender);
  const int height = Ceil26(face->size->metrics.height);
  std::vector<uint8_t> rgba(size_t{kPageWidth} * kPageHeight * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  int x = kGap, y = kGap;
  for (int c = kFirst; c <= kLast; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const int advance = Ceil26(slot->advance.x);
    if (x + advance + kGap > kPageWidth) {
      x = kGap;
      y += height + kGap;
    }
    if (y + height + kGap > kPageHeight) {
      std::fprintf(stderr, "make_builtin_font: the glyphs do not fit the page\n");
      return false;
    }
    const FT_Bitmap& b = slot->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
      const int py = y + ascender - slot->bitmap_top + static_cast<int>(row);
      if (py < y || py >= y + height) continue;
      for (unsigned col = 0; col < b.width; ++col) {
        const int px = x + slot->bitmap_left + static_cast<int>(col);
        if (px < x || px >= x + advance) continue;
        rgba[(size_t{static_cast<unsigned>(py)} * kPageWidth + px) * 4 + 3] = b.buffer[row * b.pitch + col];
      }
    }
    glyphs->push_back({c, x, y, advance, height, advance});
    x += advance + kGap;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return PNG_EncodeRGBA(rgba.data(), kPageWidth, kPageHeight, png);
}

}  // namespace

int main(int argc, char** argv) {
  const char* font = nullptr;
  const char* out = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--font") == 0) font = argv[i + 1];
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
  }
  if (font == nullptr || out == nullptr) {
    std::fprintf(stderr, "usage: make_builtin_font --font file.ttf --out file.cpp\n");
    return 2;
  }
  std::vector<uint8_t> png;
  std::vector<Glyph> glyphs;
  if (!Render(font, &png, &glyphs)) return 1;
  std::string text = "// Written by make_builtin_font.\n#include \"draw/builtin_font.h\"\n\n";
  text += "const uint8_t kBuiltinFontPage[] = {";
  for (size_t i = 0; i < png.size(); ++i) text += (i % 20 == 0 ? "\n    " : "") + std::to_string(png[i]) + ",";
  text += "\n};\nconst size_t kBuiltinFontPageSize = sizeof(kBuiltinFontPage);\n";
  text += "const BuiltinGlyph kBuiltinFontGlyphs[" + std::to_string(glyphs.size()) + "] = {\n";
  for (const Glyph& g : glyphs) {
    text += "    {" + std::to_string(g.ch) + ", " + std::to_string(g.x) + ", " + std::to_string(g.y) + ", " +
            std::to_string(g.w) + ", " + std::to_string(g.h) + ", " + std::to_string(g.shift) + "},\n";
  }
  text += "};\n";
  FILE* f = std::fopen(out, "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return 1;
  return std::fclose(f) == 0 ? 0 : 1;
}
