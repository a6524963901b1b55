// The sprite table and its chunk reader in every form, with damaged chunks.
#include <cstring>

#include "sprite_fixture.h"
#include "world/sprite_info.h"

namespace spritetest {
namespace {

using datafile::SpriteDef;

SpriteDef Def(const char* name, int32_t version, int32_t w = 4, int32_t h = 4) {
  SpriteDef d;
  d.name = name;
  d.width = w;
  d.height = h;
  d.version = version;
  d.originX = 1;
  d.originY = 2;
  d.bboxLeft = 0;
  d.bboxTop = 1;
  d.bboxRight = 3;
  d.bboxBottom = 2;
  return d;
}

const std::vector<datafile::TexturePageEntry> kPages = {
    {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}, {4, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}, {8, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};

TEST(SpriteTable, ReadsEveryFormOfEntry) {
  const std::vector<uint8_t> mask = datafile::MaskFrom(4, 4, [](int x, int) { return x == 0; });
  struct Case {
    const char* name;
    int32_t version;
    bool newer;
    int masks;
    int32_t frames;  // frames read back
    bool separate;
  } cases[] = {
      {"plain", 0, true, 1, 3, false},
      {"plain, older file", 0, false, 3, 3, true},
      {"version 1", 1, true, 3, 3, true},
      {"version 2", 2, true, 1, 3, false},
      {"version 3", 3, true, 3, 3, true},
      {"extended in an older file has no frame count", 3, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteDef d = Def("spr", c.version);
    d.speed = 12.5f;
    d.speedType = 1;
    d.masks.assign(static_cast<size_t>(c.masks), mask);
    SpriteImage img = WriteSprites(kPages, {d}, c.newer, {{0, 1, 2}});
    std::string error;
    ASSERT_TRUE(img.Load(c.newer ? 2 : 1, &error)) << error;
    CSprite* s = Sprite_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, c.frames);
    EXPECT_EQ(s->width, 4);
    EXPECT_EQ(s->originY, 2);
    EXPECT_EQ(s->bboxTop, 1.0f);
    EXPECT_EQ(s->bboxBottom, 2.0f);
    EXPECT_TRUE(s->fromDataFile);
    EXPECT_EQ(s->storedMaskCount, c.masks);
    if (c.masks > 0) {
      EXPECT_EQ(s->separateMasks, c.separate);
    }
    if (c.frames > 0) {
      EXPECT_EQ(s->FrameTPE(2)->x, 8);
    }
    if (c.version > 0 && c.newer) {
      EXPECT_EQ(s->playbackSpeed, 12.5f);
      EXPECT_EQ(s->playbackSpeedType, 1);
    }
  }
}

// What instances read of a sprite to animate it: its speed and whether the
// speed counts per second or per game frame.
TEST(SpriteTable, InstancesSeeThePlaybackSpeedAndItsUnit) {
  for (int32_t type : {0, 1}) {
    SpriteDef d = Def("spr", 3);
    d.speed = 15;
    d.speedType = type;
    SpriteImage img = WriteSprites(kPages, {d}, true, {{0, 1, 2}});
    std::string error;
    ASSERT_TRUE(img.Load(2, &error)) << error;
    SpriteInfo info;
    ASSERT_TRUE(Sprite_GetInfo(0, &info));
    EXPECT_EQ(info.frameCount, 3);
    EXPECT_EQ(info.playbackSpeed, 15.0f) << type;
    EXPECT_EQ(info.speedPerSecond, type == 0) << type;
  }
}

TEST(SpriteTable, MasksAreFoundByFrame) {
  SpriteDef d = Def("m", 3);
  for (int i = 0; i < 3; ++i) d.masks.push_back(datafile::MaskFrom(4, 4, [i](int x, int) { return x == i; }));
  SpriteImage img = WriteSprites(kPages, {d}, true, {{0, 1, 2}});
  ASSERT_TRUE(img.Load(2));
  CSprite* s = Sprite_Get(0);
  // Frame -1 is the last mask; each mask sets its own column.
  EXPECT_TRUE(s->TestMaskPixel(2, 0, s->GetMaskData(-1)));
  EXPECT_FALSE(s->TestMaskPixel(1, 0, s->GetMaskData(-1)));
  EXPECT_TRUE(s->TestMaskPixel(1, 3, s->GetMaskData(4)));
  // One mask serves every frame.
  d.masks.resize(1);
  img = WriteSprites(kPages, {d}, true, {{0, 1, 2}});
  ASSERT_TRUE(img.Load(2));
  s = Sprite_Get(0);
  EXPECT_EQ(s->GetMaskData(2), s->GetMaskData(0));
  EXPECT_TRUE(s->TestMaskPixel(0, 3, s->GetMaskData(2)));
}

TEST(SpriteTable, NineSliceBlockIsRead) {
  SpriteDef d = Def("n", 3);
  d.nineSlice = datafile::NineSliceDef{1, 2, 3, 4, true, {0, 1, 2, 3, 4}};
  SpriteImage img = WriteSprites(kPages, {d}, true, {{0}});
  ASSERT_TRUE(img.Load(2));
  const CNineSliceData* n = Sprite_Get(0)->nineSlice;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->left, 1);
  EXPECT_EQ(n->bottom, 4);
  EXPECT_TRUE(n->enabled);
  EXPECT_EQ(n->tileModes[4], 4);
}

TEST(SpriteTable, SlotsNamesAndDeletion) {
  std::vector<std::optional<SpriteDef>> defs;
  for (int i = 0; i < 10; ++i) defs.push_back(Def(std::string("s").append(std::to_string(i)).c_str(), 3));
  defs[5] = std::nullopt;
  SpriteImage img = WriteSprites(kPages, defs, true);
  ASSERT_TRUE(img.Load(2));
  EXPECT_EQ(Sprite_Count(), 9);
  EXPECT_FALSE(Sprite_Exists(5));
  EXPECT_STREQ(Sprite_GetName(5), "<undefined>");
  EXPECT_STREQ(Sprite_GetName(-1), "<undefined>");
  EXPECT_STREQ(Sprite_GetName(3), "s3");
  EXPECT_EQ(Sprite_Find("s7"), 7);
  EXPECT_EQ(Sprite_Find("nothing"), -1);

  EXPECT_TRUE(Sprite_Delete(3));
  EXPECT_FALSE(Sprite_Delete(3));
  EXPECT_EQ(Sprite_Find("s3"), -1);
  EXPECT_STREQ(Sprite_GetName(3), "<undefined>");
  EXPECT_EQ(Sprite_Count(), 8);
  EXPECT_EQ(Sprite_SlotCount(), 10);
  // New slots come after the last, deleted ones stay empty.
  const int32_t added = Sprite_CreateEmpty();
  EXPECT_EQ(added, 10);
  EXPECT_STREQ(Sprite_GetName(10), "__newsprite10");
  EXPECT_EQ(Sprite_Find("__newsprite10"), 10);
  // Assign into an empty slot makes a record there; the source's frames are
  // shared, the destination keeps its own name.
  ASSERT_TRUE(Sprite_Assign(3, 4));
  EXPECT_EQ(Sprite_Get(3)->width, 4);
  EXPECT_EQ(Sprite_Get(3)->spriteIndex, 3);
  EXPECT_FALSE(Sprite_Assign(3, 5));
  EXPECT_FALSE(Sprite_Assign(30, 4));
  const int32_t copy = Sprite_Duplicate(4);
  EXPECT_EQ(copy, 11);
  EXPECT_STREQ(Sprite_GetName(copy), "__newsprite11");
  EXPECT_EQ(Sprite_Duplicate(5), -1);
  Sprite_FreeAll();
  EXPECT_EQ(Sprite_SlotCount(), 0);
}

// A frame's page entry is read in place and later read back into a bitmap
// (sprite_duplicate, sprite_merge): one whose numbers would place pixels
// outside that bitmap, or make it of any size, fails the load.
TEST(SpriteTable, FramesWithUnusablePageEntriesAreRefused) {
  struct Case {
    const char* name;
    datafile::TexturePageEntry entry;  // x y w h xo yo cw ch ow oh page
    const char* error;                 // empty: loads
  } cases[] = {
      {"whole frame", {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}, ""},
      {"trimmed inside its frame", {0, 0, 2, 3, 1, 1, 2, 3, 4, 4, 0}, ""},
      {"scaled page", {0, 0, 2, 2, 0, 0, 4, 4, 4, 4, 0}, ""},
      {"offsets before the frame", {0, 0, 4, 4, -3, -2, 4, 4, 4, 4, 0}, "negative"},
      {"negative size", {0, 0, -4, 4, 0, 0, 4, 4, 4, 4, 0}, "negative"},
      {"crop past its frame", {0, 0, 4, 4, 2, 0, 4, 4, 4, 4, 0}, "outside its frame"},
      {"rectangle past any page", {16383, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}, "page"},
      {"extreme crop on one texel", {0, 0, 1, 1, 0, 0, 32767, 32767, 32767, 32767, 0}, "scale"},
      {"crop past the sprite", {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}, "outside the sprite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteImage img = WriteSprites({c.entry}, {Def("spr", 3)}, true, {{0}});
    std::string error;
    const bool loaded = img.Load(2, &error);
    EXPECT_EQ(loaded, *c.error == 0) << error;
    if (*c.error) {
      EXPECT_NE(error.find("the page entry of frame 0 cannot be used"), std::string::npos) << error;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  Sprite_ResetTable();
}

TEST(SpriteTable, DamagedEntriesAreRefused) {
  SpriteDef d = Def("bad", 3);
  d.masks.push_back(datafile::MaskFrom(4, 4, [](int, int) { return true; }));
  SpriteImage good = WriteSprites(kPages, {d}, true, {{0}});
  struct Case {
    const char* name;
    std::function<void(SpriteImage&)> damage;
    const char* error;
  } cases[] = {
      {"list past the chunk", [](SpriteImage& i) { std::memset(i.bytes.data() + i.chunk, 0x7F, 4); }, "list"},
      {"entry outside the chunk",
       [](SpriteImage& i) {
         const uint32_t far = static_cast<uint32_t>(i.bytes.size() + 100);
         std::memcpy(i.bytes.data() + i.chunk + 4, &far, 4);
       },
       "outside"},
      {"frame count past the file",
       [](SpriteImage& i) {
         uint32_t entry;
         std::memcpy(&entry, i.bytes.data() + i.chunk + 4, 4);
         const int32_t frames = 0x1000000;
         std::memcpy(i.bytes.data() + entry + 84, &frames, 4);
       },
       "frame list"},
      {"masks past the file",
       [](SpriteImage& i) {
         uint32_t entry;
         std::memcpy(&entry, i.bytes.data() + i.chunk + 4, 4);
         const int32_t masks = 0x100000;
         std::memcpy(i.bytes.data() + entry + 92, &masks, 4);
       },
       "masks"},
      {"negative size",
       [](SpriteImage& i) {
         uint32_t entry;
         std::memcpy(&entry, i.bytes.data() + i.chunk + 4, 4);
         const int32_t w = -4;
         std::memcpy(i.bytes.data() + entry + 4, &w, 4);
       },
       "size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteImage img = good;
    c.damage(img);
    std::string error;
    EXPECT_FALSE(img.Load(2, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  Sprite_ResetTable();
}

}  // namespace
}  // namespace spritetest
