// Any bytes read as a data file's options chunk. The first byte picks the
// header version (below 8 the older layout's rules apply) and whether the
// window flag is forced; the body is the first OPTN chunk of a "FORM"
// container, or the rest of the input. Constants name strings anywhere in the
// image, so every offset the reader follows must be checked against it.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "shell/game_options.h"

namespace {

bool FindChunk(const uint8_t* data, size_t size, const char* tag, size_t* offset, size_t* length) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const uint8_t* image = data + 1;
  const size_t imageSize = size - 1;
  size_t offset = 0, length = imageSize;
  FindChunk(image, imageSize, "OPTN", &offset, &length);
  Options_SetDefaults();
  GameOptions options = Game_Options();
  std::string error;
  OPTN_Load(std::span<const uint8_t>(image, imageSize), offset, length, static_cast<uint8_t>(selector & 0x1F),
            (selector & 0x80) != 0, &options, &error);
  return 0;
}
