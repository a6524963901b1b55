// Any bytes read as a data file's options chunk. The first byte picks the
// header version (below 8 the older layout's rules apply) and whether the
// window flag is forced; the body is the first OPTN chunk of a "FORM"
// container, or the rest of the input. Constants name strings anywhere in the
// image, so every offset the reader follows must be checked against it.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "form_chunk.h"
#include "shell/data/game_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const uint8_t* image = data + 1;
  const size_t imageSize = size - 1;
  size_t offset = 0, length = imageSize;
  FuzzFindChunk(image, imageSize, "OPTN", &offset, &length);
  Options_SetDefaults();
  GameOptions options = Game_Options();
  std::string error;
  OPTN_Load(std::span<const uint8_t>(image, imageSize), offset, length, static_cast<uint8_t>(selector & 0x1F),
            (selector & 0x80) != 0, &options, &error);
  return 0;
}
