#pragma once
// Bounds-checked reads from the game data image. Offsets are absolute from
// the image's first byte; a read that would leave the image fails instead.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

inline bool Image_Fits(std::span<const uint8_t> image, size_t at, size_t length) {
  return at <= image.size() && length <= image.size() - at;
}

inline bool Image_U32(std::span<const uint8_t> image, size_t at, uint32_t* out) {
  if (!Image_Fits(image, at, 4)) return false;
  std::memcpy(out, image.data() + at, 4);
  return true;
}

inline bool Image_U16(std::span<const uint8_t> image, size_t at, uint16_t* out) {
  if (!Image_Fits(image, at, 2)) return false;
  std::memcpy(out, image.data() + at, 2);
  return true;
}

inline void Image_PutU32(std::span<uint8_t> image, size_t at, uint32_t v) {
  std::memcpy(image.data() + at, &v, 4);
}

// The zero-terminated text at offset, or null when the offset is 0 or the
// text does not end inside the image.
inline const char* Image_Text(std::span<const uint8_t> image, uint32_t offset) {
  if (offset == 0 || offset >= image.size()) return nullptr;
  const void* end = std::memchr(image.data() + offset, 0, image.size() - offset);
  return end ? reinterpret_cast<const char*>(image.data() + offset) : nullptr;
}
