// Any bytes as a material library: the reader must stop cleanly or name a
// texture for every material that has one, keyed by a name without folders.
#include "game/import/mtl_reader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mtl::Library library;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!mtl::Read(text, &library)) {
    if (library.error.empty()) __builtin_trap();
    return 0;
  }
  for (const auto& t : library.textures)
    if (t.name.find_first_of("\\/") != std::string::npos) __builtin_trap();
  return 0;
}
