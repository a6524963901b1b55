#include "draw/text/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_quads.h"
#include "draw/textures/texture_table.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"

namespace {

struct FontTable {
  CFontTQ** fonts = nullptr;
  char** names = nullptr;
  int count = 0;
  int capacity = 0;
};

FontTable& T() {
  static FontTable table;
  return table;
}

uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

char* CopyText(const char* text) {
  const size_t length = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(KK_MALLOC(length));
  std::memcpy(copy, text, length);
  return copy;
}

constexpr uint32_t kFallbackChar = 0x25AF;
constexpr uint8_t kNewFontVersion = 17;
constexpr size_t kEntryNew = 60;  // fixed words before the glyph offsets
constexpr size_t kEntryOld = 44;

bool Refuse(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  Font_Init();
  return false;
}

// The text at offset lies wholly inside the file.
bool TextInside(const uint8_t* file, size_t fileSize, uint32_t at) {
  return at != 0 && at < fileSize && std::memchr(file + at, 0, fileSize - at) != nullptr;
}

uint32_t ColourWord(uint32_t colour, float alpha) {
  float a = alpha * 255.0f;
  const uint32_t byte = a > 255.0f ? 255u : a < 0.0f ? 0u : static_cast<uint32_t>(a);
  return (colour & 0xFFFFFFu) | byte << 24;
}

// The four corner colours of a glyph quad, with corner ids when that mode is on.
void CornerColours(uint32_t word, uint32_t out[4]) {
  if (!CornerIdMode) {
    out[0] = out[1] = out[2] = out[3] = word;
    return;
  }
  out[0] = word & ~0x10001u;
  out[1] = out[0] + 1;
  out[2] = (word & ~1u) | 0x10000u;
  out[3] = word | 0x10001u;
}

void WriteGlyph(D3DTexture* texture, const float x[4], const float y[4], float u0, float v0, float u1,
                float v1, const uint32_t colours[4], bool* full) {
  auto* v =
      reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleList, texture, kVertexTextured, 6));
  if (v == nullptr) {
    *full = true;
    return;
  }
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  const int order[6] = {0, 1, 2, 2, 3, 0};
  const float z = GR_GetDepth();
  for (int i = 0; i < 6; ++i) {
    const int c = order[i];
    v[i] = {us[c], vs[c], colours[c], x[c], y[c], z};
  }
}

// Gradient corner colours of a glyph whose advance spans a..b of total.
void Gradient(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float a, float b, float total,
              uint32_t out[4]) {
  const float fa = total != 0 ? a / total : 0, fb = total != 0 ? b / total : 0;
  out[0] = ColourLerp(c1, c2, fa);
  out[1] = ColourLerp(c1, c2, fb);
  out[2] = ColourLerp(c4, c3, fb);
  out[3] = ColourLerp(c4, c3, fa);
}

}  // namespace

