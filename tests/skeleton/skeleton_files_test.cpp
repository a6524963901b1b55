// Skeleton sprites from files: sprite_add (read at once, page images decoded
// by their first bytes) and sprite_add_ext (read and parsed on job workers,
// atlas pages read, and decoded with prefetch, through the image request,
// textures made on the main thread, the image-loaded event).
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_files.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_load_manager.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_map.h"
#include "gfx/images/png_writer.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_async.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/rig_fixture.h"
#include "skelkit/skeleton.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

// The image-loaded events posted so far ("status" of each), taken out of
// the map table.
std::vector<double> TakeStatuses() {
  std::vector<double> out;
  for (int32_t i = 0; i < 4096; ++i) {
    CDS_Map* map = DsMap_Get(i);
    if (map == nullptr) continue;
    const RValue filename("filename"), status("status");
    if (map->Find(&filename) == nullptr) continue;
    out.push_back(map->Find(&status)->value.real);
    DsMap_Destroy(i);
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// A w x h page image of one colour.
std::vector<uint8_t> PagePng(int w, int h, uint32_t colour) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), colour);
  std::vector<uint8_t> out;
  PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), w, h, &out);
  return out;
}

class SkeletonFiles : public TextureTest {
 protected:
  static void SetUpTestSuite() {
    if (g_pJobManager == nullptr) JobManager_Startup(4);
  }
  void SetUp() override {
    TextureTest::SetUp();
    SkeletonSprites_Install();
    Sprite_ResetTable();
    const std::string base =
        (fs::temp_directory_path() / ("skeleton_async_" + std::to_string(::getpid()))).string();
    save_ = base + "/save";
    game_ = base + "/game";
    fs::create_directories(save_);
    fs::create_directories(game_);
    roots_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = save_ + "/";
    LoadSave_Roots().gameDirectory = game_ + "/";
    delete g_pTextureLoadManager;
    g_pTextureLoadManager = nullptr;
    TextureLoadManager_Startup();
    TakeStatuses();
  }
  void TearDown() override {
    Pump();
    TakeStatuses();
    Sprite_FreeAll();
    delete g_pTextureLoadManager;
    g_pTextureLoadManager = nullptr;
    LoadSave_Roots() = roots_;
    fs::remove_all(fs::path(save_).parent_path());
    skelkit::SetYDown(false);
    TextureTest::TearDown();
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The rig's three files into a folder (any of them left out).
  void WriteRig(const std::string& dir, bool atlas = true, bool json = true, bool page = true,
                const std::string& rig = rig_fixture::RigJson(),
                const std::vector<uint8_t>& image = PagePng(8, 8, kRed)) {
    fs::create_directories(dir);
    if (atlas) Write(dir + "/rig.atlas", Bytes(rig_fixture::AtlasText()));
    if (json) Write(dir + "/rig.json", Bytes(rig));
    if (page) Write(dir + "/rig.png", image);
  }
  // The manager's frame step until no request is left, with the workers
  // running between frames.
  static void Pump() {
    for (int n = 0; n < 5000 && g_pTextureLoadManager->ImageRequestCount() > 0; ++n) {
      g_pTextureLoadManager->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::string save_, game_;
  LoadSaveRoots roots_;
};

// "RAW " page images: the size at bytes 4 and 8, pixels from byte 16.
std::vector<uint8_t> RawImage(int32_t w, int32_t h, uint32_t colour) {
  std::vector<uint8_t> out(16 + size_t(w) * size_t(h) * 4);
  std::memcpy(out.data(), "RAW ", 4);
  std::memcpy(&out[4], &w, 4);
  std::memcpy(&out[8], &h, 4);
  for (size_t i = 16; i < out.size(); i += 4) std::memcpy(&out[i], &colour, 4);
  return out;
}

std::vector<uint8_t> Shortened(std::vector<uint8_t> bytes, size_t by) {
  bytes.resize(bytes.size() - by);
  return bytes;
}

TEST_F(SkeletonFiles, SpriteAddReadsTheRigAndDecodesItsPages) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    bool page;        // a page image is there
    int32_t texture;  // the page's texture size (0: none)
  } cases[] = {
      {"a PNG page", PagePng(8, 8, kRed), true, 8},
      {"a raw page", RawImage(4, 4, kRed), true, 4},
      {"a raw page whose pixels are short", Shortened(RawImage(4, 4, kRed), 4), true, 0},
      {"no decoder takes the page", Bytes("not an image"), true, 0},
      {"no page image", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder whose name holds a dot: only a dot after the last separator
    // starts the extension.
    WriteRig(save_ + "/rigs.v2", true, true, c.page, rig_fixture::RigJson(), c.image);
    LogCapture log;
    const int32_t spr = Sprite_Add("rigs.v2/rig.json", 1, false, false, false, false, 0, 0, false);
    ASSERT_GE(spr, 0);
    CSprite* s = Sprite_Get(spr);
    EXPECT_EQ(s->spriteIndex, spr);
    EXPECT_EQ(s->type, SPRITE_TYPE_SKELETON);
    ASSERT_NE(s->skeleton, nullptr);
    EXPECT_TRUE(log.Has("First region name: head, x: 0, y: 0\n"));
    EXPECT_TRUE(log.Has("Default skin name: default\n"));
    const skelkit::AtlasPage& page = *s->skeleton->atlas->Pages()[0];
    const int32_t texture = s->skeleton->GetAtlasPageTexture(0);
    if (c.texture > 0) {
      // Made at the decoded size, which the page then takes.
      ASSERT_GE(texture, 0);
      EXPECT_EQ(GR_Texture_Lookup(texture)->width, c.texture);
      EXPECT_EQ(page.width, c.texture);
      EXPECT_TRUE(log.Has("First page name: rig.png, size: " + std::to_string(c.texture) + ", " +
                          std::to_string(c.texture) + "\n"));
      // Only the sprite's own page texture goes with it.
      Sprite_Delete(spr);
      EXPECT_TRUE(GR_Texture_Lookup(texture) == nullptr || GR_Texture_Lookup(texture)->texture == nullptr);
    } else {
      EXPECT_EQ(texture, -1);
      EXPECT_EQ(page.width, 64);
      Sprite_Delete(spr);
    }
    fs::remove_all(save_);
  }
}

TEST_F(SkeletonFiles, RigsThatDoNotLoad) {
  WriteRig(game_, false);  // no atlas: quietly not a skeleton
  {
    LogCapture log;
    EXPECT_EQ(Sprite_Add("rig.json", 1, false, false, false, false, 0, 0, false), -1);
    EXPECT_FALSE(log.Has("Error:"));
  }
  WriteRig(game_, true, true, true, "{\"skelkit\": 1, \"joints\": []}");
  LogCapture log;
  EXPECT_EQ(Sprite_Add("rig.json", 1, false, false, false, false, 0, 0, false), -1);
  EXPECT_TRUE(log.Has("Error: ")) << log.text();
}

// A custom attachment cut from a sprite frame borrows its texture: the
// instance that made it leaves the texture alone.
TEST_F(SkeletonFiles, BorrowedPageTexturesStay) {
  WriteRig(save_);
  const int32_t spr = Sprite_Add("rig.json", 1, false, false, false, false, 0, 0, false);
  ASSERT_GE(spr, 0);
  const int32_t frame = Quadrants();
  {
    CSkeletonInstance k(Sprite_Get(spr)->skeleton);
    k.AddCustomAttachment("tag", "frame", frame, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, skelkit::Color{}, false);
    ASSERT_EQ(k.customAttachments.size(), 1u);
  }
  Sprite_Delete(spr);
  ASSERT_NE(GR_Texture_Lookup(frame), nullptr);
  EXPECT_NE(GR_Texture_Lookup(frame)->texture, nullptr);
  GR_Texture_Free(frame);
}

TEST_F(SkeletonFiles, LoadsFromTheSaveAreaAndTheGameFiles) {
  struct Case {
    const char* name;
    bool inSave, prefetch;
  } cases[] = {
      {"both files in the save area", true, false},
      {"in the game's files, read by jobs", false, false},
      {"pages decoded on workers (prefetch)", false, true},
  };
  int32_t request = 0;  // ids count from 0 with each manager
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRig(c.inSave ? save_ : game_);
    const int32_t spr = Sprite_AddExt("rig.json", 1, 0, 0, c.prefetch);
    ASSERT_GE(spr, 0);
    EXPECT_EQ(Sprite_Get(spr)->skeleton, nullptr);  // nothing before the request completes
    if (c.inSave) {
      // Read at once: the parse finds nothing outstanding at its first run.
      ScopedLock lock(&g_pTextureLoadManager->Lock());
      ASSERT_EQ(g_pTextureLoadManager->ImageRequestCount(), 1u);
      EXPECT_EQ(g_pTextureLoadManager->FindImageRequest(request)->skeleton->pending.load(), 0);
    }
    ++request;
    Pump();
    EXPECT_EQ(TakeStatuses(), std::vector<double>{0});
    CSprite* s = Sprite_Get(spr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->spriteIndex, spr);
    EXPECT_EQ(s->type, SPRITE_TYPE_SKELETON);
    EXPECT_EQ(s->frameCount, kSkeletonFrameCount);
    ASSERT_NE(s->skeleton, nullptr);
    ASSERT_TRUE(s->skeleton->IsLoaded());
    EXPECT_EQ(s->skeleton->atlas->rendererObject, nullptr);
    // The page shows its own texture of the 8 x 8 image but keeps the size
    // the atlas declares.
    const int32_t texture = s->skeleton->GetAtlasPageTexture(0);
    ASSERT_GE(texture, 0);
    ASSERT_NE(GR_Texture_Lookup(texture), nullptr);
    EXPECT_EQ(GR_Texture_Lookup(texture)->width, 8);
    EXPECT_EQ(s->skeleton->atlas->Pages()[0]->width, 64);
    // The skeleton draws from it: the red page shows where the rig is.
    Wipe();
    s->Draw(0, 32, 70, 1, 1, 0, 0xFFFFFF, 1);
    ExpectSamples({{28, 24, kRed}, {4, 4, kBlack}});
    Sprite_Delete(spr);  // its texture goes with it
    EXPECT_TRUE(GR_Texture_Lookup(texture) == nullptr || GR_Texture_Lookup(texture)->texture == nullptr);
    fs::remove_all(save_);
    fs::remove_all(game_);
    fs::create_directories(save_);
    fs::create_directories(game_);
  }
}

TEST_F(SkeletonFiles, FailuresEndTheRequestWithoutData) {
  struct Case {
    const char* name;
    bool atlas, json, page;
    std::string rig;
    double status;
    bool loaded;
  } cases[] = {
      {"rig text that does not parse", true, true, true, "{\"skelkit\": 1, \"joints\": [", -4, false},
      {"no atlas file", false, true, true, rig_fixture::RigJson(), -4, false},
      {"an empty rig file", true, true, true, "", -4, false},
      {"no page image: the page gets no texture", true, true, false, rig_fixture::RigJson(), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRig(game_, c.atlas, c.json, c.page, c.rig);
    const int32_t spr = Sprite_AddExt("rig.json", 1, 0, 0, true);
    ASSERT_GE(spr, 0);
    Pump();
    EXPECT_EQ(TakeStatuses(), std::vector<double>{c.status});
    CSprite* s = Sprite_Get(spr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->skeleton != nullptr, c.loaded);
    if (s->skeleton) {
      EXPECT_EQ(s->skeleton->GetAtlasPageTexture(0), -1);
    }
    Sprite_Delete(spr);
    fs::remove_all(game_);
    fs::create_directories(game_);
  }
}

TEST_F(SkeletonFiles, AVanishedSpriteEndsTheParseWithoutAnAtlas) {
  // A request whose skeleton sprite went away before its parse: state 12.
  auto* r = new ImageLoadRequest;
  r->fileName = "rig.json";
  r->skeleton = new SkeletonRequest;
  const int32_t id = g_pTextureLoadManager->QueueImageRequest(r);
  const std::string atlas = rig_fixture::AtlasText();
  auto* text = static_cast<uint8_t*>(MemoryManager_Allocate(atlas.size(), __FILE__, __LINE__, false));
  std::memcpy(text, atlas.data(), atlas.size());
  r->skeleton->pending.store(2);
  SkeletonLoad_OnAtlasRead(text, int32_t(atlas.size()), reinterpret_cast<void*>(intptr_t(id)));
  SkeletonLoad_OnJsonRead(nullptr, 0, reinterpret_cast<void*>(intptr_t(id)));
  EXPECT_EQ(r->skeleton->pending.load(), 0);
  SkeletonLoad_ParseJob(reinterpret_cast<void*>(intptr_t(id)));
  EXPECT_EQ(r->state.load(), 13);  // no rig text
  const std::string rig = rig_fixture::RigJson();
  text = static_cast<uint8_t*>(MemoryManager_Allocate(rig.size(), __FILE__, __LINE__, false));
  std::memcpy(text, rig.data(), rig.size());
  r->skeleton->pending.store(1);
  SkeletonLoad_OnJsonRead(text, int32_t(rig.size()), reinterpret_cast<void*>(intptr_t(id)));
  r->state.store(1);
  SkeletonLoad_ParseJob(reinterpret_cast<void*>(intptr_t(id)));
  EXPECT_EQ(r->state.load(), 12);
  EXPECT_EQ(r->skeleton->pageCount.load(), 0);  // no atlas was read
  Pump();
  EXPECT_EQ(TakeStatuses(), std::vector<double>{-3});

  // Callbacks of a request that is gone free what they are handed.
  SkeletonLoad_OnAtlasRead(static_cast<uint8_t*>(MemoryManager_Allocate(8, __FILE__, __LINE__, false)), 8,
                           reinterpret_cast<void*>(intptr_t(id)));
  SkeletonLoad_ParseJob(reinterpret_cast<void*>(intptr_t(id)));

  // A sprite deleted while its files load ends its request either way,
  // with nothing left behind.
  WriteRig(game_);
  const int32_t spr = Sprite_AddExt("rig.json", 1, 0, 0, false);
  Sprite_Delete(spr);
  Pump();
  const std::vector<double> statuses = TakeStatuses();
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_TRUE(statuses[0] == -2 || statuses[0] == -3) << statuses[0];
}

}  // namespace
}  // namespace gfxtest
