#pragma once
// The runner's own built-in images, made once in memory on first use:
// u32 count, then per image {u32 size, u32 offset from the table's start},
// then the image data. Images 0-14 are "RAW " 64 x 64 pages (particle
// shapes, 0 unused), image 15 a "RAW " 256 x 128 page (the debug overlay),
// image 16 a PNG (a particle shape).
#include <cstddef>
#include <cstdint>

constexpr int kEngineImageCount = 17;

// The table's start; its total size (the sum of the image sizes) through size.
const uint8_t* EngineImageTable_Get(size_t* totalSize);
// Image n's stored data and its size; null outside the table.
const uint8_t* EngineImage_Data(int n, int* size);

// Remembers a table whose memory is never freed through a texture.
void EmbeddedTextures_Init(const uint8_t* table, size_t totalSize);
// True when p lies inside the remembered table.
bool EmbeddedTextures_Contains(const void* p);
