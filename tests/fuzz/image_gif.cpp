// GIF decoding of any bytes, with and without bleeding, and the size probe.
#include <cstddef>
#include <cstdint>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 24)) return 0;
  int w = 0, h = 0;
  uint8_t* pixels = ReadGIF(data + 1, static_cast<int>(size - 1), &w, &h, false, (data[0] & 1) != 0);
  if (pixels != nullptr) {
    volatile uint8_t last = pixels[static_cast<size_t>(w) * h * 4 - 1];
    (void)last;
  }
  MemoryManager_Free(pixels);
  ReadGIF_GetSize(data + 1, static_cast<int>(size - 1), &w, &h);
  return 0;
}
