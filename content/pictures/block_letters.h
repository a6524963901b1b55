#pragma once
// Block letters on a 5 x 7 grid: the capitals, the digits and a few marks,
// for the texts painted on pictures and built into the sign models.
#include <string>

namespace pictures {

inline constexpr int kGlyphWidth = 5, kGlyphHeight = 7;

// The glyph's cell at column x, row y (0 the top), or false for a
// character it does not hold (drawn as a blank).
bool Glyph_Cell(char c, int x, int y);

// The width of a text in cells, one blank column between letters.
inline int Glyph_TextWidth(const std::string& text) {
  return text.empty() ? 0 : static_cast<int>(text.size()) * (kGlyphWidth + 1) - 1;
}

}  // namespace pictures
