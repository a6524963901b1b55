// Backgrounds and tilesets: the BGND reader in both layouts, lookups, and the
// own texture and page entry of a background built from pixels.
#include "draw/graphics/background.h"

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/images/bitmap32.h"
#include "shell/writer/assets/background_chunk.h"
#include "shell/writer/assets/texture_chunks.h"
#include "texture_test_fixture.h"

namespace {

using datafile::BackgroundDef;
using datafile::DataWriter;

// A data file holding one 24 x 8 page entry and the given backgrounds (each
// without a page entry unless `withPage`).
struct Fixture {
  std::vector<uint8_t> image;
  size_t chunk = 0;
  uint32_t size = 0;
  bool Load(bool newerFormat, std::string* error = nullptr) {
    return Background_Load(image.data(), image.size(), chunk, size, newerFormat, error);
  }
};

Fixture Build(std::vector<std::optional<BackgroundDef>> backgrounds, bool newerFormat, bool withPage = true) {
  DataWriter w;
  datafile::TexturePageEntry page;
  page.w = page.crop_width = page.original_width = 24;
  page.h = page.crop_height = page.original_height = 8;
  auto labels = datafile::WriteTPAG(w, std::vector<datafile::TexturePageEntry>{page});
  if (withPage) {
    for (auto& b : backgrounds) {
      if (b) b->entry = labels[0];
    }
  }
  datafile::WriteBGND(w, backgrounds, newerFormat);
  Fixture f;
  f.image = w.Finish();
  const auto c = datafile::FindChunk(f.image, "BGND");
  f.chunk = c->data;
  f.size = c->size;
  return f;
}

BackgroundDef Tileset(const std::string& name) {
  BackgroundDef b;
  b.name = name;
  b.preload = true;
  b.tileWidth = 8;
  b.tileHeight = 4;
  b.separatorX = 1;
  b.separatorY = 2;
  b.columns = 3;
  b.framesPerTile = 2;
  b.tileCount = 3;
  b.collisionSprite = 5;
  b.frameLength = 100000;
  b.frames = {0, 1, 1, 2, 2, 0};
  return b;
}

class BackgroundTest : public ::testing::Test {
 protected:
  void TearDown() override { Background_Clear(); }
};

TEST_F(BackgroundTest, NewerLayoutReadsTilesetWordsAndFrames) {
  Fixture f = Build({Tileset("tiles"), std::nullopt}, true);
  ASSERT_TRUE(f.Load(true));
  ASSERT_EQ(Background_Count(), 2);
  const CBackground* b = Background_Get(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetWidth(), 24);
  EXPECT_EQ(b->GetHeight(), 8);
  EXPECT_TRUE(b->preload);
  EXPECT_FALSE(b->transparent);
  const int32_t words[] = {
      b->tileWidth,  b->tileHeight, b->tileHorizontalSeparator, b->tileVerticalSeparator, b->tileColumns,
      b->frameCount, b->tileCount,  b->collisionSprite};
  const int32_t expected[] = {8, 4, 1, 2, 3, 2, 3, 5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], expected[i]) << i;
  EXPECT_EQ(b->frameLength / 1000, 100);
  // Tile t at step k shows frames[t * frameCount + k mod frameCount].
  EXPECT_EQ(b->FrameOf(1, 0), 1u);
  EXPECT_EQ(b->FrameOf(1, 3), 2u);
  EXPECT_EQ(b->FrameOf(2, 1), 0u);
  EXPECT_NE(b->GetTPE(), -1);
  EXPECT_FALSE(Background_Exists(1));
  EXPECT_FALSE(Background_Exists(2));
  EXPECT_STREQ(Background_GetName(0), "tiles");
  EXPECT_STREQ(Background_GetName(1), "<undefined>");
  EXPECT_STREQ(Background_GetName(-1), "<undefined>");
}

