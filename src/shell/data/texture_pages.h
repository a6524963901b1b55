#pragma once
// The texture-page chunk (TXTR): one texture per page, made by the texture
// table, and the rewrite of every texture-page entry's page number (TPAG)
// into the texture id of its page.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One 28-byte page record.
struct TexturePageRecord {
  uint32_t flags;      // bit 0 passed to texture creation
  int32_t mipSetting;  // kept in the texture record; marks a loaded image's mips
  int32_t dataSize;
  int32_t width;  // of an image that is not in the file
  int32_t height;
  int32_t group;        // texture group index
  uint32_t dataOffset;  // 0: the image is not in the file
};
static_assert(sizeof(TexturePageRecord) == 28);

// The texture table's own creator: the page's texture with its page number,
// group and mip setting; a page outside the file takes the record's size.
int32_t TexturePage_CreateTexture(int32_t page, const TexturePageRecord& record, const uint8_t* data);

// The chunk's page records; false, with the reason, when a record or its
// data leaves the file.
bool TXTR_ReadRecords(std::span<uint8_t> image, size_t chunkOffset, size_t chunkSize,
                      std::vector<TexturePageRecord>* out, std::string* error);
// Rewrites the page number of each entry of the TPAG list (0 none) into the
// id of its page's texture. Entries naming a page that does not exist keep
// their number; an entry whose rectangle leaves a page of known size fails.
bool TXTR_RewriteEntries(std::span<uint8_t> image, size_t tpagList, const std::vector<int32_t>& ids,
                         const std::vector<TexturePageRecord>& records, std::string* error);

// Page index to texture id, as the last TXTR made it.
std::vector<int32_t>& TexturePage_Ids();

// Reads the chunk at chunkOffset; tpagList is the kept TPAG list (0 none):
// a texture per page through the texture table, the entries rewritten, and
// the texture groups completed. False, with the reason, when a record or its
// data leaves the file or a texture cannot be made.
bool TXTR_Load(std::span<uint8_t> image, size_t chunkOffset, size_t chunkSize, size_t tpagList,
               std::string* error);
