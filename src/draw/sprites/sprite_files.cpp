// Sprites added or replaced at run time from image files (and, through the
// HTTP layer, web addresses): the signature dispatch, strip cutting, and the
// image requests of sprite_add_ext whose reads and decodes run on workers.
#include "draw/sprites/sprite_files.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_load_manager.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_map.h"
#include "gfx/images/bitmap.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/texture.h"
#include "io/buffers/load_save.h"
#include "net/http_client.h"

namespace {

enum class Signature { kNone, kJPEG, kGIF, kPNG, kQOI };

Signature SignatureOf(const uint8_t* d, int32_t size) {
  if (d == nullptr || size < 3) return Signature::kNone;
  if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Signature::kJPEG;
  if (size < 4) return Signature::kNone;
  if (std::memcmp(d, "GIF8", 4) == 0) return Signature::kGIF;
  if (d[0] == 0x89 && std::memcmp(d + 1, "PNG", 3) == 0) return Signature::kPNG;
  if (std::memcmp(d, "fioq", 4) == 0 || std::memcmp(d, "2zoq", 4) == 0) return Signature::kQOI;
  return Signature::kNone;
}

bool EndsWith(const char* name, const char* tail) {
  const size_t n = std::strlen(name), t = std::strlen(tail);
  return n >= t && strcasecmp(name + n - t, tail) == 0;
}

bool IsSkeletonFile(const char* name) {
  return std::strlen(name) >= 5 && EndsWith(name, ".json");
}

bool IsVectorFile(const char* name) {
  return EndsWith(name, ".kks");
}

// The file's bytes from the save area, else the game's files; null when in
// neither.
uint8_t* ReadNamedFile(const char* name, int32_t* size) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
  if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, size);
  return nullptr;
}

bool FileExists(const char* name) {
  return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

// Subsystems that are not part of the runner yet: say what was skipped.
bool NoSkeletonLoader(const char* name) {
  DebugConsole->Output("sprites: no skeleton loader yet, %s is loaded as an image\n", name);
  return false;
}

ImageLoadRequest* FindRequest(int32_t id) {
  return g_pTextureLoadManager != nullptr ? g_pTextureLoadManager->FindImageRequest(id) : nullptr;
}

constexpr int32_t kDecoded = 6, kNoData = 13, kNotDecoded = 14;

}  // namespace

