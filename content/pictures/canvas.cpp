#include "pictures/canvas.h"

#include <algorithm>
#include <cmath>

#include "pictures/block_letters.h"

namespace pictures {
namespace {

uint32_t Word(Rgb c, uint8_t alpha) {
  return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16) | (uint32_t{alpha} << 24);
}

// Value noise: hashed corners of `cell`-sized squares, blended smoothly.
double Smooth(int x, int y, int cell, uint32_t seed) {
  const int cx = x / cell, cy = y / cell;
  const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = Hash01(cx, cy, seed), b = Hash01(cx + 1, cy, seed), c = Hash01(cx, cy + 1, seed),
               d = Hash01(cx + 1, cy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

}  // namespace

double Hash01(int x, int y, uint32_t seed) {
  uint32_t h =
      static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return (h & 0xFFFFFFu) / double(0x1000000);
}

Rgb Shade(Rgb c, double factor) {
  auto channel = [&](int shift) {
    const double v = ((c >> shift) & 0xFF) * factor;
    return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

Rgb Mix(Rgb a, Rgb b, double t) {
  auto channel = [&](int shift) {
    const double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
    return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), texels_(static_cast<size_t>(width) * height, Word(fill, 255)) {}

void Canvas::Set(int x, int y, Rgb c) {
  SetAlpha(x, y, c, 255);
}

void Canvas::SetAlpha(int x, int y, Rgb c, uint8_t alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  texels_[static_cast<size_t>(y) * width_ + x] = Word(c, alpha);
}

Rgb Canvas::Get(int x, int y) const {
  const uint32_t w =
      texels_[static_cast<size_t>(std::clamp(y, 0, height_ - 1)) * width_ + std::clamp(x, 0, width_ - 1)];
  return ((w & 0xFFu) << 16) | (w & 0xFF00u) | ((w >> 16) & 0xFFu);
}

void Canvas::Fill(int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Set(x, y, c);
}

void Canvas::Noise(int x0, int y0, int x1, int y1, double amount, int cell, uint32_t seed) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double n = 0.6 * Smooth(x, y, cell, seed) + 0.4 * Hash01(x, y, seed + 7);
      Set(x, y, Shade(Get(x, y), 1 + amount * (2 * n - 1)));
    }
}

void Canvas::Planks(int x0, int y0, int x1, int y1, Rgb base, int plank, uint32_t seed) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const int k = (x - x0) / plank;
      const double tone = 0.85 + 0.3 * Hash01(k, 0, seed);
      const double grain = std::sin((x - x0) * 1.7 + Smooth(x, y, 8, seed + k) * 6.0) * 0.5 + 0.5;
      Rgb c = Shade(base, tone * (0.88 + 0.18 * grain));
      if ((x - x0) % plank == 0) c = Shade(base, 0.45);  // the seam
      Set(x, y, c);
    }
}

void Canvas::Disc(double cx, double cy, double r, Rgb c) {
  Ring(cx, cy, -1, r, c);
}

void Canvas::Ring(double cx, double cy, double r0, double r1, Rgb c) {
  for (int y = static_cast<int>(cy - r1) - 1; y <= static_cast<int>(cy + r1) + 1; ++y)
    for (int x = static_cast<int>(cx - r1) - 1; x <= static_cast<int>(cx + r1) + 1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d <= r1 && d > r0) Set(x, y, c);
    }
}

void Canvas::Frame(int x0, int y0, int x1, int y1, int width, Rgb c) {
  Fill(x0, y0, x1, y0 + width, c);
  Fill(x0, y1 - width, x1, y1, c);
  Fill(x0, y0, x0 + width, y1, c);
  Fill(x1 - width, y0, x1, y1, c);
}

void Canvas::Text(const std::string& text, int x, int y, int cell, Rgb c) {
  for (size_t k = 0; k < text.size(); ++k)
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < kGlyphWidth; ++gx)
        if (Glyph_Cell(text[k], gx, gy)) {
          const int left = x + (static_cast<int>(k) * (kGlyphWidth + 1) + gx) * cell;
          Fill(left, y + gy * cell, left + cell, y + (gy + 1) * cell, c);
        }
}

void Canvas::TextCentred(const std::string& text, int cx, int y, int cell, Rgb c) {
  Text(text, cx - Glyph_TextWidth(text) * cell / 2, y, cell, c);
}

void Canvas::Paste(const Canvas& from, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      Set(x, y, from.Get((x - x0) * from.width() / (x1 - x0), (y - y0) * from.height() / (y1 - y0)));
}

}  // namespace pictures
