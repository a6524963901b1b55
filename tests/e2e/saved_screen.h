#pragma once
// A screen the runner saved (screen_save), read back for checks by region:
// the share of a rectangle's pixels that a test accepts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SavedScreen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The share (0..1) of the pixels in [x0, x1) x [y0, y1) for which `test`
  // holds; the rectangle is cut to the screen.
  double Share(int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& test) const;
  // How many colours the screen holds, and the share of the commonest: a
  // frame that drew nothing is one flat colour.
  size_t Colours() const;
  double CommonestShare() const;
};

// False when the file is missing or not a PNG.
bool SavedScreen_Read(const std::string& path, SavedScreen* out);

// Colour tests.
bool Near(uint32_t colour, uint32_t expected, int tolerance);
int Brightness(uint32_t colour);  // the largest channel
