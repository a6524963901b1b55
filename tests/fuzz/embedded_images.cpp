// The EMBI chunk and the TPAG list read from any bytes: the input is the
// whole file, its first word the chunk's offset and the second its size.
// Every page entry kept must lie inside the file.
#include "gfx/images/embedded_images.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/images/texture_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t at, length;
  std::memcpy(&at, data, 4);
  std::memcpy(&length, data + 4, 4);
  // The file keeps the 2-byte alignment a data image has.
  std::vector<uint16_t> words((size + 1) / 2);
  std::memcpy(words.data(), data, size);
  const auto* file = reinterpret_cast<const uint8_t*>(words.data());
  const uint8_t* end = file + size;
  std::string why;
  TPageEntry_RegisterList(file, size, at, length, &why);
  if (EMBI_Load(file, size, at, length)) {
    if (const EmbeddedImage* f = EmbeddedImage_FindFallback()) {
      if (f->name == nullptr ||
          (f->entry != nullptr && reinterpret_cast<const uint8_t*>(f->entry + 1) > end)) {
        __builtin_trap();
      }
    }
    const EmbeddedImage* any = EmbeddedImage_Find("", true);
    if (any != nullptr && any->entry != nullptr) {
      volatile int16_t last = any->entry->texture;  // inside the file
      (void)last;
    }
  }
  EmbeddedImage_Clear();
  TPageEntry_ForgetAll();
  return 0;
}
