#pragma once
// Small encoded images made in the test with the format libraries' own
// encoders, and a capture of the debug console.
#include <cstdint>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "gfx_fixture.h"  // Rgba

namespace gfxtest {

using Bytes = std::vector<uint8_t>;

// A PNG of any colour type and depth; `rows` are the packed rows libpng
// expects for that form. `palette` is RGB triples; `trns` the tRNS chunk.
struct PngSpec {
  int width = 1, height = 1;
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int depth = 8;
  std::vector<Bytes> rows;
  Bytes palette;
  Bytes trns;  // palette alphas, or for grey/RGB the 16-bit key colour
  bool interlace = false;
};
Bytes MakePng(const PngSpec& spec);
// An 8-bit RGBA PNG of the given pixels.
Bytes MakeRgbaPng(int width, int height, const std::vector<uint32_t>& pixels);

// A GIF with a logical screen and one image at (left, top).
struct GifSpec {
  int screenWidth = 1, screenHeight = 1;
  int left = 0, top = 0, width = 1, height = 1;
  std::vector<uint8_t> indices;         // width x height
  std::vector<uint32_t> globalColours;  // 0xRRGGBB; empty = none
  std::vector<uint32_t> localColours;
  int transparentIndex = -1;
  bool interlace = false;
  // Written with the local map's index width, then the local map is cut out:
  // indices may then point past the global map.
  bool dropLocalMap = false;
};
Bytes MakeGif(const GifSpec& spec);

// A JPEG of 1 (grey) or 3 (RGB) components at best quality.
Bytes MakeJpeg(int width, int height, int components, const Bytes& samples);

std::vector<uint32_t> Words(const uint8_t* pixels, int width, int height);

// Sends the debug console to memory while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture() : saved_(DebugConsole) { DebugConsole = &capture_; }
  ~ConsoleCapture() { DebugConsole = saved_; }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  std::string Text() const { return capture_.Text() ? capture_.Text() : ""; }

 private:
  TErrStreamConsole capture_;
  tagIConsole* saved_;
};

}  // namespace gfxtest