bool Sprite_IsURL(const char* name) {
  return name != nullptr && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

// ---- Synchronous loading ----

void CSprite::LoadStrip(const IBitmapLoader& loader, bool removeBack, bool smoothEdges, int32_t frames,
                        bool keepAlpha) {
  TBitmap* image = loader.GetCount() > 0 ? loader.CreateBitmap(0) : nullptr;
  const char* keptName = name;
  const int32_t keptIndex = spriteIndex;
  Free();
  name = keptName;
  spriteIndex = keptIndex;
  transparent = removeBack;
  smooth = smoothEdges;
  if (image == nullptr) {
    DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    return;
  }
  frameCount = frames <= 0 ? 1 : frames;
  width = image->GetWidth() / frameCount;
  height = image->GetHeight();
  CBitmap32 strip;
  if (keepAlpha)
    strip.InitFromBitmapEx(image, false, false, true);
  else
    strip.InitFromBitmapEx(image, removeBack, smoothEdges, false);
  delete image;
  for (int32_t i = 0; i < frameCount; ++i) {
    auto frame = std::make_unique<CBitmap32>();
    frame->InitSubRect(strip, i * width, 0, width, height);
    bitmaps.push_back(std::move(frame));
  }
}

bool CSprite::LoadFromPixels(const uint8_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise,
                             bool removeBack, bool smoothEdges, int32_t xOrigin, int32_t yOrigin,
                             bool keepAlpha) {
  BitmapLoader loader(pixels, w, h);
  LoadStrip(loader, removeBack, smoothEdges, frames, keepAlpha);
  bboxMode = 0;
  preload = true;
  collisionKind = precise ? 1 : 0;
  originX = xOrigin;
  originY = yOrigin;
  RebuildFromBitmaps();
  ComputeCullRadius();
  return true;
}

bool CSprite::LoadFromPNGData(const uint8_t* data, int32_t size, int32_t frames, bool precise,
                              bool removeBack, bool smoothEdges, int32_t xOrigin, int32_t yOrigin,
                              bool keepAlpha) {
  int w = 0, h = 0;
  const uint8_t* pixels = ReadPNG(data, size, &w, &h, false);
  const bool ok = pixels != nullptr && LoadFromPixels(pixels, w, h, frames, precise, removeBack, smoothEdges,
                                                      xOrigin, yOrigin, keepAlpha);
  ReadPNG_FreeCache();
  return ok;
}

bool CSprite::LoadFromGIFData(const uint8_t* data, int32_t size, int32_t frames, bool precise,
                              bool removeBack, bool smoothEdges, int32_t xOrigin, int32_t yOrigin,
                              bool keepAlpha) {
  int w = 0, h = 0;
  return LoadFromDecoded(ReadGIF(data, size, &w, &h, false, false), w, h, frames, precise, removeBack,
                         smoothEdges, xOrigin, yOrigin, keepAlpha);
}

bool CSprite::LoadFromJPEGData(const uint8_t* data, int32_t size, int32_t frames, bool precise,
                               bool removeBack, bool smoothEdges, int32_t xOrigin, int32_t yOrigin,
                               bool keepAlpha) {
  int w = 0, h = 0;
  return LoadFromDecoded(ReadJPEG(data, size, &w, &h), w, h, frames, precise, removeBack, smoothEdges,
                         xOrigin, yOrigin, keepAlpha);
}

bool CSprite::LoadFromDecoded(uint8_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise,
                              bool removeBack, bool smoothEdges, int32_t xOrigin, int32_t yOrigin,
                              bool keepAlpha) {
  const bool ok = pixels != nullptr && LoadFromPixels(pixels, w, h, frames, precise, removeBack, smoothEdges,
                                                      xOrigin, yOrigin, keepAlpha);
  MemoryManager_Free(pixels);
  return ok;
}

bool CSprite::LoadFromImageData(const uint8_t* data, int32_t size, int32_t frames, bool precise,
                                bool removeBack, bool smoothEdges, int32_t xOrigin, int32_t yOrigin,
                                bool keepAlpha) {
  switch (SignatureOf(data, size)) {
    case Signature::kPNG:
      return LoadFromPNGData(data, size, frames, precise, removeBack, smoothEdges, xOrigin, yOrigin,
                             keepAlpha);
    case Signature::kGIF:
      return LoadFromGIFData(data, size, frames, precise, removeBack, smoothEdges, xOrigin, yOrigin,
                             keepAlpha);
    case Signature::kJPEG:
      return LoadFromJPEGData(data, size, frames, precise, removeBack, smoothEdges, xOrigin, yOrigin,
                              keepAlpha);
    default:
      return false;
  }
}

bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise, bool removeBack, bool smoothEdges,
                           bool, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  if (IsSkeletonFile(path)) {
    if (Sprite_SkeletonHooks().loadFile) {
      if (Sprite_SkeletonHooks().loadFile(this, path)) return true;
    } else {
      NoSkeletonLoader(path);
    }
  }
  int32_t size = 0;
  uint8_t* data = ReadNamedFile(path, &size);
  if (data == nullptr) return false;
  const bool ok =
      LoadFromImageData(data, size, frames, precise, removeBack, smoothEdges, xOrigin, yOrigin, keepAlpha);
  MemoryManager_Free(data);
  return ok;
}

