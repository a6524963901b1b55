#pragma once
// The first chunk with a tag in a "FORM" container, for targets that read
// one chunk of a data file: its data offset and length, false when the input
// is no container or holds no such chunk.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline bool FuzzFindChunk(const uint8_t* data, size_t size, const char* tag, size_t* offset, size_t* length) {
  if (size < 8 || std::memcmp(data, "FORM", 4) != 0) return false;
  for (size_t at = 8; at + 8 <= size;) {
    uint32_t chunk = 0;
    std::memcpy(&chunk, data + at + 4, 4);
    if (chunk > size - at - 8) return false;
    if (std::memcmp(data + at, tag, 4) == 0) {
      *offset = at + 8;
      *length = chunk;
      return true;
    }
    at += 8 + size_t{chunk};
  }
  return false;
}
