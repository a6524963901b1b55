#pragma once
// Fonts: the font table (the index is the asset id) and the font class with
// its glyph records, kerning pairs, glyph lookup and advance measuring, and
// the line drawers that turn code points into glyph quads.
//
// Chunk fonts point into the loaded data file for their glyphs and page
// entry; the built-in fonts own theirs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/images/texture_page.h"

#pragma pack(push, 1)
struct FontKerningPair {
  int16_t other;  // the character this glyph follows
  int16_t amount;
};
// The same 16 bytes in the data file and in memory, followed by `kerning`
// pairs sorted by their character.
struct FontGlyph {
  uint16_t ch;
  int16_t x, y;  // rectangle on the page, relative to the page entry
  int16_t w, h;
  int16_t shift;   // advance to the next character
  int16_t offset;  // left edge from the pen
  int16_t kerning;
  const FontKerningPair* Pairs() const { return reinterpret_cast<const FontKerningPair*>(this + 1); }
};
#pragma pack(pop)
static_assert(sizeof(FontGlyph) == 16, "glyph records are read in place");

// Colours are 24-bit words with red in the low byte; alphas 0..1.
struct FontEffectSettings {
  bool enabled = false;
  float thickness = 0;
  int32_t coreColour = -1;
  float coreAlpha = 1;
  bool glowEnable = false;
  float glowStart = 0, glowEnd = 32;
  int32_t glowColour = -1;
  float glowAlpha = 1;
  bool outlineEnable = false;
  float outlineDistance = 1;
  int32_t outlineColour = -1;
  float outlineAlpha = 1;
  bool dropShadowEnable = false;
  float dropShadowSoftness = 0, dropShadowOffsetX = 0, dropShadowOffsetY = 0;
  int32_t dropShadowColour = static_cast<int32_t>(0xFF000000u);
  float dropShadowAlpha = 1;
};

class CSprite;
struct GlyphCache;
struct GlyphCacheCell;

class CFontTQ {
 public:
  CFontTQ();
  virtual ~CFontTQ();
  CFontTQ(const CFontTQ&) = delete;
  CFontTQ& operator=(const CFontTQ&) = delete;

  void Clear();
  // An entry of the FONT chunk; the caller has checked every offset.
  void LoadFromChunk(const uint8_t* file, size_t entryOffset, uint8_t formatVersion);
  // A font over an owned page entry and an owned glyph block (the built-in
  // fonts). The font takes `glyphBlock` (freed with KK_FREE).
  void SetOwnedGlyphs(FontGlyph** table, int count, void* glyphBlock);

  const FontGlyph* FindGlyph(uint32_t c) const;
  static const FontKerningPair* FindKerning(uint32_t previous, const FontGlyph* g);
  int GetGlyphShift(uint32_t c) const;
  int GetLineHeight() const { return static_cast<int>(static_cast<float>(lineHeight) * scaleY); }
  int GetTextWidth(const uint32_t* line, int spacing) const;
  float GetTextWidthN(const uint32_t* line, int n, float spacing) const;
  // The page entry's address, else the glyph-cache texture id.
  int64_t GetTexture() const;