int StrLen32(const uint32_t* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

CFontTQ::CFontTQ() = default;

CFontTQ::~CFontTQ() {
  Clear();
}

void CFontTQ::Clear() {
  Font_FreeFreeType(this);
  KK_FREE(name);
  name = nullptr;
  if (ownsTPE && tpe != nullptr) {
    TPageEntry_Unregister(tpe);
    KK_FREE(tpe);
  }
  tpe = nullptr;
  ownsTPE = false;
  if (glyphBlock != nullptr) KK_FREE(glyphBlock);
  glyphBlock = nullptr;
  KK_FREE(glyphs);
  glyphs = nullptr;
  glyphCount = 0;
  if (ownTexture >= 0) GR_Texture_Free(ownTexture);
  ownTexture = -1;
  cacheTexture = -1;
  tpeWidth = tpeHeight = 0;
  texelInset = 0;
}

void CFontTQ::TallestGlyphLineHeight() {
  int tallest = 0;
  for (int i = 0; i < glyphCount; ++i) tallest = glyphs[i]->h > tallest ? glyphs[i]->h : tallest;
  lineHeight = tallest;
}

void CFontTQ::LoadFromChunk(const uint8_t* file, size_t at, uint8_t formatVersion) {
  Clear();
  const bool newer = formatVersion >= kNewFontVersion;
  const uint8_t* e = file + at;
  const uint32_t page = U32(e + 28);
  if (page != 0) {
    tpe = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(file) + page);
    tpeWidth = tpe->w;
    tpeHeight = tpe->h;
  }
  if (newer) {
    size = std::fabs(F32(e + 8));
    ascenderOffset = static_cast<int32_t>(U32(e + 40));
    ascender = static_cast<int32_t>(U32(e + 44));
    sdfSpread = static_cast<int32_t>(U32(e + 48));
    sdf = sdfSpread > 0;
  } else {
    size = static_cast<float>(static_cast<int32_t>(U32(e + 8)));
    sdf = false;
  }
  bold = U32(e + 12) != 0;
  italic = U32(e + 16) != 0;
  const uint32_t range = U32(e + 20);
  first = static_cast<int32_t>(range & 0xFFFF);
  if (((range >> 16) & 0xFF) != 0) charset = static_cast<int32_t>((range >> 16) & 0xFF);
  if ((range >> 24) != 0) antialias = static_cast<int32_t>(range >> 24) - 1;
  last = static_cast<int32_t>(U32(e + 24));
  scaleX = F32(e + 32);
  scaleY = F32(e + 36);
  const size_t countAt = newer ? 56 : 40;
  lineHeight = newer ? static_cast<int32_t>(U32(e + 52)) : 0;
  glyphCount = static_cast<int32_t>(U32(e + countAt));
  glyphs = static_cast<FontGlyph**>(KK_CALLOC(sizeof(FontGlyph*) * (glyphCount > 0 ? glyphCount : 1)));
  for (int j = 0; j < glyphCount; ++j)
    glyphs[j] =
        reinterpret_cast<FontGlyph*>(const_cast<uint8_t*>(file) + U32(e + countAt + 4 + 4 * size_t(j)));
  name = CopyText(reinterpret_cast<const char*>(file + U32(e + 4)));
  if (lineHeight == 0 && glyphCount > 0) TallestGlyphLineHeight();
}

void CFontTQ::SetOwnedGlyphs(FontGlyph** table, int count, void* block) {
  KK_FREE(glyphs);
  if (glyphBlock != nullptr) KK_FREE(glyphBlock);
  glyphs = table;
  glyphCount = count;
  glyphBlock = block;
  TallestGlyphLineHeight();
}

const FontGlyph* CFontTQ::FindGlyph(uint32_t c) const {
  int lo = 0, hi = glyphCount - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const uint32_t at = glyphs[mid]->ch;
    if (at == c) {
      if (cells != nullptr && glyphs[mid]->w > 0 && glyphs[mid]->h > 0) Font_TouchGlyph(this, mid);
      return glyphs[mid];
    }
    if (at < c)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return c == kFallbackChar ? nullptr : FindGlyph(kFallbackChar);
}

