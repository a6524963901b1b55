// Skeleton sprites: loading from the data file and from files, the atlas
// page hooks, and the queries the sprite code makes.
#include "skeleton/skeleton_sprite.h"

#include <algorithm>
#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "draw/sprites/sprite.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/image_decode.h"
#include "gfx/images/texture.h"
#include "io/buffers/load_save.h"
#include "skeleton/scramble.h"
#include "skeleton/skeleton_async.h"
#include "skelkit/skin.h"

namespace {

// Rows handed to the pages of an atlas read from the data file, one per
// page in text order; extra pages take the last row. A row count of 0 means
// the atlas is read from files (file mode). Main thread, one load at a time.
struct PendingPage {
  int32_t width = 0, height = 0;
  TPageEntry* entry = nullptr;
};
struct PendingPages {
  std::vector<PendingPage> rows;
  size_t count = 0, next = 0;
};
PendingPages& Pending() {
  static PendingPages pages;
  return pages;
}

// Set only while a skeleton sprite disposes its atlas: page textures are
// freed then and at no other time.
bool gTearingDown = false;

void SetPendingRows(size_t count) {
  PendingPages& p = Pending();
  if (p.rows.size() < count) p.rows.resize(count);  // only grows
  p.count = count;
  p.next = 0;
}

// A whole file from the save area, else the game's files; null when in
// neither.
uint8_t* ReadGameFile(const std::string& name, int32_t* size) {
  if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), size);
  if (LoadSave_BundleFileExists(name.c_str())) return LoadSave_ReadBundleFile(name.c_str(), size);
  return nullptr;
}

// Pixels (memory-manager block, 4 bytes a pixel) of an image file by its
// first bytes; null for none.
uint8_t* DecodePage(const uint8_t* d, int32_t size, int* w, int* h) {
  if (size >= 16 && std::memcmp(d, "RAW ", 4) == 0) {
    int32_t rw = 0, rh = 0;
    std::memcpy(&rw, d + 4, 4);
    std::memcpy(&rh, d + 8, 4);
    if (rw <= 0 || rh <= 0 || rw > kImageMaxSide || rh > kImageMaxSide ||
        int64_t{rw} * rh * 4 > int64_t{size} - 16) {
      return nullptr;
    }
    const size_t bytes = size_t(rw) * size_t(rh) * 4;
    auto* pixels = static_cast<uint8_t*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, false));
    std::memcpy(pixels, d + 16, bytes);
    *w = rw, *h = rh;
    return pixels;
  }
  if (size >= 4 && std::memcmp(d, "GIF8", 4) == 0) return ReadGIF(d, size, w, h, false, false);
  if (size >= 4 && d[0] == 0x89 && std::memcmp(d + 1, "PNG", 3) == 0) {
    // The PNG reader keeps its pixels in its cache: copy them out.
    uint8_t* cached = ReadPNG(d, size, w, h, false);
    uint8_t* pixels = nullptr;
    if (cached) {
      const size_t bytes = size_t(*w) * size_t(*h) * 4;
      pixels = static_cast<uint8_t*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, false));
      std::memcpy(pixels, cached, bytes);
    }
    ReadPNG_FreeCache();
    return pixels;
  }
  if (size >= 4 && (std::memcmp(d, "fioq", 4) == 0 || std::memcmp(d, "2zoq", 4) == 0))
    return ReadQOI(d, size, w, h);
  if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ReadJPEG(d, size, w, h);
  return nullptr;
}

void FilePage(skelkit::AtlasPage* page, const char* path) {
  int32_t size = 0;
  uint8_t* file = ReadGameFile(path, &size);
  if (!file) return;
  int w = 0, h = 0;
  uint8_t* pixels = DecodePage(file, size, &w, &h);
  MemoryManager_Free(file);
  if (!pixels) return;
  // Made at the decoded size: the page's declared size may differ, and
  // the page takes the decoded size anyway.
  const int32_t id = GR_Texture_Create(w, h, pixels, size_t(w) * size_t(h) * 4, kSurfaceRGBA8);
  MemoryManager_Free(pixels);
  page->width = w;
  page->height = h;
  page->rendererObject = new AtlasPageTexture{nullptr, id, 0};
}

void DataFilePage(skelkit::AtlasPage* page) {
  PendingPages& p = Pending();
  const PendingPage& row = p.rows[p.next];
  page->rendererObject = new AtlasPageTexture{row.entry, -1, 0};
  page->width = row.width;
  page->height = row.height;
  if (p.next + 1 < p.count) ++p.next;
}

}  // namespace

