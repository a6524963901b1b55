#pragma once
// Rasterises a run of characters of a TrueType face through FreeType onto one
// alpha image, a glyph per cell laid out in rows. Used by the build's font
// tools: the runner's built-in font pages and the fonts of generated games.
#include <cstdint>
#include <string>
#include <vector>

namespace fontraster {

struct Glyph {
  int ch, x, y, w, h, shift;  // cell on the image; w = shift = the advance
};

struct Raster {
  int width = 0, height = 0;   // of the image
  std::vector<uint8_t> alpha;  // width x height coverage, rows from the top
  std::vector<Glyph> glyphs;   // in character order
  int lineHeight = 0, ascender = 0;
};

// Characters first..last at `points` (96 dpi) on an image `width` wide and
// `height` high (0: as high as the rows need), with `gap` empty texels
// between and around cells. False, with the reason, when the face cannot be
// read or the glyphs do not fit.
bool Render(const std::string& path, int points, int first, int last, int width, int height, int gap,
            Raster* out, std::string* error);

// The characters the face has no glyph for (FreeType maps them to glyph 0),
// in the order given. False, with the reason, when the face cannot be read.
bool MissingGlyphs(const std::string& path, const std::vector<char32_t>& characters,
                   std::vector<char32_t>* missing, std::string* error);

}  // namespace fontraster
