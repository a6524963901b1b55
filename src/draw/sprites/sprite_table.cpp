#include "draw/sprites/sprite_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/console.h"
#include "core/values/hash.h"
#include "draw/graphics/primitives.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/textures/texture_load_manager.h"
#include "gfx/images/bitmap.h"
#include "gfx/images/bitmap32.h"
#include "gfx/images/texture.h"

namespace {

struct SpriteTable {
  std::vector<std::unique_ptr<CSprite>> slots;
  std::vector<std::unique_ptr<char[]>> names;
  // Compares the names themselves, not only their hashes: two names of one
  // hash never answer for each other.
  NameHashMap map;
  std::vector<int32_t> geometryChanges;  // Sprite_NoteGeometryChange, not yet taken
};

SpriteTable& Table() {
  static SpriteTable* table = new SpriteTable;
  return *table;
}

std::unique_ptr<char[]> CopyName(const char* text) {
  const size_t n = std::strlen(text);
  auto copy = std::make_unique<char[]>(n + 1);
  std::memcpy(copy.get(), text, n + 1);
  return copy;
}

// Stores record and name in slot i, replacing any earlier name.
void Place(int32_t i, std::unique_ptr<CSprite> sprite, const char* name) {
  SpriteTable& t = Table();
  const size_t at = static_cast<size_t>(i);
  if (t.names[at]) t.map.Remove(t.names[at].get());
  t.names[at] = CopyName(name);
  t.map.Insert(t.names[at].get(), i);
  sprite->spriteIndex = i;
  sprite->name = t.names[at].get();
  t.slots[at] = std::move(sprite);
}

// Bounded little-endian reads over the game data image.
struct Reader {
  const uint8_t* image;
  size_t size;
  bool Fits(size_t at, size_t n) const { return at <= size && n <= size - at; }
  bool U32(size_t at, uint32_t* out) const {
    if (!Fits(at, 4)) return false;
    std::memcpy(out, image + at, 4);
    return true;
  }
  bool I32(size_t at, int32_t* out) const {
    uint32_t v;
    if (!U32(at, &v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  const char* Text(uint32_t offset) const {
    if (offset == 0 || offset >= size) return nullptr;
    return std::memchr(image + offset, 0, size - offset) ? reinterpret_cast<const char*>(image + offset)
                                                         : nullptr;
  }
};

// The page entry named at `slot` (0 for none), checked as any entry of the
// file is; a frame's crop must also lie inside the sprite's box.
bool ReadPageEntry(CSprite& s, const Reader& r, size_t slot, bool frame, TPageEntry** out, const char** why) {
  uint32_t at = 0;
  r.U32(slot, &at);
  const TPageEntry* entry = nullptr;
  if (!TPageEntry_FromFile(r.image, r.size, at, &entry, why)) return false;
  if (frame && entry != nullptr &&
      (entry->x_offset + entry->crop_width > s.width || entry->y_offset + entry->crop_height > s.height)) {
    *why = "a crop outside the sprite";
    return false;
  }
  // Entries of the file are used in place (and draws may fix a zero crop).
  *out = const_cast<TPageEntry*>(entry);
  return true;
}

// Page entries: count offsets (0 for none) at data; they become the sprite's
// entry list.
bool ReadPageEntries(CSprite& s, const Reader& r, size_t data, int32_t count) {
  if (count < 0 || !r.Fits(data, size_t(count) * 4)) return false;
  s.tpes.resize(static_cast<size_t>(count));
  const char* why = nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (!ReadPageEntry(s, r, data + 4 * size_t(i), false, &s.tpes[size_t(i)], &why)) return false;
  s.hasTPEList = true;
  s.tpeCount = count;
  return true;
}

// Why the last frame could not be read, kept for the caller's message.
std::string g_frameError;

// Why the last skeleton block read failed, for the failure banner.
std::string g_skeletonError;
// Skeleton sprites of the data file left without skeleton data, and the
// last banner text, reported once the run has started.
int32_t g_skeletonFailures = 0;
std::string g_lastSkeletonFailure;

// Type 1 data: the vector format version; above 7 the page entries of the
// fills' textures; then the shapes, placed at the entry's origin.
bool LoadVectorEntry(CSprite& s, const Reader& r, size_t data) {
  int32_t format = 0;
  if (!r.I32(data, &format)) return false;
  data += 4;
  if (format > 7) {
    int32_t count = 0;
    if (!r.I32(data, &count) || !ReadPageEntries(s, r, data + 4, count)) return false;
    data += 4 + 4 * size_t(count);
  }
  if (data > r.size) return false;
  return s.LoadVectorShapes(r.image + data, r.size - data, s.originX, s.originY);
}

}  // namespace

bool CSprite::LoadFromData(const uint8_t* image, size_t imageSize, size_t entry, int32_t majorVersion,
                           const char** why) {
  Free();
  const Reader r{image, imageSize};
  if (!r.Fits(entry, 60)) {
    *why = "a sprite entry runs past the file";
    return false;
  }
  int32_t w[15];
  for (int i = 0; i < 15; ++i) r.I32(entry + 4 + 4 * size_t(i), &w[i]);
  width = w[0];
  height = w[1];
  bboxLeft = static_cast<float>(w[2]);
  bboxRight = static_cast<float>(w[3]);
  bboxBottom = static_cast<float>(w[4]);
  bboxTop = static_cast<float>(w[5]);
  transparent = w[6] != 0;
  smooth = w[7] != 0;
  preload = w[8] != 0;
  bboxMode = w[9];
  collisionKind = w[10];
  originX = w[11];
  originY = w[12];
  frameCount = w[13];
  fromDataFile = true;
  if (width < 0 || height < 0) {
    *why = "a sprite has a negative size";
    return false;
  }
  const bool newer = majorVersion > 1;
  size_t data = entry + 60;
  int32_t version = 0;
  uint32_t sequenceOffset = 0, nineSliceOffset = 0;
  const bool extended = frameCount == -1;
  bool readCount = newer && frameCount == 0;
  if (extended) {
    if (!r.I32(entry + 60, &version) || !r.I32(entry + 64, &type)) {
      *why = "a sprite entry runs past the file";
      return false;
    }
    frameCount = 0;
    data = entry + 68;
    if (newer) {
      uint32_t speed = 0;
      if (!r.U32(entry + 68, &speed) || !r.I32(entry + 72, &playbackSpeedType)) {
        *why = "a sprite entry runs past the file";
        return false;
      }
      std::memcpy(&playbackSpeed, &speed, 4);
      data = entry + 76;
      if (version > 1) {
        if (!r.U32(entry + 76, &sequenceOffset)) return *why = "a sprite entry runs past the file", false;
        data = entry + 80;
      }
      if (version > 2) {
        if (!r.U32(entry + 80, &nineSliceOffset)) return *why = "a sprite entry runs past the file", false;
        data = entry + 84;
      }
    }
    readCount = newer;
  }
  if (type == SPRITE_TYPE_BITMAP) {
    if (readCount) {
      if (!r.I32(data, &frameCount)) return *why = "a sprite's frame count runs past the file", false;
      data += 4;
    }
    if (frameCount < 0 || !r.Fits(data, size_t(frameCount) * 4 + 4)) {
      *why = "a sprite's frame list runs past the file";
      return false;
    }
    hasTPEList = true;
    tpes.resize(static_cast<size_t>(frameCount));
    for (int32_t i = 0; i < frameCount; ++i) {
      const char* flaw = nullptr;
      if (!ReadPageEntry(*this, r, data + 4 * size_t(i), true, &tpes[size_t(i)], &flaw)) {
        g_frameError =
            std::string("the page entry of frame ") + std::to_string(i) + " cannot be used: " + flaw;
        *why = g_frameError.c_str();
        return false;
      }
    }
    data += 4 * size_t(frameCount);
    int32_t masks = 0;
    r.I32(data, &masks);
    data += 4;
    if (masks >= 1) {
      // Sizes and counts come from the file: a product past 64 bits is damage.
      int64_t bytes = 0;
      if (__builtin_mul_overflow(Mask_Bytes(width, height), int64_t{masks}, &bytes) || bytes < 0 ||
          !r.Fits(data, static_cast<size_t>(bytes))) {
        *why = "a sprite's masks run past the file";
        return false;
      }
      storedMasks = image + data;
      storedMaskCount = masks;
      separateMasks = masks == frameCount;
    }
    ComputeCullRadius();
  } else if (type == SPRITE_TYPE_VECTOR) {
    if (!LoadVectorEntry(*this, r, data)) {
      *why = "a vector sprite's shapes are damaged or run past the file";
      return false;
    }
  } else if (type == SPRITE_TYPE_SKELETON) {
    // The atlas pages' entries, then the skeleton block; a block that does
    // not load leaves the sprite without skeleton data (the chunk reader
    // says so).
    int32_t pages = 0;
    if (readCount) {
      if (!r.I32(data, &pages)) return *why = "a sprite entry runs past the file", false;
      data += 4;
    }
    if (!ReadPageEntries(*this, r, data, pages)) {
      *why = "a skeleton sprite's page list runs past the file or off a 2-byte boundary";
      return false;
    }
    data += 4 * size_t(pages);
    frameCount = kSkeletonFrameCount;
    g_skeletonError = "no skeleton reader";
    if (Sprite_SkeletonHooks().loadBlock) {
      g_skeletonError.clear();
      Sprite_SkeletonHooks().loadBlock(this, image, data, imageSize, &g_skeletonError);
    }
  }
  if (!newer) return true;
  // The sequence module reads the sprite's own sequence after the chunk
  // (Sequence_LoadSpriteSequences).
  if (sequenceOffset != 0) {
    hasSequence = true;
    this->sequenceOffset = sequenceOffset;
  }
  if (nineSliceOffset != 0) {
    int32_t n[10];
    if (!r.Fits(nineSliceOffset, 40)) {
      *why = "a sprite's nine-slice block lies outside the file";
      return false;
    }
    for (int i = 0; i < 10; ++i) r.I32(nineSliceOffset + 4 * size_t(i), &n[i]);
    auto* settings = new CNineSliceData();
    settings->SetBorders(n[0], n[1], n[2], n[3], n[4] != 0, n + 5);
    SetNineSlice(settings);
  }
  return true;
}

namespace {

void SkeletonFailure(const char* name) {
  char text[512];
  std::snprintf(text, sizeof(text), "Spine Error Detected: %s - %s\n", name, g_skeletonError.c_str());
  ++g_skeletonFailures;
  g_lastSkeletonFailure = text;
  const char* bar = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
  OutputConsole->Output("%s%s%s%s%s", bar, bar, text, bar, bar);
}

}  // namespace

CSprite* Sprite_Get(int32_t index) {
  SpriteTable& t = Table();
  if (index < 0 || static_cast<size_t>(index) >= t.slots.size()) return nullptr;
  return t.slots[static_cast<size_t>(index)].get();
}

bool Sprite_Exists(int32_t index) {
  return Sprite_Get(index) != nullptr;
}

int32_t Sprite_Find(const char* name) {
  if (name == nullptr) return -1;
  const int32_t* v = Table().map.FindValue(name);
  return v ? *v : -1;
}

const char* Sprite_GetName(int32_t index) {
  CSprite* s = Sprite_Get(index);
  return s && s->name ? s->name : "<undefined>";
}

int32_t Sprite_Count() {
  int32_t n = 0;
  for (const auto& s : Table().slots) n += s ? 1 : 0;
  return n;
}

int32_t Sprite_SlotCount() {
  return static_cast<int32_t>(Table().slots.size());
}

bool Sprite_LoadChunk(const uint8_t* image, size_t imageSize, size_t chunk, size_t size, int32_t majorVersion,
                      std::string* error) {
  const Reader r{image, imageSize};
  uint32_t n = 0;
  if (size < 4 || !r.U32(chunk, &n) || n > (size - 4) / 4) {
    *error = "the sprite list runs past the chunk";
    return false;
  }
  SpriteTable& t = Table();
  t.slots.resize(n);
  t.names.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t entry = 0;
    r.U32(chunk + 4 + 4 * size_t(i), &entry);
    if (entry == 0) continue;
    if (entry < chunk || entry >= chunk + size) {
      *error = "a sprite entry lies outside the chunk";
      return false;
    }
    uint32_t nameOffset = 0;
    r.U32(entry, &nameOffset);
    const char* name = r.Text(nameOffset);
    if (name == nullptr) {
      *error = "a sprite's name lies outside the file";
      return false;
    }
    auto sprite = std::make_unique<CSprite>();
    const char* why = nullptr;
    if (!sprite->LoadFromData(image, imageSize, entry, majorVersion, &why)) {
      *error = std::string(why) + " (sprite " + name + ")";
      return false;
    }
    if (sprite->type == SPRITE_TYPE_SKELETON && !sprite->skeleton) SkeletonFailure(name);
    Place(static_cast<int32_t>(i), std::move(sprite), name);
  }
  return true;
}

void Sprite_InitTextures() {
  for (auto& s : Table().slots) {
    if (!s || s->bitmaps.empty()) continue;
    s->CreateTexturesFromBitmaps();
    s->CreateTPEsFromBitmaps();
  }
}

int32_t Sprite_CreateEmpty() {
  SpriteTable& t = Table();
  const int32_t index = static_cast<int32_t>(t.slots.size());
  t.slots.emplace_back();
  t.names.emplace_back();
  char name[256];
  std::snprintf(name, sizeof(name), "__newsprite%d", index);
  Place(index, std::make_unique<CSprite>(), name);
  return index;
}

void Sprite_ReleaseSlot(int32_t index) {
  SpriteTable& t = Table();
  if (index < 0 || static_cast<size_t>(index) + 1 != t.slots.size()) return;
  TextureLoadManager_CancelImageRequests(index);
  if (t.names.back()) t.map.Remove(t.names.back().get());
  t.slots.pop_back();
  t.names.pop_back();
}

CSprite* Sprite_EnsureRecord(int32_t index) {
  SpriteTable& t = Table();
  if (index < 0 || static_cast<size_t>(index) >= t.slots.size()) return nullptr;
  const size_t at = static_cast<size_t>(index);
  if (!t.slots[at]) {
    char name[256];
    std::snprintf(name, sizeof(name), "__newsprite%d", index);
    Place(index, std::make_unique<CSprite>(), t.names[at] ? t.names[at].get() : name);
  }
  return t.slots[at].get();
}

void Sprite_SetName(int32_t index, const char* name) {
  SpriteTable& t = Table();
  if (!Sprite_Exists(index) || name == nullptr) return;
  const size_t at = static_cast<size_t>(index);
  if (t.names[at] && std::strcmp(t.names[at].get(), name) == 0) {
    t.map.Remove(name);
    t.map.Insert(t.names[at].get(), index);
  } else {
    if (t.names[at]) t.map.Remove(t.names[at].get());
    t.names[at] = CopyName(name);
    t.map.Insert(t.names[at].get(), index);
  }
  t.slots[at]->spriteIndex = index;
  t.slots[at]->name = t.names[at].get();
}

int32_t Sprite_CreatePlaceholder(int32_t index) {
  const int surface = GR_Surface_Create(64, 64, -1, kSurfaceRGBA8);
  if (surface < 0) return -1;
  if (!GR_Surface_SetTargetNoCamera(0, surface)) {
    GR_Surface_Free(surface, true);
    return -1;
  }
  GR_Draw_Circle(32, 32, 32, false);
  TBitmap* pixels = GR_Surface_Screenshot_Part(surface, 0, 0, 64, 64);
  if (pixels != nullptr && Sprite_Exists(index))
    Sprite_Get(index)->CreateFromBitmap(pixels, true, true, true, false, 0, 0, false);
  delete pixels;
  GR_Surface_ResetTargetNoCamera();
  GR_Surface_Free(surface, true);
  return index;
}

bool Sprite_Delete(int32_t index) {
  SpriteTable& t = Table();
  if (!Sprite_Exists(index)) return false;
  TextureLoadManager_CancelImageRequests(index);
  const size_t at = static_cast<size_t>(index);
  t.slots[at].reset();
  if (t.names[at]) t.map.Remove(t.names[at].get());
  t.names[at].reset();
  return true;
}

int32_t Sprite_Duplicate(int32_t index) {
  CSprite* source = Sprite_Get(index);
  if (source == nullptr) return -1;
  const int32_t copy = Sprite_CreateEmpty();
  CSprite* s = Sprite_Get(copy);
  const char* name = s->name;
  s->Assign(*Sprite_Get(index));
  if (s->bitmaps.empty() && s->ReadBackFrames()) {
    // Pages stored scaled down come back at their stored size: the new
    // entries draw them at the frame's size again.
    std::vector<TPageEntry> kept;
    if (s->hasTPEList && s->frameCount > 0) {
      for (const TPageEntry* e : s->tpes) kept.push_back(e ? *e : TPageEntry{});
      if (!s->ownsTPEs) {
        s->tpes.clear();
        s->hasTPEList = false;
      }
    }
    s->CreateTexturesFromBitmaps();
    s->CreateTPEsFromBitmaps();
    for (size_t i = 0; i < kept.size() && i < s->tpes.size(); ++i) {
      if (kept[i].w == 0) continue;
      const int16_t scale = static_cast<int16_t>(kept[i].crop_width / kept[i].w);
      TPageEntry* e = s->tpes[i];
      e->crop_width = e->original_width = static_cast<int16_t>(scale * e->crop_width);
      e->crop_height = e->original_height = static_cast<int16_t>(scale * e->crop_height);
    }
    s->BuildMasksFromAlpha();
  }
  s->spriteIndex = copy;
  s->name = name;
  return copy;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
  SpriteTable& t = Table();
  const int32_t count = static_cast<int32_t>(t.slots.size());
  if (destination < 0 || destination >= count || source < 0 || source >= count || !Sprite_Exists(source))
    return false;
  const size_t at = static_cast<size_t>(destination);
  if (!t.slots[at]) {
    char name[256];
    std::snprintf(name, sizeof(name), "__newsprite%d", destination);
    Place(destination, std::make_unique<CSprite>(), t.names[at] ? t.names[at].get() : name);
  }
  CSprite* d = t.slots[at].get();
  const char* name = d->name;
  d->Assign(*Sprite_Get(source));
  d->spriteIndex = destination;
  d->name = name;
  return true;
}

void Sprite_NoteGeometryChange(int32_t index) {
  std::vector<int32_t>& changed = Table().geometryChanges;
  if (std::find(changed.begin(), changed.end(), index) == changed.end()) changed.push_back(index);
}

std::vector<int32_t> Sprite_TakeGeometryChanges() {
  std::vector<int32_t> out;
  out.swap(Table().geometryChanges);
  return out;
}

void Sprite_ResetTable() {
  SpriteTable& t = Table();
  t.slots.clear();
  t.names.clear();
  t.map.Clear();
  t.geometryChanges.clear();
}

int32_t Sprite_SkeletonFailures(const char** lastText) {
  if (lastText) *lastText = g_lastSkeletonFailure.c_str();
  return g_skeletonFailures;
}

void Sprite_FreeAll() {
  g_skeletonFailures = 0;
  g_lastSkeletonFailure.clear();
  SpriteTable& t = Table();
  for (auto& s : t.slots) {
    if (s) s->FreeOwnTextures();
  }
  t.slots.clear();
  t.map.Clear();
  t.names.clear();
}
