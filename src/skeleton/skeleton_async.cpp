// Loading skeleton sprites through image requests (sprite_add_ext of a
// ".json" file). The atlas and rig files are read and parsed on job workers;
// the parse registers the atlas pages with the request instead of loading
// them; the request's page states read (and with prefetch decode) the page
// files on workers; the main thread finally makes the page textures.
//
// Callbacks and jobs find their request by id under the texture-load
// manager's lock and do nothing with a request that is gone but free what
// they were handed. Jobs never wait: one that finds reads outstanding
// submits itself again.
#include "skeleton/skeleton_async.h"

#include <memory>
#include <string>

#include "core/errors/console.h"
#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "draw/sprites/sprite.h"
#include "draw/textures/texture_load_manager.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/texture.h"
#include "io/buffers/load_save.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_sprite.h"

namespace {

// The image request's states the skeleton path moves it to.
enum : int32_t {
  kParsed = 2,
  kReadingPages = 3,
  kDecodePages = 4,
  kDecodingPages = 5,
  kPagesReady = 6,
  kNoSprite = 12,
  kFailed = 13,
  kNotDecoded = 14,
};

int32_t IdOf(void* user) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
}
void* UserOf(int32_t id) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

// The argument block of one page's read or decode.
struct PageContext {
  int32_t request;
  size_t page;
};

// The request with its skeleton part; the caller holds the manager's lock.
ImageLoadRequest* FindLocked(int32_t id) {
  if (g_pTextureLoadManager == nullptr) return nullptr;
  ImageLoadRequest* r = g_pTextureLoadManager->FindImageRequest(id);
  return r != nullptr && r->skeleton != nullptr ? r : nullptr;
}

bool Submit(JobFunction job, int32_t id, const int32_t* dependencies = nullptr, int32_t dependencyCount = 0) {
  return g_pJobManager != nullptr &&
         g_pJobManager->SubmitJob(job, 0, UserOf(id), -1, dependencies, dependencyCount, false) >= 0;
}

// A file from the save area at once, else from the game's files through a
// read job (at once when none can be queued); false when it is in neither,
// having called nothing.
bool ReadFile(const std::string& path, LoadSaveReadCallback callback, void* user) {
  int32_t size = 0;
  if (LoadSave_SaveFileExists(path.c_str())) {
    uint8_t* data = LoadSave_ReadSaveFile(path.c_str(), &size);
    callback(data, data != nullptr ? size : 0, user);
    return true;
  }
  if (!LoadSave_BundleFileExists(path.c_str())) return false;
  if (!LoadSave_ReadBundleFileAsync(path.c_str(), callback, user)) {
    uint8_t* data = LoadSave_ReadBundleFile(path.c_str(), &size);
    callback(data, data != nullptr ? size : 0, user);
  }
  return true;
}

// Stores one of the two texts (a read that gave nothing stores nothing).
void StoreText(uint8_t* data, int32_t size, void* user, bool atlas) {
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = FindLocked(IdOf(user));
  if (r == nullptr) {
    MemoryManager_Free(data);
    return;
  }
  SkeletonRequest& k = *r->skeleton;
  if (data != nullptr && size > 0) {
    MemoryManager_Free((atlas ? k.atlas : k.json).exchange(data));
    (atlas ? k.atlasLength : k.jsonLength).exchange(size);
  } else {
    MemoryManager_Free(data);
  }
  k.pending.fetch_sub(1);
}

// The page an argument block names (the block is freed), with its request;
// null when the request is gone. The caller holds the manager's lock.
SkeletonRequestPage* PageOf(void* user, ImageLoadRequest** request) {
  const PageContext context = *static_cast<PageContext*>(user);
  delete static_cast<PageContext*>(user);
  *request = FindLocked(context.request);
  if (*request == nullptr || context.page >= (*request)->skeleton->pages.size()) return nullptr;
  return &(*request)->skeleton->pages[context.page];
}

void Fail(int32_t id, int32_t state) {
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  if (ImageLoadRequest* r = FindLocked(id)) r->state.exchange(state);
}

// Starts the decode job of a page by its first bytes; false when no decoder
// takes them or no job could be queued.
bool SubmitPageDecode(const uint8_t* data, int32_t size, PageContext* context, int32_t token) {
  ImageKind kind;
  if (!GR_D3D_ImageKindOf(data, static_cast<size_t>(size), &kind)) return false;
  switch (kind) {
    case ImageKind::kPNG:
      return ReadPNG_Async(data, size, SkeletonLoad_OnPageDecoded, context, token, true);
    case ImageKind::kQOI:
    case ImageKind::kQOIBzip2:
      return ReadQOI_Async(data, size, SkeletonLoad_OnPageDecoded, context, token, true);
    case ImageKind::kGIF:
      return ReadGIF_Async(data, size, SkeletonLoad_OnPageDecoded, context, token, true);
    case ImageKind::kJPEG:
      return ReadJPEG_Async(data, size, SkeletonLoad_OnPageDecoded, context, token, true);
    default:
      return false;
  }
}

}  // namespace

