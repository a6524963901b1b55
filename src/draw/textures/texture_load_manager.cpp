#include "draw/textures/texture_load_manager.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/errors/console.h"
#include "core/events/async_queue.h"
#include "core/memory/memory_manager.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_map.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "io/buffers/load_save.h"

TextureLoadManager* g_pTextureLoadManager = nullptr;

namespace {

// Texture request states.
enum : int32_t {
  kTexNew = 0,
  kTexLocate = 1,
  kTexReading = 2,
  kTexStartDecode = 3,
  kTexDecoding = 4,
  kTexFromData = 5,
  kTexDecoded = 6,
  kTexUpload = 7,
  kTexLoaded = 8,
  kTexCancelled = 9,
  kTexFinished = 10,
  kTexInvalid = 11,
  kTexReadFailed = 12,
  kTexDecodeFailed = 13,
};
// Group request states.
enum : int32_t {
  kGroupNew = 0,
  kGroupWaiting = 1,
  kGroupDone = 2,
  kGroupCancelled = 3,
  kGroupFinished = 4,
  kGroupInvalid = 5,
  kGroupFailed = 6,
};
// Image request states.
enum : int32_t {
  kImageNew = 0,
  kImageWaiting = 1,
  kImageReadPages = 2,
  kImageReadingPages = 3,
  kImageDecodePages = 4,
  kImageDecodingPages = 5,
  kImageFinish = 6,
  kImageSuccess = 7,
  kImageSpriteGone = 8,
  kImageEnding = 10,
  kImageFinished = 11,
  kImageNoData = 12,
  kImageReadFailed = 13,
  kImageNotDecoded = 14,
  kImageNotTaken = 15,
};

int32_t IdOf(void* user) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
}
void* UserOf(int32_t id) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

bool OwnRecord(const TextureEntry* e) {
  return e != nullptr && e->texture != nullptr && !e->borrowed;
}

void FreeBlock(std::atomic<uint8_t*>& block) {
  MemoryManager_Free(block.exchange(nullptr));
}

// Starts a decode job by the data's first bytes; false for unknown data or a
// job that could not be submitted.
bool SubmitDecode(const uint8_t* data, int32_t size, ImageDecodedCallback callback, int32_t id, int32_t token,
                  bool scale) {
  ImageKind kind;
  if (!GR_D3D_ImageKindOf(data, static_cast<size_t>(size), &kind)) return false;
  switch (kind) {
    case ImageKind::kPNG:
      return ReadPNG_Async(data, size, callback, UserOf(id), token, scale);
    case ImageKind::kQOI:
    case ImageKind::kQOIBzip2:
      return ReadQOI_Async(data, size, callback, UserOf(id), token, scale);
    case ImageKind::kGIF:
      return ReadGIF_Async(data, size, callback, UserOf(id), token, scale);
    case ImageKind::kJPEG:
      return ReadJPEG_Async(data, size, callback, UserOf(id), token, scale);
    default:
      return false;
  }
}

void MarkFailed(TextureLoadRequest* r) {
  if (TextureEntry* e = GR_Texture_Lookup(r->textureId)) e->loadFailed = -1;
  r->state.exchange(kTexReadFailed);
}

// The record made from the read data goes into the entry; false (the data
// freed) when no record can be made from it.
bool MakeRecord(TextureLoadRequest* r, TextureEntry* e) {
  uint8_t* data = r->data.exchange(nullptr);
  const int32_t size = r->size.load();
  DebugConsole->Output("Loaded texture - %s - %d(%08x)\n", r->fileName.c_str(), size, size);
  TextureInfo info;
  D3DTexture* record = GR_D3D_CreateTextureFromData(data, static_cast<size_t>(size), &info, 0, false);
  if (record == nullptr) {
    MemoryManager_Free(data);
    return false;
  }
  record->textureId = r->textureId;
  e->texture = record;
  e->width = static_cast<int16_t>(record->width);
  e->height = static_cast<int16_t>(record->height);
  e->allocatedWidth = e->width;
  e->allocatedHeight = e->height;
  e->texelWidth = 1.0f / static_cast<float>(record->width > 0 ? record->width : 1);
  e->texelHeight = 1.0f / static_cast<float>(record->height > 0 ? record->height : 1);
  e->borrowed = 0;
  e->loadFailed = 0;
  return true;
}