bool CSprite::LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin) {
  int32_t size = 0;
  uint8_t* data = ReadNamedFile(path, &size);
  if (data == nullptr) return false;
  const bool ok = size >= 0 && LoadVectorShapes(data, static_cast<size_t>(size), xOrigin, yOrigin);
  MemoryManager_Free(data);
  return ok;
}

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth,
                   bool replaceFlag, int32_t xOrigin, int32_t yOrigin, bool placeholderOnFail) {
  if (name == nullptr) return -1;
  const int32_t index = Sprite_CreateEmpty();
  if (Sprite_IsURL(name)) {
    SpriteHttpRecord record{
        index, frames, xOrigin, yOrigin,
        (precise ? 1 : 0) | (removeBack ? 2 : 0) | (smooth ? 4 : 0) | (replaceFlag ? 8 : 0)};
    Sprite_StartHttpGet(name, record, placeholderOnFail);
    Sprite_SetName(index, Sprite_Get(index)->name);
    return index;
  }
  if (!FileExists(name)) {
    Sprite_ReleaseSlot(index);
    return -1;
  }
  CSprite* s = Sprite_Get(index);
  const bool ok = IsVectorFile(name) ? s->LoadVectorFile(name, xOrigin, yOrigin)
                                     : s->LoadFromFile(name, frames, precise, removeBack, smooth, replaceFlag,
                                                       xOrigin, yOrigin, !removeBack);
  if (!ok) {
    Sprite_ReleaseSlot(index);
    return -1;
  }
  Sprite_SetName(index, s->name);
  return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBack,
                    bool smooth, bool replaceFlag, int32_t xOrigin, int32_t yOrigin) {
  if (index < 0 || index >= Sprite_SlotCount() || name == nullptr) return false;
  if (Sprite_IsURL(name)) {
    Sprite_EnsureRecord(index);
    SpriteHttpRecord record{
        index, frames, xOrigin, yOrigin,
        (precise ? 1 : 0) | (removeBack ? 2 : 0) | (smooth ? 4 : 0) | (replaceFlag ? 8 : 0)};
    Sprite_StartHttpGet(name, record, false);
    return false;
  }
  if (!FileExists(name)) return false;
  CSprite* s = Sprite_EnsureRecord(index);
  const bool ok =
      s->LoadFromFile(name, frames, precise, removeBack, smooth, replaceFlag, xOrigin, yOrigin, !removeBack);
  Sprite_SetName(index, s->name);
  Sprite_NoteGeometryChange(index);
  return ok;
}

// ---- Downloads ----

namespace {

SpriteHttpResult ResultOf(HTTP_REQ_CONTEXT* request) {
  const auto* r = static_cast<HttpRequest*>(request);
  // The image readers take sizes as int32_t: a larger body is no image.
  if (r->data.empty() || r->data.size() > size_t{INT32_MAX}) return {r->url, r->httpStatus, nullptr, 0};
  return {r->url, r->httpStatus, r->data.data(), static_cast<int32_t>(r->data.size())};
}

int32_t PostMap(const HttpImageEvent& e, int32_t kind, int32_t* asyncLoad) {
  *asyncLoad = DsMap_CreateWithValues(4, "filename", 0.0, e.fileName.c_str(), "id", double(e.sprite), nullptr,
                                      "http_status", double(e.httpStatus), nullptr, "status",
                                      double(e.status), nullptr);
  return kind;
}

int32_t CompleteImageOrPlaceholder(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad) {
  HttpImageEvent e;
  const int32_t kind =
      Sprite_OnHttpImageOrPlaceholder(ResultOf(request), *static_cast<SpriteHttpRecord*>(user), &e);
  return PostMap(e, kind, asyncLoad);
}

int32_t CompleteImageRequest(HTTP_REQ_CONTEXT* request, void* user, int32_t*) {
  return Sprite_OnHttpImageRequest(ResultOf(request), *static_cast<int32_t*>(user));
}

}  // namespace

int32_t Sprite_CompleteHttpImage(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncLoad) {
  // A caller without a record (an extension's mistake) still gets its map.
  static const SpriteHttpRecord kNoSprite{-1, 1, 0, 0, 0};
  const SpriteHttpRecord& record = user != nullptr ? *static_cast<SpriteHttpRecord*>(user) : kNoSprite;
  HttpImageEvent e;
  const int32_t kind = Sprite_OnHttpImage(ResultOf(request), record, &e);
  return PostMap(e, kind, asyncLoad);
}

SpriteHttpRecord* Sprite_CreateEmptyRequest(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                                            int32_t flags) {
  const int32_t sprite = Sprite_CreateEmpty();
  if (index != nullptr) *index = sprite;
  return new SpriteHttpRecord{sprite, frames, xOrigin, yOrigin, flags};
}

void Sprite_FreeHttpContext(HTTP_REQ_CONTEXT* request) {
  delete static_cast<SpriteHttpRecord*>(request->userData);
  request->userData = nullptr;
}

void Sprite_FreeHttpRequestId(HTTP_REQ_CONTEXT* request) {
  delete static_cast<int32_t*>(request->userData);
  request->userData = nullptr;
}