bool CSkeletonSprite::LoadFilesAsync(const char* name, const char* directory, int32_t requestId) {
  if (g_pTextureLoadManager == nullptr) return false;
  {
    ScopedLock lock(&g_pTextureLoadManager->Lock());
    ImageLoadRequest* r = FindLocked(requestId);
    if (r == nullptr) return false;
    r->skeleton->directory = directory;
    r->skeleton->pending.store(2);
  }
  const std::string base = std::string(directory) + name;
  // A file in neither place counts as read with no data.
  if (!ReadFile(base + ".atlas", SkeletonLoad_OnAtlasRead, UserOf(requestId)))
    SkeletonLoad_OnAtlasRead(nullptr, 0, UserOf(requestId));
  if (!ReadFile(base + ".json", SkeletonLoad_OnJsonRead, UserOf(requestId)))
    SkeletonLoad_OnJsonRead(nullptr, 0, UserOf(requestId));
  if (!Submit(SkeletonLoad_ParseJob, requestId)) Fail(requestId, kFailed);
  return true;
}

void SkeletonLoad_OnAtlasRead(uint8_t* data, int32_t size, void* user) {
  StoreText(data, size, user, true);
}
void SkeletonLoad_OnJsonRead(uint8_t* data, int32_t size, void* user) {
  StoreText(data, size, user, false);
}

void SkeletonLoad_ParseJob(void* user) {
  const int32_t id = IdOf(user);
  if (g_pTextureLoadManager == nullptr) return;
  const uint8_t *atlasText = nullptr, *jsonText = nullptr;
  size_t atlasLength = 0, jsonLength = 0;
  std::string directory;
  ImageLoadRequest* request = nullptr;
  {
    ScopedLock lock(&g_pTextureLoadManager->Lock());
    ImageLoadRequest* r = FindLocked(id);
    if (r == nullptr) return;
    SkeletonRequest& k = *r->skeleton;
    if (k.pending.load() > 0) {
      if (!Submit(SkeletonLoad_ParseJob, id)) r->state.exchange(kFailed);
      return;
    }
    atlasText = k.atlas.load();
    jsonText = k.json.load();
    if (atlasText == nullptr || jsonText == nullptr) {
      r->state.exchange(kFailed);
      return;
    }
    if (k.sprite == nullptr || r->spriteGone) {
      r->state.exchange(kNoSprite);
      return;
    }
    atlasLength = size_t(k.atlasLength.load());
    jsonLength = size_t(k.jsonLength.load());
    directory = k.directory;
    request = r;
  }
  // The texts stay put while the request waits for this job, and nothing but
  // this job touches its pages meanwhile: parse without the lock.
  std::string error;
  SkeletonAtlas atlas =
      SkeletonAtlas_Read(reinterpret_cast<const char*>(atlasText), atlasLength, directory, request, &error);
  std::unique_ptr<skelkit::SkeletonJson> json;
  std::unique_ptr<skelkit::SkeletonData> data;
  if (atlas) {
    json = std::make_unique<skelkit::SkeletonJson>(atlas.get());
    data = skelkit::ReadSkeletonJson(*json, reinterpret_cast<const char*>(jsonText), jsonLength);
    if (!data) error = json->error;
  }
  if (!data) DebugConsole->Output("Error: %s\n", error.c_str());
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = FindLocked(id);
  if (r == nullptr || r != request) return;  // the atlas goes unused with its pages
  SkeletonRequest& k = *r->skeleton;
  MemoryManager_Free(k.atlas.exchange(nullptr));
  MemoryManager_Free(k.json.exchange(nullptr));
  k.atlasLength.exchange(0);
  k.jsonLength.exchange(0);
  k.sprite->atlas = std::move(atlas);
  k.sprite->json = std::move(json);
  k.sprite->data = std::move(data);
  if (!k.sprite->data && !k.sprite->json) k.sprite->error = error;
  r->state.exchange(k.sprite->IsLoaded() ? kParsed : kFailed);
}

void SkeletonLoad_RegisterPage(void* request, skelkit::AtlasPage* page, const char* path) {
  auto* r = static_cast<ImageLoadRequest*>(request);
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  SkeletonRequestPage p;
  p.path = path;
  p.page = page;
  r->skeleton->pages.push_back(std::move(p));
  r->skeleton->pageCount.fetch_add(1);
}

void SkeletonLoad_ReadPages(ImageLoadRequest* r) {
  SkeletonRequest& k = *r->skeleton;
  const int32_t count = k.pageCount.load();
  if (count <= 0 || size_t(count) != k.pages.size()) {
    r->state.exchange(kNoSprite);
    return;
  }
  k.pending.store(count);
  for (size_t i = 0; i < k.pages.size(); ++i) {
    auto* context = new PageContext{r->id, i};
    if (!ReadFile(k.pages[i].path, SkeletonLoad_OnPageRead, context))
      SkeletonLoad_OnPageRead(nullptr, 0, context);
  }
  r->state.exchange(kReadingPages);
  if (!Submit(SkeletonLoad_WaitPagesJob, r->id)) r->state.exchange(kFailed);
}

