#pragma once
// The data file's embedded images (EMBI): named page entries, one of which
// may be the fallback drawn while a texture loads.
//
// Chunk: u32 version (1), u32 count, then count pairs {u32 name offset, u32
// page-entry offset}, offsets from the start of the file (0 = none).
#include <cstddef>
#include <cstdint>

#include "gfx/images/texture_page.h"

struct EmbeddedImage {
  const char* name;         // null when the chunk gives none
  const TPageEntry* entry;  // null when the chunk gives none
};

// Reads the chunk at [chunkOffset, chunkOffset + chunkSize) of the file and
// registers its page entries. False, keeping nothing, for another version or
// an offset outside the file.
bool EMBI_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkSize);
// With contains, the first image whose name contains the text; else the
// first whose name equals it. Null when none.
const EmbeddedImage* EmbeddedImage_Find(const char* name, bool contains);
// Remembers the first image whose name contains "fallbacktexture" (after the
// whole file is read) and returns it, or null.
const EmbeddedImage* EmbeddedImage_FindFallback();
const EmbeddedImage* EmbeddedImage_Fallback();
int EmbeddedImage_Count();
// Forgets the images (the game data image is released).
void EmbeddedImage_Clear();
