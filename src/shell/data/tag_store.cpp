// The tag store: a text-keyed table of the stored tag texts and an
// asset-keyed table of tag lists. Texts are owned by the store (copied from
// the data file too), so the store never points into an image that is freed.
#include "shell/data/tag_store.h"

#include <cstring>
#include <memory>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "core/values/hash.h"
#include "shell/data/asset_lookup.h"

namespace {

using TagTable = RobinHoodMap<const char*, const char*, TextKeyTraits>;
using AssetTable = RobinHoodMap<int32_t, AssetTagList*, Int32KeyTraits>;

struct TagStore {
  TagTable tags{128};
  AssetTable assets{128};
  ~TagStore() {
    assets.ForEach([](AssetTable::Element& e) { FreeList(e.value); });
    tags.ForEach([](TagTable::Element& e) { KK_FREE(const_cast<char*>(e.value)); });
  }
  static void FreeList(AssetTagList* list) {
    KK_FREE(list->tags);
    KK_FREE(list);
  }
};

std::unique_ptr<TagStore>& Store() {
  static std::unique_ptr<TagStore> store = std::make_unique<TagStore>();
  return store;
}

const char* Enter(const char* text) {
  TagTable& tags = Store()->tags;
  if (const char** known = tags.FindValue(text)) return *known;
  char* copy = String_Dup(text);
  tags.Insert(copy, copy);
  return copy;
}

AssetTagList* NewList(int32_t capacity) {
  auto* list = static_cast<AssetTagList*>(KK_MALLOC(sizeof(AssetTagList)));
  list->count = 0;
  list->capacity = capacity;
  list->tags = capacity
                   ? static_cast<const char**>(KK_MALLOC(sizeof(const char*) * static_cast<size_t>(capacity)))
                   : nullptr;
  return list;
}

void PutList(int32_t key, AssetTagList* list) {
  AssetTable& assets = Store()->assets;
  if (AssetTagList** old = assets.FindValue(key)) {
    TagStore::FreeList(*old);
    *old = list;
  } else {
    assets.Insert(key, list);
  }
}

bool ListHolds(const AssetTagList* list, const char* tag) {
  for (int32_t i = 0; i < list->count; ++i)
    if (list->tags[i] == tag) return true;
  return false;
}

AssetTagList* ListOf(int32_t index, int32_t type) {
  if (index < 0) return nullptr;
  AssetTagList** list = Store()->assets.FindValue(Asset_Key(type, index));
  return list ? *list : nullptr;
}

// ---- Reading the chunk ----

struct ChunkReader {
  std::span<const uint8_t> image;
  std::string* damage;

  bool Fail(const std::string& why) {
    *damage = why;
    return false;
  }
  bool Word(size_t at, int32_t* out) const {
    if (at > image.size() || image.size() - at < 4) return false;
    std::memcpy(out, image.data() + at, 4);
    return true;
  }
  // A text the offset points at must end inside the image; 0 is no text.
  bool Text(uint32_t offset, const char** out) const {
    *out = nullptr;
    if (offset == 0) return true;
    if (offset >= image.size()) return false;
    const void* end = std::memchr(image.data() + offset, 0, image.size() - offset);
    if (!end) return false;
    *out = reinterpret_cast<const char*>(image.data() + offset);
    return true;
  }
  bool TextAt(size_t wordAt, const char** out) const {
    int32_t offset;
    return Word(wordAt, &offset) && Text(static_cast<uint32_t>(offset), out);
  }

  bool Record(uint32_t offset) {
    int32_t key, n;
    if (!Word(offset, &key) || !Word(size_t{offset} + 4, &n)) return Fail("asset record outside the file");
    if (n < 0 || (image.size() - (size_t{offset} + 8)) / 4 < static_cast<size_t>(n))
      return Fail("asset record's tag count " + std::to_string(n) + " runs past the file");
    AssetTagList* list = NewList(n);
    for (int32_t i = 0; i < n; ++i) {
      const char* text;
      if (!TextAt(size_t{offset} + 8 + 4 * static_cast<size_t>(i), &text)) {
        TagStore::FreeList(list);
        return Fail("asset tag text outside the file");
      }
      if (text) list->tags[list->count++] = Enter(text);
    }
    PutList(key, list);
    return true;
  }
};

}  // namespace

void TagStore_Reset() {
  Store() = std::make_unique<TagStore>();
}

