// The FONT chunk read from any bytes: the input is the whole file, its first
// word the chunk's offset, the second its size, and the ninth byte the data
// file's format version. Every glyph and kerning pair a kept font points at
// must lie inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/text/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  uint32_t at, length;
  std::memcpy(&at, data, 4);
  std::memcpy(&length, data + 4, 4);
  const uint8_t version = data[8];
  // The file keeps the 2-byte alignment a data image has.
  std::vector<uint16_t> words((size + 1) / 2);
  std::memcpy(words.data(), data, size);
  const auto* file = reinterpret_cast<const uint8_t*>(words.data());
  if (Font_Load(file, size, at, length, version, nullptr)) {
    for (int i = 0; i < Font_Number(); ++i) {
      const CFontTQ* f = Font_Get(i);
      if (f == nullptr) continue;
      volatile const char* name = Font_GetName(i);
      (void)name;
      if (f->tpe != nullptr) {
        volatile int16_t texture = f->tpe->texture;
        (void)texture;
      }
      for (int j = 0; j < f->glyphCount; ++j) {
        const FontGlyph* g = f->glyphs[j];
        volatile const FontKerningPair* pair = CFontTQ::FindKerning(g->ch ^ 1, g);
        (void)pair;
        for (int k = 0; k < g->kerning; ++k) {
          volatile int16_t amount = g->Pairs()[k].amount;
          (void)amount;
        }
      }
      const uint32_t line[] = {'a', 0x25AF, 'b', 0};
      volatile int width = f->GetTextWidth(line, 1);
      (void)width;
    }
  }
  Font_Shutdown();
  return 0;
}
