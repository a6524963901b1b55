#include "saved_screen.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/images/image_decode.h"
#include "runner_process.h"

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

// The length of each run of one colour in the sorted pixels: a frame's
// tens of thousands of colours counted without a node apiece. Sorted a byte
// at a time (a radix sort), which stays quick in the sanitizer build.
std::vector<size_t> ColourRuns(const std::vector<uint32_t>& pixels) {
  const size_t n = pixels.size();
  std::vector<uint32_t> sorted = pixels, spare(n);
  for (int shift = 0; shift < 32; shift += 8) {
    size_t starts[257] = {};
    const uint32_t* from = sorted.data();
    uint32_t* to = spare.data();
    for (size_t i = 0; i < n; ++i) ++starts[(from[i] >> shift & 0xFF) + 1];
    for (int i = 0; i < 256; ++i) starts[i + 1] += starts[i];
    for (size_t i = 0; i < n; ++i) to[starts[from[i] >> shift & 0xFF]++] = from[i];
    sorted.swap(spare);
  }
  std::vector<size_t> runs;
  const uint32_t* p = sorted.data();
  for (size_t at = 0; at < n;) {
    size_t end = at + 1;
    while (end < n && p[end] == p[at]) ++end;
    runs.push_back(end - at);
    at = end;
  }
  return runs;
}

}  // namespace

size_t SavedScreen::Colours() const {
  return ColourRuns(pixels).size();
}

double SavedScreen::CommonestShare() const {
  const std::vector<size_t> runs = ColourRuns(pixels);
  const size_t most = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
  return pixels.empty() ? 0 : static_cast<double>(most) / static_cast<double>(pixels.size());
}

bool SavedScreen_Read(const std::string& path, SavedScreen* out) {
  const std::string png = Runner_ReadFile(path);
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
