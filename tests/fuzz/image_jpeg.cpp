// JPEG decoding of any bytes and the size probe.
#include <cstddef>
#include <cstdint>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  int w = 0, h = 0;
  uint8_t* pixels = ReadJPEG(data, static_cast<int>(size), &w, &h);
  if (pixels != nullptr) {
    volatile uint8_t last = pixels[static_cast<size_t>(w) * h * 4 - 1];
    (void)last;
  }
  MemoryManager_Free(pixels);
  ReadJPEG_GetSize(data, static_cast<int>(size), &w, &h);
  return 0;
}
