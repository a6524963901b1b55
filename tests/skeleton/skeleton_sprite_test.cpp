// Skeleton sprites from the sprite chunk: the scrambled block, its pages,
// damaged blocks.
#include <cstring>

#include "skeleton_fixture.h"

namespace skeletontest {
namespace {

TEST_F(SkeletonTest, BlockRoundTripAndPageTextures) {
  CSprite* s = LoadRig();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->skeleton, nullptr);
  EXPECT_EQ(s->type, SPRITE_TYPE_SKELETON);
  EXPECT_EQ(s->frameCount, kSkeletonFrameCount);
  const CSkeletonSprite& k = *s->skeleton;
  EXPECT_TRUE(k.IsLoaded());
  EXPECT_FALSE(k.IsPremultiplied());
  EXPECT_EQ(k.data->bones.size(), 4u);
  ASSERT_EQ(k.GetAtlasPageCount(), 2);
  // Pages show the sprite's page entries, whose texture numbers they report.
  EXPECT_EQ(k.GetAtlasPageTexture(0), 7);
  EXPECT_EQ(k.GetAtlasPageTexture(1), 9);
  EXPECT_EQ(k.GetAtlasPageTexture(5), 7);
  EXPECT_EQ(k.GetAtlasPageTexture(-1), 7);
  // Page sizes come from the page records.
  EXPECT_EQ(k.atlas->Pages()[1]->width, 32);
  EXPECT_EQ(k.GetSlotAttachmentNames("head"), (std::vector<std::string>{"head"}));
  EXPECT_TRUE(k.GetSlotAttachmentNames("nothing").empty());

  // The image is never written: a second read of it reads the same.
  std::string error;
  ASSERT_TRUE(image_.Load(2, &error)) << error;
  ASSERT_NE(Sprite_Get(0)->skeleton, nullptr);
  EXPECT_TRUE(Sprite_Get(0)->skeleton->IsLoaded());
}

TEST_F(SkeletonTest, MorePagesThanRecordsTakeTheLastRecord) {
  datafile::SpriteDef d = SkeletonDef(3, rig_fixture::AtlasText() + "page b.png 8 8\npage c.png 8 8\n");
  d.skeleton->pages = {{64, 64}, {16, 16}};
  CSprite* s = LoadRig(d);
  ASSERT_TRUE(s && s->skeleton);
  ASSERT_EQ(s->skeleton->GetAtlasPageCount(), 3);
  EXPECT_EQ(s->skeleton->atlas->Pages()[2]->width, 16);
}

TEST_F(SkeletonTest, OlderBlockVersionsTakeTheFirstPageEntry) {
  datafile::SpriteDef d = SkeletonDef(1, rig_fixture::AtlasText());
  d.skeleton->pages = {{48, 40}};
  CSprite* s = LoadRig(d);
  ASSERT_TRUE(s && s->skeleton);
  EXPECT_EQ(s->skeleton->GetAtlasPageTexture(0), 7);
  EXPECT_EQ(s->skeleton->atlas->Pages()[0]->height, 40);
}

// Each damaged block leaves the sprite a skeleton sprite without skeleton
// data (the sanitizers see that nothing leaks).
TEST_F(SkeletonTest, DamagedBlocks) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>& bytes, size_t block);
  } cases[] = {
      {"rig length past the block",
       [](std::vector<uint8_t>& b, size_t at) { std::memset(&b[at + 8], 0x7F, 4); }},
      {"negative atlas length",
       [](std::vector<uint8_t>& b, size_t at) { std::memset(&b[at + 12], 0xFF, 4); }},
      {"version 4", [](std::vector<uint8_t>& b, size_t at) { b[at] = 4; }},
      {"page count past the page entries", [](std::vector<uint8_t>& b, size_t at) { b[at + 16] = 3; }},
      {"rig without a terminator",
       [](std::vector<uint8_t>& b, size_t at) {
         int32_t n = 0;
         std::memcpy(&n, &b[at + 8], 4);
         // The last rig byte (the zero) becomes a blank, still scrambled the same way.
         uint8_t key = 0x5B;
         for (int32_t i = 0; i < n - 1; ++i) key = uint8_t(key * (key + 1));
         b[at + 20 + size_t(n) - 1] = uint8_t(' ' + key);
       }},
      {"damaged atlas",
       [](std::vector<uint8_t>& b, size_t at) {
         int32_t n = 0;
         std::memcpy(&n, &b[at + 8], 4);
         b[at + 20 + size_t(n)] ^= 0x40;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spritetest::SpriteImage img = WriteSkeletonSprite(SkeletonDef());
    // The block starts after the two page-entry offsets of the entry.
    const char* version3 = "\x03\x00\x00\x00\x00\x00\x00\x00";
    auto it = std::search(img.bytes.begin() + long(img.chunk), img.bytes.end(), version3, version3 + 8);
    ASSERT_NE(it, img.bytes.end());
    c.damage(img.bytes, size_t(it - img.bytes.begin()));
    std::string error;
    ASSERT_TRUE(img.Load(2, &error)) << error;
    CSprite* s = Sprite_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, SPRITE_TYPE_SKELETON);
    EXPECT_EQ(s->skeleton, nullptr);
  }
}

}  // namespace
}  // namespace skeletontest
