#include "gfx/texture_page.h"

#include <cstring>
#include <unordered_set>

namespace {

std::unordered_set<const TPageEntry*>& Live() {
  static auto* live = new std::unordered_set<const TPageEntry*>;  // lives to exit
  return *live;
}

}  // namespace

void TPageEntry_Register(const TPageEntry* entry) {
  if (entry != nullptr) Live().insert(entry);
}

void TPageEntry_Unregister(const TPageEntry* entry) { Live().erase(entry); }

bool TPageEntry_IsLive(const TPageEntry* entry) { return entry != nullptr && Live().count(entry) != 0; }

void TPageEntry_ForgetAll() { Live().clear(); }

bool TPageEntry_RegisterList(const uint8_t* file, size_t fileSize, size_t listOffset, size_t listSize) {
  uint32_t count = 0;
  if (listSize < 4 || listOffset > fileSize || fileSize - listOffset < listSize) return false;
  std::memcpy(&count, file + listOffset, 4);
  if (count > (listSize - 4) / 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    std::memcpy(&at, file + listOffset + 4 + 4 * size_t{i}, 4);
    if (at == 0 || at > fileSize || fileSize - at < sizeof(TPageEntry) || (at & 1) != 0) return false;
    TPageEntry_Register(reinterpret_cast<const TPageEntry*>(file + at));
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