const FontKerningPair* CFontTQ::FindKerning(uint32_t previous, const FontGlyph* g) {
  const FontKerningPair* pairs = g->Pairs();
  int lo = 0, hi = g->kerning - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    FontKerningPair p;
    std::memcpy(&p, pairs + mid, sizeof p);
    const uint32_t at = static_cast<uint16_t>(p.other);
    if (at == previous) return pairs + mid;
    if (at < previous)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

int CFontTQ::GetGlyphShift(uint32_t c) const {
  const FontGlyph* g = FindGlyph(c);
  return g != nullptr ? g->shift : 0;
}

int CFontTQ::GetTextWidth(const uint32_t* line, int spacing) const {
  float sum = 0;
  for (int i = 0; line[i] != 0; ++i) {
    const FontGlyph* g = FindGlyph(line[i]);
    sum += g != nullptr ? static_cast<float>(g->shift) * scaleX : 0.0f;
    // Scales come from the data file: a width past the int range must not be
    // converted as if it fitted.
    if (line[i + 1] != 0) sum = static_cast<float>(Real_Trunc32(sum) + static_cast<int64_t>(spacing));
  }
  return Real_Trunc32(sum);
}

float CFontTQ::GetTextWidthN(const uint32_t* line, int n, float spacing) const {
  float sum = 0;
  for (int i = 0; i < n && line[i] != 0; ++i) {
    const FontGlyph* g = FindGlyph(line[i]);
    sum += g != nullptr ? static_cast<float>(g->shift) * scaleX : 0.0f;
    if (i + 1 < n && line[i + 1] != 0) sum += spacing;
  }
  return sum;
}

int64_t CFontTQ::GetTexture() const {
  return tpe != nullptr ? TextureHandle_FromEntry(tpe) : cacheTexture;
}

float CFontTQ::ScaledAdvance(const uint32_t* line) const {
  float total = 0;
  for (const uint32_t* c = line; *c != 0; ++c) {
    const FontGlyph* g = FindGlyph(*c);
    if (g != nullptr) total += g->shift * scaleX;
  }
  return total;
}

void CFontTQ::DrawGlyphGeneral(const FontGlyph* g, float x, float y, float xs, float ys, float angle,
                               const uint32_t k[4], float alpha) const {
  const float left = g->x - 1, top = g->y - 1, w = g->w + 2, h = g->h + 2;
  if (tpe != nullptr)
    GR_Texture_Draw_General_TPE(tpe, left, top, w, h, x, y, xs, ys, angle, k[0], k[1], k[2], k[3], alpha);
  else
    GR_Texture_Draw_General(cacheTexture, left, top, w, h, x, y, xs, ys, angle, k[0], k[1], k[2], k[3],
                            alpha);
}

void CFontTQ::DrawSpriteGradient(CSprite* sprite, const uint32_t* line, float x, float y, float xs, float ys,
                                 float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                 float alpha) const {
  const float total = ScaledAdvance(line);
  const float rad = angle * 3.1415927f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  float pen = 0, a = 0;
  for (const uint32_t* c = line; *c != 0; ++c) {
    const FontGlyph* g = FindGlyph(*c);
    if (g == nullptr) continue;
    const float b = a + g->shift * scaleX;
    uint32_t k[4];
    Gradient(c1, c2, c3, c4, a, b, total, k);
    const float u = pen + g->offset;
    if (*c != ' ')
      sprite->DrawGeneral(g->w, 0, 0, static_cast<float>(sprite->width), static_cast<float>(sprite->height),
                          x + u * cs * xs, y - u * sn * xs, xs, ys, angle, k[0], k[1], k[2], k[3], alpha);
    a = b;
    pen += g->shift;
  }
}

int CFontTQ::TextureId() const {
  return tpe != nullptr ? tpe->texture : cacheTexture;
}

namespace {

// What every glyph quad of a line needs from the font's texture.
struct GlyphPage {
  TextureEntry* entry = nullptr;
  float px = 0, py = 0;
};

bool PageOf(const CFontTQ& f, int textureId, GlyphPage* out) {
  if (f.tpe == nullptr && f.cacheTexture < 0) return false;
  out->entry = GR_Texture_Get(textureId, false, false, false, true);
  if (out->entry == nullptr || out->entry->texture == nullptr) return false;
  if (f.tpe != nullptr) {
    out->px = f.tpe->x;
    out->py = f.tpe->y;
  }
  return true;
}

// Texture coordinates of a glyph's rectangle with its one-texel border.
void GlyphUVs(const GlyphPage& p, const FontGlyph* g, float inset, float uv[4]) {
  uv[0] = (p.px + g->x - 1 - inset) * p.entry->texelWidth;
  uv[1] = (p.py + g->y - 1 - inset) * p.entry->texelHeight;
  uv[2] = (p.px + g->x - 1 + g->w + 2 + inset) * p.entry->texelWidth;
  uv[3] = (p.py + g->y - 1 + g->h + 2 + inset) * p.entry->texelHeight;
}

// Adds the kerning of the pair (previous, g) to x.
float Kerning(const FontGlyph* previous, const FontGlyph* g, float scale) {
  if (previous == nullptr || g->kerning <= 0) return 0;
  const FontKerningPair* p = CFontTQ::FindKerning(previous->ch, g);
  if (p == nullptr) return 0;
  int16_t amount;
  std::memcpy(&amount, &p->amount, 2);
  return amount * scale;
}

}  // namespace

void CFontTQ::DrawLine(float x, float y, const uint32_t* line, uint32_t colour, float alpha) const {
  DrawLineSpaced(x, y - static_cast<float>(ascenderOffset) * scaleY, line, colour, alpha, -1e30f, 0);
}

// Shared by DrawLine (spacing marked absent) and the frame layout's drawer.
void CFontTQ::DrawLineSpaced(float x, float y, const uint32_t* line, uint32_t colour, float alpha,
                             float spacing, float wordGap) const {
  const bool spaced = spacing > -1e29f;
  if (spaced) y += static_cast<float>(lineHeight - ascender - ascenderOffset) * scaleY;
  if (spriteIndex >= 0) {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return;
    if (spaced) {
      x += sprite->originX * scaleX;
      y += sprite->originY * scaleY;
    }
    for (const uint32_t* c = line; *c != 0; ++c) {
      const FontGlyph* g = FindGlyph(*c);
      if (g == nullptr) continue;
      if (*c != ' ') sprite->Draw(g->w, x + g->offset * scaleX, y, scaleX, scaleY, 0, colour, alpha);
      x += g->shift * scaleX + (spaced ? spacing : 0.0f);
    }
    return;
  }
  GlyphPage page;
  if (!PageOf(*this, TextureId(), &page)) return;
  uint32_t colours[4];
  CornerColours(ColourWord(colour, alpha), colours);
  const float t = sdf ? static_cast<float>(sdfSpread) : 0.0f;
  const float i = texelInset;
  const FontGlyph* previous = nullptr;
  bool full = false;
  for (const uint32_t* c = line; *c != 0 && !full; ++c) {
    const FontGlyph* g = FindGlyph(*c);
    if (g == nullptr) {
      previous = nullptr;
      if (spaced) x += spacing + (*c == ' ' ? wordGap : 0.0f);
      continue;
    }
    x += Kerning(previous, g, scaleX);
    if (g->w * g->h > 0) {
      const float left = (g->offset - t) * scaleX + x - 1 - i;
      const float right = left + 2 * i + (g->w + 2) * scaleX;
      const float top = y - 1 - t - i;
      const float bottom = top + 2 * i + (g->h + 2) * scaleY;
      const float xs[4] = {left, right, right, left};
      const float ys[4] = {top, top, bottom, bottom};
      float uv[4];
      GlyphUVs(page, g, i, uv);
      WriteGlyph(page.entry->texture, xs, ys, uv[0], uv[1], uv[2], uv[3], colours, &full);
    }
    x += g->shift * scaleX;
    if (spaced) x += spacing + (*c == ' ' ? wordGap : 0.0f);
    previous = g;
  }
}

void CFontTQ::DrawLineColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) const {
  y -= static_cast<float>(ascenderOffset) * scaleY;
  const float total = ScaledAdvance(line);
  if (spriteIndex >= 0) {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return;
    DrawSpriteGradient(sprite, line, x - sprite->originX * scaleX, y - sprite->originY * scaleY, scaleX,
                       scaleY, 0, c1, c2, c3, c4, alpha);
    return;
  }
  if (tpe == nullptr && cacheTexture < 0) return;
  const float t = sdf ? static_cast<float>(sdfSpread) : 0.0f;
  float a = 0;
  const FontGlyph* previous = nullptr;
  for (const uint32_t* c = line; *c != 0; ++c) {
    const FontGlyph* g = FindGlyph(*c);
    if (g == nullptr) {
      previous = nullptr;
      continue;
    }
    x += Kerning(previous, g, scaleX);
    const float b = a + g->shift * scaleX;
    if (g->w * g->h > 0) {
      uint32_t k[4];
      Gradient(c1, c2, c3, c4, a, b, total, k);
      DrawGlyphGeneral(g, x + (g->offset - t) * scaleX - 1, y - 1 - t, scaleX, scaleY, 0, k, alpha);
    }
    a = b;
    x += g->shift * scaleX;
    previous = g;
  }
}

