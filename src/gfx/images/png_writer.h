#pragma once
// Saving 32-bit pixels as 8-bit RGBA PNG files.
#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes width x height RGBA words (row 0 first) as a PNG; false, with the
// writer's message on the debug console, when libpng fails.
bool PNG_EncodeRGBA(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out);

// Writes the pixels as a PNG file named into the save area (missing folders
// are made); 1 when the file was written, 0 on any failure, a name the save
// area refuses included.
int write_png_file(const char* name, const uint8_t* pixels, int width, int height);