bool TagStore_Load(std::span<const uint8_t> image, size_t chunkOffset, uint32_t chunkSize,
                   std::string* damage) {
  TagStore_Reset();
  damage->clear();
  if (chunkOffset > image.size() || image.size() - chunkOffset < chunkSize)
    return (*damage = "chunk runs past the file", false);
  ChunkReader r{image.subspan(0, chunkOffset + chunkSize), damage};
  int32_t version, tagCount, assetCount;
  if (chunkSize < 8 || !r.Word(chunkOffset, &version) || !r.Word(chunkOffset + 4, &tagCount))
    return r.Fail("too short for its header");
  if (version != kTagsVersion) {
    DebugConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", version, kTagsVersion);
    return false;
  }
  if (tagCount < 0 || (chunkSize - 8) / 4 < static_cast<uint32_t>(tagCount) + 1u)
    return r.Fail("tag count " + std::to_string(tagCount) + " runs past the chunk");
  // Texts and records may lie anywhere in the file, not just in the chunk.
  r.image = image;
  for (int32_t i = 0; i < tagCount; ++i) {
    const char* text;
    if (!r.TextAt(chunkOffset + 8 + 4 * static_cast<size_t>(i), &text))
      return r.Fail("tag text outside the file");
    if (text) Enter(text);
  }
  size_t countAt = chunkOffset + 8 + 4 * static_cast<size_t>(tagCount);
  if (!r.Word(countAt, &assetCount)) return r.Fail("asset count outside the chunk");
  if (assetCount < 0 || (chunkOffset + chunkSize - countAt - 4) / 4 < static_cast<size_t>(assetCount))
    return r.Fail("asset count " + std::to_string(assetCount) + " runs past the chunk");
  for (int32_t i = 0; i < assetCount; ++i) {
    int32_t offset;
    if (!r.Word(countAt + 4 + 4 * static_cast<size_t>(i), &offset))
      return r.Fail("asset table outside the chunk");
    if (!r.Record(static_cast<uint32_t>(offset))) return false;
  }
  return true;
}

int32_t TagStore_FindTags(const char** texts, int32_t n, bool add) {
  int32_t m = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char* text = texts[i];
    if (!text || !*text) continue;
    const char** known = Store()->tags.FindValue(text);
    if (known)
      texts[m++] = *known;
    else if (add)
      texts[m++] = Enter(text);
  }
  return m;
}

bool TagStore_AddTags(int32_t index, int32_t type, const char** texts, int32_t n) {
  if (index < 0) return false;
  AssetTagList* list = ListOf(index, type);
  if (!list) {
    list = NewList(0);
    PutList(Asset_Key(type, index), list);
  }
  int32_t m = TagStore_FindTags(texts, n, true);
  if (list->count + m > list->capacity) {
    int32_t capacity = list->count + m;
    auto* grown = static_cast<const char**>(KK_MALLOC(sizeof(const char*) * static_cast<size_t>(capacity)));
    if (list->count) std::memcpy(grown, list->tags, sizeof(const char*) * static_cast<size_t>(list->count));
    KK_FREE(list->tags);
    list->tags = grown;
    list->capacity = capacity;
  }
  bool added = false;
  for (int32_t i = 0; i < m; ++i) {
    if (ListHolds(list, texts[i])) continue;
    list->tags[list->count++] = texts[i];
    added = true;
  }
  return added;
}

// A removed entry's place is taken by the list's last entry.
bool TagStore_RemoveTags(int32_t index, int32_t type, const char** texts, int32_t n) {
  AssetTagList* list = ListOf(index, type);
  if (!list) return false;
  int32_t m = TagStore_FindTags(texts, n, false);
  bool removed = false;
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < list->count; ++j) {
      if (list->tags[j] != texts[i]) continue;
      list->tags[j] = list->tags[--list->count];
      removed = true;
      break;
    }
  }
  return removed;
}

bool TagStore_ClearTags(int32_t index, int32_t type) {
  AssetTagList* list = ListOf(index, type);
  if (!list) return false;
  list->count = 0;
  return true;
}

AssetTagList* TagStore_GetTags(int32_t index, int32_t type) {
  return ListOf(index, type);
}

bool TagStore_HasTags(int32_t index, int32_t type, const char** texts, int32_t n, bool all) {
  AssetTagList* list = ListOf(index, type);
  if (!list) return false;
  int32_t m = TagStore_FindTags(texts, n, false);
  if (all) {
    if (m < n) return false;
    for (int32_t i = 0; i < m; ++i)
      if (!ListHolds(list, texts[i])) return false;
    return true;
  }
  for (int32_t i = 0; i < m; ++i)
    if (ListHolds(list, texts[i])) return true;
  return false;
}

namespace {

// Calls f(key) for each asset list holding one of the known texts.
template <typename F>
void ForEachTagged(const char** texts, int32_t n, F&& f) {
  int32_t m = TagStore_FindTags(texts, n, false);
  if (m == 0) return;
  Store()->assets.ForEach([&](AssetTable::Element& e) {
    for (int32_t i = 0; i < m; ++i) {
      if (!ListHolds(e.value, texts[i])) continue;
      f(e.key);
      return;
    }
  });
}

}  // namespace

std::vector<int32_t> TagStore_GetAssetIdsWithTags(const char** texts, int32_t n, int32_t type) {
  std::vector<int32_t> out;
  out.reserve(256);
  ForEachTagged(texts, n, [&](int32_t key) {
    if (type == -1 || (static_cast<uint32_t>(key) >> 24) == static_cast<uint32_t>(type))
      out.push_back(key & 0xFFFFFF);
  });
  return out;
}

std::vector<const char*> TagStore_GetAssetsWithTags(const char** texts, int32_t n) {
  std::vector<const char*> out;
  out.reserve(256);
  ForEachTagged(texts, n, [&](int32_t key) {
    if (const char* name =
            Asset_GetName(key & 0xFFFFFF, static_cast<int32_t>(static_cast<uint32_t>(key) >> 24)))
      out.push_back(name);
  });
  return out;
}