// The texture table's questions to the loader.
}  // namespace

bool TextureLoadManager_LoadOnDemand() {
  return g_pTextureLoadManager == nullptr || g_pTextureLoadManager->loadOnDemand;
}

bool TextureLoadManager_StartLoad(int id, bool viaGroup, bool synchronous) {
  TextureLoadManager* m = g_pTextureLoadManager;
  if (m == nullptr) return false;
  const bool async = m->asynchronous && !synchronous;
  const TextureEntry* e = GR_Texture_Lookup(id);
  if (e == nullptr) return false;
  ScopedLock lock(&m->Lock());
  const TextureGroup* g = TextureGroup_Get(e->groupIndex);
  if (viaGroup && g != nullptr && g->loadType == kGroupExternalWhole) {
    m->LoadGroup(e->groupIndex, true, async);
    return TextureGroup_Get(e->groupIndex)->loaded != 0;
  }
  // One request per texture: further draws while it runs start nothing.
  if (m->HasTextureRequest(id)) return false;
  auto* r = new TextureLoadRequest;
  r->id = m->NewTextureRequestId();
  r->textureId = id;
  r->upload = true;
  m->UpdateTextureRequest(r, async);
  if (!async) delete r;
  return false;
}

int TextureLoadManager_PlaceholderTexture() {
  TextureLoadManager* m = g_pTextureLoadManager;
  const CSprite* s = m != nullptr ? Sprite_Get(m->placeholderSprite) : nullptr;
  if (s == nullptr || s->frameCount <= 0) return -1;
  if (const TPageEntry* tpe = s->FrameTPE(0)) return tpe->texture;
  return s->FrameOwnTexture(0);
}

TextureLoadRequest::~TextureLoadRequest() {
  MemoryManager_Free(data.exchange(nullptr));
  MemoryManager_Free(pixels.exchange(nullptr));
}

SkeletonRequest::~SkeletonRequest() {
  MemoryManager_Free(atlas.exchange(nullptr));
  MemoryManager_Free(json.exchange(nullptr));
  for (SkeletonRequestPage& p : pages) {
    MemoryManager_Free(p.data);
    MemoryManager_Free(p.pixels);
  }
  if (sprite != nullptr && Sprite_SkeletonHooks().destroy) Sprite_SkeletonHooks().destroy(sprite);
}

ImageLoadRequest::~ImageLoadRequest() {
  delete skeleton;
  MemoryManager_Free(pixels);
  if (!delivered) {
    MemoryManager_Free(data);
    for (TPageEntry* e : tpes) delete e;
  }
}

TextureLoadManager::TextureLoadManager() = default;

TextureLoadManager::~TextureLoadManager() {
  for (TextureLoadRequest* r : textures_) delete r;
  for (ImageLoadRequest* r : images_) delete r;
  for (GroupLoadRequest* r : groups_) delete r;
}

void TextureLoadManager::Init() {
  if (initialised) return;
  mutex_.Init("TextureLoadMutex");
  initialised = true;
}

int32_t TextureLoadManager::NextId(int32_t* counter) {
  const int32_t id = *counter;
  *counter = id == INT32_MAX ? 0 : id + 1;
  return id;
}

int32_t TextureLoadManager::NewTextureRequestId() {
  ScopedLock lock(&mutex_);
  return NextId(&nextTexture_);
}

