#include "draw/textures/texture_table.h"

#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_load_manager.h"
#include "gfx/display/display.h"
#include "gfx/images/bitmap32.h"
#include "gfx/images/embedded_images.h"
#include "gfx/images/engine_images.h"
#include "gfx/images/texture.h"

namespace {

struct TextureTable {
  TextureEntry** entries = nullptr;
  int count = 0;
  const D3DTexture* white = nullptr;  // the display's own record
};

TextureTable& T() {
  static TextureTable table;
  return table;
}

void ClearEntry(TextureEntry* e) {
  std::memset(e, 0, sizeof(*e));
  e->groupIndex = -1;
  e->dataFilePage = -1;
  e->engineGroup = 0;
}

TextureEntry* Entry(int id) {
  if (id < 0 || id >= T().count) return nullptr;
  return T().entries[id];
}

// Fills a new entry for a record: allocated and texel size from the record.
int FillEntry(int id, D3DTexture* texture, int width, int height) {
  TextureEntry* e = T().entries[id];
  e->texture = texture;
  e->width = static_cast<int16_t>(width);
  e->height = static_cast<int16_t>(height);
  const int aw = texture != nullptr ? texture->width : 1, ah = texture != nullptr ? texture->height : 1;
  e->allocatedWidth = static_cast<int16_t>(aw);
  e->allocatedHeight = static_cast<int16_t>(ah);
  e->texelWidth = 1.0f / static_cast<float>(aw > 0 ? aw : 1);
  e->texelHeight = 1.0f / static_cast<float>(ah > 0 ? ah : 1);
  e->inUse = 1;
  e->borrowed = 0;
  if (texture != nullptr) texture->textureId = id;
  return id;
}

// A slot for a record just made, or -1 (and nothing kept) without one.
int AddRecord(D3DTexture* texture, int width, int height) {
  if (texture == nullptr) return -1;
  return FillEntry(GR_Texture_AllocSlot(), texture, width, height);
}

void Borrow(TextureEntry* e, const TextureEntry* from) {
  e->texture = from->texture;
  e->borrowed = 1;
}

// Whether entry `id` has a GPU record of its own that another may borrow.
const TextureEntry* Lendable(int id, bool acceptNotReady) {
  if (id < 0 || !GR_Texture_Prepare(id, acceptNotReady, true, false, false)) return nullptr;
  const TextureEntry* e = Entry(id);
  return e != nullptr && !e->borrowed && e->texture != nullptr ? e : nullptr;
}

}  // namespace

void GR_Texture_DisplayStarted() {
  GR_Texture_FreeTable();
  T().white = GR_D3D_WhiteTexture();
  if (T().white != nullptr) GR_Texture_AddD3D(GR_D3D_WhiteTexture(), 1, 1);
}

// The display frees the white record itself: its entry only lets go of it.
void GR_Texture_DisplayFinishing() {
  const D3DTexture* white = T().white;
  T().white = nullptr;
  if (white == nullptr) return;
  for (int id = 0; id < T().count; ++id) {
    TextureEntry* e = T().entries[id];
    if (e->texture != white) continue;
    e->texture = nullptr;
    e->inUse = 0;
  }
}

int GR_Texture_Count() {
  return T().count;
}

TextureEntry* GR_Texture_Lookup(int id) {
  TextureEntry* e = Entry(id);
  return e != nullptr && e->inUse ? e : nullptr;
}

int GR_Texture_AllocSlot() {
  TextureTable& t = T();
  for (int id = 0; id < t.count; ++id) {
    if (t.entries[id]->inUse) continue;
    ClearEntry(t.entries[id]);
    return id;
  }
  t.entries = static_cast<TextureEntry**>(MemoryManager_Reallocate(
      t.entries, sizeof(TextureEntry*) * static_cast<size_t>(t.count + 1), __FILE__, __LINE__));
  auto* e = static_cast<TextureEntry*>(KK_CALLOC(sizeof(TextureEntry)));
  ClearEntry(e);
  t.entries[t.count] = e;
  return t.count++;
}

