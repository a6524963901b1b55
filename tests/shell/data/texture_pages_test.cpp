// The texture-page chunk: its page records, a texture per page through the
// texture table, the page entries rewritten to texture ids, and records or
// data that leave the file refused.
#include "shell/data/texture_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_page.h"
#include "shell/writer/assets/texture_chunks.h"

namespace {

using namespace datafile;

std::string g_console;

// A 2 x 2 image of white pixels in the RAW format.
std::vector<uint8_t> RawImage() {
  std::vector<uint8_t> raw(16 + 2 * 2 * 4, 0xFF);
  std::memcpy(raw.data(), "RAW ", 4);
  const uint32_t header[3] = {2, 2, 0};
  std::memcpy(raw.data() + 4, header, sizeof header);
  return raw;
}

int LiveTextures() {
  int n = 0;
  for (int id = 0; id < GR_Texture_Count(); ++id) n += GR_Texture_Lookup(id) != nullptr;
  return n;
}

struct PagesFile {
  std::vector<uint8_t> image;
  ImageChunk tpag, txtr;
};

// Pages 0 (in the file) and 1 (outside it); entries naming pages 1, 0 and 7
// (no such page).
PagesFile WritePages(std::vector<uint8_t> firstImage = {0xAB, 0xCD, 0xEF}) {
  DataWriter w;
  std::vector<TexturePageEntry> entries(3);
  entries[0].texture = 1;
  entries[1].texture = 0;
  entries[2].texture = 7;
  WriteTPAG(w, entries);
  std::vector<TextureDef> pages(2);
  pages[0] = {1, 5, 0, 0, 2, std::move(firstImage)};
  pages[1] = {0, 0, 128, 64, 3, {}};
  WriteTXTR(w, pages);
  PagesFile f;
  f.image = w.Finish();
  f.tpag = *FindChunk(f.image, "TPAG");
  f.txtr = *FindChunk(f.image, "TXTR");
  return f;
}

int16_t EntryTexture(const PagesFile& f, int entry) {
  uint32_t at = 0;
  std::memcpy(&at, f.image.data() + f.tpag.data + 4 + 4 * entry, 4);
  int16_t texture = 0;
  std::memcpy(&texture, f.image.data() + at + 20, 2);
  return texture;
}

class TexturePages : public ::testing::Test {
 protected:
  void SetUp() override {
    g_console.clear();
    Console_SetOutputCallback([](const char* text) { g_console += text; });
  }
  void TearDown() override {
    Console_SetOutputCallback(nullptr);
    for (int32_t id : TexturePage_Ids()) GR_Texture_Free(id);
    TexturePage_Ids().clear();
  }
};

TEST_F(TexturePages, ReadsEachPagesRecord) {
  PagesFile f = WritePages();
  std::vector<TexturePageRecord> records;
  std::string error;
  ASSERT_TRUE(TXTR_ReadRecords(f.image, f.txtr.data, f.txtr.size, &records, &error)) << error;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].flags, 1u);
  EXPECT_EQ(records[0].mipSetting, 5);
  EXPECT_EQ(records[0].dataSize, 3);
  EXPECT_EQ(records[0].group, 2);
  ASSERT_NE(records[0].dataOffset, 0u);
  EXPECT_EQ(f.image[records[0].dataOffset], 0xAB);
  EXPECT_EQ(records[1].dataOffset, 0u);  // sized from its record
  EXPECT_EQ(records[1].width, 128);
  EXPECT_EQ(records[1].height, 64);
}

TEST_F(TexturePages, RewritesTheEntriesToTheirPagesTextures) {
  PagesFile f = WritePages();
  std::vector<TexturePageRecord> records;
  std::string error;
  ASSERT_TRUE(TXTR_ReadRecords(f.image, f.txtr.data, f.txtr.size, &records, &error)) << error;
  ASSERT_TRUE(TXTR_RewriteEntries(f.image, f.tpag.data, {40, 41}, records, &error)) << error;
  EXPECT_EQ(EntryTexture(f, 0), 41);
  EXPECT_EQ(EntryTexture(f, 1), 40);
  EXPECT_EQ(EntryTexture(f, 2), 7);  // no such page: kept, and said
  EXPECT_NE(g_console.find("what!!!!\n"), std::string::npos);
}

// Loading makes the pages' textures in the texture table: the image in the
// file decoded, the page outside it sized from its record.
TEST_F(TexturePages, LoadingMakesATexturePerPageAndRewritesTheEntries) {
  PagesFile f = WritePages(RawImage());
  // As the runner has it: stored data inside the game image stays the file's.
  GR_Texture_SetGameDataImage(f.image.data(), f.image.size());
  std::string error;
  ASSERT_TRUE(TXTR_Load(f.image, f.txtr.data, f.txtr.size, f.tpag.data, &error)) << error;
  const std::vector<int32_t> ids = TexturePage_Ids();
  ASSERT_EQ(ids.size(), 2u);
  const TextureEntry* inside = GR_Texture_Lookup(ids[0]);
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(inside->texture, nullptr);
  EXPECT_EQ(inside->width, 2);
  EXPECT_EQ(inside->dataFilePage, 0);
  const TextureEntry* outside = GR_Texture_Lookup(ids[1]);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->texture, nullptr);
  EXPECT_EQ(outside->width, 128);
  EXPECT_EQ(outside->groupIndex, 3);
  EXPECT_EQ(EntryTexture(f, 0), ids[1]);
  EXPECT_EQ(EntryTexture(f, 1), ids[0]);
  EXPECT_EQ(EntryTexture(f, 2), 7);
  for (int32_t id : ids) GR_Texture_Free(id);
  TexturePage_Ids().clear();
  GR_Texture_SetGameDataImage(nullptr, 0);
}