void CFontTQ::DrawLineTransformed(float x, float y, const uint32_t* line, float xs, float ys, float angle,
                                  uint32_t colour, float alpha) const {
  const float rad = angle * 3.1415927f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  if (spriteIndex >= 0) {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return;
    float pen = 0;
    for (const uint32_t* c = line; *c != 0; ++c) {
      const FontGlyph* g = FindGlyph(*c);
      if (g == nullptr) continue;
      const float u = pen + g->offset;
      if (*c != ' ') sprite->Draw(g->w, x + u * cs * xs, y - u * sn * xs, xs, ys, angle, colour, alpha);
      pen += g->shift;
    }
    return;
  }
  GlyphPage page;
  if (!PageOf(*this, TextureId(), &page)) return;
  uint32_t colours[4];
  CornerColours(ColourWord(colour, alpha), colours);
  const float t = sdf ? static_cast<float>(sdfSpread) : 0.0f;
  const float i = texelInset;
  const bool straight = std::fabs(angle) < 0.001f;
  // Glyph space (u along the line, v down) to screen.
  auto at = [&](float u, float v, float* ox, float* oy) {
    *ox = x + u * cs * xs + v * sn * ys;
    *oy = y - u * sn * xs + v * cs * ys;
  };
  float pen = 0;  // along u
  const float v0 = -static_cast<float>(ascenderOffset);
  if (straight) y -= ascenderOffset * ys;
  const FontGlyph* previous = nullptr;
  bool full = false;
  for (const uint32_t* c = line; *c != 0 && !full; ++c) {
    const FontGlyph* g = FindGlyph(*c);
    if (g == nullptr) {
      previous = nullptr;
      continue;
    }
    pen += Kerning(previous, g, 1.0f);
    if (g->w * g->h > 0) {
      float px[4], py[4];
      if (straight) {
        const float left = x + pen * xs + (g->offset - 1 - t) * xs - i;
        const float top = y - (t + 1) * ys - i;
        const float right = left + 2 * i + (g->w + 2) * xs, bottom = top + 2 * i + (g->h + 2) * ys;
        const float qx[4] = {left, right, right, left}, qy[4] = {top, top, bottom, bottom};
        std::memcpy(px, qx, sizeof px);
        std::memcpy(py, qy, sizeof py);
      } else {
        const float u0 = pen + g->offset - t - 1, u1 = u0 + g->w + 2;
        const float top = v0 - t - 1, bottom = top + g->h + 2;
        at(u0, top, &px[0], &py[0]);
        at(u1, top, &px[1], &py[1]);
        at(u1, bottom, &px[2], &py[2]);
        at(u0, bottom, &px[3], &py[3]);
        px[0] -= i;
        py[0] -= i;
        px[1] -= i;
        py[1] -= i;
        px[2] += i;
        py[2] += i;
        px[3] += i;
        py[3] += i;
      }
      float uv[4];
      GlyphUVs(page, g, i, uv);
      WriteGlyph(page.entry->texture, px, py, uv[0], uv[1], uv[2], uv[3], colours, &full);
    }
    pen += g->shift;
    previous = g;
  }
}