bool TextureLoadManager::LoadGroup(int32_t group, bool upload, bool async) {
  TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr) {
    DebugConsole->Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
    return false;
  }
  ScopedLock lock(&mutex_);
  TextureGroup_RefreshStatus(group);
  if ((g->loaded && (!upload || g->fetched)) || FindGroupRequest(group, upload) >= 0) return false;
  auto* r = new GroupLoadRequest;
  r->id = NextId(&nextGroup_);
  r->group = group;
  r->upload = upload;
  QueueGroupRequest(r, async);
  if (async) return false;
  delete r;
  return g->loaded && (!upload || g->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t group) {
  TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr) {
    DebugConsole->Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
    return false;
  }
  if (g->loadType == kGroupInDataFile) {
    DebugConsole->Output(
        "TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
        g->name ? g->name : "");
    return false;
  }
  CancelGroupRequests(group, true);
  GR_Batch_Flush();
  for (int32_t id : g->textures) {
    if (GR_Texture_Lookup(id) != nullptr) GR_Texture_Free(id);
  }
  TextureGroup_UpdateStatus(group);
  return true;
}

void TextureLoadManager::Update() {
  ScopedLock lock(&mutex_);
  for (size_t i = 0; i < textures_.size(); ++i) {
    UpdateTextureRequest(textures_[i], true);
    if (textures_[i]->state.load() == kTexFinished) {
      delete textures_[i];
      textures_.erase(textures_.begin() + static_cast<std::ptrdiff_t>(i--));
    }
  }
  for (size_t i = 0; i < images_.size(); ++i) {
    UpdateImageRequest(images_[i], true);
    if (images_[i]->state.load() == kImageFinished) {
      delete images_[i];
      images_.erase(images_.begin() + static_cast<std::ptrdiff_t>(i--));
    }
  }
  for (size_t i = 0; i < groups_.size(); ++i) {
    QueueGroupRequest(groups_[i], true);
    if (groups_[i]->state.load() == kGroupFinished) {
      delete groups_[i];
      groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(i--));
    }
  }
}

