#include "draw/graphics/background.h"

#include <cstring>

#include "core/memory/memory_manager.h"
#include "draw/textures/texture_quads.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/bitmap32.h"

namespace {

struct BackgroundTable {
  CBackground** backgrounds = nullptr;
  char** names = nullptr;
  int count = 0;
  int capacity = 0;
};

BackgroundTable& B() {
  static BackgroundTable table;
  return table;
}

uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

constexpr size_t kEntryFixed = 20;    // name, three flags, page entry
constexpr size_t kEntryVersion = 24;  // with the tileset data version word
constexpr size_t kEntryTileset = 64;  // with the tileset words, before the frames

}  // namespace

CBackground::~CBackground() {
  Clear();
}

void CBackground::Clear() {
  delete bitmap;
  bitmap = nullptr;
  width = height = 0;
  transparent = smooth = preload = false;
  if (ownsTPE && tpe != nullptr) {
    TPageEntry_Unregister(tpe);
    KK_FREE(tpe);
  }
  tpe = nullptr;
  ownsTPE = false;
  FreeTexture();
  tileWidth = tileHeight = tileHorizontalSeparator = tileVerticalSeparator = tileColumns = 0;
  frameCount = tileCount = 0;
  collisionSprite = -1;
  frameLength = 0;
  frames = nullptr;
}

void CBackground::FreeTexture() {
  if (texture >= 0) GR_Texture_Free(texture);
  texture = -1;
}

void CBackground::LoadFromChunk(const uint8_t* file, size_t at, bool tilesetWords) {
  Clear();
  const uint32_t page = U32(file + at + 16);
  if (page != 0) {
    // Page entries of the file are used in place.
    tpe = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(file) + page);
    width = tpe->original_width;
    height = tpe->original_height;
  }
  transparent = U32(file + at + 4) != 0;
  smooth = U32(file + at + 8) != 0;
  preload = U32(file + at + 12) != 0;
  if (!tilesetWords || U32(file + at + 20) <= 1) return;
  int32_t* words[] = {
      &tileWidth,  &tileHeight, &tileHorizontalSeparator, &tileVerticalSeparator, &tileColumns,
      &frameCount, &tileCount,  &collisionSprite};
  for (size_t i = 0; i < 8; ++i) *words[i] = static_cast<int32_t>(U32(file + at + 24 + 4 * i));
  std::memcpy(&frameLength, file + at + 56, 8);
  frames = reinterpret_cast<const uint32_t*>(file + at + kEntryTileset);
}

void CBackground::SetBitmap(CBitmap32* b) {
  delete bitmap;
  bitmap = b;
  width = b != nullptr ? b->GetWidth() : 0;
  height = b != nullptr ? b->GetHeight() : 0;
}

void CBackground::CreateTexture() {
  FreeTexture();
  texture = bitmap != nullptr ? GR_Texture_CreateFromBitmap(bitmap) : -1;
  if (preload && texture >= 0) GR_Texture_Preload(texture);
}

void CBackground::BuildTPE() {
  if ((tpe != nullptr && !ownsTPE) || bitmap == nullptr) return;
  if (tpe != nullptr) {
    TPageEntry_Unregister(tpe);
    KK_FREE(tpe);
  }
  tpe = static_cast<TPageEntry*>(KK_CALLOC(sizeof(TPageEntry)));
  const auto w = static_cast<int16_t>(bitmap->GetWidth()), h = static_cast<int16_t>(bitmap->GetHeight());
  tpe->w = tpe->crop_width = tpe->original_width = w;
  tpe->h = tpe->crop_height = tpe->original_height = h;
  tpe->texture = static_cast<int16_t>(texture);
  ownsTPE = true;
  TPageEntry_Register(tpe);
}

