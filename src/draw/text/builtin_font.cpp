#include "draw/text/builtin_font.h"

#include <cstring>

#include "core/memory/memory_manager.h"
#include "draw/text/font.h"
#include "draw/textures/texture_table.h"

namespace {

// A default font over the whole of texture `texture` through an owned page
// entry, with `n` glyphs filled by glyph(i) and no kerning.
template <typename GlyphAt>
CFontTQ* OverPage(int texture, const char* name, int n, GlyphAt glyph) {
  const TextureEntry* e = GR_Texture_Lookup(texture);
  if (e == nullptr) return nullptr;
  auto* f = new CFontTQ();
  const size_t length = std::strlen(name) + 1;
  f->name = static_cast<char*>(KK_MALLOC(length));
  std::memcpy(f->name, name, length);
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
  auto* block = static_cast<FontGlyph*>(KK_CALLOC(sizeof(FontGlyph) * n));
  auto** table = static_cast<FontGlyph**>(KK_CALLOC(sizeof(FontGlyph*) * n));
  for (int i = 0; i < n; ++i) {
    block[i] = glyph(i);
    table[i] = &block[i];
  }
  f->SetOwnedGlyphs(table, n, block);
  return f;
}

}  // namespace

CFontTQ* Font_MakeBuiltin() {
  // The texture keeps and later frees the bytes it was made from.
  auto* page = static_cast<uint8_t*>(KK_MALLOC(kBuiltinFontPageSize));
  std::memcpy(page, kBuiltinFontPage, kBuiltinFontPageSize);
  const int texture = GR_Texture_CreateFromImageData(page, kBuiltinFontPageSize);
  if (texture < 0) KK_FREE(page);
  CFontTQ* f = OverPage(texture, "Roboto Mono", 96, [](int i) {
    const BuiltinGlyph& g = kBuiltinFontGlyphs[i];
    return FontGlyph{g.ch, g.x, g.y, g.w, g.h, g.shift, 0, 0};
  });
  if (f == nullptr) return nullptr;
  f->size = 11;
  f->bold = true;
  f->first = 32;
  f->last = 127;
  f->charset = 1;
  f->antialias = 2;
  return f;
}

CFontTQ* Font_MakeLegacy() {
  constexpr int kOverlayImage = 15;
  const int texture =
      GR_Texture_AddD3D(GR_Texture_CreateEmbedded(kOverlayImage), kLegacyFontWidth, kLegacyFontHeight);
  CFontTQ* f = OverPage(texture, "debug", kLegacyFontGlyphs, [](int i) {
    const uint8_t* r = kLegacyFontRects[i];
    const auto w = static_cast<int16_t>(r[2]);
    return FontGlyph{static_cast<uint16_t>(32 + i), r[0], r[1], w, r[3], w, 0, 0};
  });
  if (f == nullptr) return nullptr;
  f->size = 10;
  f->first = 32;
  f->last = 136;
  f->charset = 0;
  f->antialias = 3;
  f->texelInset = 0.5f;
  return f;
}
