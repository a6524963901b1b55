#pragma once
// The font chunk (FONT): count, then count offsets of entries (0 for an empty
// slot). An entry is {name reference, font name reference, size, bold,
// italic, range word (first character, charset, antialias + 1), last, page
// entry offset, scale x, scale y}, in format 17 and later {ascender offset,
// ascender, SDF spread, line height}, then the glyph count and the glyph
// offsets. Older formats store the size as an integer. Each glyph is 16
// bytes {char, x, y, w, h, shift, offset, kerning count} and its pairs
// {other character, amount}.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct FontGlyphDef {
  uint16_t ch = 0;
  int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
  std::vector<std::pair<int16_t, int16_t>> kerning;  // sorted by character
};

struct FontDef {
  std::string name, fontName;
  float size = 12;
  bool bold = false, italic = false;
  uint16_t first = 32;
  uint8_t charset = 0, antialiasPlusOne = 0;
  uint32_t last = 127;
  DataWriter::Label entry = DataWriter::kNoLabel;  // a label WriteTPAG returned
  float scaleX = 1, scaleY = 1;
  int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 0, lineHeight = 0;
  std::vector<FontGlyphDef> glyphs;  // in ascending character order
};

void WriteFONT(DataWriter& w, Slots<FontDef> fonts, uint8_t formatVersion);

}  // namespace datafile