bool TextureLoadManager::UpdateTextureRequest(TextureLoadRequest* r, bool async) {
  bool result = false;
  do {
    TextureEntry* e = GR_Texture_Lookup(r->textureId);
    const bool ready = OwnRecord(e);
    switch (r->state.load()) {
      case kTexNew:
        r->state.exchange(e != nullptr ? kTexLocate : kTexInvalid);
        if (async) {
          ScopedLock lock(&mutex_);
          textures_.push_back(r);
          return false;
        }
        break;
      case kTexLocate: {
        if (r->cancel) {
          r->state.exchange(kTexCancelled);
          break;
        }
        if (e == nullptr) {
          r->state.exchange(kTexInvalid);
          break;
        }
        if (ready) {
          r->state.exchange(r->upload ? kTexUpload : kTexLoaded);
          break;
        }
        r->fileName = TextureGroup_PageFileName(r->textureId);
        int32_t size = 0;
        uint8_t* data = nullptr;
        if (LoadSave_SaveFileExists(r->fileName.c_str())) {
          data = LoadSave_ReadSaveFile(r->fileName.c_str(), &size);
        } else if (async) {
          r->state.exchange(kTexReading);
          if (!LoadSave_ReadBundleFileAsync(r->fileName.c_str(), TextureLoadManager_OnFileRead,
                                            UserOf(r->id)))
            MarkFailed(r);
          break;
        } else {
          data = LoadSave_ReadBundleFile(r->fileName.c_str(), &size);
        }
        if (data == nullptr || size <= 0) {
          MemoryManager_Free(data);
          MarkFailed(r);
          break;
        }
        r->data.exchange(data);
        r->size.exchange(size);
        r->state.exchange(!async || !r->upload ? kTexFromData : kTexStartDecode);
        break;
      }
      case kTexReading:
      case kTexDecoding:
        break;
      case kTexStartDecode:
        if (r->cancel) {
          FreeBlock(r->data);
          r->state.exchange(kTexCancelled);
          break;
        }
        if (e == nullptr) {
          r->state.exchange(kTexInvalid);
          break;
        }
        if (ready) {
          FreeBlock(r->data);
          r->state.exchange(r->upload ? kTexUpload : kTexLoaded);
          break;
        }
        if (r->data.load() == nullptr) {
          MarkFailed(r);
          break;
        }
        r->state.exchange(kTexDecoding);
        if (!SubmitDecode(r->data.load(), r->size.load(), TextureLoadManager_OnDecoded, r->id, -1, true))
          r->state.exchange(kTexFromData);
        break;
      case kTexFromData:
      case kTexDecoded: {
        const bool decoded = r->state.load() == kTexDecoded;
        if (r->cancel || e == nullptr || ready) {
          FreeBlock(r->data);
          FreeBlock(r->pixels);
          r->state.exchange(r->cancel      ? kTexCancelled
                            : e == nullptr ? kTexInvalid
                                           : (r->upload && !decoded ? kTexUpload : kTexLoaded));
          break;
        }
        if (r->data.load() == nullptr || !MakeRecord(r, e)) {
          // Data of no stored kind makes no record: the page counts as unreadable.
          FreeBlock(r->pixels);
          MarkFailed(r);
          break;
        }
        if (uint8_t* pixels = r->pixels.exchange(nullptr)) {
          GR_D3D_PrepareTextureFromPixels(e->texture, pixels, r->width.load(), r->height.load());
          MemoryManager_Free(pixels);
        }
        r->state.exchange(r->upload && !decoded ? kTexUpload : kTexLoaded);
        break;
      }
      case kTexUpload:
        if (r->cancel) {
          r->state.exchange(kTexCancelled);
          break;
        }
        if (ready) GR_D3D_PrepareTexture(e->texture);
        r->state.exchange(kTexLoaded);
        break;
      case kTexLoaded:
      case kTexCancelled:
        if (e != nullptr) TextureGroup_UpdateStatus(e->groupIndex);
        r->state.exchange(kTexFinished);
        return e != nullptr;
      case kTexInvalid:
      case kTexReadFailed:
      case kTexDecodeFailed:
        if (e != nullptr) TextureGroup_UpdateStatus(e->groupIndex);
        r->state.exchange(kTexFinished);
        return false;
      case kTexFinished:
        return result;
      default:
        r->state.exchange(kTexReadFailed);
        break;
    }
  } while (!async);
  return result;
}

bool TextureLoadManager::QueueGroupRequest(GroupLoadRequest* r, bool async) {
  do {
    const TextureGroup* g = TextureGroup_Get(r->group);
    switch (r->state.load()) {
      case kGroupNew:
        if (g == nullptr) {
          r->state.exchange(kGroupInvalid);
        } else {
          for (int32_t id : g->textures) {
            if (id < 0 || id >= GR_Texture_Count()) continue;
            auto* t = new TextureLoadRequest;
            t->id = NewTextureRequestId();
            t->textureId = id;
            t->upload = r->upload;
            UpdateTextureRequest(t, async);
            if (!async) delete t;
          }
          r->state.exchange(kGroupWaiting);
        }
        if (async) {
          ScopedLock lock(&mutex_);
          groups_.push_back(r);
          return false;
        }
        break;
      case kGroupWaiting:
        if (r->cancel)
          r->state.exchange(kGroupCancelled);
        else if (g == nullptr)
          r->state.exchange(kGroupInvalid);
        else if (g->failed)
          r->state.exchange(kGroupFailed);
        else if (g->loaded && (!r->upload || g->fetched))
          r->state.exchange(kGroupDone);
        else if (!async)
          r->state.exchange(kGroupFailed);  // nothing more will arrive
        break;
      case kGroupDone:
      case kGroupCancelled:
        r->state.exchange(kGroupFinished);
        return true;
      case kGroupInvalid:
      case kGroupFailed:
        r->state.exchange(kGroupFinished);
        return false;
      default:
        return false;
    }
  } while (!async);
  return false;
}

