#pragma once
// The game data file's container: "FORM", the size of the rest of the file,
// then four-character chunks back to back (tag, 32-bit little-endian data
// size, data). The walk is bounds-checked so that a damaged file gives an
// error instead of reads past the image.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace gamedata {

struct Chunk {
  uint32_t tag;  // the four letters as one little-endian word
  char name[5];  // the four letters as text
  const uint8_t* data;
  uint32_t size;
  size_t offset;  // of the tag, from the start of the image
};

// Tag word of four letters, as the walk compares it.
constexpr uint32_t ChunkTag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}

enum class ContainerError {
  None,
  TooSmall,      // under 8 bytes
  SizeMismatch,  // size field + 8 is not the image size
  Truncated,     // a chunk header or its data runs past the end
};

struct ContainerInfo {
  bool form_tag = false;  // first four bytes are "FORM" (in either byte order)
  uint32_t form_size = 0;
  ContainerError error = ContainerError::None;
  size_t error_offset = 0;
};

// Walks every chunk in file order, calling visit for each (zero-size chunks
// included; callers skip them). Stops at the first structural error.
ContainerInfo Container_Walk(std::span<const uint8_t> image, const std::function<void(const Chunk&)>& visit);

// Text of an error for messages: "size field says 100 but the file has 90 bytes" and so on.
std::string Container_Describe(const ContainerInfo& info, size_t image_size);

}  // namespace gamedata
