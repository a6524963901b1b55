#pragma once
// Bounds-checked reads of little-endian words at absolute offsets of the
// game data image, for the chunk loaders (objects, rooms, paths, sounds,
// sequences ...). A read past the end sets `failed` and gives 0 (or no text),
// so a damaged chunk stops its load instead of reading outside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

struct ImageReader {
  std::span<const uint8_t> image;
  bool failed = false;

  bool Has(size_t at, size_t bytes) {
    if (at <= image.size() && bytes <= image.size() - at) return true;
    failed = true;
    return false;
  }
  uint32_t U32(size_t at) {
    uint32_t v = 0;
    if (Has(at, 4)) std::memcpy(&v, image.data() + at, 4);
    return v;
  }
  int32_t I32(size_t at) { return static_cast<int32_t>(U32(at)); }
  float F32(size_t at) {
    float v = 0;
    if (Has(at, 4)) std::memcpy(&v, image.data() + at, 4);
    return v;
  }
  size_t Offset(size_t at) { return U32(at); }
  // The zero-terminated text at offset, or null for offset 0 or no terminator
  // (the latter marks the read failed).
  const char* Text(size_t offset) {
    if (offset == 0 || !Has(offset, 1)) return nullptr;
    const void* end = std::memchr(image.data() + offset, 0, image.size() - offset);
    if (!end) {
      failed = true;
      return nullptr;
    }
    return reinterpret_cast<const char*>(image.data() + offset);
  }
};

// An event record of an object or a timeline moment: {number, action count,
// action offsets}. The code index of its first action (the i32 at byte 32),
// or -1 without actions; a read past the image marks the reader failed.
inline int32_t ImageReader_EventCodeIndex(ImageReader& r, size_t at) {
  const int32_t actions = r.I32(at + 4);
  return actions > 0 ? r.I32(r.Offset(at + 8) + 32) : -1;
}
