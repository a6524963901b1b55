// Fonts made from font files through FreeType, and their glyph cache: one
// texture page cut into equal cells, reused least-recently-used, into which
// glyphs are rendered on their first lookup.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/values/utf8.h"
#include "draw/text/font.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "io/buffers/load_save.h"

struct GlyphCacheCell {
  GlyphCacheCell* next = nullptr;  // toward the tail
  GlyphCacheCell* prev = nullptr;  // toward the head
  FontGlyph* glyph = nullptr;
  int index = -1;  // the glyph's index in the font
  uint32_t x = 0, y = 0;
  uint32_t lastUsed = 0;
};

struct GlyphCache {
  GlyphCacheCell* head = nullptr;
  GlyphCacheCell* tail = nullptr;
  D3DTexture* texture = nullptr;
  int textureId = -1;
  FT_Face face = nullptr;
  int cellCount = 0;
  int maxWidth = -1, maxHeight = -1;
  int pageWidth = 0, pageHeight = 0;
  int padX = 2, padY = 2;
  bool sdf = false;
  int spread = 8;
  std::vector<GlyphCacheCell> cells;
  std::vector<FT_UInt> glyphIndex;  // the face's glyph index of each font glyph
};

namespace {

constexpr int kMaxPage = 16384;
constexpr uint32_t kEmptyPixel = 0x00FFFFFF;

struct FreeTypeState {
  FT_Library library = nullptr;
  int spread = 8;  // the spread currently set in FreeType
  bool FontAddAntialias = true;
  int32_t pageSize = 1024;
  uint32_t frame = 0;
};

FreeTypeState& F() {
  static FreeTypeState state;
  return state;
}

int Ceil26(long v) {
  return static_cast<int>((v + 63) >> 6);
}

uint32_t Frame() {
  return F().frame;
}

// Rows [y, y + h) and columns [x, x + w) of the page, clipped to it, set to
// the empty pixel.
void ClearArea(GlyphCache& c, int x, int y, int w, int h) {
  auto* pixels = reinterpret_cast<uint32_t*>(c.texture->pixels);
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, c.pageWidth), y1 = std::min(y + h, c.pageHeight);
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col) pixels[static_cast<size_t>(row) * c.pageWidth + col] = kEmptyPixel;
}

void Unlink(GlyphCache& c, GlyphCacheCell* cell) {
  (cell->prev != nullptr ? cell->prev->next : c.head) = cell->next;
  (cell->next != nullptr ? cell->next->prev : c.tail) = cell->prev;
  cell->next = cell->prev = nullptr;
}

void PushHead(GlyphCache& c, GlyphCacheCell* cell) {
  cell->next = c.head;
  cell->prev = nullptr;
  if (c.head != nullptr) c.head->prev = cell;
  c.head = cell;
  if (c.tail == nullptr) c.tail = cell;
}