int32_t AtlasPage_TextureId(const skelkit::AtlasPage* page) {
  const auto* record = page ? static_cast<const AtlasPageTexture*>(page->rendererObject) : nullptr;
  if (!record) return -1;
  return record->pageEntry ? record->pageEntry->texture : record->textureId;
}

void AtlasPage_CreateTexture(skelkit::AtlasPage* page, const char* path) {
  if (page->atlas && page->atlas->rendererObject) {
    SkeletonLoad_RegisterPage(page->atlas->rendererObject, page, path);
    return;
  }
  if (Pending().count == 0) {
    FilePage(page, path);
  } else {
    DataFilePage(page);
  }
}

// Page records of custom attachments go with their atlas too (they would
// otherwise be lost); textures go only while a skeleton sprite tears down,
// and only those it owns.
void AtlasPage_DisposeTexture(skelkit::AtlasPage* page) {
  auto* record = static_cast<AtlasPageTexture*>(page->rendererObject);
  if (!record) return;
  if (gTearingDown && record->textureId != -1 && !record->borrowed) GR_Texture_Free(record->textureId);
  delete record;
  page->rendererObject = nullptr;
}

void SkeletonAtlasRelease::operator()(skelkit::Atlas* atlas) const {
  for (const auto& page : atlas->Pages()) AtlasPage_DisposeTexture(page.get());
  delete atlas;
}

SkeletonAtlas SkeletonAtlas_Read(const char* text, size_t length, const std::string& directory, void* request,
                                 std::string* error) {
  SkeletonAtlas atlas(skelkit::ReadAtlas(text, length, directory, request, error).release());
  if (atlas) {
    for (const auto& page : atlas->Pages()) AtlasPage_CreateTexture(page.get(), page->path.c_str());
  }
  return atlas;
}

CSkeletonSprite::~CSkeletonSprite() {
  Clear();
}

void CSkeletonSprite::Clear() {
  data.reset();
  json.reset();
  clipper.reset();
  gTearingDown = true;
  atlas.reset();
  gTearingDown = false;
  premultiplied = false;
  error.clear();
}

bool CSkeletonSprite::Build(const char* jsonText, size_t jsonLength, const char* atlasText,
                            size_t atlasLength, const std::string& directory) {
  atlas = SkeletonAtlas_Read(atlasText, atlasLength, directory, nullptr, &error);
  if (!atlas) return false;
  json = std::make_unique<skelkit::SkeletonJson>(atlas.get());
  data = skelkit::ReadSkeletonJson(*json, jsonText, jsonLength);
  return data != nullptr;
}

namespace {

// Both texts unscrambled into copies (the data-file image is never
// written, so a second read sees the same bytes); false when the rig text
// has no terminating zero within its length.
bool UnscrambleTexts(const uint8_t* text, int32_t jsonLength, int32_t atlasLength, std::vector<uint8_t>* rig,
                     std::vector<uint8_t>* atlas) {
  rig->resize(size_t(jsonLength));
  atlas->resize(size_t(atlasLength));
  skeleton_scramble::Unscramble(text, rig->data(), rig->size());
  skeleton_scramble::Unscramble(text + jsonLength, atlas->data(), atlas->size());
  return std::find(rig->begin(), rig->end(), uint8_t{0}) != rig->end();
}

}  // namespace

bool CSkeletonSprite::BuildScrambled(const uint8_t* text, int32_t jsonLength, int32_t atlasLength) {
  std::vector<uint8_t> rig, atlasText;
  if (!UnscrambleTexts(text, jsonLength, atlasLength, &rig, &atlasText)) {
    error = "the skeleton text has no terminating zero";
    return false;
  }
  return Build(reinterpret_cast<const char*>(rig.data()),
               std::strlen(reinterpret_cast<const char*>(rig.data())),
               reinterpret_cast<const char*>(atlasText.data()), atlasText.size(), "");
}

bool CSkeletonSprite::LoadFromData(const uint8_t* text, int32_t jsonLength, int32_t atlasLength,
                                   int32_t pageWidth, int32_t pageHeight, TPageEntry* entry) {
  Clear();
  SetPendingRows(1);
  Pending().rows[0] = PendingPage{pageWidth, pageHeight, entry};
  return BuildScrambled(text, jsonLength, atlasLength);
}

