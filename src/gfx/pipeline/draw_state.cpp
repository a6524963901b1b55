#include "gfx/pipeline/draw_state.h"

#include <cmath>

uint32_t DrawColour = 0xFF000000u;
int DrawAlpha = 255;
bool CornerIdMode = false;
int CirclePrecision = 24;
CircleTableEntries CircleTable;

namespace {

constexpr uint32_t kCornerMask = 0xFFFEFFFEu;  // clears the corner bits of red and blue

// The quad colour sets. The two white sets are cached for one alpha.
struct QuadColours {
  float cachedAlpha = 1.0f;
  uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t whiteCorners[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
  uint32_t general[4] = {};
};
QuadColours g_quad;

}  // namespace

uint32_t ColourWithAlpha(uint32_t colour, int alphaByte) {
  return static_cast<uint32_t>(alphaByte) << 24 | (colour & 0xFFFFFF);
}

int ColourComponentToByte(float value) {
  if (value < 0) value = 0;
  if (value > 1) value = 1;
  return static_cast<int>(value * 255.0f);
}

uint32_t Colour_MakeRGBBytes(int r, int g, int b) {
  return static_cast<uint32_t>((r & 255) + (g & 255) * 256 + (b & 255) * 65536);
}

uint32_t ColourLerp(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float ca = static_cast<float>(a >> shift & 0xFF), cb = static_cast<float>(b >> shift & 0xFF);
    out |= (static_cast<uint32_t>(std::lrint(ca * (1.0f - t) + cb * t)) & 0xFF) << shift;
  }
  return out;
}

uint32_t GR_Draw_SetColour(uint32_t colour) {
  DrawColour = ColourWithAlpha(colour, DrawAlpha);
  return DrawColour;
}

uint32_t GR_Draw_GetColour() {
  return DrawColour;
}

void GR_Draw_SetAlpha(float alpha) {
  DrawAlpha = ColourComponentToByte(alpha);
  DrawColour = ColourWithAlpha(DrawColour, DrawAlpha);
}

float GR_Draw_GetAlpha() {
  return static_cast<float>(DrawAlpha) / 255.0f;
}

void GR_Draw_RestoreColourWord(uint32_t word) {
  DrawColour = word;
}

void GR_Draw_SetCirclePrecision(int n) {
  if (n < 4)
    n = 4;
  else if (n > 64)
    n = 64;
  else
    n &= ~3;
  CirclePrecision = n;
  const float pi = 3.1415927f;
  for (int i = 0; i <= n; ++i) {
    const float angle = static_cast<float>(2 * i) * pi / static_cast<float>(n);
    CircleTable.cos[i] = std::cos(angle);
    CircleTable.sin[i] = std::sin(angle);
  }
}

int GR_Draw_GetCirclePrecision() {
  return CirclePrecision;
}

void GR_Draw_InitCirclePrecision() {
  GR_Draw_SetCirclePrecision(24);
}

int AlphaByteTruncated(float alpha) {
  const float scaled = alpha * 255.0f;
  if (!(scaled > 0)) return 0;
  if (scaled > 255) return 255;
  return static_cast<int>(scaled);
}

const uint32_t* GR_GetQuadColours(uint32_t colour, float alpha) {
  const uint32_t b = static_cast<uint32_t>(AlphaByteTruncated(alpha)) << 24 | (colour & 0xFFFFFF);
  if ((colour & 0xFFFFFF) == 0xFFFFFF) {
    if (std::fabs(alpha - g_quad.cachedAlpha) > 0.0001f) {
      g_quad.cachedAlpha = alpha;
      const uint32_t c = b & kCornerMask;
      for (uint32_t& w : g_quad.white) w = b;
      g_quad.whiteCorners[0] = c;
      g_quad.whiteCorners[1] = c | 1;
      g_quad.whiteCorners[2] = c | 0x10000;
      g_quad.whiteCorners[3] = b;
    }
    return CornerIdMode ? g_quad.whiteCorners : g_quad.white;
  }
  if (CornerIdMode) {
    const uint32_t c = b & kCornerMask;
    g_quad.general[0] = c;
    g_quad.general[1] = c + 1;
    g_quad.general[2] = c + 0x10000;
    g_quad.general[3] = b | 0x10001;
  } else {
    for (uint32_t& w : g_quad.general) w = b;
  }
  return g_quad.general;
}

namespace {
// The tables are ready before any code can draw.
[[maybe_unused]] const bool g_circleTablesReady = (GR_Draw_InitCirclePrecision(), true);
}  // namespace
