#pragma once
// Saving 32-bit pixels as 8-bit RGBA PNG files.
#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes width x height RGBA words (row 0 first) as a PNG; false, with the
// writer's message on the debug console, when libpng fails.
bool PNG_EncodeRGBA(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out);

// Where write_png_file's bytes go: resolves the name into the save area,
// creates the missing parent folders and writes the file; false when it
// cannot be written. Start-up installs the files module's sink.
using PngFileSink = bool (*)(const char* name, const uint8_t* bytes, size_t size);
PngFileSink PngWriter_SetFileSink(PngFileSink sink);

// 1 when the file was written, 0 on any failure.
int write_png_file(const char* name, const uint8_t* pixels, int width, int height);