void Reset(CFontTQ& f) {
  GlyphCache& c = *f.cache;
  GR_Batch_Flush();
  for (GlyphCacheCell& cell : c.cells) {
    if (cell.glyph != nullptr) cell.glyph->x = cell.glyph->y = -1;
  }
  for (int i = 0; i < f.glyphCount; ++i) f.cells[i] = nullptr;
  c.cells.clear();
  c.head = c.tail = nullptr;
  c.cellCount = 0;
  if (c.maxWidth <= 0 || c.maxHeight <= 0) return;
  const int cw = c.maxWidth + 2 * c.padX, ch = c.maxHeight + 2 * c.padY;
  // The page grows until it holds one cell.
  while ((c.pageWidth < cw || c.pageHeight < ch) && c.pageWidth < kMaxPage) {
    const int size = c.pageWidth * 2;
    const int id = GR_Texture_CreateSurface(size, size, false, 0, 6);
    const TextureEntry* e = GR_Texture_Lookup(id);
    if (e == nullptr || e->texture == nullptr || e->texture->pixels == nullptr) break;
    GR_Texture_Free(c.textureId);
    c.textureId = f.cacheTexture = id;
    c.texture = e->texture;
    c.pageWidth = c.pageHeight = size;
    ClearArea(c, 0, 0, size, size);
    GR_D3D_UpdateTextureRect(c.texture, 0, 0, size, size);
  }
  const int n = std::max(1, (c.pageHeight / ch) * (c.pageWidth / cw));
  c.cells.resize(static_cast<size_t>(n));
  int x = c.padX, y = c.padY;
  for (int i = 0; i < n; ++i) {
    GlyphCacheCell& cell = c.cells[static_cast<size_t>(i)];
    cell.x = static_cast<uint32_t>(x);
    cell.y = static_cast<uint32_t>(y);
    cell.prev = i > 0 ? &c.cells[static_cast<size_t>(i) - 1] : nullptr;
    cell.next = i + 1 < n ? &c.cells[static_cast<size_t>(i) + 1] : nullptr;
    x += cw;
    if (c.pageWidth - c.maxWidth < x) {
      x = c.padX;
      y += ch;
    }
  }
  c.head = &c.cells.front();
  c.tail = &c.cells.back();
  c.cellCount = n;
}

// Puts glyph i of the font into the least recently used cell.
void CacheGlyph(CFontTQ& f, int i, uint32_t frame) {
  GlyphCache& c = *f.cache;
  FontGlyph* g = f.glyphs[i];
  FT_GlyphSlot slot = nullptr;
  if (c.sdf) Font_ApplySpread(&f);
  bool ok = FT_Load_Glyph(c.face, c.glyphIndex[static_cast<size_t>(i)], FT_LOAD_DEFAULT) == 0;
  if (ok) {
    slot = c.face->glyph;
    ok = FT_Render_Glyph(slot, f.antialias != 0 ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
    if (ok && c.sdf) ok = FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) == 0;
  }
  int top = 0;
  if (ok) {
    top = std::max(0, Ceil26(c.face->size->metrics.ascender) - slot->bitmap_top);
    const int w = static_cast<int>(slot->bitmap.width), h = top + static_cast<int>(slot->bitmap.rows);
    if (w > c.maxWidth || h > c.maxHeight) {
      c.maxWidth = std::max(c.maxWidth, w);
      c.maxHeight = std::max(c.maxHeight, h);
      Reset(f);
    }
  }
  if (c.tail == nullptr) return;
  GlyphCacheCell* cell = c.tail;
  Unlink(c, cell);
  PushHead(c, cell);
  if (cell->glyph != nullptr) {
    // Quads already queued still read this cell's pixels.
    if (cell->lastUsed == frame) GR_Batch_Flush();
    cell->glyph->x = cell->glyph->y = -1;
    f.cells[cell->index] = nullptr;
  }
  cell->glyph = g;
  cell->index = i;
  g->x = static_cast<int16_t>(cell->x);
  g->y = static_cast<int16_t>(cell->y);
  f.cells[i] = cell;
  const int areaX = static_cast<int>(cell->x) - c.padX, areaY = static_cast<int>(cell->y) - c.padY;
  const int areaW = c.maxWidth + 2 * c.padX, areaH = c.maxHeight + 2 * c.padY;
  ClearArea(c, areaX, areaY, areaW, areaH);
  if (ok) {
    const FT_Bitmap& b = slot->bitmap;
    g->w = static_cast<int16_t>(b.width);
    g->shift = static_cast<int16_t>(Ceil26(slot->advance.x));
    g->offset = static_cast<int16_t>(Ceil26(slot->metrics.horiBearingX));
    g->h = static_cast<int16_t>(top + static_cast<int>(b.rows));
    auto* pixels = reinterpret_cast<uint32_t*>(c.texture->pixels);
    const int rows = std::min(static_cast<int>(b.rows), c.maxHeight - top);
    for (int row = 0; row < rows; ++row) {
      const int py = static_cast<int>(cell->y) + top + row;
      if (py < 0 || py >= c.pageHeight) continue;
      const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
      for (unsigned col = 0; col < b.width; ++col) {
        const int px = static_cast<int>(cell->x) + static_cast<int>(col);
        if (px >= c.pageWidth) break;
        uint8_t alpha;
        if (b.pixel_mode == FT_PIXEL_MODE_MONO) alpha = (src[col >> 3] >> (7 - (col & 7)) & 1) != 0 ? 255 : 0;
        // Distance fields come with 255 grays yet use 255 itself: the scaled
        // value is capped, or the inside of a glyph would wrap to 0.
        else if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.num_grays > 1 && b.num_grays != 256)
          alpha = static_cast<uint8_t>(std::min(255, src[col] * 255 / (b.num_grays - 1)));
        else
          alpha = src[col];
        pixels[static_cast<size_t>(py) * c.pageWidth + px] = 0x00FFFFFFu | uint32_t{alpha} << 24;
      }
    }
  }
  GR_D3D_UpdateTextureRect(c.texture, areaX, areaY, areaW, areaH);
}

