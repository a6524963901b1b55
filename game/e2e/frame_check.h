#pragma once
// Measures of a presented frame that say whether a player can see the game:
// how bright the play area is, how much of a region shows only the sky, and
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

// The share (0..1) of the box's pixels where nothing was drawn into the
// depth buffer (it still holds 1, as cleared): there only the sky, drawn
// behind everything and into no depth, shows. `depth` holds the frame's
// depth rows from the top, `width` to a row.
double FrameCheck_SkyOnlyShare(const std::vector<float>& depth, int width, FrameBox box);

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