bool Sprite_StartHttpGet(const char* url, const SpriteHttpRecord& record, bool placeholderOnFail) {
  Http_ErrorPrinting() = true;
  Http_Get(url, placeholderOnFail ? CompleteImageOrPlaceholder : Sprite_CompleteHttpImage,
           Sprite_FreeHttpContext, new SpriteHttpRecord(record));
  return true;
}

bool Sprite_StartHttpImageRequest(const char* url, int32_t requestId) {
  Http_ErrorPrinting() = true;
  Http_Get(url, CompleteImageRequest, Sprite_FreeHttpRequestId, new int32_t(requestId));
  return true;
}

int32_t Sprite_OnHttpImage(const SpriteHttpResult& result, const SpriteHttpRecord& record,
                           HttpImageEvent* out) {
  out->fileName = result.url != nullptr ? result.url : "";
  out->sprite = record.sprite;
  out->httpStatus = result.status;
  out->status = 0;
  CSprite* s = Sprite_Get(record.sprite);
  bool decoded = false;
  if (result.status == 200 && result.body != nullptr && result.size > 0 && s != nullptr) {
    const bool removeBack = (record.flags & 2) != 0;
    decoded =
        s->LoadFromImageData(result.body, result.size, record.frames, (record.flags & 1) != 0, removeBack,
                             (record.flags & 4) != 0, record.xOrigin, record.yOrigin, !removeBack);
    if (!decoded) DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", out->fileName.c_str());
    Sprite_SetName(record.sprite, s->name);
    Sprite_NoteGeometryChange(record.sprite);
  }
  // A refused download or data no decoder took is a failure, never a 0.
  if (!decoded) out->status = -1;
  return kImageLoadedEvent;
}

int32_t Sprite_OnHttpImageOrPlaceholder(const SpriteHttpResult& result, const SpriteHttpRecord& record,
                                        HttpImageEvent* out) {
  if (result.status == 200) return Sprite_OnHttpImage(result, record, out);
  out->fileName = result.url != nullptr ? result.url : "";
  out->sprite = record.sprite;
  out->httpStatus = result.status;
  out->status = -1;
  if (record.sprite >= 0 && record.sprite < Sprite_SlotCount()) {
    Sprite_EnsureRecord(record.sprite);
    Sprite_CreatePlaceholder(record.sprite);
  }
  return kImageLoadedEvent;
}

int32_t Sprite_OnHttpImageRequest(const SpriteHttpResult& result, int32_t requestId) {
  if (g_pTextureLoadManager == nullptr) return -1;
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = FindRequest(requestId);
  if (r == nullptr) return -1;
  r->httpStatus = result.status;
  if (result.status != 200 || result.body == nullptr || result.size <= 0 || !Sprite_Exists(r->sprite)) {
    r->state.exchange(kNoData);
    return -1;
  }
  auto* copy = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(result.size) + 1));
  std::memcpy(copy, result.body, static_cast<size_t>(result.size));
  r->data = copy;
  r->size = result.size;
  Sprite_DecodeImageRequest(r);
  return -1;
}

// ---- Asynchronous loading ----

bool CSprite::LoadFromFileAsync(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin,
                                bool prefetch, bool inBundle) {
  auto* r = new ImageLoadRequest;
  r->sprite = spriteIndex;
  r->frames = frames;
  r->xOrigin = xOrigin;
  r->yOrigin = yOrigin;
  r->prefetch = prefetch;
  r->fileName = name;
  if (IsSkeletonFile(name) && Sprite_SkeletonHooks().loadFileAsync) {
    r->skeleton = new SkeletonRequest;
    Sprite_SkeletonHooks().loadFileAsync(g_pTextureLoadManager->QueueImageRequest(r), name);
    return true;
  }
  if (IsSkeletonFile(name)) NoSkeletonLoader(name);
  const int32_t id = g_pTextureLoadManager->QueueImageRequest(r);
  void* user = reinterpret_cast<void*>(static_cast<intptr_t>(id));
  if (inBundle) {
    if (!LoadSave_ReadBundleFileAsync(name, Sprite_OnImageFileRead, user))
      Sprite_OnImageFileRead(nullptr, 0, user);
  } else {
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveFile(name, &size);
    Sprite_OnImageFileRead(data, size, user);
  }
  return true;
}