TEST_F(BackgroundTest, OlderLayoutsCarryNoTilesetWords) {
  BackgroundDef versionOne = Tileset("one");
  versionOne.tilesetVersion = 1;
  struct Case {
    const char* name;
    BackgroundDef def;
    bool newerFormat;
  };
  const Case cases[] = {{"header of the older format", Tileset("old"), false},
                        {"entry version 1", versionOne, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f = Build({c.def}, c.newerFormat);
    ASSERT_TRUE(f.Load(c.newerFormat));
    const CBackground* b = Background_Get(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->frameCount, 0);
    EXPECT_EQ(b->tileCount, 0);
    EXPECT_EQ(b->collisionSprite, -1);
    EXPECT_EQ(b->frames, nullptr);
    EXPECT_EQ(b->GetWidth(), 24);
  }
}

TEST_F(BackgroundTest, FindGivesTheFirstOfEqualNamesAndAPagelessEntryIsEmpty) {
  BackgroundDef a;
  a.name = "same";
  Fixture f = Build({std::nullopt, a, a}, false, false);
  ASSERT_TRUE(f.Load(false));
  EXPECT_EQ(Background_Find("same"), 1);
  EXPECT_EQ(Background_Find("other"), -1);
  EXPECT_EQ(Background_Get(1)->GetWidth(), 0);
  EXPECT_EQ(Background_Get(1)->GetTPE(), -1);
}

TEST_F(BackgroundTest, EntriesRunningPastTheChunkAreRefused) {
  Fixture good = Build({Tileset("tiles")}, true);
  struct Case {
    const char* name;
    std::function<void(Fixture&)> damage;
  };
  const Case cases[] = {
      // The tile count is the word at entry offset 48.
      {"frame table",
       [](Fixture& f) {
         uint32_t entry;
         std::memcpy(&entry, &f.image[f.chunk + 4], 4);
         f.image[entry + 48] = 200;
       }},
      {"entry offset", [](Fixture& f) { f.image[f.chunk + 4 + 1] = 0x7F; }},
      {"count", [](Fixture& f) { f.image[f.chunk] = 0xFF; }},
      {"short chunk", [](Fixture& f) { f.size = 30; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f = good;
    c.damage(f);
    std::string error;
    EXPECT_FALSE(f.Load(true, &error));
    EXPECT_NE(error, "");
    EXPECT_EQ(Background_Count(), 0);
  }
}

class BitmapBackgroundTest : public gfxtest::TextureTest {
 protected:
  void TearDown() override {
    background_.reset();
    TextureTest::TearDown();
  }
  std::unique_ptr<CBackground> background_;
};

TEST_F(BitmapBackgroundTest, OwnTextureAndPageEntryDrawThePixels) {
  background_ = std::make_unique<CBackground>();
  auto* bitmap = new CBitmap32();
  bitmap->InitFilled(4, 2, 0x00FF00);
  background_->SetBitmap(bitmap);
  background_->CreateTexture();
  background_->BuildTPE();
  ASSERT_GE(background_->texture, 0);
  ASSERT_NE(background_->tpe, nullptr);
  EXPECT_TRUE(background_->ownsTPE);
  EXPECT_EQ(background_->tpe->original_width, 4);
  EXPECT_EQ(background_->tpe->texture, background_->texture);
  EXPECT_TRUE(TPageEntry_IsLive(background_->tpe));
  // The part 1..3 x 0..2, doubled, at (10, 10).
  background_->DrawGeneral(1, 0, 2, 2, 10, 10, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
  ExpectSamples({{10, 10, gfxtest::kGreen},
                 {13, 13, gfxtest::kGreen},
                 {14, 10, gfxtest::kBlack},
                 {9, 9, gfxtest::kBlack}});
  const TPageEntry* entry = background_->tpe;
  background_->Clear();
  EXPECT_FALSE(TPageEntry_IsLive(entry));
  EXPECT_EQ(background_->texture, -1);
}

}  // namespace
