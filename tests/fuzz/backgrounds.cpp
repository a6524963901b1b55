// The BGND chunk read from any bytes: the input is the whole file, its first
// word the chunk's offset, the second its size, and bit 0 of the ninth byte
// the newer-format flag. Everything a kept background points at must lie
// inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/graphics/background.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  uint32_t at, length;
  std::memcpy(&at, data, 4);
  std::memcpy(&length, data + 4, 4);
  const bool newerFormat = (data[8] & 1) != 0;
  // The file keeps the 2-byte alignment a data image has.
  std::vector<uint16_t> words((size + 1) / 2);
  std::memcpy(words.data(), data, size);
  const auto* file = reinterpret_cast<const uint8_t*>(words.data());
  if (Background_Load(file, size, at, length, newerFormat, nullptr)) {
    for (int i = 0; i < Background_Count(); ++i) {
      const CBackground* b = Background_Get(i);
      if (b == nullptr) continue;
      volatile const char* name = Background_GetName(i);
      (void)name;
      if (b->tpe != nullptr) {
        volatile int16_t texture = b->tpe->texture;  // inside the file
        (void)texture;
      }
      for (int32_t t = 0; t < b->tileCount && t < 64; ++t) {
        for (int64_t k = 0; k < b->frameCount && k < 8; ++k) {
          volatile uint32_t shown = b->FrameOf(t, k);
          (void)shown;
        }
      }
    }
  }
  Background_Clear();
  return 0;
}
