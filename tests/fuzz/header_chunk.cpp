// Any bytes read as a data file's header chunk (GEN8), by both of its
// walks. The first byte of the input sets whether the game is forced into a
// window; the body is the first GEN8 chunk of a "FORM" container after it,
// or the rest of the input. Text offsets point anywhere in the image and the
// room order's place moves with the format version, so every read must be
// checked against the image.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "form_chunk.h"
#include "shell/data/game_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool inAWindow = (data[0] & 1) != 0;
  // An exact-size copy, so that a read past the input is seen.
  std::vector<uint8_t> image(data + 1, data + size);
  size_t offset = 0, length = image.size();
  FuzzFindChunk(image.data(), image.size(), "GEN8", &offset, &length);
  std::string error;
  GameHeader first, second;
  GEN8_ReadHeader(image, offset, length, inAWindow, &first, &error);
  GEN8_Load(image, offset, length, inAWindow, &second, &error);
  return 0;
}