int GR_Texture_Create(int width, int height, const void* data, size_t size, int format) {
  TextureInfo info;
  const size_t rawSize = static_cast<size_t>(width) * height * Surface_FormatPixelSize(format);
  D3DTexture* texture = width > 0 && height > 0 && size == rawSize
                            ? GR_D3D_CreateTextureFromPixels(data, size, width, height, &info, format)
                            : GR_D3D_CreateTextureFromData(data, size, &info, 0, false);
  return AddRecord(texture, width, height);
}

int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
  if (bitmap == nullptr || !bitmap->IsValid()) return -1;
  return GR_Texture_Create(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetData(),
                           static_cast<size_t>(bitmap->GetByteSize()), kSurfaceRGBA8);
}

int GR_Texture_CreateSurface(int width, int height, bool renderTarget, uint32_t extraFlags, int format) {
  uint32_t flags = 0;
  if (renderTarget) {
    const bool depth = SurfaceDepthEnabled();
    flags = extraFlags << 3 | kNewRenderTarget | (depth ? uint32_t{kNewWithDepth} : 0u);
  }
  return AddRecord(GR_D3D_NewTexture(width, height, 0, flags, format), width, height);
}

int GR_Texture_CreateFromImageData(const void* data, size_t size) {
  TextureInfo info;
  D3DTexture* texture = GR_D3D_CreateTextureFromData(data, size, &info, 0, false);
  return texture != nullptr ? AddRecord(texture, texture->width, texture->height) : -1;
}

int GR_Texture_CreateFromPage(const void* data, size_t size, bool scalable) {
  if (data == nullptr) {
    // The page lives in a file of its own: no record until it is loaded.
    return FillEntry(GR_Texture_AllocSlot(), nullptr, 1, 1);
  }
  TextureInfo info;
  D3DTexture* texture = GR_D3D_CreateTextureFromData(data, size, &info, 0, scalable);
  return texture != nullptr ? AddRecord(texture, texture->width, texture->height) : -1;
}

int GR_Texture_AddD3D(D3DTexture* texture, int width, int height) {
  if (texture == nullptr) return -1;
  const int id = GR_Texture_AllocSlot();
  FillEntry(id, texture, width, height);
  TextureEntry* e = T().entries[id];
  e->allocatedWidth = static_cast<int16_t>(width);
  e->allocatedHeight = static_cast<int16_t>(height);
  e->texelWidth = 1.0f / static_cast<float>(width > 0 ? width : 1);
  e->texelHeight = 1.0f / static_cast<float>(height > 0 ? height : 1);
  return id;
}

int GR_Texture_CreateFromAlpha(int width, int height, const uint8_t* alpha) {
  if (width <= 0 || height <= 0 || alpha == nullptr) return -1;
  const size_t count = static_cast<size_t>(width) * height;
  auto* pixels = static_cast<uint32_t*>(KK_MALLOC(count * 4));
  for (size_t i = 0; i < count; ++i) pixels[i] = 0xFFFFFFu | static_cast<uint32_t>(alpha[i]) << 24;
  int id = GR_Texture_CreateSurface(width, height, false, 0, kSurfaceRGBA8);
  TextureEntry* e = id >= 0 ? GR_Texture_Get(id, false, true, true, false) : nullptr;
  if (e == nullptr || e->texture == nullptr ||
      !Graphics::CopySurface(e->texture, 0, width, height, pixels, count * 4, kSurfaceRGBA8)) {
    if (id >= 0) GR_Texture_Free(id);
    id = -1;
  }
  KK_FREE(pixels);
  return id;
}

D3DTexture* GR_Texture_CreateEmbedded(int n) {
  int size = 0;
  const uint8_t* data = EngineImage_Data(n, &size);
  if (data == nullptr) return nullptr;
  TextureInfo info;
  return GR_D3D_CreateTextureFromData(data, static_cast<size_t>(size), &info, 0, true);
}

