// The sprite chunk and collision-mask run streams read from any bytes: the
// input is the whole file, its first word the chunk's offset, the second its
// size and the third the header's major version. Every frame entry and mask
// kept must lie inside the file; the input after the header is also
// read as one run stream for a mask of a size taken from the header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  uint32_t at, length, major;
  std::memcpy(&at, data, 4);
  std::memcpy(&length, data + 4, 4);
  std::memcpy(&major, data + 8, 4);
  std::vector<uint16_t> words((size + 1) / 2);
  std::memcpy(words.data(), data, size);
  const auto* file = reinterpret_cast<const uint8_t*>(words.data());
  const uint8_t* end = file + size;
  std::string error;
  Sprite_ResetTable();
  if (at <= size && length <= size - at &&
      Sprite_LoadChunk(file, size, at, length, static_cast<int32_t>(major & 3), &error)) {
    for (int32_t i = 0; i < Sprite_SlotCount(); ++i) {
      CSprite* s = Sprite_Get(i);
      if (s == nullptr) continue;
      uint32_t sum = 0;
      for (int32_t f = 0; f < s->frameCount && f < 64 && s->type == SPRITE_TYPE_BITMAP; ++f) {
        if (const TPageEntry* e = s->FrameTPE(f)) {
          if (reinterpret_cast<const uint8_t*>(e + 1) > end) __builtin_trap();
          sum += static_cast<uint32_t>(e->texture);
        }
        if (const uint8_t* m = s->GetMaskData(f)) {
          if (m + Mask_Bytes(s->width, s->height) > end) __builtin_trap();
          if (Mask_Bytes(s->width, s->height) > 0) sum += m[Mask_Bytes(s->width, s->height) - 1];
        }
      }
      float box[4];
      s->GetScaledBBox(box, 2, -1);
      volatile uint32_t sink = sum;
      (void)sink;
    }
  }
  CSprite runs;
  runs.width = static_cast<int32_t>(data[8] % 64) + 1;
  runs.height = static_cast<int32_t>(data[9] % 64) + 1;
  const uint8_t* stream = file + 12;
  const int32_t streamSize = static_cast<int32_t>(size - 12);
  runs.LoadMasksFromRuns(&stream, &streamSize, 1);
  Sprite_FreeAll();
  return 0;
}
