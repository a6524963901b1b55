// Renders the runner's two default fonts at build time and writes them as a
// C++ source (see src/gfx/font_pages.h): the built-in font, characters 32 to
// 127 of a monospaced bold face at 11 points (96 dpi) packed on a 256 x 128
// PNG page, and the legacy font, characters 32 to 136 of a monospaced face
// at 10 points, one per 16 x 16 cell of a 256 x 128 alpha page.
//
//   make_font_pages --font Mono-Bold.ttf --legacy Mono.ttf --out font_pages.cpp
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font_raster.h"

namespace {

constexpr int kPageWidth = 256, kPageHeight = 128;
constexpr int kFirst = 32, kLast = 127;
constexpr int kGap = 2;  // between cells: drawers read one texel around each glyph

int Ceil26(long v) { return static_cast<int>((v + 63) >> 6); }

using Glyph = fontraster::Glyph;

// The built-in page: white texels whose alpha is the glyph coverage.
bool Render(const char* fontPath, std::vector<uint8_t>* png, std::vector<Glyph>* glyphs) {
  fontraster::Raster raster;
  std::string error;
  if (!fontraster::Render(fontPath, 11, kFirst, kLast, kPageWidth, kPageHeight, kGap, &raster, &error)) {
    std::fprintf(stderr, "make_font_pages: %s\n", error.c_str());
    return false;
  }
  std::vector<uint8_t> rgba(size_t{kPageWidth} * kPageHeight * 4, 255);
  for (size_t i = 0; i < raster.alpha.size(); ++i) rgba[i * 4 + 3] = raster.alpha[i];
  *glyphs = raster.glyphs;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kPageWidth;
  image.height = kPageHeight;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return false;
  png->resize(size);
  return png_image_write_to_memory(&image, png->data(), &size, 0, rgba.data(), 0, nullptr) != 0;
}

// The legacy page: glyph c in cell (c - 32) of a 16-column grid, its
// rectangle the cell less a one-texel border.
bool RenderLegacy(const char* fontPath, std::vector<uint8_t>* alpha, std::vector<std::array<int, 4>>* rects) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return false;
  if (FT_New_Face(library, fontPath, 0, &face) != 0 || FT_Set_Char_Size(face, 0, 10 * 64, 96, 96) != 0) {
    std::fprintf(stderr, "make_font_pages: cannot open %s\n", fontPath);
    return false;
  }
  constexpr int kCell = 16;
  alpha->assign(size_t{kPageWidth} * kPageHeight, 0);
  const int ascender = Ceil26(face->size->metrics.ascender);
  for (int c = 32; c <= 136; ++c) {
    const int cx = (c - 32) % 16 * kCell, cy = (c - 32) / 16 * kCell;
    const int advance = std::min(kCell - 2, Ceil26(face->size->metrics.max_advance));
    rects->push_back({cx + 1, cy + 1, advance, kCell - 2});
    // Characters 127 to 136 are controls: their cells stay empty.
    if (c >= 127 || FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
      const int py = cy + 1 + ascender - slot->bitmap_top + static_cast<int>(row);
      if (py < cy + 1 || py >= cy + kCell - 1) continue;
      for (unsigned col = 0; col < b.width; ++col) {
        const int px = cx + 1 + slot->bitmap_left + static_cast<int>(col);
        if (px < cx + 1 || px >= cx + 1 + advance) continue;
        (*alpha)[static_cast<size_t>(py) * kPageWidth + px] = b.buffer[row * b.pitch + col];
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return true;
}

void Bytes(std::string* text, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) *text += (i % 24 == 0 ? "\n    " : "") + std::to_string(bytes[i]) + ",";
}

}  // namespace

int main(int argc, char** argv) {
  const char* font = nullptr;
  const char* legacy = nullptr;
  const char* out = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--font") == 0) font = argv[i + 1];
    if (std::strcmp(argv[i], "--legacy") == 0) legacy = argv[i + 1];
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
  }
  if (font == nullptr || legacy == nullptr || out == nullptr) {
    std::fprintf(stderr, "usage: make_font_pages --font bold.ttf --legacy regular.ttf --out file.cpp\n");
    return 2;
  }
  std::vector<uint8_t> png, alpha;
  std::vector<Glyph> glyphs;
  std::vector<std::array<int, 4>> rects;
  if (!Render(font, &png, &glyphs) || !RenderLegacy(legacy, &alpha, &rects)) return 1;
  std::string text = "// Written by make_font_pages.\n#include \"gfx/font_pages.h\"\n\n";
  text += "const uint8_t kBuiltinFontPage[] = {";
  Bytes(&text, png.data(), png.size());
  text += "\n};\nconst size_t kBuiltinFontPageSize = sizeof(kBuiltinFontPage);\n";
  text += "const uint8_t kLegacyFontAlpha[kLegacyFontWidth * kLegacyFontHeight] = {";
  Bytes(&text, alpha.data(), alpha.size());
  text += "\n};\nconst uint8_t kLegacyFontRects[kLegacyFontGlyphs][4] = {\n";
  for (const auto& r : rects) {
    text += "    {" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " + std::to_string(r[2]) + ", " +
            std::to_string(r[3]) + "},\n";
  }
  text += "};\n";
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
