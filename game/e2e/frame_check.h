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
  double ratio = 1;                   // luminance contrast, (L1 + 0.05) / (L2 + 0.05), 1..21
  double delta = 0;                   // CIELAB colour difference (1976)
  uint32_t text = 0, background = 0;  // 0xRRGGBB
};
TextContrast FrameCheck_TextContrast(const FrameImage& frame, FrameBox box);
// Readable: 4.5:1 in luminance, or a coloured line whose hue sets it apart
// (red on grey is readable at a luminance contrast near 1).
bool FrameCheck_Legible(const TextContrast& c);

// How much the box shows: the box cut into columns x rows cells, the mean
// luma of each, and the share (0..1) of neighbouring cells (side by side
// or one above the other) whose means differ by `step` or more. The
// filter's grain averages out within a cell and a lit floor's gradient
// stays below the step; walls, props and figures make edges.
double FrameCheck_CellEdges(const FrameImage& frame, FrameBox box, int columns, int rows, double step);

// A figure drawn alone into a frame-sized target (alpha 0 where it is not)
// against the frame as presented: where it lies, how much of it the frame
// shows as drawn, and how much of it stands out from what lies around it.
struct FigureSeen {
  int expected = 0;   // pixels the figure covers alone
  int shown = 0;      // of those, the frame shows the same colour (within 24)
  FrameBox box;       // the covered pixels' bounds, empty when none
  double inside = 0;  // mean luma of the frame over the covered pixels
  double around = 0;  // mean luma of the frame in a band of `margin` about the box, the figure left out
  int standing = 0;   // covered pixels whose luma differs from `around` by 24 or more
};
// `alone` holds RGBA rows from the top, the frame's size.
FigureSeen FrameCheck_Figure(const FrameImage& frame, const std::vector<uint8_t>& alone, int margin);