void CFontTQ::DrawLineTransformedColour(float x, float y, const uint32_t* line, float xs, float ys,
                                        float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                        float alpha) const {
  const float total = ScaledAdvance(line);
  const float rad = angle * 3.1415927f / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  if (spriteIndex >= 0) {
    CSprite* sprite = Sprite_Get(spriteIndex);
    if (sprite == nullptr) return;
    const float ox = static_cast<float>(sprite->originX), oy = static_cast<float>(sprite->originY);
    DrawSpriteGradient(sprite, line, x - (ox * cs + oy * sn) * xs, y - (oy * cs - ox * sn) * xs, xs, ys,
                       angle, c1, c2, c3, c4, alpha);
    return;
  }
  if (tpe == nullptr && cacheTexture < 0) return;
  const float t = sdf ? static_cast<float>(sdfSpread) : 0.0f;
  const float v = -static_cast<float>(ascenderOffset) - t - 1;
  float pen = 0, a = 0;
  const FontGlyph* previous = nullptr;
  for (const uint32_t* c = line; *c != 0; ++c) {
    const FontGlyph* g = FindGlyph(*c);
    if (g == nullptr) {
      previous = nullptr;
      continue;
    }
    pen += Kerning(previous, g, 1.0f);
    const float b = a + g->shift * scaleX;
    if (g->w * g->h > 0) {
      uint32_t k[4];
      Gradient(c1, c2, c3, c4, a, b, total, k);
      const float u = pen + g->offset - t - 1;
      DrawGlyphGeneral(g, x + u * cs * xs + v * sn * ys, y - u * sn * xs + v * cs * ys, xs, ys, rad, k,
                       alpha);
    }
    a = b;
    pen += g->shift;
    previous = g;
  }
}

void Font_Init() {
  Font_StartFreeType();
  Font_Shutdown();
}

