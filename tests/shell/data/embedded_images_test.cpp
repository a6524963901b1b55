// The EMBI chunk: written by the writer, read by the graphics module against
// the file's page entries; other versions and offsets outside the file are
// refused.
#include "gfx/images/embedded_images.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/images/texture_page.h"
#include "shell/writer/assets/texture_chunks.h"
#include "writer_fixture.h"

namespace {

using namespace datafile;

struct EmbiFile {
  std::vector<uint8_t> image;
  ImageChunk tpag, embi;
};

EmbiFile WriteEmbi() {
  DataWriter w;
  const std::vector<TexturePageEntry> entries = {{1, 2, 3, 4, 0, 0, 3, 4, 3, 4, 0},
                                                 {5, 6, 7, 8, 0, 0, 7, 8, 7, 8, 0}};
  const std::vector<DataWriter::Label> labels = WriteTPAG(w, entries);
  const std::vector<EmbeddedImageDef> images = {
      {"logo", labels[0]}, {"my_fallbacktexture_a", labels[1]}, {"", DataWriter::kNoLabel}};
  WriteEMBI(w, images);
  EmbiFile f;
  f.image = w.Finish();
  f.tpag = *FindChunk(f.image, "TPAG");
  f.embi = *FindChunk(f.image, "EMBI");
  return f;
}

class EmbeddedImages : public testing::Test {
 protected:
  void TearDown() override {
    EmbeddedImage_Clear();
    TPageEntry_ForgetAll();
  }
};

TEST_F(EmbeddedImages, FindsByNameOrPartAndRemembersTheFallback) {
  EmbiFile f = WriteEmbi();
  std::string error;
  ASSERT_TRUE(TPageEntry_RegisterList(f.image.data(), f.image.size(), f.tpag.data, f.tpag.size, &error))
      << error;
  ASSERT_TRUE(EMBI_Load(f.image.data(), f.image.size(), f.embi.data, f.embi.size));
  EXPECT_EQ(EmbeddedImage_Count(), 3);
  const EmbeddedImage* logo = EmbeddedImage_Find("logo", false);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->entry->x, 1);
  EXPECT_EQ(logo->entry->crop_height, 4);
  EXPECT_EQ(EmbeddedImage_Find("log", false), nullptr);
  EXPECT_EQ(EmbeddedImage_Find("log", true), logo);
  const EmbeddedImage* fallback = EmbeddedImage_FindFallback();
  ASSERT_NE(fallback, nullptr);
  EXPECT_STREQ(fallback->name, "my_fallbacktexture_a");
  EXPECT_EQ(EmbeddedImage_Fallback(), fallback);
  // The third image has neither name nor entry.
  EXPECT_EQ(EmbeddedImage_Find("", true), logo);

  // Entries from the file are the only page entries a texture value may name.
  TextureHandleRef ref;
  EXPECT_TRUE(TextureHandle_Resolve(TextureHandle_FromEntry(fallback->entry), 2, &ref));
  EXPECT_EQ(ref.entry, fallback->entry);
  EXPECT_TRUE(TextureHandle_Resolve(1, 2, &ref));
  EXPECT_EQ(ref.id, 1);
  EXPECT_EQ(ref.entry, nullptr);
  TPageEntry stray{};
  for (int64_t bad :
       {int64_t{-1}, int64_t{2}, TextureHandle_FromEntry(&stray), TextureHandle_FromEntry(logo->entry) + 1}) {
    EXPECT_FALSE(TextureHandle_Resolve(bad, 2, &ref)) << bad;
  }
}

TEST_F(EmbeddedImages, RefusesOtherVersionsAndOffsetsOutsideTheFile) {
  struct Case {
    const char* name;
    size_t at;  // from the chunk's data
    uint32_t value;
  } cases[] = {
      {"version 2", 0, 2},
      {"count past the chunk", 4, 100},
      {"name outside the file", 8, 0x7FFFFFF0},
      {"entry outside the file", 12, 0x7FFFFFF0},
      {"entry cut by the file's end", 12, 0},  // patched below to the last bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmbiFile f = WriteEmbi();
    uint32_t value = c.value != 0 ? c.value : static_cast<uint32_t>(f.image.size() - 10);
    std::memcpy(f.image.data() + f.embi.data + c.at, &value, 4);
    EXPECT_FALSE(EMBI_Load(f.image.data(), f.image.size(), f.embi.data, f.embi.size));
    EXPECT_EQ(EmbeddedImage_Count(), 0);
  }
}

}  // namespace