void SkeletonLoad_OnPageRead(uint8_t* data, int32_t size, void* user) {
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = nullptr;
  SkeletonRequestPage* page = PageOf(user, &r);
  if (page == nullptr || data == nullptr || size <= 0) {
    MemoryManager_Free(data);
  } else {
    MemoryManager_Free(page->data);
    page->data = data;
    page->size = size;
  }
  if (r != nullptr) r->skeleton->pending.fetch_sub(1);
}

void SkeletonLoad_WaitPagesJob(void* user) {
  const int32_t id = IdOf(user);
  if (g_pTextureLoadManager == nullptr) return;
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = FindLocked(id);
  if (r == nullptr) return;
  if (r->skeleton->pending.load() > 0) {
    if (!Submit(SkeletonLoad_WaitPagesJob, id)) r->state.exchange(kFailed);
    return;
  }
  r->state.exchange(r->prefetch ? kDecodePages : kPagesReady);
}

void SkeletonLoad_DecodePages(ImageLoadRequest* r) {
  SkeletonRequest& k = *r->skeleton;
  if (k.pages.empty()) {
    r->state.exchange(kNoSprite);
    return;
  }
  if (g_pJobManager == nullptr) {
    r->state.exchange(kNotDecoded);
    return;
  }
  // Every decode holds the token; the ready job waits until all have run.
  const int32_t token = g_pJobManager->CreateTaskToken();
  for (size_t i = 0; i < k.pages.size(); ++i) {
    const SkeletonRequestPage& page = k.pages[i];
    if (page.data == nullptr || page.size <= 0) continue;
    auto* context = new PageContext{r->id, i};
    if (!SubmitPageDecode(page.data, page.size, context, token)) delete context;
  }
  r->state.exchange(kDecodingPages);
  if (!Submit(SkeletonLoad_SetPagesReady, r->id, &token, 1)) r->state.exchange(kNotDecoded);
  g_pJobManager->ReleaseTaskToken(token);
}

void SkeletonLoad_OnPageDecoded(uint8_t* pixels, int width, int height, void* user) {
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = nullptr;
  SkeletonRequestPage* page = PageOf(user, &r);
  if (page == nullptr) {
    MemoryManager_Free(pixels);
    return;
  }
  MemoryManager_Free(page->pixels);
  page->pixels = pixels;
  page->width = pixels != nullptr ? width : 0;
  page->height = pixels != nullptr ? height : 0;
}

void SkeletonLoad_SetPagesReady(void* user) {
  if (g_pTextureLoadManager == nullptr) return;
  Fail(IdOf(user), kPagesReady);
}

bool CSkeletonSprite::FinishAsyncLoad(int32_t requestId) {
  if (g_pTextureLoadManager == nullptr) return false;
  ScopedLock lock(&g_pTextureLoadManager->Lock());
  ImageLoadRequest* r = FindLocked(requestId);
  if (r == nullptr || r->skeleton->sprite != this || !atlas || atlas->rendererObject != r) return false;
  for (SkeletonRequestPage& p : r->skeleton->pages) {
    // A page whose file is missing or unreadable keeps no record: it draws
    // nothing. The pages keep the size the atlas declares.
    const int32_t id = p.data != nullptr ? GR_Texture_CreateFromImageData(p.data, size_t(p.size)) : -1;
    if (id < 0) continue;
    p.data = nullptr;  // the texture record owns the file now
    p.page->rendererObject = new AtlasPageTexture{nullptr, id, 0};
    if (r->prefetch && p.pixels != nullptr) {
      if (TextureEntry* e = GR_Texture_Lookup(id))
        GR_D3D_PrepareTextureFromPixels(e->texture, p.pixels, p.width, p.height);
    }
    MemoryManager_Free(p.pixels);
    p.pixels = nullptr;
  }
  atlas->rendererObject = nullptr;
  return true;
}

bool SkeletonLoad_Start(int32_t requestId, const char* path) {
  auto* skeleton = new CSkeletonSprite();
  {
    ScopedLock lock(&g_pTextureLoadManager->Lock());
    ImageLoadRequest* r = FindLocked(requestId);
    if (r == nullptr) {
      delete skeleton;
      return false;
    }
    r->skeleton->sprite = skeleton;  // the request owns it from here
  }
  if (skeleton->LoadFromFile(path, requestId)) return true;
  Fail(requestId, kFailed);
  return false;
}

bool SkeletonLoad_Finish(CSprite* sprite, ImageLoadRequest* r) {
  CSkeletonSprite* skeleton = r->skeleton->sprite;
  if (skeleton == nullptr || !skeleton->FinishAsyncLoad(r->id) || !skeleton->IsLoaded()) return false;
  r->skeleton->sprite = nullptr;
  SkeletonSprite_Take(sprite, skeleton);
  return true;
}
