#pragma once
// Streaming of images while the game runs: texture requests (one page of an
// external texture group), group requests (every page of a group) and image
// requests (sprite_add_ext). Reads and decodes run on the job manager's
// workers; their callbacks find a request by id under the manager's lock and
// only store results and states. GPU records are made on the main thread in
// Update, once per frame before drawing.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/mutex.h"
#include "gfx/images/texture_page.h"

struct TextureEntry;
class CSkeletonSprite;
namespace skelkit {
struct AtlasPage;
}

// The asynchronous event of a finished image request.
constexpr int32_t kImageLoadedEvent = 60;

struct TextureLoadRequest {
  int32_t id = 0;
  int32_t textureId = -1;
  bool upload = false;
  std::string fileName;
  std::atomic<uint8_t*> data{nullptr};
  std::atomic<int32_t> size{0};
  std::atomic<uint8_t*> pixels{nullptr};
  std::atomic<int32_t> width{0}, height{0};
  std::atomic<int32_t> state{0};
  bool cancel = false;
  TextureEntry* entry = nullptr;
  ~TextureLoadRequest();
};

struct GroupLoadRequest {
  int32_t id = 0;
  int32_t group = -1;
  bool upload = false;
  std::atomic<int32_t> state{0};
  bool cancel = false;
};

// The skeleton part of an image request (a ".json" file): the atlas and rig
// texts read on workers, the atlas pages the parse registers, their files and
// decoded pixels. Workers write the texts and counts atomically and the pages
// under the manager's lock.
struct SkeletonRequestPage {
  std::string path;  // directory + page name
  skelkit::AtlasPage* page = nullptr;
  uint8_t* data = nullptr;  // the page file, a memory-manager block
  int32_t size = 0;
  uint8_t* pixels = nullptr;  // decoded, only with prefetch
  int32_t width = 0, height = 0;
};
struct SkeletonRequest {
  CSkeletonSprite* sprite = nullptr;  // owned until the sprite takes it
  std::string directory;
  std::atomic<uint8_t*> atlas{nullptr}, json{nullptr};
  std::atomic<int32_t> atlasLength{0}, jsonLength{0};
  std::atomic<int32_t> pageCount{0};
  std::vector<SkeletonRequestPage> pages;
  std::atomic<int32_t> pending{0};  // file reads outstanding
  ~SkeletonRequest();
};

struct ImageLoadRequest {
  int32_t id = 0;
  int32_t sprite = -1;
  int32_t frames = 1;
  int32_t xOrigin = 0, yOrigin = 0;
  bool prefetch = false;
  std::string fileName;
  uint8_t* data = nullptr;  // the whole file, a memory-manager block
  int32_t size = 0;
  int32_t httpStatus = 200;
  uint8_t* pixels = nullptr;  // kept only with prefetch
  int32_t width = 0, height = 0;
  std::vector<TPageEntry*> tpes;  // per frame, texture set on completion
  float bbox[4] = {0, 0, 0, 0};   // left, right, top, bottom
  std::atomic<int32_t> state{0};
  bool spriteGone = false;
  bool delivered = false;               // the sprite took the frames
  SkeletonRequest* skeleton = nullptr;  // a skeleton load, owned
  ~ImageLoadRequest();
};

class TextureLoadManager {
 public:
  TextureLoadManager();
  ~TextureLoadManager();
  void Init();

  bool LoadGroup(int32_t group, bool upload, bool asynchronous);
  bool UnloadGroup(int32_t group);
  void Update();

  bool UpdateTextureRequest(TextureLoadRequest* request, bool asynchronous);
  bool QueueGroupRequest(GroupLoadRequest* request, bool asynchronous);
  bool UpdateImageRequest(ImageLoadRequest* request, bool asynchronous);

  TextureLoadRequest* FindTextureRequest(int32_t id);
  ImageLoadRequest* FindImageRequest(int32_t id);
  int32_t FindGroupRequest(int32_t group, bool upload);
  bool HasGroupRequest(int32_t group);
  bool HasTextureRequest(int32_t textureId);

  void CancelGroupRequest(GroupLoadRequest* request, bool alsoTextures);
  void CancelGroupRequests(int32_t group, bool alsoTextures);
  void CancelTextureRequests(int32_t textureId, bool alsoGroup);
  void CancelImageRequests(int32_t sprite);

  // A new image request (state 0) queued on the image list; its id.
  int32_t QueueImageRequest(ImageLoadRequest* request);
  int32_t NewTextureRequestId();

  Mutex& Lock() { return mutex_; }
  size_t TextureRequestCount() const { return textures_.size(); }
  size_t GroupRequestCount() const { return groups_.size(); }
  size_t ImageRequestCount() const { return images_.size(); }

  bool loadOnDemand = true;
  bool debug = false;
  bool asynchronous = true;
  int32_t placeholderSprite = -1;
  bool initialised = false;

 private:
  int32_t NextId(int32_t* counter);
  std::vector<TextureLoadRequest*> textures_;
  std::vector<ImageLoadRequest*> images_;
  std::vector<GroupLoadRequest*> groups_;
  int32_t nextTexture_ = 0, nextGroup_ = 0, nextImage_ = 0;
  Mutex mutex_{"TextureLoadMutex"};
};

extern TextureLoadManager* g_pTextureLoadManager;

// Start-up: makes the manager (before the data file is read).
void TextureLoadManager_Startup();
// The texture table's loading: the load-on-demand flag (off in explicit
// mode; on without a manager), the start of a texture's load (or, viaGroup,
// its group's), run at once when synchronous, true when the texture counts
// as ready whatever its record (its group is marked loaded); and the
// placeholder sprite's first-frame texture id, or -1. Without a manager
// nothing loads.
bool TextureLoadManager_LoadOnDemand();
bool TextureLoadManager_StartLoad(int id, bool viaGroup, bool synchronous);
int TextureLoadManager_PlaceholderTexture();
// The per-frame step; nothing without a manager.
void TextureLoadManager_Update();
// A sprite is deleted: its image requests end with "status" -2.
void TextureLoadManager_CancelImageRequests(int32_t sprite);

// Worker-thread callbacks; `user` carries the request id.
void TextureLoadManager_OnFileRead(uint8_t* data, int32_t size, void* user);
void TextureLoadManager_OnDecoded(uint8_t* pixels, int width, int height, void* user);

// The image-loaded event map {"filename", "id", "http_status", "status"}.
void ImageLoaded_Post(const char* fileName, int32_t sprite, int32_t httpStatus, int32_t status);