  void DrawLine(float x, float y, const uint32_t* line, uint32_t colour, float alpha) const;
  void DrawLineColour(float x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3,
                      uint32_t c4, float alpha) const;
  void DrawLineSpaced(float x, float y, const uint32_t* line, uint32_t colour, float alpha, float spacing,
                      float wordGap) const;
  void DrawLineTransformed(float x, float y, const uint32_t* line, float xs, float ys, float angle,
                           uint32_t colour, float alpha) const;
  void DrawLineTransformedColour(float x, float y, const uint32_t* line, float xs, float ys, float angle,
                                 uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;

  // FreeType fonts: SDF rendering and spread of the cached glyphs.
  void SetSDF(bool on);
  void SetSpread(int32_t value);
  bool IsFreeType() const { return cells != nullptr; }

  char* name = nullptr;
  TPageEntry* tpe = nullptr;
  bool ownsTPE = false;
  FontGlyph** glyphs = nullptr;  // sorted by character
  void* glyphBlock = nullptr;    // owned glyph storage, when not in the data file
  float size = 12;
  int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 8;
  FontEffectSettings effects;
  int32_t charset = 0, antialias = 0;
  int32_t first = 32, last = 128;
  int32_t spriteIndex = -1;
  int32_t tpeWidth = 0, tpeHeight = 0;
  int32_t lineHeight = 0;
  int32_t cacheTexture = -1;
  int32_t glyphCount = 0;
  float scaleX = 1, scaleY = 1;
  float texelInset = 0;
  int32_t ownTexture = -1;      // a texture the font made and frees
  uint8_t* fontFile = nullptr;  // FreeType fonts: the whole file, kept with the face
  size_t fontFileSize = 0;
  GlyphCache* cache = nullptr;
  GlyphCacheCell** cells = nullptr;  // one per glyph; present exactly for FreeType fonts
  bool bold = false, italic = false, valid = true, sdf = false;

 private:
  int TextureId() const;
  // Sprite-font glyphs with gradient colours from (x, y) along the angle (degrees).
  void DrawSpriteGradient(CSprite* sprite, const uint32_t* line, float x, float y, float xs, float ys,
                          float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
  // The sum of the scaled advances of a line (kerning not counted).
  float ScaledAdvance(const uint32_t* line) const;
  // A glyph's rectangle with its one-texel border, with four corner colours.
  void DrawGlyphGeneral(const FontGlyph* g, float x, float y, float xs, float ys, float angle,
                        const uint32_t colours[4], float alpha) const;
  void TallestGlyphLineHeight();
};

// Code points before the terminating 0.
int StrLen32(const uint32_t* text);

void Font_Init();
// The FONT chunk body at chunkOffset of the file; false (with the reason) for
// an entry, glyph or kerning table that runs past the chunk or a name or page
// entry outside the file; the table is then left empty.
bool Font_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkSize,
               uint8_t formatVersion, std::string* error);
CFontTQ* Font_Get(int index);
bool Font_Exists(int index);
int Font_Find(const char* name);
const char* Font_GetName(int index);
int Font_Number();
int Font_Count();
bool Font_Delete(int index);
// Appends a font under a name (the table grows by 5); returns its index.
int Font_Append(CFontTQ* font, const char* assetName);
void Font_Shutdown();
// Puts a font in a filled slot, keeping its asset name; false (and the
// font deleted) for null.
bool Font_Replace(int index, CFontTQ* font);

// Sprite fonts: one frame per character, the map first, first + 1, ... or a
// UTF-8 text; -1 or false when the sprite has no first frame.
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation);
bool Font_ReplaceSprite(int font, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int font, int sprite, const char* map, bool proportional, int separation);

// FreeType fonts from font files: looked up in the save area, the game's
// files, then the system's font folders. Returns the new index or -1.
int Font_Add(const char* file, float size, bool bold, bool italic, int first, int last);
// The antialias switch of fonts added from then on (default on).
void Font_SetAddAntialias(bool on);
bool Font_GetAddAntialias();
// The starting size of glyph-cache pages (font_texture_page_size).
void Font_SetTexturePageSize(int32_t size);
int32_t Font_GetTexturePageSize();
// The frame the glyph cache stamps its cells with (a cell of this frame is
// drawn before its place is taken): the frame loop sets the count of drawn
// frames after each; until then every lookup counts as frame 0.
void Font_SetFrame(uint32_t frame);
// The glyph cache's part of a lookup and of freeing a font.
void Font_TouchGlyph(const CFontTQ* font, int index);
void Font_FreeFreeType(CFontTQ* font);
void Font_StartFreeType();
// Sets FreeType's SDF spread to a FreeType font's own before its glyphs render.
void Font_ApplySpread(const CFontTQ* font);

// The signed-distance passes over the three SDF shaders of the data file.
bool Font_NeedsShadowPass(const CFontTQ* font, const FontEffectSettings* settings);
void Font_BeginSDF(const CFontTQ* font, bool shadowPass, const FontEffectSettings* settings);
void Font_EndSDF();
void Font_InitSDFShaders();
// Reads the effect keys present in a struct into the settings, clamped.
struct KKObjectBase;
void Font_ApplyEffectParams(FontEffectSettings* settings, KKObjectBase* params);
// The font builtins of the graphics table and font_texture_page_size.
void Font_RegisterBuiltins();
// The resource table's font family (font_exists to font_delete).
void Font_RegisterResourceBuiltins();
