#include "shell/data/texture_pages.h"

#include <cstring>

#include "core/errors/console.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_page.h"
#include "shell/data/game_image.h"

namespace {

// Byte 20 of a texture-page entry: its page number, then its texture id.
constexpr size_t kEntryTextureField = 20;

}  // namespace

bool TXTR_ReadRecords(std::span<uint8_t> image, size_t chunkOffset, size_t chunkSize,
                      std::vector<TexturePageRecord>* out, std::string* error) {
  uint32_t count = 0;
  if (chunkSize < 4 || !Image_U32(image, chunkOffset, &count) || count > (chunkSize - 4) / 4) {
    *error = "the page list runs past the chunk";
    return false;
  }
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    Image_U32(image, chunkOffset + 4 + 4 * size_t{i}, &at);
    TexturePageRecord& r = (*out)[i];
    if (at == 0 || !Image_Fits(image, at, sizeof r)) {
      *error = "a page record lies outside the file";
      return false;
    }
    std::memcpy(&r, image.data() + at, sizeof r);
    if (r.dataOffset != 0 &&
        (r.dataSize < 0 || !Image_Fits(image, r.dataOffset, static_cast<size_t>(r.dataSize)))) {
      *error = "a page's image lies outside the file";
      return false;
    }
  }
  return true;
}

bool TXTR_RewriteEntries(std::span<uint8_t> image, size_t tpagList, const std::vector<int32_t>& ids,
                         const std::vector<TexturePageRecord>& records, std::string* error) {
  uint32_t count = 0;
  if (tpagList == 0 || !Image_U32(image, tpagList, &count)) return true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    if (!Image_U32(image, tpagList + 4 + 4 * size_t{i}, &at)) return true;
    if (!Image_Fits(image, at, sizeof(TPageEntry))) continue;
    TPageEntry entry;
    std::memcpy(&entry, image.data() + at, sizeof entry);
    const int16_t page = entry.texture;
    if (page < 0 || static_cast<size_t>(page) >= ids.size()) {
      DebugConsole->Output("what!!!!\n");
      continue;
    }
    const TexturePageRecord& r = records[static_cast<size_t>(page)];
    if ((r.width > 0 && entry.x + entry.w > r.width) || (r.height > 0 && entry.y + entry.h > r.height)) {
      *error = "texture-page entry " + std::to_string(i) + " lies outside page " + std::to_string(page);
      return false;
    }
    auto id = static_cast<int16_t>(ids[static_cast<size_t>(page)] & 0xFFFF);
    std::memcpy(image.data() + at + kEntryTextureField, &id, 2);
  }
  return true;
}

int32_t TexturePage_CreateTexture(int32_t page, const TexturePageRecord& record, const uint8_t* data) {
  const size_t size = data != nullptr ? static_cast<size_t>(record.dataSize) : 0;
  const int id = GR_Texture_CreateFromPage(data, size, (record.flags & 1) != 0);
  TextureEntry* e = GR_Texture_Lookup(id);
  if (e == nullptr) return -1;
  e->dataFilePage = page;
  e->groupIndex = record.group;
  e->mipSetting = record.mipSetting;
  if (e->texture == nullptr) {
    e->width = static_cast<int16_t>(record.width);
    e->height = static_cast<int16_t>(record.height);
    e->texelWidth = 1.0f / static_cast<float>(record.width > 0 ? record.width : 1);
    e->texelHeight = 1.0f / static_cast<float>(record.height > 0 ? record.height : 1);
  } else if (record.mipSetting != 0) {
    e->texture->flags |= kTexMipsWanted;
  }
  return id;
}

std::vector<int32_t>& TexturePage_Ids() {
  static std::vector<int32_t> ids;
  return ids;
}

bool TXTR_Load(std::span<uint8_t> image, size_t chunkOffset, size_t chunkSize, size_t tpagList,
               std::string* error) {
  std::vector<TexturePageRecord> records;
  if (!TXTR_ReadRecords(image, chunkOffset, chunkSize, &records, error)) return false;
  std::vector<int32_t>& ids = TexturePage_Ids();
  ids.assign(records.size(), -1);
  for (size_t i = 0; i < records.size(); ++i) {
    const TexturePageRecord& r = records[i];
    const uint8_t* data = r.dataOffset ? image.data() + r.dataOffset : nullptr;
    ids[i] = TexturePage_CreateTexture(static_cast<int32_t>(i), r, data);
    if (ids[i] < 0) {
      *error = "page " + std::to_string(i) + " could not be made into a texture";
      return false;
    }
  }
  if (!TXTR_RewriteEntries(image, tpagList, ids, records, error)) return false;
  // The groups list pages: now they name the pages' textures.
  TextureGroup_RemapTextureIds();
  TextureGroup_AssignTextures();
  return true;
}
