#include "draw/builtin_font.h"

#include <cstring>

#include "core/memory_manager.h"
#include "draw/font.h"
#include "gfx/texture_table.h"

CFontTQ* Font_MakeBuiltin() {
  // The texture keeps and later frees the bytes it was made from.
  auto* page = static_cast<uint8_t*>(KK_MALLOC(kBuiltinFontPageSize));
  std::memcpy(page, kBuiltinFontPage, kBuiltinFontPageSize);
  const int texture = GR_Texture_CreateFromImageData(page, kBuiltinFontPageSize);
  if (texture < 0) KK_FREE(page);
  const TextureEntry* e = GR_Texture_Lookup(texture);
  if (e == nullptr) return nullptr;
  auto* f = new CFontTQ();
  const char name[] = "Roboto Mono";
  f->name = static_cast<char*>(KK_MALLOC(sizeof name));
  std::memcpy(f->name, name, sizeof name);
  f->size = 11;
  f->bold = true;
  f->first = 32;
  f->last = 127;
  f->charset = 1;
  f->antialias = 2;
  f->ownTexture = texture;
  auto* tpe = static_cast<TPageEntry*>(KK_CALLOC(sizeof(TPageEntry)));
  tpe->w = tpe->crop_width = tpe->original_width = e->width;
  tpe->h = tpe->crop_height = tpe->original_height = e->height;
  tpe->texture = static_cast<int16_t>(texture);
  TPageEntry_Register(tpe);
  f->tpe = tpe;
  f->ownsTPE = true;
  f->tpeWidth = e->width;
  f->tpeHeight = e->height;
  constexpr int n = 96;
  auto* block = static_cast<FontGlyph*>(KK_CALLOC(sizeof(FontGlyph) * n));
  auto** table = static_cast<FontGlyph**>(KK_CALLOC(sizeof(FontGlyph*) * n));
  for (int i = 0; i < n; ++i) {
    const BuiltinGlyph& g = kBuiltinFontGlyphs[i];
    block[i] = FontGlyph{g.ch, g.x, g.y, g.w, g.h, g.shift, 0, 0};
    table[i] = &block[i];
  }
  f->SetOwnedGlyphs(table, n, block);
  return f;
}
