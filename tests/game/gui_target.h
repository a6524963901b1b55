#pragma once
// The GUI pass at the game's size: the game's fonts in their slots (the
// faces and sizes of content/game/fonts.txt, rasterised from the DejaVu
// faces), a 960 x 720 surface to draw into, and its pixels read back, with
// the region counts the GUI tests check. Needs the renderer started (a
// TextureScreen open).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "content/game/game_tables.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/surface.h"
#include "draw/text/font.h"
#include "draw/text/text.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx_fixture.h"
#include "world/rooms/surface_targets.h"

// An opaque colour as 0xRRGGBB.
struct Rgb {
  int r, g, b;
};

// A region, edges included; the whole surface when left empty.
struct GuiBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
};

// What the surface holds after a pass.
class GuiPixels {
 public:
  GuiPixels(std::vector<uint32_t> texels, int width) : texels_(std::move(texels)), width_(width) {}
  Rgb At(int x, int y) const {
    const uint32_t t = texels_[static_cast<size_t>(y) * width_ + x];
    return {static_cast<int>(t & 0xFF), static_cast<int>((t >> 8) & 0xFF),
            static_cast<int>((t >> 16) & 0xFF)};
  }
  int width() const { return width_; }
  int height() const { return static_cast<int>(texels_.size()) / width_; }

  using Box = GuiBox;
  using Test = std::function<bool(const Rgb&)>;
  int Count(const Test& test, Box b = {}) const {
    int n = 0;
    Each(b, [&](int x, int y) { n += test(At(x, y)) ? 1 : 0; });
    return n;
  }
  // The smallest box holding every pixel that passes (empty when none does).
  Box Bounds(const Test& test, Box b = {}) const {
    Box out{1 << 20, 1 << 20, -1, -1};
    Each(b, [&](int x, int y) {
      if (!test(At(x, y))) return;
      out.x0 = std::min(out.x0, x), out.y0 = std::min(out.y0, y);
      out.x1 = std::max(out.x1, x), out.y1 = std::max(out.y1, y);
    });
    return out;
  }

 private:
  void Each(Box b, const std::function<void(int, int)>& visit) const {
    if (b.x1 < 0) b = {0, 0, width_ - 1, height() - 1};
    for (int y = std::max(b.y0, 0); y <= std::min(b.y1, height() - 1); ++y)
      for (int x = std::max(b.x0, 0); x <= std::min(b.x1, width_ - 1); ++x) visit(x, y);
  }
  std::vector<uint32_t> texels_;
  int width_;
};

// Colour tests with room for the text's antialiased edges.
inline GuiPixels::Test Near(Rgb want, int tolerance = 8) {
  return [=](const Rgb& c) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
  };
}
// Reddish: red well above green and blue (a red glyph's core and its blend).
inline bool Reddish(const Rgb& c) {
  return c.r > 128 && c.g < 64 && c.b < 64;
}

class GuiTarget {
 public:
  static constexpr int kWidth = 960, kHeight = 720;

  void Open() {
    Font_Shutdown();
    std::ifstream in(std::string(KK_CONTENT_DIR) + "/game/fonts.txt");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<gamedata::FontRow> rows;
    std::string error;
    ASSERT_TRUE(gamedata::Tables_ParseFonts(text.str(), &rows, &error)) << error;
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    for (const gamedata::FontRow& f : rows)
      ASSERT_EQ(Font_Add(f.face.c_str(), static_cast<float>(f.size), f.bold, false, f.first, f.last), f.index)
          << f.name;
    surface_ = GR_Surface_Create(kWidth, kHeight, -1, kSurfaceRGBA8);
    ASSERT_GE(surface_, 0);
  }
  void Close() {
    if (surface_ >= 0) GR_Surface_Free(surface_, true);
    surface_ = -1;
    GR_Text_Shutdown();
    Font_Shutdown();
  }
  // The size a text takes in one of the fonts.
  static std::pair<int, int> TextSize(int font, const char* text) {
    const int was = GR_Text_GetFont();
    GR_Text_SetFont(font);
    const std::pair<int, int> size{GR_Text_Width(text, -1, -1), GR_Text_Height(text, -1, -1)};
    GR_Text_SetFont(was);
    return size;
  }
  // The surface made the target and cleared to the colour.
  void Begin(Rgb clear) {
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface_));
    GR_D3D_Clear(gfxtest::Rgba(static_cast<uint8_t>(clear.r), static_cast<uint8_t>(clear.g),
                               static_cast<uint8_t>(clear.b)),
                 1.0f, 0, 7);
  }
  GuiPixels End() {
    GR_Batch_Flush();
    EXPECT_TRUE(GR_Surface_ResetTarget());
    D3DTexture* texture = GR_Texture_GetD3D(GR_Surface_GetTexture(surface_));
    std::vector<uint32_t> texels(static_cast<size_t>(kWidth) * kHeight);
    uint8_t* block = GR_Texture_ReadPixels(texture, 0, 0, kWidth, kHeight);
    EXPECT_NE(block, nullptr);
    if (block) std::memcpy(texels.data(), block, texels.size() * 4);
    MemoryManager_Free(block);
    return GuiPixels(std::move(texels), kWidth);
  }

 private:
  int surface_ = -1;
};
