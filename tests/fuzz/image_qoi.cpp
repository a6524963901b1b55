// Decoding of the runner's own page format ("fioq" and "2zoq") from any
// bytes; what decodes must encode and decode again to the same pixels.
#include "gfx/images/image_qoi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory/memory_manager.h"
#include "gfx/images/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  int w = 0, h = 0;
  uint8_t* pixels = ReadQOI(data, static_cast<int>(size), &w, &h);
  ReadQOI_GetSize(data, static_cast<int>(size), &w, &h);
  if (pixels == nullptr) return 0;
  std::vector<uint8_t> again;
  if (!QOI_Encode(pixels, w, h, &again)) __builtin_trap();
  int w2 = 0, h2 = 0;
  uint8_t* decoded = ReadQOI(again.data(), static_cast<int>(again.size()), &w2, &h2);
  if (decoded == nullptr || w2 != w || h2 != h ||
      std::memcmp(decoded, pixels, static_cast<size_t>(w) * h * 4) != 0) {
    __builtin_trap();
  }
  MemoryManager_Free(decoded);
  MemoryManager_Free(pixels);
  return 0;
}