// The path of a system font: the name, or the name with ".ttf", in one of
// the system's font folders.
bool Font_FindSystemFont(const char* name, char* path, size_t pathSize) {
  static const char* const kFolders[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/",
                                         "/usr/share/fonts/"};
  for (const char* folder : kFolders) {
    for (const char* suffix : {"", ".ttf"}) {
      const int n = std::snprintf(path, pathSize, "%s%s%s", folder, name, suffix);
      if (n < 0 || static_cast<size_t>(n) >= pathSize) continue;
      if (LoadSave_FileExistsUTF8(path)) return true;
    }
  }
  return false;
}

uint8_t* Font_LoadSystemFont(const char* name, int32_t* size) {
  char path[2048];
  if (!Font_FindSystemFont(name, path, sizeof path)) return nullptr;
  return LoadSave_ReadFile(path, size);
}

// The font file's bytes: the save area, the game's files, the system fonts.
uint8_t* FindFontFile(const char* name, int32_t* size) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
  if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, size);
  return Font_LoadSystemFont(name, size);
}

bool LoadFreeType(CFontTQ& f, bool* missingTexture) {
  FreeTypeState& s = F();
  int32_t length = 0;
  uint8_t* bytes = FindFontFile(f.name, &length);
  if (bytes == nullptr) {
    DebugConsole->Output("FreeType :: unable to find font file %s\n", f.name);
    return false;
  }
  f.fontFile = bytes;
  f.fontFileSize = static_cast<size_t>(length);
  FT_Face face = nullptr;
  FT_Error e = s.library != nullptr ? FT_New_Memory_Face(s.library, bytes, length, 0, &face)
                                    : FT_Err_Invalid_Library_Handle;
  if (e != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, f.name);
    return false;
  }
  f.cache = new GlyphCache();
  f.cache->face = face;
  if ((e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(f.size * 64), 96, 96)) != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
    return false;
  }
  if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0) {
    DebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e,
                         e);
    return false;
  }
  std::vector<std::pair<FT_ULong, FT_UInt>> chars;
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
    if (c < 0x10000) chars.emplace_back(c, index);
  // Records with their kerning pairs, built first and then packed in one block.
  struct Built {
    FontGlyph g;
    std::vector<FontKerningPair> pairs;
    FT_UInt index;
  };
  std::vector<Built> built;
  Built space{};
  space.g.ch = ' ';
  const FT_UInt spaceIndex = FT_Get_Char_Index(face, ' ');
  if (FT_Load_Glyph(face, spaceIndex, FT_LOAD_NO_BITMAP) == 0)
    space.g.shift = static_cast<int16_t>(Ceil26(face->glyph->advance.x));
  space.index = spaceIndex;
  built.push_back(space);
  const long ascender = face->size->metrics.ascender;
  for (const auto& [c, gi] : chars) {
    Built b{};
    b.index = gi;
    b.g.ch = static_cast<uint16_t>(c);
    b.g.x = b.g.y = -1;
    if (FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP) == 0) {
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      b.g.w = static_cast<int16_t>(Ceil26(m.width));
      b.g.h = static_cast<int16_t>(Ceil26(ascender + m.height - m.horiBearingY));
      b.g.shift = static_cast<int16_t>(Ceil26(face->glyph->advance.x));
      b.g.offset = static_cast<int16_t>(Ceil26(m.horiBearingX));
    }
    if (FT_HAS_KERNING(face) && static_cast<int>(c) >= f.first && static_cast<int>(c) <= f.last) {
      for (const auto& [k, ki] : chars) {
        if (static_cast<int>(k) < f.first || static_cast<int>(k) > f.last) continue;
        FT_Vector v;
        if (FT_Get_Kerning(face, ki, gi, FT_KERNING_DEFAULT, &v) == 0 && v.x != 0)
          b.pairs.push_back({static_cast<int16_t>(k), static_cast<int16_t>(Ceil26(v.x))});
      }
    }
    built.push_back(std::move(b));
  }
  std::stable_sort(built.begin(), built.end(),
                   [](const Built& a, const Built& b) { return a.g.ch < b.g.ch; });
  size_t bytesNeeded = 0;
  for (const Built& b : built) bytesNeeded += sizeof(FontGlyph) + 4 * b.pairs.size();
  auto* block = static_cast<uint8_t*>(KK_CALLOC(bytesNeeded));
  auto** table = static_cast<FontGlyph**>(KK_CALLOC(sizeof(FontGlyph*) * built.size()));
  f.cache->glyphIndex.resize(built.size());
  size_t at = 0;
  for (size_t j = 0; j < built.size(); ++j) {
    Built& b = built[j];
    b.g.kerning = static_cast<int16_t>(b.pairs.size());
    std::memcpy(block + at, &b.g, sizeof(FontGlyph));
    if (!b.pairs.empty()) std::memcpy(block + at + sizeof(FontGlyph), b.pairs.data(), 4 * b.pairs.size());
    table[j] = reinterpret_cast<FontGlyph*>(block + at);
    f.cache->glyphIndex[j] = b.index;
    at += sizeof(FontGlyph) + 4 * b.pairs.size();
  }
  f.SetOwnedGlyphs(table, static_cast<int>(built.size()), block);
  f.lineHeight = Ceil26(face->size->metrics.height);
  // The page: halved while it holds more than four cells per character.
  int size = s.pageSize > 0 ? s.pageSize : 1024;
  const long cellArea = static_cast<long>(Ceil26(face->size->metrics.max_advance) + 4) * (f.lineHeight + 4);
  while (size > 1 && cellArea > 0 &&
         static_cast<long>(size) * size / cellArea > 4 * static_cast<long>(chars.size() + 1))
    size /= 2;
  const int id = GR_Texture_CreateSurface(size, size, false, 0, 6);
  const TextureEntry* entry = GR_Texture_Lookup(id);
  if (entry == nullptr || entry->texture == nullptr || entry->texture->pixels == nullptr) {
    *missingTexture = true;
    return false;
  }
  GlyphCache& c = *f.cache;
  c.texture = entry->texture;
  c.textureId = f.cacheTexture = id;
  c.pageWidth = c.pageHeight = size;
  c.spread = f.sdfSpread;
  ClearArea(c, 0, 0, size, size);
  GR_D3D_UpdateTextureRect(c.texture, 0, 0, size, size);
  f.cells = static_cast<GlyphCacheCell**>(KK_CALLOC(sizeof(GlyphCacheCell*) * built.size()));
  f.texelInset = 0;
  return true;
}

}  // namespace

