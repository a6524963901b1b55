// Renders the runner's two default fonts at build time and writes them as a
// C++ source (see src/gfx/images/font_pages.h): the built-in font, characters 32 to
// 127 of a monospaced bold face at 11 points (96 dpi) packed on a 256 x 128
// PNG page, and the legacy font, characters 32 to 136 of a proportional face
// at 9 points in seven rows of a 256 x 128 alpha page (the debug overlay's).
//
//   make_font_pages --font Mono-Bold.ttf --legacy Sans.ttf --out font_pages.cpp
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

int Ceil26(long v) {
  return static_cast<int>((v + 63) >> 6);
}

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

// The legacy page (the debug overlay's font): characters 32 to 136 of a
// proportional face in seven rows, each glyph a cell as wide as its advance.
// The overlay's layout fixes some cells; the glyphs between two fixed cells
// share the room between them in proportion to their own advances.
struct LegacyRow {
  int first, last, v, height;
};
constexpr LegacyRow kLegacyRows[] = {{33, 47, 2, 13},    {48, 63, 17, 13},  {64, 79, 32, 13},
                                     {80, 95, 48, 14},   {96, 111, 65, 14}, {112, 126, 81, 15},
                                     {127, 136, 103, 13}};
struct FixedCell {
  int ch, u, width;
};
constexpr FixedCell kFixedCells[] = {{'!', 7, 7},    {'0', 0, 11},  {'@', 0, 13}, {'A', 14, 11},
                                     {'M', 144, 12}, {'a', 11, 9},  {'i', 98, 5}, {'m', 129, 15},
                                     {'~', 143, 8},  {136, 134, 13}};
constexpr int kSpaceU = 255, kSpaceV = 2, kSpaceWidth = 7, kSpaceHeight = 13;
constexpr int kCellGap = 1;

const FixedCell* Fixed(int c) {
  for (const FixedCell& f : kFixedCells)
    if (f.ch == c) return &f;
  return nullptr;
}

// Lays out one row's u and width from the face's advances.
void LayOutRow(const LegacyRow& row, const std::vector<int>& advance,
               std::vector<std::array<int, 4>>* rects) {
  std::vector<int> run;  // glyphs waiting for the next fixed cell
  int pen = 0;
  auto place = [&](int end) {  // shares [pen, end) among the waiting glyphs
    int natural = 0;
    for (int c : run) natural += advance[static_cast<size_t>(c - 32)];
    const int room = end - pen - kCellGap * static_cast<int>(run.size());
    for (size_t k = 0; k < run.size(); ++k) {
      const int c = run[k];
      int w = natural > 0 ? advance[static_cast<size_t>(c - 32)] * room / natural
                          : room / static_cast<int>(run.size());
      if (k + 1 == run.size()) w = end - kCellGap - pen;
      (*rects)[static_cast<size_t>(c - 32)] = {pen, row.v, std::max(1, w), row.height};
      pen += std::max(1, w) + kCellGap;
    }
    run.clear();
  };
  for (int c = row.first; c <= row.last; ++c) {
    const FixedCell* f = Fixed(c);
    if (f == nullptr) {
      run.push_back(c);
      continue;
    }
    if (!run.empty()) place(f->u);
    (*rects)[static_cast<size_t>(c - 32)] = {f->u, row.v, f->width, row.height};
    pen = f->u + f->width + kCellGap;
  }
  // After the last fixed cell the glyphs keep their own advances.
  for (int c : run) {
    const int w = advance[static_cast<size_t>(c - 32)];
    (*rects)[static_cast<size_t>(c - 32)] = {pen, row.v, w, row.height};
    pen += w + kCellGap;
  }
}

bool RenderLegacy(const char* fontPath, std::vector<uint8_t>* alpha, std::vector<std::array<int, 4>>* rects) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return false;
  if (FT_New_Face(library, fontPath, 0, &face) != 0 || FT_Set_Char_Size(face, 0, 9 * 64, 96, 96) != 0) {
    std::fprintf(stderr, "make_font_pages: cannot open %s\n", fontPath);
    return false;
  }
  constexpr int kCount = 105;
  std::vector<int> advance(kCount, 8);
  for (int c = 32; c < 127; ++c)
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0)
      advance[static_cast<size_t>(c - 32)] = std::max(1, Ceil26(face->glyph->advance.x));
  rects->assign(kCount, {0, 0, 0, 0});
  (*rects)[0] = {kSpaceU, kSpaceV, kSpaceWidth, kSpaceHeight};
  for (const LegacyRow& row : kLegacyRows) LayOutRow(row, advance, rects);
  alpha->assign(size_t{kPageWidth} * kPageHeight, 0);
  const int ascender = Ceil26(face->size->metrics.ascender);
  // The space is never drawn; characters 127 to 136 are controls: their
  // cells stay empty.
  for (int c = 33; c < 127; ++c) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) continue;
    const std::array<int, 4>& r = (*rects)[static_cast<size_t>(c - 32)];
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    // Centred in a cell that the layout made wider or narrower than the glyph.
    const int shift = (r[2] - Ceil26(slot->advance.x)) / 2;
    for (unsigned row = 0; row < b.rows; ++row) {
      const int py = r[1] + ascender - slot->bitmap_top + static_cast<int>(row);
      if (py < r[1] || py >= r[1] + r[3]) continue;
      for (unsigned col = 0; col < b.width; ++col) {
        const int px = r[0] + shift + slot->bitmap_left + static_cast<int>(col);
        if (px < r[0] || px >= r[0] + r[2] || px >= kPageWidth) continue;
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
  std::string text = "// Written by make_font_pages.\n#include \"gfx/images/font_pages.h\"\n\n";
  text += "const uint8_t kBuiltinFontPage[] = {";
  Bytes(&text, png.data(), png.size());
  text += "\n};\nconst size_t kBuiltinFontPageSize = sizeof(kBuiltinFontPage);\n";
  text += "const uint8_t kLegacyFontAlpha[kLegacyFontWidth * kLegacyFontHeight] = {";
  Bytes(&text, alpha.data(), alpha.size());
  text += "\n};\nconst uint8_t kLegacyFontRects[kLegacyFontGlyphs][4] = {\n";
  for (const auto& r : rects) {
    text += "    {" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " + std::to_string(r[2]) +
            ", " + std::to_string(r[3]) + "},\n";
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