int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch) {
  if (name == nullptr) return -1;
  const int32_t index = Sprite_CreateEmpty();
  CSprite* s = Sprite_Get(index);
  if (frames == 0) frames = 1;
  int32_t status = 0;
  if (Sprite_IsURL(name)) {
    if (g_pTextureLoadManager == nullptr) {
      Sprite_ReleaseSlot(index);
      return -1;
    }
    auto* r = new ImageLoadRequest;
    r->sprite = index;
    r->frames = frames;
    r->xOrigin = xOrigin;
    r->yOrigin = yOrigin;
    r->prefetch = prefetch;
    r->fileName = name;
    Sprite_StartHttpImageRequest(name, g_pTextureLoadManager->QueueImageRequest(r));
    Sprite_SetName(index, s->name);
    return index;
  }
  const bool inSave = LoadSave_SaveFileExists(name);
  if (!inSave && !LoadSave_BundleFileExists(name)) {
    status = -3;
  } else if (IsVectorFile(name)
                 ? s->LoadVectorFile(name, xOrigin, yOrigin)
                 : g_pTextureLoadManager != nullptr &&
                       s->LoadFromFileAsync(name, frames, xOrigin, yOrigin, prefetch, !inSave)) {
    Sprite_SetName(index, s->name);
    return index;
  } else {
    status = -4;
  }
  ImageLoaded_Post(name, -1, 0, status);
  Sprite_ReleaseSlot(index);
  return -1;
}

void Sprite_OnImageFileRead(uint8_t* data, int32_t size, void* user) {
  const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
  if (g_pTextureLoadManager == nullptr) {
    MemoryManager_Free(data);
    return;
  }
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = FindRequest(id);
  if (r == nullptr) {
    MemoryManager_Free(data);
    return;
  }
  r->data = data;
  r->size = data != nullptr ? size : 0;
  if (r->data != nullptr && r->size > 0)
    Sprite_DecodeImageRequest(r);
  else
    r->state.exchange(kNoData);
}

void Sprite_DecodeImageRequest(ImageLoadRequest* r) {
  void* user = reinterpret_cast<void*>(static_cast<intptr_t>(r->id));
  bool started = false;
  const char* what = nullptr;
  switch (SignatureOf(r->data, r->size)) {
    case Signature::kGIF:
      what = "GIF";
      started = ReadGIF_Async(r->data, r->size, Sprite_OnImageDecoded, user, -1, false);
      break;
    case Signature::kPNG:
      what = "PNG";
      started = ReadPNG_Async(r->data, r->size, Sprite_OnImageDecoded, user, -1, false);
      break;
    case Signature::kQOI:
      what = "QIOF";
      started = ReadQOI_Async(r->data, r->size, Sprite_OnImageDecoded, user, -1, false);
      break;
    case Signature::kJPEG:
      what = "JPEG";
      started = ReadJPEG_Async(r->data, r->size, Sprite_OnImageDecoded, user, -1, false);
      break;
    case Signature::kNone:
      break;
  }
  if (started) return;
  if (what != nullptr) DebugConsole->Output("sprite_add_ext() - couldn't decompress %s\n", what);
  r->state.exchange(kNotDecoded);
}

