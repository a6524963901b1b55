// The BMP decoder (see bmp_reader.h).
#include "game/import/bmp_reader.h"

#include <cstring>

namespace bmp {
namespace {

constexpr size_t kHeaderBytes = 54;

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t U16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

}  // namespace

Fault Decode(const uint8_t* data, size_t size, Image* out) {
  out->rgba.clear();
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return Fault::kNotBmp;
  if (size < kHeaderBytes) return Fault::kNotBmp;
  const uint32_t offset = U32(data + 10);
  out->width = U32(data + 18);
  out->height = U32(data + 22);
  out->bitsPerPixel = U16(data + 28);
  const uint32_t compression = U32(data + 30);
  if (out->bitsPerPixel != 32 && out->bitsPerPixel != 24) return Fault::kNotTrueColour;
  if (compression != 0) return Fault::kCompressed;
  // A top-down file's negative height reads as a huge unsigned one and
  // fails here like any other size the file cannot hold.
  const uint64_t w = out->width, h = out->height;
  if (w == 0 || h == 0 || offset > size) return Fault::kNotBmp;
  const uint64_t left = size - offset;
  const uint64_t bytes = out->bitsPerPixel / 8;
  const uint64_t stride = out->bitsPerPixel == 32 ? w * 4 : (w * 3 + 3) / 4 * 4;
  if (w > left || h > left || (h - 1) * stride + w * bytes > left) return Fault::kNotBmp;

  out->rgba.resize(w * h * 4);
  uint8_t* to = out->rgba.data();
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* from = data + offset + y * stride;
    for (uint64_t x = 0; x < w; ++x, from += bytes, to += 4) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = bytes == 4 ? from[3] : 255;
    }
  }
  return Fault::kNone;
}

std::string Message(Fault fault, const Image& image, const std::string& path) {
  switch (fault) {
    case Fault::kNotBmp:
      return "File is not a BMP\n" + path;
    case Fault::kNotTrueColour:
      return "File must be true color (24 or 32 bpp)\nFailed to load file: " + path + "\nThis file has " +
             std::to_string(image.bitsPerPixel) + " bpp";
    case Fault::kCompressed:
      return "Compressed BMP is not supported\n" + path;
    case Fault::kNone:
      break;
  }
  return std::string();
}

}  // namespace bmp
