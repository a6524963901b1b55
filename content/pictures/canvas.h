#pragma once
// A small painter for the generated pictures: flat fills, seeded noise,
// wood grain, discs and block-letter text on a grid of RGBA texels.
// Everything is a pure function of its arguments, so each picture comes out
// the same, byte for byte, on every build.
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// 0xRRGGBB colours; texels are RGBA words with red in the low byte, rows
// from the top, as the data-file writer's packer takes them.
using Rgb = uint32_t;

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint32_t>& texels() const { return texels_; }

  void Set(int x, int y, Rgb c);
  void SetAlpha(int x, int y, Rgb c, uint8_t alpha);
  Rgb Get(int x, int y) const;
  void Fill(int x0, int y0, int x1, int y1, Rgb c);
  // Each texel of the rectangle brightened or darkened by up to `amount`
  // (0..1) with noise of `cell` texels.
  void Noise(int x0, int y0, int x1, int y1, double amount, int cell, uint32_t seed);
  // Vertical planks of `plank` texels with grain running down them.
  void Planks(int x0, int y0, int x1, int y1, Rgb base, int plank, uint32_t seed);
  void Disc(double cx, double cy, double r, Rgb c);
  void Ring(double cx, double cy, double r0, double r1, Rgb c);
  void Frame(int x0, int y0, int x1, int y1, int width, Rgb c);
  // Block letters with cells of `cell` texels, the text's top-left at (x, y).
  void Text(const std::string& text, int x, int y, int cell, Rgb c);
  // The same, centred on column `cx`.
  void TextCentred(const std::string& text, int cx, int y, int cell, Rgb c);
  // A copy of a rectangle of another canvas, scaled to fit this one's
  // rectangle (nearest texel).
  void Paste(const Canvas& from, int x0, int y0, int x1, int y1);

 private:
  int width_, height_;
  std::vector<uint32_t> texels_;
};

// A repeatable number in 0..1 for a texel and a seed.
double Hash01(int x, int y, uint32_t seed);
Rgb Shade(Rgb c, double factor);
Rgb Mix(Rgb a, Rgb b, double t);

}  // namespace pictures
