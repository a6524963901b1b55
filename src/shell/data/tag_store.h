#pragma once
// Text tags on assets. Every tag text is entered once into the tag table and
// every asset's list points at those stored copies, so tags compare by the
// identity of their text. An asset is named by its type and index, keyed as
// (type << 24) | (index & 0xFFFFFF).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct AssetTagList {
  int32_t count;
  int32_t capacity;
  const char** tags;
};

constexpr int32_t kTagsVersion = 1;

inline int32_t Asset_Key(int32_t type, int32_t index) {
  return static_cast<int32_t>((static_cast<uint32_t>(type) << 24) |
                              (static_cast<uint32_t>(index) & 0xFFFFFFu));
}

// Replaces the store with new, empty tables.
void TagStore_Reset();
// Reads the TAGS chunk (its bytes inside the whole image, offsets counted
// from the image's start). Another version writes its console message and
// gives false with no damage; offsets or counts outside the chunk or image
// give false with the damage described.
bool TagStore_Load(std::span<const uint8_t> image, size_t chunkOffset, uint32_t chunkSize,
                   std::string* damage);

// Replaces the n texts in place by the stored copies of the known ones and
// returns how many remain; with add, unknown non-empty texts are entered.
int32_t TagStore_FindTags(const char** texts, int32_t n, bool add);
bool TagStore_AddTags(int32_t index, int32_t type, const char** texts, int32_t n);
bool TagStore_RemoveTags(int32_t index, int32_t type, const char** texts, int32_t n);
bool TagStore_ClearTags(int32_t index, int32_t type);
AssetTagList* TagStore_GetTags(int32_t index, int32_t type);
bool TagStore_HasTags(int32_t index, int32_t type, const char** texts, int32_t n, bool all);
// Indices of the assets of the type (-1: any) holding at least one of the
// texts, in the asset table's slot order.
std::vector<int32_t> TagStore_GetAssetIdsWithTags(const char** texts, int32_t n, int32_t type);
// Names of every asset holding at least one of the texts; nameless ones skipped.
std::vector<const char*> TagStore_GetAssetsWithTags(const char** texts, int32_t n);
