#pragma once
// Backgrounds: the images rooms draw as background layers and tilemaps cut
// into tiles. In newer-format data the same records are the tilesets, with
// the tile grid, each tile's animation frames and the sprite holding the
// tiles' collision shapes. The index in the table is the asset id.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/images/texture_page.h"

class CBitmap32;

// A tileset as collision reads it.
struct TilesetView {
  int32_t tileWidth = 0, tileHeight = 0;
  int32_t framesPerTile = 1;
  const int32_t* frames = nullptr;  // tile index * framesPerTile + frame -> shown tile, 0 none
  int32_t frameEntries = 0;         // entries of the frame table
  int32_t sprite = -1;              // the sprite carrying the collision mask
};

class CBackground {
 public:
  CBackground() { Clear(); }
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  void Clear();
  // An entry of the chunk; the caller has checked that it fits.
  void LoadFromChunk(const uint8_t* file, size_t entryOffset, bool tilesetWords);
  // Takes the bitmap: the background then owns a texture and page entry.
  void SetBitmap(CBitmap32* bitmap);
  void CreateTexture();
  void BuildTPE();
  void FreeTexture();

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  // The page entry's address, else the own texture id (-1 none).
  int64_t GetTPE() const;
  void DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                   float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
  // The tile shown for tile t at animation step k.
  uint32_t FrameOf(int32_t tile, int64_t step) const;

  int32_t width = 0, height = 0;
  bool transparent = false, smooth = false, preload = false;
  int32_t texture = -1;
  CBitmap32* bitmap = nullptr;
  TPageEntry* tpe = nullptr;
  bool ownsTPE = false;
  int32_t tileWidth = 0, tileHeight = 0, tileHorizontalSeparator = 0, tileVerticalSeparator = 0,
          tileColumns = 0, frameCount = 0, tileCount = 0, collisionSprite = -1;
  int64_t frameLength = 0;
  const uint32_t* frames = nullptr;  // tileCount x frameCount tile ids, in the data file
};

void Background_Clear();
// Reads the chunk body at chunkOffset of the file; false (with the reason)
// for an entry or frame table that runs past the chunk, or a name or page
// entry outside the file; the table is then left empty.
bool Background_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkSize,
                     bool newerFormat, std::string* error);
void Background_InitTextures();
CBackground* Background_Get(int index);
bool Background_Exists(int index);
// Width and height of a background; false when none has that index.
bool Background_GetSize(int32_t index, float* width, float* height);
int Background_Find(const char* name);
const char* Background_GetName(int index);
int Background_Count();
void Background_Shutdown();
// Collision's view of a tileset; false for a missing one.
bool Background_TilesetView(int32_t index, TilesetView* out);
