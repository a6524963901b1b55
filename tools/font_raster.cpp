#include "font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace fontraster {
namespace {

int Ceil26(long v) {
  return static_cast<int>((v + 63) >> 6);
}

// Frees the face and library on every path out.
struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

}  // namespace

bool Render(const std::string& path, int points, int first, int last, int width, int height, int gap,
            Raster* out, std::string* error) {
  Face f;
  if (FT_Init_FreeType(&f.library) != 0 || FT_New_Face(f.library, path.c_str(), 0, &f.face) != 0 ||
      FT_Set_Char_Size(f.face, 0, points * 64, 96, 96) != 0) {
    *error = "cannot open the font " + path;
    return false;
  }
  const int ascender = Ceil26(f.face->size->metrics.ascender);
  const int lineHeight = Ceil26(f.face->size->metrics.height);
  // First pass: place the cells, so the image can be as high as they need.
  std::vector<Glyph> glyphs;
  int x = gap, y = gap;
  for (int c = first; c <= last; ++c) {
    if (FT_Load_Char(f.face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) != 0) {
      *error = "the font has no glyph for character " + std::to_string(c);
      return false;
    }
    const int advance = Ceil26(f.face->glyph->advance.x);
    if (x + advance + gap > width) {
      x = gap;
      y += lineHeight + gap;
    }
    if (advance + 2 * gap > width) {
      *error = "a glyph is wider than the image";
      return false;
    }
    glyphs.push_back({c, x, y, advance, lineHeight, advance});
    x += advance + gap;
  }
  const int needed = y + lineHeight + gap;
  if (height == 0) height = needed;
  if (needed > height) {
    *error = "the glyphs do not fit the image";
    return false;
  }
  out->width = width;
  out->height = height;
  out->ascender = ascender;
  out->lineHeight = lineHeight;
  out->alpha.assign(static_cast<size_t>(width) * height, 0);
  for (const Glyph& g : glyphs) {
    if (FT_Load_Char(f.face, static_cast<FT_ULong>(g.ch), FT_LOAD_RENDER) != 0) {
      *error = "cannot render character " + std::to_string(g.ch);
      return false;
    }
    const FT_GlyphSlot slot = f.face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    // Coverage outside the cell is cut: the drawers read one texel around it.
    for (unsigned row = 0; row < b.rows; ++row) {
      const int py = g.y + ascender - slot->bitmap_top + static_cast<int>(row);
      if (py < g.y || py >= g.y + g.h) continue;
      for (unsigned col = 0; col < b.width; ++col) {
        const int px = g.x + slot->bitmap_left + static_cast<int>(col);
        if (px < g.x || px >= g.x + g.w) continue;
        out->alpha[static_cast<size_t>(py) * width + px] = b.buffer[row * b.pitch + col];
      }
    }
  }
  out->glyphs = std::move(glyphs);
  return true;
}

bool MissingGlyphs(const std::string& path, const std::vector<char32_t>& characters,
                   std::vector<char32_t>* missing, std::string* error) {
  Face f;
  if (FT_Init_FreeType(&f.library) != 0 || FT_New_Face(f.library, path.c_str(), 0, &f.face) != 0) {
    *error = "cannot open the font " + path;
    return false;
  }
  missing->clear();
  for (const char32_t c : characters)
    if (FT_Get_Char_Index(f.face, static_cast<FT_ULong>(c)) == 0) missing->push_back(c);
  return true;
}

}  // namespace fontraster
