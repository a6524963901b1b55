#include "gfx/images/texture_page.h"

#include <cstring>
#include <initializer_list>
#include <unordered_set>

#include "gfx/images/image_decode.h"

namespace {

std::unordered_set<const TPageEntry*>& Live() {
  static auto* live = new std::unordered_set<const TPageEntry*>;  // lives to exit
  return *live;
}

}  // namespace

void TPageEntry_Register(const TPageEntry* entry) {
  if (entry != nullptr) Live().insert(entry);
}

void TPageEntry_Unregister(const TPageEntry* entry) {
  Live().erase(entry);
}

bool TPageEntry_IsLive(const TPageEntry* entry) {
  return entry != nullptr && Live().count(entry) != 0;
}

void TPageEntry_ForgetAll() {
  Live().clear();
}

const char* TPageEntry_Flaw(const TPageEntry& e) {
  for (int16_t v : {e.x, e.y, e.w, e.h, e.x_offset, e.y_offset, e.crop_width, e.crop_height, e.original_width,
                    e.original_height})
    if (v < 0) return "a negative position or size";
  if (e.x + e.w > kImageMaxSide || e.y + e.h > kImageMaxSide) return "a rectangle larger than any page";
  if (e.x_offset + e.crop_width > e.original_width || e.y_offset + e.crop_height > e.original_height)
    return "a crop outside its frame";
  // Read back, the frame is made at the page's scale.
  const int64_t limit = kImageMaxSide;
  if ((e.w > 0 && int64_t{e.original_width} * e.crop_width > limit * e.w) ||
      (e.h > 0 && int64_t{e.original_height} * e.crop_height > limit * e.h))
    return "a frame too large at its page's scale";
  return nullptr;
}

bool TPageEntry_FromFile(const uint8_t* file, size_t fileSize, size_t offset, const TPageEntry** out,
                         const char** why) {
  *out = nullptr;
  if (offset == 0) return true;
  if (offset > fileSize || fileSize - offset < sizeof(TPageEntry) || (offset & 1) != 0) {
    *why = "it lies outside the file or off a 2-byte boundary";
    return false;
  }
  const auto* entry = reinterpret_cast<const TPageEntry*>(file + offset);
  if ((*why = TPageEntry_Flaw(*entry)) != nullptr) return false;
  *out = entry;
  return true;
}

bool TPageEntry_RegisterList(const uint8_t* file, size_t fileSize, size_t listOffset, size_t listSize,
                             std::string* why) {
  uint32_t count = 0;
  if (listSize < 4 || listOffset > fileSize || fileSize - listOffset < listSize) {
    *why = "the entry list runs past the file";
    return false;
  }
  std::memcpy(&count, file + listOffset, 4);
  if (count > (listSize - 4) / 4) {
    *why = "the entry list runs past the chunk";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    std::memcpy(&at, file + listOffset + 4 + 4 * size_t{i}, 4);
    const TPageEntry* entry = nullptr;
    const char* flaw = "it lies outside the file";
    if (at == 0 || !TPageEntry_FromFile(file, fileSize, at, &entry, &flaw)) {
      *why = "texture-page entry " + std::to_string(i) + " cannot be used: " + flaw;
      return false;
    }
    TPageEntry_Register(entry);
  }
  return true;
}

bool TextureHandle_Resolve(int64_t handle, int tableCount, TextureHandleRef* out) {
  *out = {};
  if (handle >= 0 && handle < tableCount) {
    out->id = static_cast<int>(handle);
    return true;
  }
  const auto* entry = reinterpret_cast<const TPageEntry*>(static_cast<intptr_t>(handle));
  if (handle <= 0 || !TPageEntry_IsLive(entry)) return false;
  out->entry = entry;
  out->id = entry->texture;
  return true;
}