void Font_StartFreeType() {
  FreeTypeState& s = F();
  if (s.library != nullptr) return;
  s.spread = 8;
  if (const FT_Error e = FT_Init_FreeType(&s.library)) {
    DebugConsole->Output("Error while initialising FreeType %d\n", e);
    s.library = nullptr;
    return;
  }
  FT_Int spread = 0;
  if (const FT_Error e = FT_Property_Get(s.library, "bsdf", "spread", &spread))
    DebugConsole->Output("Couldn't get SDF spread value from FreeType %d\n", e);
  else
    s.spread = spread;
}

void Font_ApplySpread(const CFontTQ* font) {
  FreeTypeState& s = F();
  if (!font->IsFreeType() || s.library == nullptr || font->sdfSpread == s.spread) return;
  FT_Int spread = font->sdfSpread;
  if (FT_Property_Set(s.library, "bsdf", "spread", &spread) != 0) {
    DebugConsole->Output("Could not set spread value of %d for SDF rendering of font %s\n", font->sdfSpread,
                         font->name != nullptr ? font->name : "unknown");
    return;
  }
  s.spread = font->sdfSpread;
}

void Font_TouchGlyph(const CFontTQ* font, int index) {
  auto* f = const_cast<CFontTQ*>(font);
  FontGlyph* g = f->glyphs[index];
  const uint32_t frame = Frame();
  if (g->x == -1 && g->y == -1) CacheGlyph(*f, index, frame);
  if (f->cells[index] != nullptr) f->cells[index]->lastUsed = frame;
}

