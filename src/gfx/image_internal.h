#pragma once
// Helpers the decoders share inside the graphics module.
#include <cstdint>

// Both sides positive and at most kImageMaxSide.
bool Image_SizeAcceptable(long width, long height);

// A PNG decode that owns its pixels (the decode jobs use it; the cache of
// ReadPNG is main-thread only).
uint8_t* Image_DecodePngOwned(const void* data, int length, int* width, int* height, bool applyScale);

// Gives transparent pixels the average colour of their opaque neighbours.
void Image_BleedTransparent(uint8_t* pixels, int width, int height);
