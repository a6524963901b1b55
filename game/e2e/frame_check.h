#pragma once
// Measures of a presented frame that say whether a player can see the game:
// how bright the play area is, how much of a region shows the night sky, and
// whether a line of text stands out from what is behind it. They read
// pixels only; the probe says where to look and the tests judge the figures.
#include <cstdint>
#include <vector>

struct FrameImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top
};

// [x0, x1) x [y0, y1), cut to the frame when measured.
struct FrameBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Mean luma (0.299 R + 0.587 G + 0.114 B, 0..255); 0 for an empty box.
double FrameCheck_MeanLuma(const FrameImage& frame, FrameBox box);

// Whether a colour is the night sky's: its deep blue, darker or lighter, or
// one of its stars (a bright pixel whose four neighbours are sky-dark).
bool FrameCheck_IsSky(const FrameImage& frame, int x, int y);
// The share (0..1) of the box's pixels that are the sky's.
double FrameCheck_SkyShare(const FrameImage& frame, FrameBox box);

// A line of text against its background: the text is the brightest share
// of the pixels that differ most from the box's median colour.
struct TextContrast {
  double ratio = 1;   // luminance contrast, (L1 + 0.05) / (L2 + 0.05), 1..21
  double delta = 0;   // CIELAB colour difference (1976)
  uint32_t text = 0, background = 0;  // 0xRRGGBB
};
TextContrast FrameCheck_TextContrast(const FrameImage& frame, FrameBox box);
// Readable: 4.5:1 in luminance, or a coloured line whose hue sets it apart
// (red on grey is readable at a luminance contrast near 1).
bool FrameCheck_Legible(const TextContrast& c);
