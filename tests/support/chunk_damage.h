#pragma once
// Chunk readers under damage: a good image with one word overwritten, and
// the reason the reader gives for the image's first chunk of a tag.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"

// One word of a good image overwritten, and the reason its reader gives.
struct DamageCase {
  const char* name;
  size_t at;
  uint32_t word;
  const char* reason;
};
inline std::vector<uint8_t> WithWord(std::vector<uint8_t> image, size_t at, uint32_t word) {
  std::memcpy(image.data() + at, &word, 4);
  return image;
}

// Loads the image's first chunk of the tag with the reader; "" when it read
// cleanly, else the reason.
template <class Reader>
std::string LoadChunk(Reader read, const std::vector<uint8_t>& image, const char* tag) {
  const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, tag);
  if (!chunk) return "no chunk";
  std::string error;
  return read(image, chunk->data, chunk->size, &error) ? "" : error;
}
