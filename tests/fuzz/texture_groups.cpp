// The texture-group chunk read from any bytes: the input is the whole file,
// its first word the chunk's offset and the second its size. Every group kept
// must have texts that end inside the file, and the status and page-name
// questions must answer for each group without a texture table.
#include "draw/textures/texture_groups.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t at, length;
  std::memcpy(&at, data, 4);
  std::memcpy(&length, data + 4, 4);
  std::string error;
  if (at > size || length > size - at || !TGIN_Load(data, size, at, length, &error)) return 0;
  size_t sum = 0;
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
    const TextureGroup* g = TextureGroup_Get(i);
    for (const char* text : {g->name, g->directory, g->extension}) {
      if (text != nullptr) sum += std::strlen(text);
    }
    sum += g->textures.size() + g->sprites.size() + g->fonts.size() + g->tilesets.size();
    TextureGroup_UpdateStatus(i);
    sum += static_cast<size_t>(TextureGroup_GetStatus(i) + 1);
    if (g->name != nullptr && TextureGroup_Find(g->name, nullptr) == nullptr) __builtin_trap();
  }
  sum += TextureGroup_DebugRows().size();
  TextureGroup_Reset();
  return sum == 0xFFFFFFFF ? 1 : 0;
}