StripFrames Sprite_CutStrip(const uint8_t* pixels, int32_t width, int32_t height, int32_t frames) {
  StripFrames out;
  const int32_t n = frames <= 0 ? 1 : frames;
  const int32_t fw = width / n;
  if (fw <= 0 || height <= 0) return out;
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (int32_t i = 0; i < n; ++i) {
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = pixels + (static_cast<size_t>(y) * width + static_cast<size_t>(i) * fw) * 4;
      for (int32_t x = 0; x < fw; ++x) {
        if (row[x * 4 + 3] == 0) continue;
        x0 = std::min(x0, i * fw + x);
        x1 = std::max(x1, i * fw + x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    auto* e = new TPageEntry{};
    if (x1 < x0) {
      // Nothing visible: a 1 x 1 region at the frame's corner, kept out of the box.
      e->x = static_cast<int16_t>(i * fw);
      e->w = e->h = e->crop_width = e->crop_height = 1;
    } else {
      e->x = static_cast<int16_t>(x0);
      e->y = static_cast<int16_t>(y0);
      e->w = e->crop_width = static_cast<int16_t>(x1 - x0 + 1);
      e->h = e->crop_height = static_cast<int16_t>(y1 - y0 + 1);
      e->x_offset = static_cast<int16_t>(x0 - i * fw);
      e->y_offset = static_cast<int16_t>(y0);
      left = std::min(left, x0 - i * fw);
      right = std::max(right, x1 - i * fw);
      top = std::min(top, y0);
      bottom = std::max(bottom, y1);
    }
    e->original_width = static_cast<int16_t>(fw);
    e->original_height = static_cast<int16_t>(height);
    e->texture = -1;
    out.tpes.push_back(e);
  }
  if (left <= right) {
    out.bbox[0] = static_cast<float>(left);
    out.bbox[1] = static_cast<float>(right);
    out.bbox[2] = static_cast<float>(top);
    out.bbox[3] = static_cast<float>(bottom);
  }
  return out;
}

void Sprite_OnImageDecoded(uint8_t* pixels, int width, int height, void* user) {
  const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
  TextureLoadManager* m = g_pTextureLoadManager;
  int32_t frames = 1;
  {
    ScopedLock lock(&m->Lock());
    ImageLoadRequest* r = FindRequest(id);
    if (r == nullptr) {
      MemoryManager_Free(pixels);
      return;
    }
    if (pixels == nullptr) {
      r->state.exchange(kNotDecoded);
      return;
    }
    frames = r->frames;
  }
  StripFrames cut = Sprite_CutStrip(pixels, width, height, frames);
  ScopedLock lock(&m->Lock());
  ImageLoadRequest* r = FindRequest(id);
  if (r == nullptr || cut.tpes.empty()) {
    for (TPageEntry* e : cut.tpes) delete e;
    MemoryManager_Free(pixels);
    if (r != nullptr) r->state.exchange(kNotDecoded);
    return;
  }
  r->tpes = std::move(cut.tpes);
  std::copy(cut.bbox, cut.bbox + 4, r->bbox);
  if (r->prefetch) {
    r->pixels = pixels;
  } else {
    MemoryManager_Free(pixels);
  }
  r->width = width;
  r->height = height;
  r->state.exchange(kDecoded);
}

bool CSprite::FinishImageRequest(ImageLoadRequest* r) {
  const char* keptName = name;
  const int32_t keptIndex = spriteIndex;
  Free();
  name = keptName;
  spriteIndex = keptIndex;
  if (r->skeleton != nullptr) {
    const auto finish = Sprite_SkeletonHooks().finishRequest;
    return finish != nullptr && finish(this, r);
  }
  const int32_t n = r->frames <= 0 ? 1 : r->frames;
  transparent = false;
  smooth = false;
  frameCount = n;
  width = r->width / n;
  height = r->height;
  bboxMode = 0;
  preload = true;
  collisionKind = 0;
  originX = r->xOrigin;
  originY = r->yOrigin;
  const int32_t texture = GR_Texture_CreateFromImageData(r->data, static_cast<size_t>(r->size));
  if (texture < 0 || r->tpes.size() != static_cast<size_t>(n)) {
    if (texture >= 0) {
      // The record took the bytes: they go with it.
      r->data = nullptr;
      GR_Texture_Free(texture);
    }
    frameCount = 0;
    return false;
  }
  r->data = nullptr;  // the texture record owns the encoded bytes now
  if (r->pixels != nullptr) {
    if (TextureEntry* e = GR_Texture_Lookup(texture))
      GR_D3D_PrepareTextureFromPixels(e->texture, r->pixels, r->width, r->height);
    MemoryManager_Free(r->pixels);
    r->pixels = nullptr;
  }
  ownTextures.push_back(texture);
  for (TPageEntry* e : r->tpes) {
    e->texture = static_cast<int16_t>(texture);
    TPageEntry_Register(e);
    tpes.push_back(e);
  }
  r->tpes.clear();
  hasTPEList = true;
  ownsTPEs = true;
  tpeCount = n;
  bboxLeft = r->bbox[0];
  bboxRight = r->bbox[1];
  bboxTop = r->bbox[2];
  bboxBottom = r->bbox[3];
  ComputeCullRadius();
  Sprite_NoteGeometryChange(spriteIndex);
  return true;
}
