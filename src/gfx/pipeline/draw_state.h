#pragma once
// The draw state every 2D drawing operation reads: the draw colour word with
// its alpha byte, the circle precision with its cosine and sine tables, the
// corner-id mode, and the corner colours of textured quads.
//
// Colour words: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
#include <cstdint>

// The whole draw colour word; opaque black at start.
extern uint32_t DrawColour;
// The draw alpha as a byte 0..255.
extern int DrawAlpha;
// shader_enable_corner_id: quads carry their corner number in the lowest bits
// of red (corner bit 0) and blue (corner bit 1).
extern bool CornerIdMode;

// Sides of the polygons that stand for circles: a multiple of 4 in 4..64.
extern int CirclePrecision;
// cos and sin of (2 i) pi / CirclePrecision for i = 0..CirclePrecision.
struct CircleTableEntries {
  float cos[65];
  float sin[65];
};
extern CircleTableEntries CircleTable;

// The fixed offset the built-in primitives add to x and y.
constexpr float PrimitiveOffset = 1.0f;

uint32_t GR_Draw_SetColour(uint32_t colour);  // keeps the draw alpha; returns the new word
uint32_t GR_Draw_GetColour();
void GR_Draw_SetAlpha(float alpha);  // clamped to 0..1, times 255, truncated
float GR_Draw_GetAlpha();
// Restores the draw colour word as stored (its own top byte included).
void GR_Draw_RestoreColourWord(uint32_t word);

uint32_t ColourWithAlpha(uint32_t colour, int alphaByte);
int ColourComponentToByte(float value);  // clamped to 0..1, times 255, truncated
uint32_t Colour_MakeRGBBytes(int r, int g, int b);
// Each of the three colour channels mixed a (1 - t) + b t, rounded to the
// nearest (ties to even); the top byte of the result is 0.
uint32_t ColourLerp(uint32_t a, uint32_t b, float t);

// Below 4 gives 4, above 64 gives 64, else rounded down to a multiple of 4.
void GR_Draw_SetCirclePrecision(int n);
int GR_Draw_GetCirclePrecision();
void GR_Draw_InitCirclePrecision();

// Four corner colour words (top-left, top-right, bottom-right, bottom-left)
// for a quad of this colour and alpha (0..1); valid until the next call.
const uint32_t* GR_GetQuadColours(uint32_t colour, float alpha);
// The alpha byte of a float alpha: alpha x 255 toward zero, within 0..255.
int AlphaByteTruncated(float alpha);