TextureLoadRequest* TextureLoadManager::FindTextureRequest(int32_t id) {
  ScopedLock lock(&mutex_);
  for (TextureLoadRequest* r : textures_) {
    if (r->id == id) return r;
  }
  return nullptr;
}

bool TextureLoadManager::HasTextureRequest(int32_t textureId) {
  ScopedLock lock(&mutex_);
  for (TextureLoadRequest* r : textures_) {
    if (r->textureId == textureId && r->state.load() != kTexFinished) return true;
  }
  return false;
}

ImageLoadRequest* TextureLoadManager::FindImageRequest(int32_t id) {
  ScopedLock lock(&mutex_);
  for (ImageLoadRequest* r : images_) {
    if (r->id == id) return r;
  }
  return nullptr;
}

int32_t TextureLoadManager::FindGroupRequest(int32_t group, bool upload) {
  ScopedLock lock(&mutex_);
  for (GroupLoadRequest* r : groups_) {
    if (r->group == group && (!upload || r->upload)) return r->id;
  }
  return -1;
}

bool TextureLoadManager::HasGroupRequest(int32_t group) {
  return FindGroupRequest(group, false) >= 0;
}

void TextureLoadManager::CancelGroupRequest(GroupLoadRequest* r, bool alsoTextures) {
  ScopedLock lock(&mutex_);
  r->cancel = true;
  const TextureGroup* g = TextureGroup_Get(r->group);
  if (!alsoTextures || g == nullptr) return;
  for (TextureLoadRequest* t : textures_) {
    if (std::find(g->textures.begin(), g->textures.end(), t->textureId) != g->textures.end())
      t->cancel = true;
  }
}

void TextureLoadManager::CancelGroupRequests(int32_t group, bool alsoTextures) {
  ScopedLock lock(&mutex_);
  for (GroupLoadRequest* r : groups_) {
    if (r->group == group) CancelGroupRequest(r, alsoTextures);
  }
}

void TextureLoadManager::CancelTextureRequests(int32_t textureId, bool alsoGroup) {
  ScopedLock lock(&mutex_);
  for (TextureLoadRequest* r : textures_) {
    if (r->textureId != textureId) continue;
    r->cancel = true;
    const TextureEntry* e = GR_Texture_Lookup(textureId);
    if (alsoGroup && e != nullptr) {
      for (GroupLoadRequest* g : groups_) {
        if (g->group == e->groupIndex) g->cancel = true;
      }
    }
  }
}

void TextureLoadManager::CancelImageRequests(int32_t sprite) {
  ScopedLock lock(&mutex_);
  for (ImageLoadRequest* r : images_) {
    if (r->sprite == sprite) r->spriteGone = true;
  }
}

int32_t TextureLoadManager::QueueImageRequest(ImageLoadRequest* r) {
  ScopedLock lock(&mutex_);
  r->id = NextId(&nextImage_);
  if (r->frames < 0) r->frames = 0;
  r->httpStatus = 200;
  UpdateImageRequest(r, true);
  return r->id;
}