void Font_FreeFreeType(CFontTQ* f) {
  if (f->cache != nullptr) {
    if (f->cache->face != nullptr) FT_Done_Face(f->cache->face);
    if (f->cache->textureId >= 0) GR_Texture_Free(f->cache->textureId);
    delete f->cache;
    f->cache = nullptr;
    f->cacheTexture = -1;
  }
  KK_FREE(f->cells);
  f->cells = nullptr;
  KK_FREE(f->fontFile);
  f->fontFile = nullptr;
  f->fontFileSize = 0;
}

void CFontTQ::SetSDF(bool on) {
  if (cache == nullptr) return;
  sdf = on;
  if (cache->sdf != on) {
    cache->sdf = on;
    Reset(*this);
  }
}

void CFontTQ::SetSpread(int32_t value) {
  if (cache == nullptr) return;
  sdfSpread = value;
  if (value != cache->spread) {
    cache->spread = value;
    if (cache->sdf) Reset(*this);
  }
}

int Font_Add(const char* file, float size, bool bold, bool italic, int first, int last) {
  Font_StartFreeType();
  auto* f = new CFontTQ();
  const size_t length = std::strlen(file) + 1;
  f->name = static_cast<char*>(KK_MALLOC(length));
  std::memcpy(f->name, file, length);
  f->size = size;
  f->bold = bold;
  f->italic = italic;
  f->first = std::max(first, 0);
  f->last = std::min(last, 255);
  f->charset = 0;
  f->antialias = F().FontAddAntialias ? 3 : 0;
  f->sdfSpread = F().spread;
  bool missingTexture = false;
  if (!LoadFreeType(*f, &missingTexture)) {
    delete f;
    if (missingTexture) Error_Report("Couldn't initialise glyph cache due to missing texture");
    return -1;
  }
  char name[32];
  std::snprintf(name, sizeof name, "__newfont%d", Font_Number());
  return Font_Append(f, name);
}

void Font_SetAddAntialias(bool on) {
  F().FontAddAntialias = on;
}
bool Font_GetAddAntialias() {
  return F().FontAddAntialias;
}
void Font_SetTexturePageSize(int32_t size) {
  F().pageSize = size;
}
int32_t Font_GetTexturePageSize() {
  return F().pageSize;
}
void Font_SetFrame(uint32_t frame) {
  F().frame = frame;
}
