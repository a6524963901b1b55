#pragma once
// The BMP decoder under _load_bmp: uncompressed 24- and 32-bit files to
// rows of red, green, blue, alpha bytes, the first stored row on top.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp {

enum class Fault { kNone, kNotBmp, kNotTrueColour, kCompressed };

struct Image {
  uint32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0;  // as the header gives it, also when refused
  std::vector<uint8_t> rgba;
};

// Every header field and the pixel rows are checked against the bytes
// there are before anything is allocated: a short header, a zero size or
// pixel rows past the end read as kNotBmp.
Fault Decode(const uint8_t* data, size_t size, Image* out);

// The message shown for a fault, the path as given.
std::string Message(Fault fault, const Image& image, const std::string& path);

}  // namespace bmp