bool Font_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkSize,
               uint8_t formatVersion, std::string* error) {
  Font_Init();
  if (chunkOffset > fileSize || chunkSize > fileSize - chunkOffset || chunkSize < 4)
    return Refuse(error, "the font list runs past the chunk");
  const size_t chunkEnd = chunkOffset + chunkSize;
  const uint32_t n = U32(file + chunkOffset);
  if (n > (chunkSize - 4) / 4) return Refuse(error, "the font list runs past the chunk");
  const bool newer = formatVersion >= kNewFontVersion;
  const size_t fixed = newer ? kEntryNew : kEntryOld;
  FontTable& t = T();
  t.capacity = t.count = static_cast<int>(n);
  t.fonts = static_cast<CFontTQ**>(KK_CALLOC(sizeof(CFontTQ*) * (n > 0 ? n : 1)));
  t.names = static_cast<char**>(KK_CALLOC(sizeof(char*) * (n > 0 ? n : 1)));
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = U32(file + chunkOffset + 4 + 4 * size_t{i});
    if (at == 0) continue;
    const std::string which = "font " + std::to_string(i);
    if (at < chunkOffset || at > chunkEnd || chunkEnd - at < fixed + 4)
      return Refuse(error, which + " runs past the chunk");
    const uint32_t glyphs = U32(file + at + fixed - 4);
    if (glyphs > (chunkEnd - at - fixed) / 4)
      return Refuse(error, "the glyph list of " + which + " runs past the chunk");
    for (uint32_t j = 0; j < glyphs; ++j) {
      const size_t g = U32(file + at + fixed + 4 * size_t{j});
      if (g < chunkOffset || g > chunkEnd || chunkEnd - g < sizeof(FontGlyph) || g % 2 != 0)
        return Refuse(error, "a glyph of " + which + " runs past the chunk");
      int16_t pairs;
      std::memcpy(&pairs, file + g + 14, 2);
      if (pairs < 0 || size_t(pairs) * 4 > chunkEnd - g - sizeof(FontGlyph))
        return Refuse(error, "the kerning of a glyph of " + which + " runs past the chunk");
    }
    const TPageEntry* entry = nullptr;
    const char* why = nullptr;
    if (!TPageEntry_FromFile(file, fileSize, U32(file + at + 28), &entry, &why))
      return Refuse(error, "the page entry of " + which + " cannot be used: " + why);
    if (!TextInside(file, fileSize, U32(file + at)) || !TextInside(file, fileSize, U32(file + at + 4)))
      return Refuse(error, "a name of " + which + " lies outside the file");
    auto* f = new CFontTQ();
    f->LoadFromChunk(file, at, formatVersion);
    t.fonts[i] = f;
    t.names[i] = CopyText(reinterpret_cast<const char*>(file + U32(file + at)));
  }
  return true;
}

CFontTQ* Font_Get(int index) {
  return index >= 0 && index < T().count ? T().fonts[index] : nullptr;
}

bool Font_Exists(int index) {
  return Font_Get(index) != nullptr;
}

int Font_Find(const char* name) {
  for (int i = 0; i < T().count; ++i)
    if (T().fonts[i] != nullptr && T().names[i] != nullptr && std::strcmp(T().names[i], name) == 0) return i;
  return -1;
}

const char* Font_GetName(int index) {
  return Font_Exists(index) ? T().names[index] : "<undefined>";
}

int Font_Number() {
  return T().count;
}

int Font_Count() {
  int n = 0;
  for (int i = 0; i < T().count; ++i) n += T().fonts[i] != nullptr ? 1 : 0;
  return n;
}

bool Font_Delete(int index) {
  CFontTQ* f = Font_Get(index);
  if (f == nullptr) return false;
  delete f;
  T().fonts[index] = nullptr;
  KK_FREE(T().names[index]);
  T().names[index] = nullptr;
  return true;
}

bool Font_Replace(int index, CFontTQ* font) {
  if (font == nullptr) return false;
  if (Font_Get(index) == nullptr) {
    delete font;
    return false;
  }
  delete T().fonts[index];
  T().fonts[index] = font;
  return true;
}

int Font_Append(CFontTQ* font, const char* assetName) {
  FontTable& t = T();
  if (t.count == t.capacity) {
    t.capacity += 5;
    t.fonts = static_cast<CFontTQ**>(KK_REALLOC(t.fonts, sizeof(CFontTQ*) * t.capacity));
    t.names = static_cast<char**>(KK_REALLOC(t.names, sizeof(char*) * t.capacity));
  }
  t.fonts[t.count] = font;
  t.names[t.count] = CopyText(assetName);
  return t.count++;
}

void Font_Shutdown() {
  FontTable& t = T();
  for (int i = 0; i < t.count; ++i) {
    delete t.fonts[i];
    KK_FREE(t.names[i]);
  }
  KK_FREE(t.fonts);
  KK_FREE(t.names);
  t = FontTable{};
}

