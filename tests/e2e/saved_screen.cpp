#include "saved_screen.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "gfx/image_decode.h"

double SavedScreen::Share(int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& test) const {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, width), y1 = std::min(y1, height);
  if (x1 <= x0 || y1 <= y0) return 0;
  int64_t hits = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) hits += test(At(x, y)) ? 1 : 0;
  return static_cast<double>(hits) / (static_cast<double>(x1 - x0) * (y1 - y0));
}

namespace {

std::unordered_map<uint32_t, size_t> Histogram(const std::vector<uint32_t>& pixels) {
  std::unordered_map<uint32_t, size_t> counts;
  for (uint32_t p : pixels) ++counts[p];
  return counts;
}

}  // namespace

size_t SavedScreen::Colours() const {
  return Histogram(pixels).size();
}

double SavedScreen::CommonestShare() const {
  size_t most = 0;
  for (const auto& [colour, n] : Histogram(pixels)) most = std::max(most, n);
  return pixels.empty() ? 0 : static_cast<double>(most) / static_cast<double>(pixels.size());
}

bool SavedScreen_Read(const std::string& path, SavedScreen* out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (png.empty()) return false;
  int width = 0, height = 0;
  // The decoder keeps one cached image, freed once the pixels are copied.
  uint8_t* rgba = ReadPNG(png.data(), static_cast<int>(png.size()), &width, &height, false);
  if (rgba == nullptr) return false;
  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < out->pixels.size(); ++i)
    out->pixels[i] = uint32_t{rgba[i * 4]} << 16 | uint32_t{rgba[i * 4 + 1]} << 8 | rgba[i * 4 + 2];
  ReadPNG_FreeCache();
  return true;
}

bool Near(uint32_t colour, uint32_t expected, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>(colour >> shift & 0xFF), b = static_cast<int>(expected >> shift & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

int Brightness(uint32_t colour) {
  return static_cast<int>(std::max({colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF}));
}