bool CSkeletonSprite::LoadFromDataWithPages(const uint8_t* text, int32_t jsonLength, int32_t atlasLength,
                                            int32_t pageCount, CSprite* owner) {
  Clear();
  const uint8_t* records = text + jsonLength + atlasLength;
  SetPendingRows(size_t(std::max(pageCount, 1)));
  for (int32_t i = 0; i < pageCount; ++i) {
    PendingPage& row = Pending().rows[size_t(i)];
    std::memcpy(&row.width, records + 12 * size_t(i), 4);
    std::memcpy(&row.height, records + 12 * size_t(i) + 4, 4);
    row.entry = owner && size_t(i) < owner->tpes.size() ? owner->tpes[size_t(i)] : nullptr;
  }
  if (pageCount == 0) Pending().rows[0] = PendingPage{};
  return BuildScrambled(text, jsonLength, atlasLength);
}

bool CSkeletonSprite::LoadFromFile(const char* path, int32_t requestId) {
  Clear();
  const std::string all = path ? path : "";
  size_t end = all.size(), cut = std::string::npos;
  for (size_t i = all.size(); i-- > 0;) {
    if (all[i] == '/' || all[i] == '\\') {
      cut = i;
      break;
    }
    if (all[i] == '.' && end == all.size()) end = i;
  }
  const std::string directory = cut == std::string::npos ? "" : all.substr(0, cut + 1);
  const size_t start = cut == std::string::npos ? 0 : cut + 1;
  const std::string name = all.substr(start, end - start);
  SetPendingRows(0);
  if (requestId < 0) return LoadFiles(name.c_str(), directory.c_str());
  return LoadFilesAsync(name.c_str(), directory.c_str(), requestId);
}

bool CSkeletonSprite::LoadFiles(const char* name, const char* directory) {
  const std::string base = std::string(directory) + name;
  int32_t atlasSize = 0, jsonSize = 0;
  uint8_t* atlasText = ReadGameFile(base + ".atlas", &atlasSize);
  uint8_t* jsonText = ReadGameFile(base + ".json", &jsonSize);
  bool ok = false;
  if (atlasText && jsonText) {
    atlas = SkeletonAtlas_Read(reinterpret_cast<const char*>(atlasText), size_t(atlasSize), directory,
                               nullptr, &error);
    if (!atlas) {
      DebugConsole->Output("Error: %s\n", error.c_str());
    } else {
      if (!atlas->Regions().empty()) {
        const skelkit::AtlasRegion& r = *atlas->Regions()[0];
        DebugConsole->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
      }
      if (!atlas->Pages().empty()) {
        const skelkit::AtlasPage& p = *atlas->Pages()[0];
        DebugConsole->Output("First page name: %s, size: %d, %d\n", p.name.c_str(), p.width, p.height);
      }
      json = std::make_unique<skelkit::SkeletonJson>(atlas.get());
      data = skelkit::ReadSkeletonJson(*json, reinterpret_cast<const char*>(jsonText), size_t(jsonSize));
      if (data) {
        DebugConsole->Output("Default skin name: %s\n",
                             data->defaultSkin ? data->defaultSkin->Name().c_str() : "");
        ok = true;
      } else {
        DebugConsole->Output("Error: %s\n", json->error.c_str());
      }
    }
  }
  MemoryManager_Free(atlasText);
  MemoryManager_Free(jsonText);
  return ok;
}

int32_t CSkeletonSprite::GetAtlasPageCount() const {
  return atlas ? int32_t(atlas->Pages().size()) : 0;
}

int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t n) const {
  if (!atlas || atlas->Pages().empty()) return -1;
  const auto& pages = atlas->Pages();
  const size_t at = n <= 0 || size_t(n) >= pages.size() ? 0 : size_t(n);
  return AtlasPage_TextureId(pages[at].get());
}

std::vector<int32_t> CSkeletonSprite::GetAtlasPageTextures() const {
  std::vector<int32_t> ids;
  if (atlas) {
    for (const auto& page : atlas->Pages()) ids.push_back(AtlasPage_TextureId(page.get()));
  }
  return ids;
}

std::vector<std::string> CSkeletonSprite::GetSlotAttachmentNames(const char* slot) const {
  std::vector<std::string> names;
  const skelkit::SlotData* s = data && slot ? data->FindSlot(slot) : nullptr;
  if (!s) return names;
  for (const auto& skin : data->skins) {
    for (const skelkit::Skin::Entry& e : skin->Entries()) {
      if (e.slotIndex == s->index) names.push_back(e.name);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

const char* CSkeletonSprite::LastError() const {
  if (json && !json->error.empty()) return json->error.c_str();
  return error.c_str();
}
