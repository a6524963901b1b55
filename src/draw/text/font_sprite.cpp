// Fonts made from a sprite's frames: one frame per character of a map.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/values/utf8.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"

namespace {

// The font over the sprite's frames, or null when the sprite has no first frame.
CFontTQ* Build(int sprite, const char* map, bool proportional, int separation) {
  const CSprite* s = Sprite_Get(sprite);
  if (s == nullptr || s->tpes.empty() || s->tpes[0] == nullptr) return nullptr;
  std::vector<uint16_t> chars;
  for (const char* p = map; *p != 0;) chars.push_back(static_cast<uint16_t>(UTF8_DecodeChar(p)));
  const int frames = std::min<int>(s->frameCount, static_cast<int>(chars.size()));
  chars.resize(static_cast<size_t>(std::max(frames, 0)));
  const bool hasSpace = std::find(chars.begin(), chars.end(), uint16_t{' '}) != chars.end();
  if (!hasSpace) chars.push_back(' ');
  const int n = static_cast<int>(chars.size());
  auto* f = new CFontTQ();
  const char* name = s->name != nullptr ? s->name : "";
  const size_t length = std::strlen(name) + 1;
  f->name = static_cast<char*>(KK_MALLOC(length));
  std::memcpy(f->name, name, length);
  f->spriteIndex = sprite;
  auto* block = static_cast<FontGlyph*>(KK_CALLOC(sizeof(FontGlyph) * n));
  auto** table = static_cast<FontGlyph**>(KK_CALLOC(sizeof(FontGlyph*) * n));
  int16_t widest = 0;
  for (int j = 0; j < n; ++j) {
    const bool realFrame = j < frames;
    float left = 0, right = static_cast<float>(s->width);
    // Frames without a page entry (vector frames) keep the whole width.
    const TPageEntry* e =
        realFrame && j < static_cast<int>(s->tpes.size()) ? s->tpes[static_cast<size_t>(j)] : nullptr;
    if (realFrame && proportional && e != nullptr && s->type == SPRITE_TYPE_BITMAP) {
      left = e->x_offset;
      right = static_cast<float>(e->x_offset + e->crop_width);
    }
    FontGlyph& g = block[j];
    g.ch = chars[static_cast<size_t>(j)];
    g.w = static_cast<int16_t>(j);
    g.h = static_cast<int16_t>(s->height);
    g.shift = static_cast<int16_t>(static_cast<int>(right - left + static_cast<float>(separation)));
    g.offset = static_cast<int16_t>(-left);
    if (g.ch != ' ') widest = std::max(widest, g.shift);
    table[j] = &g;
  }
  if (!hasSpace) block[n - 1].shift = widest;
  std::sort(table, table + n, [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
  f->SetOwnedGlyphs(table, n, block);
  f->first = table[0]->ch;
  f->last = f->first + n;
  return f;
}

std::vector<char> MapFrom(int sprite, int first) {
  std::vector<char> map;
  const CSprite* s = Sprite_Get(sprite);
  const int frames = s != nullptr ? s->frameCount : 0;
  for (int i = 0; i < frames && i < 0x10000; ++i) {
    char buffer[8];
    char* out = buffer;
    UTF8_EncodeChar(out, static_cast<uint32_t>(first + i));
    map.insert(map.end(), buffer, out);
  }
  map.push_back(0);
  return map;
}

int Add(CFontTQ* f) {
  if (f == nullptr) return -1;
  char name[32];
  std::snprintf(name, sizeof name, "__newfont%d", Font_Number());
  return Font_Append(f, name);
}

}  // namespace

int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
  return Add(Build(sprite, MapFrom(sprite, first).data(), proportional, separation));
}

int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation) {
  return Add(Build(sprite, map, proportional, separation));
}

bool Font_ReplaceSprite(int font, int sprite, int first, bool proportional, int separation) {
  return Font_Get(font) != nullptr &&
         Font_Replace(font, Build(sprite, MapFrom(sprite, first).data(), proportional, separation));
}

bool Font_ReplaceSpriteExt(int font, int sprite, const char* map, bool proportional, int separation) {
  return Font_Get(font) != nullptr && Font_Replace(font, Build(sprite, map, proportional, separation));
}