bool TextureLoadManager::UpdateImageRequest(ImageLoadRequest* r, bool async) {
  do {
    switch (r->state.load()) {
      case kImageNew:
        r->state.exchange(kImageWaiting);
        if (async) {
          ScopedLock lock(&mutex_);
          images_.push_back(r);
          return false;
        }
        break;
      case kImageWaiting:
      case kImageReadingPages:
      case kImageDecodingPages:
        if (!async) return false;  // the bytes arrive from a worker
        break;
      case kImageReadPages:
      case kImageDecodePages: {
        // Only a skeleton sprite's atlas pages come this way.
        const SpriteSkeletonHooks& hooks = Sprite_SkeletonHooks();
        auto step = r->state.load() == kImageReadPages ? hooks.readPages : hooks.decodePages;
        if (r->spriteGone)
          r->state.exchange(kImageSpriteGone);
        else if (r->skeleton == nullptr || step == nullptr)
          r->state.exchange(kImageNoData);
        else
          step(r);
        break;
      }
      case kImageFinish: {
        if (r->spriteGone) {
          r->state.exchange(kImageSpriteGone);
          break;
        }
        CSprite* s = Sprite_Get(r->sprite);
        if (s == nullptr)
          r->state.exchange(kImageNoData);
        else
          r->state.exchange(s->FinishImageRequest(r) ? kImageSuccess : kImageNotTaken);
        break;
      }
      case kImageSuccess:
        ImageLoaded_Post(r->fileName.c_str(), r->sprite, r->httpStatus, 0);
        r->delivered = true;
        r->state.exchange(kImageFinished);
        return true;
      case kImageSpriteGone:
        ImageLoaded_Post(r->fileName.c_str(), r->sprite, r->httpStatus, -2);
        r->state.exchange(kImageFinished);
        return true;
      case kImageNoData:
      case kImageReadFailed:
      case kImageNotDecoded:
      case kImageNotTaken:
        ImageLoaded_Post(r->fileName.c_str(), r->sprite, r->httpStatus,
                         -3 - (r->state.load() - kImageNoData));
        r->state.exchange(kImageEnding);
        return false;
      case kImageEnding:
        r->state.exchange(kImageFinished);
        return false;
      case kImageFinished:
      default:
        return false;
    }
  } while (!async);
  return false;
}

void ImageLoaded_Post(const char* fileName, int32_t sprite, int32_t httpStatus, int32_t status) {
  const int32_t map =
      DsMap_CreateWithValues(4, "filename", 0.0, fileName, "id", double(sprite), nullptr, "http_status",
                             double(httpStatus), nullptr, "status", double(status), nullptr);
  Async_QueueEvent(map, kImageLoadedEvent);
}

void TextureLoadManager_OnFileRead(uint8_t* data, int32_t size, void* user) {
  TextureLoadManager* m = g_pTextureLoadManager;
  ScopedLock lock(&m->Lock());
  TextureLoadRequest* r = m->FindTextureRequest(IdOf(user));
  if (r == nullptr) {
    MemoryManager_Free(data);
    return;
  }
  if (data == nullptr || size <= 0) {
    MemoryManager_Free(data);
    MarkFailed(r);
    return;
  }
  r->data.exchange(data);
  r->size.exchange(size);
  r->state.exchange(r->upload ? kTexStartDecode : kTexFromData);
}

void TextureLoadManager_OnDecoded(uint8_t* pixels, int width, int height, void* user) {
  TextureLoadManager* m = g_pTextureLoadManager;
  ScopedLock lock(&m->Lock());
  TextureLoadRequest* r = m->FindTextureRequest(IdOf(user));
  if (r == nullptr) {
    MemoryManager_Free(pixels);
    return;
  }
  if (pixels == nullptr) {
    if (TextureEntry* e = GR_Texture_Lookup(r->textureId)) e->loadFailed = -1;
    r->state.exchange(kTexDecodeFailed);
    return;
  }
  r->pixels.exchange(pixels);
  r->width.exchange(width);
  r->height.exchange(height);
  r->state.exchange(kTexDecoded);
}

void TextureLoadManager_Startup() {
  if (g_pTextureLoadManager == nullptr) g_pTextureLoadManager = new TextureLoadManager;
  g_pTextureLoadManager->Init();
}

void TextureLoadManager_Update() {
  if (g_pTextureLoadManager != nullptr) g_pTextureLoadManager->Update();
}

void TextureLoadManager_CancelImageRequests(int32_t sprite) {
  if (g_pTextureLoadManager != nullptr) g_pTextureLoadManager->CancelImageRequests(sprite);
}