bool GR_Texture_Prepare(int id, bool acceptNotReady, bool force, bool synchronous, bool viaGroup) {
  TextureEntry* e = GR_Texture_Lookup(id);
  if (e == nullptr) return false;
  bool ready = e->texture != nullptr && !e->borrowed;
  if ((!force && !e->engineGroup && !TextureLoadManager_LoadOnDemand()) || ready)
    return acceptNotReady || ready;
  // Set-ups without the loader (made at start-up) load nothing.
  if (TextureLoadManager_StartLoad(id, viaGroup, synchronous)) return true;
  e = GR_Texture_Lookup(id);
  ready = e != nullptr && e->texture != nullptr && !e->borrowed;
  return acceptNotReady || ready;
}

TextureEntry* GR_Texture_Get(int id, bool acceptNotReady, bool force, bool synchronous, bool viaGroup) {
  TextureEntry* e = GR_Texture_Lookup(id);
  if (e == nullptr) return nullptr;
  if (GR_Texture_Prepare(id, acceptNotReady, force, synchronous, viaGroup)) return e;
  if (e->texture != nullptr && !e->borrowed) {
    DebugConsole->Output("State error for texture %d\n", id);
    return e;
  }
  if (const TextureEntry* from = Lendable(TextureLoadManager_PlaceholderTexture(), true)) {
    Borrow(e, from);
    return e;
  }
  const EmbeddedImage* fallback = EmbeddedImage_Fallback();
  if (fallback != nullptr && fallback->entry != nullptr) {
    if (const TextureEntry* from = Lendable(fallback->entry->texture, false)) {
      Borrow(e, from);
      return e;
    }
  }
  return nullptr;
}

D3DTexture* GR_Texture_GetD3D(int id) {
  TextureEntry* e = GR_Texture_Get(id, false, false, false, true);
  return e != nullptr && !e->borrowed ? e->texture : nullptr;
}

void GR_Texture_Preload(int id) {
  GR_Texture_Prepare(id, false, true, false, true);
  GR_Texture_Get(id, false, true, false, true);
}

void GR_Texture_Touch(int id) {
  GR_Texture_Get(id, false, false, false, true);
}

namespace {

// The entry a texture handle names for its UV size, or null.
const TextureEntry* UVEntry(int64_t handle) {
  if (handle == -1) return nullptr;
  int id;
  if (handle >= 0 && handle < T().count &&
      GR_Texture_Prepare(static_cast<int>(handle), true, false, false, true)) {
    id = static_cast<int>(handle);
  } else {
    TextureHandleRef ref;
    if (handle < T().count || !TextureHandle_Resolve(handle, T().count, &ref)) return nullptr;
    id = ref.id;
  }
  return GR_Texture_Get(id, true, false, false, true);
}

}  // namespace

float GR_Texture_GetUVWidth(int64_t handle) {
  const TextureEntry* e = UVEntry(handle);
  return e != nullptr ? e->width * e->texelWidth : 1.0f;
}

float GR_Texture_GetUVHeight(int64_t handle) {
  const TextureEntry* e = UVEntry(handle);
  return e != nullptr ? e->height * e->texelHeight : 1.0f;
}

void GR_Texture_UpdateGroupStatus(int id) {
  const TextureEntry* e = Entry(id);
  if (e != nullptr && e->groupIndex >= 0) TextureGroup_UpdateStatus(e->groupIndex);
}

void GR_Texture_Free(int id) {
  TextureEntry* e = Entry(id);
  if (e == nullptr) return;
  // The display owns the white record and frees it itself.
  if (e->texture != nullptr && !e->borrowed && e->texture != T().white) GR_D3D_FreeTexture(e->texture);
  e->texture = nullptr;
  e->borrowed = 0;
  if (e->groupIndex >= 0) TextureGroup_MarkUnloaded(e->groupIndex);
  // Pages of the data file keep their slot and can be loaded again.
  if (e->dataFilePage == -1) e->inUse = 0;
}

void GR_Texture_FreeAll() {
  for (int id = 0; id < T().count; ++id) GR_Texture_Free(id);
  GR_Texture_FreeTable();
  GR_Surface_ForgetRecords();
}

void GR_Texture_FreeTable() {
  TextureTable& t = T();
  for (int id = 0; id < t.count; ++id) KK_FREE(t.entries[id]);
  KK_FREE(t.entries);
  t.entries = nullptr;
  t.count = 0;
}