namespace {

// The three SDF shaders and the uniforms of the two that take any.
struct SdfShaders {
  int plain = -1, effect = -1, blur = -1;
  int drawGlow = -1, glowMinMax = -1, glowCol = -1, drawOutline = -1, outlineThresh = -1, outlineCol = -1,
      coreThresh = -1, coreCol = -1;
  int blurMinMax = -1, blurCol = -1;
  ShaderAsset* active = nullptr;
  int32_t savedMag = 0, savedMin = 0;
  int stage = 0;
};

SdfShaders& Sdf() {
  static SdfShaders s;
  return s;
}

void Colour4(int handle, int32_t colour, float alpha) {
  const auto c = static_cast<uint32_t>(colour);
  const float v[4] = {(c & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, (c >> 16 & 0xFF) / 255.0f, alpha};
  Shader_SetUniformF(handle, 4, v);
}

void Float1(int handle, float a) {
  const float v[4] = {a, 0, 0, 0};
  Shader_SetUniformF(handle, 1, v);
}

void Float2(int handle, float a, float b) {
  const float v[4] = {a, b, 0, 0};
  Shader_SetUniformF(handle, 2, v);
}

}  // namespace

bool Font_NeedsShadowPass(const CFontTQ* font, const FontEffectSettings* settings) {
  const FontEffectSettings& s = settings != nullptr ? *settings : font->effects;
  return Shader_Current() == nullptr && font->sdf && s.enabled && s.dropShadowEnable;
}

void Font_BeginSDF(const CFontTQ* font, bool shadowPass, const FontEffectSettings* settings) {
  Font_ApplySpread(font);
  if (Shader_Current() != nullptr) return;
  SdfShaders& sdf = Sdf();
  const FontEffectSettings& s = settings != nullptr ? *settings : font->effects;
  const int id = !s.enabled ? sdf.plain : (shadowPass && s.dropShadowEnable) ? sdf.blur : sdf.effect;
  ShaderAsset* shader = Shader_Get(id);
  if (shader == nullptr || sdf.active != nullptr) return;
  Shader_SetPending(shader);
  Shader_ApplyPending();
  const float r = 1.0f / (2.0f * static_cast<float>(font->sdfSpread));
  auto T = [r](float d) { return std::clamp(1.0f - (d * r + 0.5f), 0.001f, 0.9999f); };
  if (id == sdf.effect) {
    Float1(sdf.drawGlow, s.glowEnable ? 1.0f : 0.0f);
    Float2(sdf.glowMinMax, T(s.thickness + s.glowEnd), T(s.thickness + s.glowStart));
    Colour4(sdf.glowCol, s.glowColour, s.glowAlpha);
    Float1(sdf.drawOutline, s.outlineEnable ? 1.0f : 0.0f);
    Float1(sdf.outlineThresh, T(s.thickness + s.outlineDistance));
    Colour4(sdf.outlineCol, s.outlineColour, s.outlineAlpha);
    Float1(sdf.coreThresh, T(s.thickness));
    Colour4(sdf.coreCol, s.coreColour, s.coreAlpha);
  } else if (id == sdf.blur) {
    const float half = s.dropShadowSoftness / 2;
    Float2(sdf.blurMinMax, T(s.thickness + half), 1.0f - ((s.thickness - half) * r + 0.5f));
    Colour4(sdf.blurCol, s.dropShadowColour, s.dropShadowAlpha);
  }
  // Distance fields are read with linear filtering.
  sdf.stage = shader->baseTextureSampler;
  sdf.savedMag = g_RenderStateManager.GetSamplerState(sdf.stage, 0);
  sdf.savedMin = g_RenderStateManager.GetSamplerState(sdf.stage, 1);
  g_RenderStateManager.SetSamplerState(sdf.stage, 0, 1);
  g_RenderStateManager.SetSamplerState(sdf.stage, 1, 1);
  sdf.active = shader;
}

void Font_EndSDF() {
  SdfShaders& sdf = Sdf();
  if (sdf.active == nullptr) return;
  g_RenderStateManager.SetSamplerState(sdf.stage, 0, sdf.savedMag);
  g_RenderStateManager.SetSamplerState(sdf.stage, 1, sdf.savedMin);
  Shader_SetPending(nullptr);
  Shader_ApplyPending();
  sdf.active = nullptr;
}

void Font_InitSDFShaders() {
  SdfShaders& sdf = Sdf();
  sdf = SdfShaders{};
  sdf.plain = Shader_FindByName("__kk_sdf_shader");
  sdf.effect = Shader_FindByName("__kk_sdf_effect_shader");
  sdf.blur = Shader_FindByName("__kk_sdf_blur_shader");
  if (const ShaderAsset* e = Shader_Get(sdf.effect)) {
    int* slots[] = {&sdf.drawGlow,      &sdf.glowMinMax, &sdf.glowCol,    &sdf.drawOutline,
                    &sdf.outlineThresh, &sdf.outlineCol, &sdf.coreThresh, &sdf.coreCol};
    const char* names[] = {"tq_SDF_DrawGlow",    "tq_SDF_Glow_MinMax",    "tq_SDF_Glow_Col",
                           "tq_SDF_DrawOutline", "tq_SDF_Outline_Thresh", "tq_SDF_Outline_Col",
                           "tq_SDF_Core_Thresh", "tq_SDF_Core_Col"};
    for (size_t i = 0; i < 8; ++i) *slots[i] = Shader_FindUniform(e, names[i]);
  } else {
    sdf.effect = -1;
  }
  if (const ShaderAsset* b = Shader_Get(sdf.blur)) {
    sdf.blurMinMax = Shader_FindUniform(b, "tq_SDF_Blur_MinMax");
    sdf.blurCol = Shader_FindUniform(b, "tq_SDF_Blur_Col");
  } else {
    sdf.blur = -1;
  }
  if (Shader_Get(sdf.plain) == nullptr) sdf.plain = -1;
}

namespace {

// The member under either spelling, the first when both are present.
RValue* Member(KKObjectBase* params, const char* name, const char* other = nullptr) {
  RValue* v = KKObjectBase_FindVarRefByName(params, name);
  if (v == nullptr && other != nullptr) v = KKObjectBase_FindVarRefByName(params, other);
  return v;
}

// A clamped real; NaN becomes the upper bound.
void Clamped(KKObjectBase* params, const char* name, float lo, float hi, float* out) {
  if (RValue* v = Member(params, name)) {
    const double d = RValue_AsReal(v);
    *out = std::isnan(d) ? hi : static_cast<float>(std::clamp(d, double{lo}, double{hi}));
  }
}

void Unclamped(KKObjectBase* params, const char* name, float* out) {
  if (RValue* v = Member(params, name)) *out = static_cast<float>(RValue_AsReal(v));
}

void Flag(KKObjectBase* params, const char* name, bool* out) {
  if (RValue* v = Member(params, name)) *out = RValue_AsReal(v) > 0.5;
}

void Colour(KKObjectBase* params, const char* name, const char* other, int32_t* out) {
  if (RValue* v = Member(params, name, other))
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(RValue_AsReal(v))));
}

}  // namespace

