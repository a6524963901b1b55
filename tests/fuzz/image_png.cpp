// PNG decoding of any bytes: the cached decode (with and without the global
// scale), the size probe, and the decode a job makes.
#include <cstddef>
#include <cstdint>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/image_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 24)) return 0;
  // The first byte picks the global scale, the rest is the file.
  TextureGlobalScale = 1 << (data[0] & 3);
  const int length = static_cast<int>(size - 1);
  int w = 0, h = 0;
  const uint8_t* pixels = ReadPNG(data + 1, length, &w, &h, (data[0] & 4) != 0);
  if (pixels != nullptr && (w <= 0 || h <= 0)) __builtin_trap();
  if (pixels != nullptr) {
    volatile uint8_t last = pixels[static_cast<size_t>(w) * h * 4 - 1];  // the whole block is there
    (void)last;
  }
  ReadPNG_FreeCache();
  ReadPNG_GetSize(data + 1, length, &w, &h);
  MemoryManager_Free(Image_DecodePngOwned(data + 1, length, &w, &h, false));
  TextureGlobalScale = 1;
  return 0;
}
