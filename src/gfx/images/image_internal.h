#pragma once
// Helpers the decoders share inside the graphics module.
#include <cstdint>

// Both sides positive and at most kImageMaxSide.
bool Image_SizeAcceptable(long width, long height);

// A PNG decode that owns its pixels (the decode jobs use it; the cache of
// ReadPNG is main-thread only).
uint8_t* Image_DecodePngOwned(const void* data, int length, int* width, int* height, bool applyScale);

struct ImageRect {
  int left, top, right, bottom;  // right and bottom exclusive
};
// Gives transparent pixels the average colour of their opaque neighbours;
// every opaque pixel lies inside `area`.
void Image_BleedTransparent(uint8_t* pixels, int width, int height, const ImageRect& area);
