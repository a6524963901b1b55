// Any bytes as a BMP file: the decoder must refuse or give exactly
// width x height RGBA pixels, reading nothing outside the input.
#include "game/import/bmp_reader.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  bmp::Image image;
  if (bmp::Decode(bytes.data(), bytes.size(), &image) != bmp::Fault::kNone) return 0;
  if (image.rgba.size() != uint64_t(image.width) * image.height * 4 || image.rgba.size() > size * 4)
    __builtin_trap();
  return 0;
}
