// Any bytes read as a data file's language chunk (LANG): the body is the
// first LANG chunk of a "FORM" container, or the whole input. The counts
// size the lists and the texts point anywhere in the image; every text kept
// must be a whole zero-terminated text inside it.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "form_chunk.h"
#include "shell/data/language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  size_t offset = 0, length = size;
  FuzzFindChunk(image.data(), image.size(), "LANG", &offset, &length);
  LanguageTables tables;
  std::string error;
  if (!LANG_Load(image, offset, length, &tables, &error)) return 0;
  const uint8_t* end = image.data() + image.size();
  auto inside = [end](const char* text) {
    if (text == nullptr) return;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    if (p >= end || std::memchr(p, 0, static_cast<size_t>(end - p)) == nullptr) __builtin_trap();
  };
  for (const char* name : tables.entryNames) inside(name);
  for (const LanguageTable& l : tables.languages)
    for (const char* text : l.texts) inside(text);
  return 0;
}
