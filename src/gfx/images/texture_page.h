#pragma once
// Texture page entries: the rectangle an image occupies on a texture, used in
// place from the game data image (TPAG) or built at run time, and the
// registry that tells a live entry from any other value a script passes as a
// texture.
#include <cstddef>
#include <cstdint>
#include <string>

// Eleven little-endian signed 16-bit words, 22 bytes, read in place.
struct TPageEntry {
  int16_t x;  // the image's rectangle on the texture, in texels
  int16_t y;
  int16_t w;
  int16_t h;
  int16_t x_offset;  // where the trimmed image starts in the untrimmed frame
  int16_t y_offset;
  int16_t crop_width;  // the size the trimmed image is drawn with
  int16_t crop_height;
  int16_t original_width;  // the untrimmed frame
  int16_t original_height;
  int16_t texture;  // TXTR page number in the file, texture id once loaded
};
static_assert(sizeof(TPageEntry) == 22, "page entries are used in place");

// Scripts hold page entries as pointer values; only registered entries are
// ever read through such a value. The data-file entries are registered when
// the file is read, run-time ones when they are made; unregister an entry
// before its memory goes.
void TPageEntry_Register(const TPageEntry* entry);
void TPageEntry_Unregister(const TPageEntry* entry);
bool TPageEntry_IsLive(const TPageEntry* entry);
// Forgets every entry (the game data image is released).
void TPageEntry_ForgetAll();
// Why an entry from a data file cannot be drawn or read back, or null when
// it can: every field but the texture is non-negative, its rectangle fits a
// page of the largest size, the crop lies inside the untrimmed frame, and
// the frame at the page's scale (original size x crop / rectangle) fits
// that size too.
const char* TPageEntry_Flaw(const TPageEntry& entry);
// The entry at `offset` of a data file (0: none, which is no fault). False
// with *why set when it lies outside the file, off a 2-byte boundary, or has
// a flaw.
bool TPageEntry_FromFile(const uint8_t* file, size_t fileSize, size_t offset, const TPageEntry** out,
                         const char** why);
// Registers the entries of a TPAG chunk, whose list holds `count` offsets
// into the file; false with *why set when an entry cannot be used
// (TPageEntry_FromFile; a zero offset is refused too) or the list runs past
// the chunk.
bool TPageEntry_RegisterList(const uint8_t* file, size_t fileSize, size_t listOffset, size_t listSize,
                             std::string* why);

// A texture argument: a texture id below the table's count, or a page
// entry's address. False for anything else (negative values, addresses of
// no live entry).
struct TextureHandleRef {
  int id = -1;                        // the texture id to draw with
  const TPageEntry* entry = nullptr;  // set when the handle was a page entry
};
bool TextureHandle_Resolve(int64_t handle, int tableCount, TextureHandleRef* out);
inline int64_t TextureHandle_FromEntry(const TPageEntry* entry) {
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(entry));
}
