// Any bytes read as a data file's TAGS chunk: the body is the first TAGS
// chunk of a "FORM" container, or the whole input. Text and record offsets
// point anywhere in the image, so every one must be checked against it.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "form_chunk.h"
#include "shell/data/tag_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0, length = size;
  FuzzFindChunk(data, size, "TAGS", &offset, &length);
  std::string damage;
  if (TagStore_Load(std::span<const uint8_t>(data, size), offset, static_cast<uint32_t>(length), &damage)) {
    const char* text[] = {"enemy", "boss"};
    TagStore_GetAssetIdsWithTags(text, 2, -1);
  }
  TagStore_Reset();
  return 0;
}