int64_t CBackground::GetTPE() const {
  return tpe != nullptr ? TextureHandle_FromEntry(tpe) : texture;
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale,
                              float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha) const {
  const float radians = angle * 3.1415927f / 180.0f;
  if (tpe != nullptr) {
    GR_Texture_Draw_General_TPE(tpe, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
  } else {
    GR_Texture_Draw_General(texture, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
  }
}

uint32_t CBackground::FrameOf(int32_t tile, int64_t step) const {
  if (frames == nullptr || frameCount <= 0 || tile < 0 || tile >= tileCount) return 0;
  int64_t k = step % frameCount;
  if (k < 0) k += frameCount;
  // The table sits in the file wherever its entry does: read it bytewise.
  uint32_t id;
  std::memcpy(&id, frames + static_cast<int64_t>(tile) * frameCount + k, 4);
  return id;
}

// The table.

void Background_Clear() {
  BackgroundTable& t = B();
  for (int i = 0; i < t.count; ++i) {
    delete t.backgrounds[i];
    KK_FREE(t.names[i]);
  }
  KK_FREE(t.backgrounds);
  KK_FREE(t.names);
  t = BackgroundTable{};
}

namespace {

bool Refuse(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  Background_Clear();
  return false;
}

}  // namespace

bool Background_Load(const uint8_t* file, size_t fileSize, size_t chunkOffset, size_t chunkSize,
                     bool newerFormat, std::string* error) {
  Background_Clear();
  if (chunkOffset > fileSize || chunkSize > fileSize - chunkOffset || chunkSize < 4)
    return Refuse(error, "the background list runs past the chunk");
  const size_t chunkEnd = chunkOffset + chunkSize;
  const uint32_t n = U32(file + chunkOffset);
  if (n > (chunkSize - 4) / 4) return Refuse(error, "the background list runs past the chunk");
  BackgroundTable& t = B();
  t.capacity = t.count = static_cast<int>(n);
  t.backgrounds = static_cast<CBackground**>(KK_CALLOC(sizeof(CBackground*) * (n > 0 ? n : 1)));
  t.names = static_cast<char**>(KK_CALLOC(sizeof(char*) * (n > 0 ? n : 1)));
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = U32(file + chunkOffset + 4 + 4 * i);
    if (at == 0) continue;
    const size_t fixed = newerFormat ? kEntryVersion : kEntryFixed;
    if (at < chunkOffset || at > chunkEnd || chunkEnd - at < fixed)
      return Refuse(error, "background " + std::to_string(i) + " runs past the chunk");
    const bool tileset = newerFormat && U32(file + at + 20) > 1;
    if (tileset) {
      if (chunkEnd - at < kEntryTileset)
        return Refuse(error, "background " + std::to_string(i) + " runs past the chunk");
      const uint64_t entries = uint64_t{U32(file + at + 44)} * U32(file + at + 48);
      if (entries > (chunkEnd - at - kEntryTileset) / 4)
        return Refuse(error, "the frame table of background " + std::to_string(i) + " runs past the chunk");
    }
    const TPageEntry* entry = nullptr;
    const char* why = nullptr;
    if (!TPageEntry_FromFile(file, fileSize, U32(file + at + 16), &entry, &why))
      return Refuse(error, "the page entry of background " + std::to_string(i) + " cannot be used: " + why);
    const uint32_t name = U32(file + at);
    const char* text = "";
    if (name != 0) {
      if (name >= fileSize || std::memchr(file + name, 0, fileSize - name) == nullptr)
        return Refuse(error, "the name of background " + std::to_string(i) + " lies outside the file");
      text = reinterpret_cast<const char*>(file + name);
    }
    auto* b = new CBackground();
    b->LoadFromChunk(file, at, newerFormat);
    t.backgrounds[i] = b;
    const size_t length = std::strlen(text) + 1;
    t.names[i] = static_cast<char*>(KK_MALLOC(length));
    std::memcpy(t.names[i], text, length);
  }
  return true;
}

void Background_InitTextures() {
  for (int i = 0; i < B().count; ++i) {
    if (CBackground* b = B().backgrounds[i]) {
      b->CreateTexture();
      b->BuildTPE();
    }
  }
}

CBackground* Background_Get(int index) {
  return index >= 0 && index < B().count ? B().backgrounds[index] : nullptr;
}

bool Background_Exists(int index) {
  return Background_Get(index) != nullptr;
}

bool Background_GetSize(int32_t index, float* width, float* height) {
  const CBackground* b = Background_Get(index);
  if (b == nullptr) return false;
  *width = static_cast<float>(b->GetWidth());
  *height = static_cast<float>(b->GetHeight());
  return true;
}

int Background_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < B().count; ++i) {
    if (B().backgrounds[i] != nullptr && std::strcmp(B().names[i], name) == 0) return i;
  }
  return -1;
}

const char* Background_GetName(int index) {
  return Background_Exists(index) ? B().names[index] : "<undefined>";
}

int Background_Count() {
  return B().count;
}

void Background_Shutdown() {
  BackgroundTable& t = B();
  for (int i = 0; i < t.count; ++i) {
    KK_FREE(t.names[i]);
    t.names[i] = nullptr;
  }
  for (int i = 0; i < t.count; ++i) {
    if (t.backgrounds[i] != nullptr) t.backgrounds[i]->FreeTexture();
  }
  Background_Clear();
}

bool Background_TilesetView(int32_t index, TilesetView* out) {
  const CBackground* b = Background_Get(index);
  if (b == nullptr) return false;
  out->tileWidth = b->tileWidth;
  out->tileHeight = b->tileHeight;
  out->framesPerTile = b->frameCount > 0 ? b->frameCount : 1;
  out->frames = reinterpret_cast<const int32_t*>(b->frames);
  out->frameEntries = b->frames != nullptr ? b->tileCount * b->frameCount : 0;
  out->sprite = b->collisionSprite;
  return true;
}