void Font_ApplyEffectParams(FontEffectSettings* s, KKObjectBase* p) {
  Clamped(p, "thickness", -32, 32, &s->thickness);
  Colour(p, "coreColour", "coreColor", &s->coreColour);
  Clamped(p, "coreAlpha", 0, 1, &s->coreAlpha);
  Flag(p, "glowEnable", &s->glowEnable);
  Clamped(p, "glowStart", 0, 64, &s->glowStart);
  Clamped(p, "glowEnd", 0, 64, &s->glowEnd);
  Colour(p, "glowColour", "glowColor", &s->glowColour);
  Clamped(p, "glowAlpha", 0, 1, &s->glowAlpha);
  Flag(p, "outlineEnable", &s->outlineEnable);
  Clamped(p, "outlineDistance", 0, 64, &s->outlineDistance);
  Colour(p, "outlineColour", "outlineColor", &s->outlineColour);
  Clamped(p, "outlineAlpha", 0, 1, &s->outlineAlpha);
  Flag(p, "dropShadowEnable", &s->dropShadowEnable);
  Clamped(p, "dropShadowSoftness", 0, 64, &s->dropShadowSoftness);
  Unclamped(p, "dropShadowOffsetX", &s->dropShadowOffsetX);
  Unclamped(p, "dropShadowOffsetY", &s->dropShadowOffsetY);
  Colour(p, "dropShadowColour", "dropShadowColor", &s->dropShadowColour);
  Clamped(p, "dropShadowAlpha", 0, 1, &s->dropShadowAlpha);
}