// Entries are checked as the TPAG list is read, and against the size of a
// page the file gives; a bad one names itself and fails the chunk.
TEST_F(TexturePages, UnusableEntriesFailTheChunk) {
  struct Case {
    const char* name;
    TexturePageEntry entry;  // x y w h xo yo cw ch ow oh page
    const char* error;       // empty: reads
  } cases[] = {
      {"inside page 1", {100, 60, 28, 4, 0, 0, 28, 4, 28, 4, 1}, ""},
      {"offsets before the frame",
       {0, 0, 4, 4, -3, -2, 4, 4, 4, 4, 1},
       "texture-page entry 1 cannot be used"},
      {"crop past its frame", {0, 0, 4, 4, 0, 1, 4, 4, 4, 4, 1}, "texture-page entry 1 cannot be used"},
      {"extreme crop",
       {0, 0, 1, 1, 0, 0, 32767, 32767, 32767, 32767, 1},
       "texture-page entry 1 cannot be used"},
      {"past the right of page 1",
       {100, 0, 29, 4, 0, 0, 29, 4, 29, 4, 1},
       "texture-page entry 1 lies outside page 1"},
      {"past the bottom of page 1",
       {0, 61, 4, 4, 0, 0, 4, 4, 4, 4, 1},
       "texture-page entry 1 lies outside page 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataWriter w;
    std::vector<TexturePageEntry> entries(2);
    entries[1] = c.entry;
    WriteTPAG(w, entries);
    std::vector<TextureDef> pages(2);
    pages[1] = {0, 0, 128, 64, 3, {}};
    WriteTXTR(w, pages);
    std::vector<uint8_t> image = w.Finish();
    const ImageChunk tpag = *FindChunk(image, "TPAG"), txtr = *FindChunk(image, "TXTR");
    std::string error;
    bool read = TPageEntry_RegisterList(image.data(), image.size(), tpag.data, tpag.size, &error) &&
                TXTR_Load(image, txtr.data, txtr.size, tpag.data, &error);
    EXPECT_EQ(read, *c.error == 0) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    TPageEntry_ForgetAll();
    for (int32_t id : TexturePage_Ids()) GR_Texture_Free(id);
    TexturePage_Ids().clear();
  }
}

struct DamageCase {
  const char* name;
  size_t (*where)(const PagesFile& f);  // offset of the word to overwrite
  uint32_t value;
};

size_t Count(const PagesFile& f) {
  return f.txtr.data;
}
size_t FirstRecordOffset(const PagesFile& f) {
  return f.txtr.data + 4;
}
size_t FirstRecordDataSize(const PagesFile& f) {
  uint32_t at = 0;
  std::memcpy(&at, f.image.data() + f.txtr.data + 4, 4);
  return at + 8;
}
size_t FirstRecordDataOffset(const PagesFile& f) {
  return FirstRecordDataSize(f) + 16;
}

TEST_F(TexturePages, RecordsOrDataOutsideTheFileFailTheChunk) {
  const DamageCase cases[] = {
      {"count past the chunk", Count, 1000},
      {"record outside the file", FirstRecordOffset, 0xFFFFFF00u},
      {"data size past the end", FirstRecordDataSize, 0x7FFFFFFF},
      {"negative data size", FirstRecordDataSize, 0xFFFFFFFFu},
      {"data outside the file", FirstRecordDataOffset, 0xFFFFFFF0u},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    PagesFile f = WritePages();
    std::memcpy(f.image.data() + c.where(f), &c.value, 4);
    const int before = LiveTextures();
    std::string error;
    EXPECT_FALSE(TXTR_Load(f.image, f.txtr.data, f.txtr.size, f.tpag.data, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(LiveTextures(), before) << "no page made";
  }
}

}  // namespace

// The table's own creator keeps the page's number, group and mip setting; a
// page stored outside the file takes its size from the record until loaded.
TEST(TexturePageTextures, EntriesKeepThePageGroupMipsAndSize) {
  const TexturePageRecord external{0, 3, 0, 64, 32, 2, 0};
  const int32_t outside = TexturePage_CreateTexture(7, external, nullptr);
  const TextureEntry* e = GR_Texture_Lookup(outside);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->texture, nullptr);
  EXPECT_EQ(e->dataFilePage, 7);
  EXPECT_EQ(e->groupIndex, 2);
  EXPECT_EQ(e->mipSetting, 3);
  EXPECT_EQ(e->width, 64);
  EXPECT_EQ(e->height, 32);
  EXPECT_FLOAT_EQ(e->texelWidth, 1.0f / 64);

  std::vector<uint8_t> raw = RawImage();
  // Stored data inside the game image stays the file's.
  GR_Texture_SetGameDataImage(raw.data(), raw.size());
  const TexturePageRecord inside{1, 4, static_cast<int32_t>(raw.size()), 0, 0, 0, 1};
  const int32_t stored = TexturePage_CreateTexture(0, inside, raw.data());
  e = GR_Texture_Lookup(stored);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->texture, nullptr);
  EXPECT_EQ(e->width, 2);
  EXPECT_NE(e->texture->flags & kTexMipsWanted, 0u);

  const TexturePageRecord damaged{0, 0, 8, 0, 0, 0, 1};
  EXPECT_EQ(TexturePage_CreateTexture(1, damaged, raw.data()), -1);
  GR_Texture_Free(outside);
  GR_Texture_Free(stored);
  GR_Texture_SetGameDataImage(nullptr, 0);
}
