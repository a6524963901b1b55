// The measures the end-to-end checks read from a presented frame, on small
// frames painted here: text that a player can or cannot read, where only
// the sky shows, the mean brightness.
#include "game/e2e/frame_check.h"

#include <gtest/gtest.h>

namespace {

FrameImage Flat(int w, int h, uint32_t colour) {
  FrameImage f;
  f.width = w;
  f.height = h;
  for (int i = 0; i < w * h; ++i)
    f.rgba.insert(f.rgba.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                 static_cast<uint8_t>(colour), 255});
  return f;
}

void Paint(FrameImage* f, int x0, int y0, int x1, int y1, uint32_t colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t* p = &f->rgba[(static_cast<size_t>(y) * f->width + x) * 4];
      p[0] = static_cast<uint8_t>(colour >> 16), p[1] = static_cast<uint8_t>(colour >> 8),
      p[2] = static_cast<uint8_t>(colour);
    }
}

// A line of text: thin strokes over a tenth of the box.
FrameImage Line(uint32_t text, uint32_t background) {
  FrameImage f = Flat(100, 20, background);
  for (int x = 4; x < 96; x += 10) Paint(&f, x, 5, x + 2, 15, text);
  return f;
}

TEST(FrameCheck, TextIsLegibleByLuminanceOrByHue) {
  const struct {
    uint32_t text, background;
    bool legible;
  } cases[] = {
      {0xFFFFFF, 0x000000, true},   // white subtitle on the dark
      {0x555555, 0x000000, false},  // the subtitle the filter left grey 85
      {0xFF0000, 0x000000, true},   // the camera label
      {0x2B0000, 0x000000, false},  // the label the vignette left at red 43
      {0x540607, 0x060606, false},  // the hush line as it came out
      {0xFF0000, 0x808080, true},   // red on the desktop's grey: its hue
      {0x404040, 0xC0C0C0, true},   // a tab's name
      {0x8A8A8A, 0x808080, false},  // text the filter nearly took away
  };
  for (const auto& c : cases) {
    const FrameImage f = Line(c.text, c.background);
    const TextContrast m = FrameCheck_TextContrast(f, {0, 0, f.width, f.height});
    EXPECT_EQ(FrameCheck_Legible(m), c.legible) << std::hex << c.text << " on " << c.background << std::dec
                                                << ": " << m.ratio << ":1, dE " << m.delta;
    EXPECT_EQ(m.background, c.background);
  }
  // No text at all reads as none.
  const FrameImage blank = Flat(40, 10, 0x303030);
  EXPECT_FALSE(FrameCheck_Legible(FrameCheck_TextContrast(blank, {0, 0, 40, 10})));
}

TEST(FrameCheck, OnlyTheSkyShowsWhereNothingWroteDepth) {
  // Four rows of four: a floor across the bottom two, a prop at the top
  // right, the rest left as cleared.
  const std::vector<float> depth = {1,    1,    1,    0.3f, 1,    1,    1,    0.3f,
                                    0.9f, 0.9f, 0.9f, 0.9f, 0.5f, 0.5f, 0.5f, 1};
  EXPECT_DOUBLE_EQ(FrameCheck_SkyOnlyShare(depth, 4, {0, 0, 4, 2}), 0.75);
  EXPECT_DOUBLE_EQ(FrameCheck_SkyOnlyShare(depth, 4, {0, 2, 4, 4}), 1.0 / 8);
  // A box past the frame is cut to it; an empty one holds no sky.
  EXPECT_DOUBLE_EQ(FrameCheck_SkyOnlyShare(depth, 4, {-5, 2, 9, 99}), 1.0 / 8);
  EXPECT_EQ(FrameCheck_SkyOnlyShare(depth, 4, {2, 2, 2, 4}), 0);
  EXPECT_EQ(FrameCheck_SkyOnlyShare({}, 0, {0, 0, 4, 4}), 0);
}

TEST(FrameCheck, MeanLumaWeighsGreenMost) {
  FrameImage f = Flat(10, 10, 0x00FF00);
  EXPECT_NEAR(FrameCheck_MeanLuma(f, {0, 0, 10, 10}), 0.587 * 255, 1e-9);
  Paint(&f, 0, 0, 5, 10, 0x000000);
  EXPECT_NEAR(FrameCheck_MeanLuma(f, {0, 0, 10, 10}), 0.587 * 255 / 2, 1e-9);
  EXPECT_EQ(FrameCheck_MeanLuma(f, {5, 5, 5, 9}), 0);
}

}  // namespace
