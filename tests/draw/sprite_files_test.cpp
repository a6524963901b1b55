// Sprites from image files (sprite_add, sprite_replace, sprite_add_ext with
// its image-loaded event), texture groups whose pages stream in from page
// files on worker threads, and the sprite and texture-group builtins.
#include "draw/sprites/sprite_files.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "builtin_call.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/memory/job_manager.h"
#include "core/objects/object_base.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_load_manager.h"
#include "ds/collections/ds_map.h"
#include "gfx/images/png_writer.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "graphics_registry.h"
#include "io/files/save_area.h"
#include "net/http_client.h"
#include "shell/writer/assets/texture_group_chunk.h"
#include "tests/net/local_http_server.h"
#include "texture_test_fixture.h"
#include "world/events/event_dispatch.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;
using builtincall::Call;
using builtincall::Elements;
using builtincall::ErrorOf;

struct ImageEvent {
  std::string fileName;
  double id = 0, httpStatus = 0, status = 0;
};

double MapReal(CDS_Map* map, const char* key) {
  const RValue k(key);
  const DsMapEntry* e = map->Find(&k);
  return e != nullptr ? e->value.real : -999;
}

// The image-loaded maps posted so far (they wait in the map table for the
// asynchronous stage); each is taken out once read.
std::vector<ImageEvent> TakeImageEvents() {
  std::vector<ImageEvent> events;
  for (int32_t i = 0; i < 4096; ++i) {
    CDS_Map* map = DsMap_Get(i);
    if (map == nullptr) continue;
    const RValue key("filename");
    const DsMapEntry* name = map->Find(&key);
    if (name == nullptr) continue;
    events.push_back(
        {name->value.Text(), MapReal(map, "id"), MapReal(map, "http_status"), MapReal(map, "status")});
    DsMap_Destroy(i);
  }
  return events;
}

std::vector<uint8_t> Png(int w, int h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> out;
  PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), w, h, &out);
  return out;
}

// A w x h strip whose frames (w / colours.size() wide) are filled with the colours.
std::vector<uint8_t> StripPng(int w, int h, const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  const int fw = w / static_cast<int>(colours.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] = colours[std::min<size_t>(x / fw, colours.size() - 1)];
  }
  return Png(w, h, pixels);
}

class SpriteFiles : public TextureTest {
 protected:
  static void SetUpTestSuite() {
    if (g_pJobManager == nullptr) JobManager_Startup(4);
  }
  void SetUp() override {
    TextureTest::SetUp();
    // The nine-slice records the builtins make share a prototype that the
    // keep-alive container holds, as in a loaded game.
    ObjectContainer_Create();
    RegisterGraphicsBuiltinsOnce();
    if (Code_Function_FindBuiltin("sprite_add_ext") < 0) Sprite_RegisterBuiltins(true);
    Sprite_RegisterGraphicsBuiltins();
    Sprite_ResetTable();
    TextureGroup_Reset();
    Error_State().endingByError = false;
    Error_State().shown = false;
    const std::string base =
        (fs::temp_directory_path() / ("sprite_files_" + std::to_string(::getpid()))).string();
    save_ = base + "/save";
    game_ = base + "/game";
    fs::create_directories(save_);
    fs::create_directories(game_);
    savedRoots_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = save_ + "/";
    LoadSave_Roots().gameDirectory = game_ + "/";
    delete g_pTextureLoadManager;
    g_pTextureLoadManager = nullptr;
    TextureLoadManager_Startup();
    TakeImageEvents();
  }
  void TearDown() override {
    Pump();
    TakeImageEvents();
    Sprite_FreeAll();
    TextureGroup_Reset();
    delete g_pTextureLoadManager;
    g_pTextureLoadManager = nullptr;
    LoadSave_Roots() = savedRoots_;
    fs::remove_all(fs::path(save_).parent_path());
    TextureTest::TearDown();
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Runs the manager's per-frame step until no request is left (or a
  // frame limit passes), letting the workers run between frames.
  static int Pump(int frames = 2000) {
    int n = 0;
    for (; n < frames && g_pTextureLoadManager != nullptr; ++n) {
      if (g_pTextureLoadManager->TextureRequestCount() + g_pTextureLoadManager->GroupRequestCount() +
              g_pTextureLoadManager->ImageRequestCount() ==
          0)
        break;
      g_pTextureLoadManager->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return n;
  }
  static int SpriteIndex(const RValue& ref) {
    EXPECT_EQ(ref.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(ref.i64) >> 32), static_cast<uint32_t>(REF_SPRITE));
    return static_cast<int32_t>(static_cast<uint32_t>(ref.i64));
  }
  static RValue N(double v) { return RValue(v); }
  static RValue S(const char* v) { return RValue(v); }
  std::string save_, game_;
  LoadSaveRoots savedRoots_;
  ErrorEnv errors_;
};

TEST_F(SpriteFiles, StripsAreCutIntoFramesWithTheirVisibleRegions) {
  struct Case {
    const char* name;
    int w, h, frames;
    std::vector<std::pair<int, int>> visible;  // pixels with alpha
    int frameWidth;
    std::vector<TPageEntry> expected;  // x, y, w, h, x_offset, y_offset
    float box[4];                      // left, right, top, bottom
  } cases[] = {
      {"four frames of 32",
       128,
       32,
       4,
       {{0, 0}, {127, 31}},
       32,
       {{0, 0, 1, 1, 0, 0}, {32, 0, 1, 1, 0, 0}, {64, 0, 1, 1, 0, 0}, {127, 31, 1, 1, 31, 31}},
       {0, 31, 0, 31}},
      {"two spare columns are dropped",
       130,
       32,
       4,
       {{129, 5}},
       32,
       {{0, 0, 1, 1}, {32, 0, 1, 1}, {64, 0, 1, 1}, {96, 0, 1, 1}},
       {0, 0, 0, 0}},
      {"one visible pixel gives a 1 x 1 region at its place",
       16,
       16,
       1,
       {{5, 7}},
       16,
       {{5, 7, 1, 1, 5, 7}},
       {5, 5, 7, 7}},
      {"an empty frame stays out of the box",
       16,
       8,
       2,
       {{10, 2}, {12, 6}},
       8,
       {{0, 0, 1, 1, 0, 0}, {10, 2, 3, 5, 2, 2}},
       {2, 4, 2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels(static_cast<size_t>(c.w) * c.h * 4, 0);
    for (auto [x, y] : c.visible) pixels[(static_cast<size_t>(y) * c.w + x) * 4 + 3] = 255;
    StripFrames cut = Sprite_CutStrip(pixels.data(), c.w, c.h, c.frames);
    ASSERT_EQ(cut.tpes.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const TPageEntry& e = *cut.tpes[i];
      const TPageEntry& x = c.expected[i];
      EXPECT_EQ(e.x, x.x) << i;
      EXPECT_EQ(e.y, x.y) << i;
      EXPECT_EQ(e.w, x.w) << i;
      EXPECT_EQ(e.h, x.h) << i;
      EXPECT_EQ(e.x_offset, x.x_offset) << i;
      EXPECT_EQ(e.y_offset, x.y_offset) << i;
      EXPECT_EQ(e.original_width, c.frameWidth) << i;
      EXPECT_EQ(e.original_height, c.h) << i;
      delete cut.tpes[i];
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cut.bbox[k], c.box[k]) << k;
  }
}

TEST_F(SpriteFiles, SpriteAddAndReplaceLoadStripsFromFiles) {
  Write(save_ + "/strip.png", StripPng(8, 4, {kRed, kGreen}));
  Write(save_ + "/blue.png", StripPng(4, 4, {kBlue}));
  Write(save_ + "/junk.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  const int before = Sprite_SlotCount();
  for (const char* bad : {"missing.png", "junk.png"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(SpriteIndex(Call("sprite_add", {S(bad), N(1), N(0), N(0), N(0), N(0)})), -1);
    EXPECT_EQ(Sprite_SlotCount(), before) << "the slot is given back";
  }
  const int spr = SpriteIndex(Call("sprite_add", {S("strip.png"), N(2), N(0), N(0), N(1), N(2)}));
  ASSERT_TRUE(Sprite_Exists(spr));
  const CSprite* s = Sprite_Get(spr);
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->width, 4);
  EXPECT_EQ(s->originX, 1);
  EXPECT_EQ(Sprite_Find(s->name), spr);
  Sprite_Get(spr)->Draw(1, 1, 2, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{0, 0, kGreen}, {3, 3, kGreen}, {4, 0, kBlack}});

  // sprite_replace's body (the world's builtin gives the instances new boxes).
  const auto replace = [](std::vector<RValue> values) {
    RValue result;
    SpriteBuiltin_Replace(result, values.data());
    return result.real;
  };
  EXPECT_EQ(replace({N(spr), S("blue.png"), N(1), N(0), N(0), N(0), N(0)}), 1);
  EXPECT_EQ(Sprite_TakeGeometryChanges(), std::vector<int32_t>{spr}) << "noted for the instances";
  EXPECT_EQ(Sprite_Get(spr)->frameCount, 1);
  EXPECT_EQ(replace({N(spr), S("missing.png"), N(1), N(0), N(0), N(0), N(0)}), 0);
  Wipe();
  Sprite_Get(spr)->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{0, 0, kBlue}, {3, 3, kBlue}});
}

TEST_F(SpriteFiles, SpriteAddExtPostsTheImageLoadedEvent) {
  Write(game_ + "/strip.png", StripPng(8, 4, {kRed, kGreen}));
  Write(save_ + "/saved.png", StripPng(4, 4, {kBlue}));
  Write(game_ + "/junk.png", {'G', 'I', 'F', '8', '9', 'a', 0, 0});
  Write(game_ + "/text.png", {'h', 'e', 'l', 'l', 'o', '!'});
  Write(game_ + "/empty.png", {});
  const int before = Sprite_SlotCount();
  int strip = -1;
  struct Case {
    const char* file;
    int frames;
    bool prefetch;
    double status;
    int framesMade;
  } cases[] = {
      {"missing.png", 1, false, -3, 0}, {"empty.png", 1, false, -4, 0},  // nothing read
      {"junk.png", 1, false, -5, 0},                                     // a GIF that cannot be decoded
      {"text.png", 1, false, -5, 0},                                     // no decoder takes it
      {"strip.png", 2, false, 0, 2},    {"strip.png", 2, true, 0, 2},   {"saved.png", 0, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const int spr = SpriteIndex(Call("sprite_add_ext", {S(c.file), N(c.frames), N(0), N(0), N(c.prefetch)}));
    Pump();
    const std::vector<ImageEvent> events = TakeImageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fileName, c.file);
    EXPECT_EQ(events[0].status, c.status);
    if (c.status == -3) {
      EXPECT_EQ(spr, -1);
      EXPECT_EQ(events[0].id, -1);
      EXPECT_EQ(events[0].httpStatus, 0);
      EXPECT_EQ(Sprite_SlotCount(), before);
      continue;
    }
    EXPECT_EQ(events[0].id, spr);
    EXPECT_EQ(events[0].httpStatus, 200);
    ASSERT_TRUE(Sprite_Exists(spr));
    EXPECT_EQ(Sprite_Get(spr)->frameCount, c.framesMade);
    if (c.framesMade == 2) strip = spr;
  }
  // The decoded strip draws: its frame 1 is green.
  ASSERT_TRUE(Sprite_Exists(strip));
  Wipe();
  Sprite_Get(strip)->Draw(1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{0, 0, kGreen}, {3, 3, kGreen}, {5, 0, kBlack}});
}

TEST_F(SpriteFiles, DeletingTheSpriteEndsItsRequestWithStatusMinusTwo) {
  Write(game_ + "/strip.png", StripPng(8, 4, {kRed, kGreen}));
  const int spr = SpriteIndex(Call("sprite_add_ext", {S("strip.png"), N(2), N(0), N(0), N(0)}));
  ASSERT_GE(spr, 0);
  EXPECT_EQ(Call("sprite_delete", {N(spr)}).real, 1);
  Pump();
  const std::vector<ImageEvent> events = TakeImageEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].status, -2);
  EXPECT_EQ(events[0].id, spr);
}

TEST_F(SpriteFiles, HttpCompletionsReportFailuresAsFailures) {
  const int spr = Sprite_CreateEmpty();
  const std::vector<uint8_t> png = StripPng(4, 4, {kBlue});
  const std::vector<uint8_t> junk = {'j', 'u', 'n', 'k'};
  struct Case {
    const char* name;
    int status;
    const std::vector<uint8_t>* body;
    double eventStatus;
  } cases[] = {
      {"a refused download", 404, &png, -1},
      {"an empty body", 200, nullptr, -1},
      {"data no decoder takes", 200, &junk, -1},
      {"an image", 200, &png, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpriteHttpResult result{"http://host/a.png", c.status, c.body ? c.body->data() : nullptr,
                                  c.body ? static_cast<int32_t>(c.body->size()) : 0};
    HttpImageEvent event;
    EXPECT_EQ(Sprite_OnHttpImage(result, {spr, 1, 0, 0, 0}, &event), kImageLoadedEvent);
    EXPECT_EQ(event.status, c.eventStatus);
    EXPECT_EQ(event.httpStatus, c.status);
    EXPECT_EQ(event.sprite, spr);
  }
  EXPECT_EQ(Sprite_Get(spr)->frameCount, 1);
}

TEST_F(SpriteFiles, SpritesFromWebAddresses) {
  LocalHttpServer server;
  server.Route("/strip.png",
               {"", std::string(reinterpret_cast<const char*>(StripPng(8, 4, {kRed, kGreen}).data()),
                                StripPng(8, 4, {kRed, kGreen}).size())});
  const auto until = [](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Run_AsyncEvents();
      g_pTextureLoadManager->Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // sprite_add: the index at once, the frames when the download is in.
  const int added =
      SpriteIndex(Call("sprite_add", {S(server.Url("/strip.png").c_str()), N(2), N(0), N(0), N(0), N(0)}));
  ASSERT_TRUE(Sprite_Exists(added));
  EXPECT_EQ(Sprite_Get(added)->frameCount, 0);
  until([&] { return Sprite_Get(added)->frameCount == 2; });
  EXPECT_EQ(Sprite_Get(added)->width, 4);
  // sprite_add_ext: the request's own event, for an image and for an empty answer.
  struct Case {
    const char* path;
    double status, httpStatus;
  } cases[] = {{"/strip.png", 0, 200}, {"/nothing-here.png", -4, 200}};  // the second answers with no body
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = server.Url(c.path);
    const int spr = SpriteIndex(Call("sprite_add_ext", {S(url.c_str()), N(2), N(0), N(0), N(0)}));
    ASSERT_TRUE(Sprite_Exists(spr));
    std::vector<ImageEvent> events;
    until([&] {
      for (const ImageEvent& e : TakeImageEvents()) events.push_back(e);
      return !events.empty();
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fileName, url);
    EXPECT_EQ(events[0].status, c.status);
    EXPECT_EQ(events[0].httpStatus, c.httpStatus);
    EXPECT_EQ(Sprite_Get(spr)->frameCount, c.status == 0 ? 2 : 0);
  }
  Http_Shutdown();
  Run_AsyncEvents();
}

// ---- Texture groups streamed from page files ----

class TextureStreaming : public SpriteFiles {
 protected:
  // Pages 0..n-1 outside the data file, in group "grp" (load type 1), and a
  // data-file group "wad" holding nothing.
  void MakeGroup(int pages) {
    for (int p = 0; p < pages; ++p) {
      const int id = GR_Texture_CreateFromPage(nullptr, 0, false);
      TextureEntry* e = GR_Texture_Lookup(id);
      e->dataFilePage = p;
      e->width = e->height = 4;
      ids_.push_back(id);
    }
    datafile::DataWriter w;
    std::vector<datafile::TextureGroupDef> groups(2);
    groups[0].name = "grp";
    groups[0].extension = ".png";
    groups[0].loadType = 1;
    for (int p = 0; p < pages; ++p) groups[0].textures.push_back(p);
    groups[0].sprites = {3, 4};
    groups[1].name = "wad";
    groups[1].extension = ".png";
    datafile::WriteTGIN(w, groups);
    image_ = w.Finish();
    const char tag[] = "TGIN";
    const auto at = std::search(image_.begin(), image_.end(), tag, tag + 4);
    const size_t chunk = static_cast<size_t>(at - image_.begin()) + 8;
    uint32_t size = 0;
    std::memcpy(&size, image_.data() + chunk - 4, 4);
    std::string error;
    ASSERT_TRUE(TGIN_Load(image_.data(), image_.size(), chunk, size, &error)) << error;
  }
  // A one-frame sprite showing the whole of texture `id`.
  CSprite* SpriteOn(int id) {
    CSprite* s = Sprite_Get(Sprite_CreateEmpty());
    page_ = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(id)};
    s->tpes.push_back(&page_);
    s->hasTPEList = true;
    s->frameCount = 1;
    s->width = s->height = 4;
    return s;
  }
  void TearDown() override {
    // The test sprite's entry is not owned.
    for (int i = 0; i < Sprite_SlotCount(); ++i) {
      CSprite* s = Sprite_Get(i);
      if (s != nullptr && !s->ownsTPEs) {
        s->tpes.clear();
        s->hasTPEList = false;
      }
    }
    SpriteFiles::TearDown();
  }
  std::vector<int> ids_;
  std::vector<uint8_t> image_;
  TPageEntry page_{};
};

TEST_F(TextureStreaming, GroupStreamsInOverFramesWhileThePlaceholderIsDrawn) {
  MakeGroup(2);
  // The page files as the content build places them.
  std::vector<datafile::TextureDef> pages(2);
  pages[0].image = StripPng(4, 4, {kRed});
  pages[1].image = StripPng(4, 4, {kGreen});
  datafile::TextureGroupDef def;
  def.name = "grp";
  def.extension = ".png";
  def.textures = {0, 1};
  std::string error;
  ASSERT_TRUE(datafile::PlaceGroupPagesOutside(pages, def, game_, &error)) << error;
  EXPECT_TRUE(pages[1].image.empty());
  EXPECT_EQ(pages[1].group_page, 1);
  // The placeholder: a blue sprite made from pixels.
  const std::vector<uint32_t> blue(16, kBlue);
  const int placeholder = Sprite_CreateEmpty();
  Sprite_Get(placeholder)
      ->LoadFromPixels(reinterpret_cast<const uint8_t*>(blue.data()), 4, 4, 1, false, false, false, 0, 0,
                       true);
  Call("texturegroup_set_mode", {N(0), N(0), N(placeholder)});
  EXPECT_EQ(Call("texturegroup_get_status", {S("grp")}).real, 0);
  CSprite* s = SpriteOn(ids_[0]);
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{0, 0, kBlue}, {3, 3, kBlue}});
  EXPECT_EQ(g_pTextureLoadManager->GroupRequestCount(), 1u);
  EXPECT_EQ(g_pTextureLoadManager->TextureRequestCount(), 2u);
  EXPECT_EQ(Call("texture_is_ready", {N(ids_[0])}).real, 0) << "drawn through the placeholder";
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(g_pTextureLoadManager->GroupRequestCount(), 1u) << "further draws start nothing";
  EXPECT_EQ(g_pTextureLoadManager->TextureRequestCount(), 2u);
  EXPECT_EQ(Call("texturegroup_get_status", {S("grp")}).real, 1);
  Call("texture_debug_messages", {N(1)});
  LogCapture log;
  EXPECT_GT(Pump(), 3) << "one state a frame";
  EXPECT_GE(Call("texturegroup_get_status", {S("grp")}).real, 2);
  Wipe();
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{0, 0, kRed}, {3, 3, kRed}});
  EXPECT_EQ(Call("texture_is_ready", {S("grp")}).real, 1);
  EXPECT_EQ(Call("texturegroup_load", {S("grp")}).real, -1) << "already loaded";
  EXPECT_EQ(g_pTextureLoadManager->GroupRequestCount(), 0u);

  // Flushed, the pages come back from their stored data: no file is read.
  fs::remove(game_ + "/grp_0.png");
  fs::remove(game_ + "/grp_1.png");
  Call("texture_flush", {S("grp")});
  EXPECT_EQ(Call("texture_is_ready", {S("grp")}).real, 0);
  EXPECT_TRUE(log.Has("Texture unpacked - Group: \"grp\", Texture ID: " + std::to_string(ids_[0]) +
                      ", Width: 4, Height 4"));
  EXPECT_TRUE(log.Has("Texture flushed - Group: \"grp\""));
  Wipe();
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{0, 0, kRed}});
  EXPECT_EQ(g_pTextureLoadManager->TextureRequestCount(), 0u);

  // Unloaded, the records go; a wad group cannot be unloaded.
  EXPECT_EQ(Call("texturegroup_unload", {S("grp")}).real, 0);
  EXPECT_EQ(Call("texturegroup_get_status", {S("grp")}).real, 0);
  EXPECT_EQ(Call("texturegroup_unload", {S("wad")}).real, -1);
  EXPECT_TRUE(log.Has("Texture group wad is in WAD and can't be unloaded"));
}

TEST_F(TextureStreaming, UnreadablePagesMarkTheTextureFailedAndEndTheGroupRequest) {
  struct Case {
    const char* name;
    std::vector<uint8_t> page;  // empty: no file
  } cases[] = {
      {"missing page file", {}},
      {"page of no stored kind", {'X', 'Y', 'Z', 'W', 1, 2, 3, 4}},
      {"PNG that does not decode", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextureGroup_Reset();
    ids_.clear();
    MakeGroup(1);
    if (!c.page.empty()) Write(game_ + "/grp_0.png", c.page);
    int32_t g = -1;
    ASSERT_NE(TextureGroup_Find("grp", &g), nullptr);
    EXPECT_FALSE(g_pTextureLoadManager->LoadGroup(g, true, true));
    Pump();
    EXPECT_EQ(g_pTextureLoadManager->GroupRequestCount(), 0u);
    EXPECT_EQ(GR_Texture_Lookup(ids_[0])->loadFailed, -1);
    EXPECT_EQ(GR_Texture_Lookup(ids_[0])->texture, nullptr);
    EXPECT_LT(TextureGroup_GetStatus(g), 2);
    fs::remove(game_ + "/grp_0.png");
  }
}

TEST_F(TextureStreaming, CancelledAndSynchronousLoads) {
  MakeGroup(2);
  Write(save_ + "/grp_0.png", StripPng(4, 4, {kRed}));
  Write(save_ + "/grp_1.png", StripPng(4, 4, {kGreen}));
  int32_t g = -1;
  TextureGroup_Find("grp", &g);
  EXPECT_FALSE(g_pTextureLoadManager->LoadGroup(g, true, true));
  g_pTextureLoadManager->CancelGroupRequests(g, true);
  Pump();
  EXPECT_EQ(TextureGroup_GetStatus(g), 0) << "cancelled before anything was read";
  EXPECT_EQ(g_pTextureLoadManager->TextureRequestCount(), 0u);
  // Synchronous: loaded before returning.
  g_pTextureLoadManager->asynchronous = false;
  EXPECT_EQ(Call("texturegroup_load", {S("grp")}).real, 0);
  EXPECT_EQ(TextureGroup_GetStatus(g), 3);
  EXPECT_EQ(Call("texturegroup_load", {S("grp"), N(0)}).real, -1);
  // The GPU objects go with a flush of every texture (as a display reset
  // flushes them): the group is still loaded, no longer fetched, until its
  // pages are used again.
  GR_D3D_FlushAllTextures(false);
  EXPECT_EQ(TextureGroup_GetStatus(g), 2);
  EXPECT_EQ(Call("texture_is_ready", {S("grp")}).real, 0);
  for (int id : ids_) GR_D3D_PrepareTexture(GR_Texture_Lookup(id)->texture);
  EXPECT_EQ(TextureGroup_GetStatus(g), 3);
}

TEST_F(TextureStreaming, ThePlaceholderSpriteComesBeforeTheFallback) {
  const int32_t sprite = Sprite_CreateEmpty();
  const std::vector<uint32_t> blue(16, kBlue);
  ASSERT_TRUE(Sprite_Get(sprite)->LoadFromPixels(reinterpret_cast<const uint8_t*>(blue.data()), 4, 4, 1,
                                                 false, false, false, 0, 0, true));
  g_pTextureLoadManager->placeholderSprite = sprite;
  const int placeholder = TextureLoadManager_PlaceholderTexture();
  ASSERT_GE(placeholder, 0);
  g_pTextureLoadManager->loadOnDemand = false;  // nothing loads: the placeholder stands in
  const int external = GR_Texture_CreateFromPage(nullptr, 0, true);
  TextureEntry* e = GR_Texture_Get(external, false, false, false, true);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->borrowed);
  EXPECT_EQ(e->texture, GR_Texture_Lookup(placeholder)->texture);
  // A placeholder that is itself not loaded lends nothing.
  Sprite_Get(sprite)->Free();
  EXPECT_EQ(TextureLoadManager_PlaceholderTexture(), -1);
  g_pTextureLoadManager->placeholderSprite = -1;
  EXPECT_EQ(TextureLoadManager_PlaceholderTexture(), -1);
}

// The texture table loads an external page through the streaming only on
// demand or when forced.
TEST_F(TextureStreaming, PagesLoadOnlyOnDemandOrWhenForced) {
  g_pTextureLoadManager->asynchronous = false;
  g_pTextureLoadManager->loadOnDemand = false;
  // Pages outside any group, each in its own file with a 2 x 2 red picture.
  const auto page = [&](int number) {
    const int id = GR_Texture_CreateFromPage(nullptr, 0, true);
    GR_Texture_Lookup(id)->dataFilePage = number;
    Write(game_ + "/texture_" + std::to_string(number) + ".kktex", StripPng(2, 2, {kRed}));
    return id;
  };
  const auto loaded = [](int id) {
    const TextureEntry* e = GR_Texture_Lookup(id);
    return e != nullptr && e->texture != nullptr && !e->borrowed;
  };
  const int external = page(7);
  EXPECT_FALSE(GR_Texture_Prepare(external, false, false, false, true));
  EXPECT_FALSE(loaded(external));  // explicit mode: nothing starts
  EXPECT_TRUE(GR_Texture_Prepare(external, true, false, false, true));
  GR_Texture_Lookup(external)->engineGroup = 1;
  EXPECT_TRUE(GR_Texture_Prepare(external, false, false, false, true));
  EXPECT_TRUE(loaded(external));  // engine textures always load on demand
  EXPECT_EQ(Read(GR_Texture_GetD3D(external))[0], kRed);

  const int preloaded = page(8);
  g_pTextureLoadManager->loadOnDemand = true;
  GR_Texture_Preload(preloaded);
  EXPECT_TRUE(loaded(preloaded));
  // Without a page file the load fails and says so in the entry.
  const int missing = GR_Texture_CreateFromPage(nullptr, 0, true);
  GR_Texture_Lookup(missing)->dataFilePage = 9;
  EXPECT_FALSE(GR_Texture_Prepare(missing, false, false, false, true));
  EXPECT_EQ(GR_Texture_Lookup(missing)->loadFailed, -1);
}

// ---- Builtins ----

TEST_F(SpriteFiles, SpriteBuiltinsAnswerFromTables) {
  std::vector<uint32_t> page(256 * 256, kRed);
  const int tex = GR_Texture_Create(256, 256, page.data(), page.size() * 4, 6);
  CSprite* s = Sprite_Get(Sprite_CreateEmpty());
  TPageEntry entry{64, 0, 32, 16, 2, 0, 32, 16, 40, 16, static_cast<int16_t>(tex)};
  s->tpes.push_back(&entry);
  s->hasTPEList = true;
  s->frameCount = 1;
  s->width = 40;
  s->height = 16;
  const int spr = s->spriteIndex;
  const int bare = Sprite_CreateEmpty();
  Sprite_Get(bare)->frameCount = 1;

  RValue answer;
  RValue sprArgs[2] = {N(spr), N(0)};
  Sprite_AnswerUVs(answer, sprArgs, 0);
  const std::vector<double> uvs = Elements(answer);
  const std::vector<double> expected = {0.25, 0, 0.375, 0.0625, 2, 0, 0.8, 1};
  ASSERT_EQ(uvs.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(uvs[i], expected[i], 1e-6) << i;
  RValue bareArgs[2] = {N(bare), N(0)};
  Sprite_AnswerUVs(answer, bareArgs, 0);
  EXPECT_EQ(Elements(answer), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));

  struct Query {
    const char* name;
    double value, missing;
  } queries[] = {
      {"sprite_get_number", 1, -1},  {"sprite_get_width", 40, -1}, {"sprite_get_height", 16, -1},
      {"sprite_get_xoffset", 0, -1}, {"sprite_exists", 1, 0},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.name);
    EXPECT_EQ(Call(q.name, {N(spr)}).real, q.value);
    if (std::string(q.name) == "sprite_exists") {
      EXPECT_EQ(Call(q.name, {N(999)}).real, q.missing) << "quiet";
    } else {
      EXPECT_NE(ErrorOf(q.name, {N(999)}).find("invalid reference to (sprite)"), std::string::npos);
    }
  }

  // Info: no sequence, then the nine-slice settings sprite_get_nineslice attached.
  RValue info = Call("sprite_get_info", {N(spr)});
  KKObjectBase* o = RValue_GetObject(&info);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(o, "frame_speed")->real, 1);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(o, "frame_type")->real, -1);
  EXPECT_TRUE(KKObjectBase_FindVarRefByName(o, "nineslice")->IsUndefined());
  EXPECT_EQ(Call("sprite_get_speed", {N(spr)}).real, 30);
  Call("sprite_get_nineslice", {N(spr)});
  info = Call("sprite_get_info", {N(spr)});
  EXPECT_NE(RValue_GetObject(KKObjectBase_FindVarRefByName(RValue_GetObject(&info), "nineslice")), nullptr);
  {
    LogCapture log;
    EXPECT_EQ(Call("sprite_set_nineslice", {N(spr), N(5)}).real, -1);
    EXPECT_TRUE(log.Has("Invalid second argument passed to sprite_set_nineslice()"));
    EXPECT_NE(s->nineSlice, nullptr);
  }
  EXPECT_EQ(Call("sprite_set_nineslice", {N(spr), N(-1)}).real, -1);
  EXPECT_EQ(s->nineSlice, nullptr);

  // Collision kind 1 clears precise collision; others set it.
  Call("sprite_collision_mask", {N(bare), N(0), N(0), N(0), N(0), N(0), N(0), N(1), N(0)});
  EXPECT_EQ(Sprite_Get(bare)->collisionKind, 0);
  Call("sprite_collision_mask", {N(bare), N(0), N(0), N(0), N(0), N(0), N(0), N(2), N(0)});
  EXPECT_EQ(Sprite_Get(bare)->collisionKind, 1);

  // A zero-sized capture makes an empty sprite.
  const RValue made =
      Call("sprite_create_from_surface", {N(0), N(0), N(0), N(0), N(4), N(0), N(0), N(0), N(0)});
  ASSERT_TRUE(Sprite_Exists(static_cast<int>(made.real)));
  EXPECT_EQ(Sprite_Get(static_cast<int>(made.real))->frameCount, 0);

  {
    LogCapture log;
    EXPECT_EQ(Call("sprite_flush_multi", {builtincall::Array({double(spr), 999})}).real, 0);
    EXPECT_TRUE(log.Has("sprite_flush_multi: Sprite id 999 not found"));
    EXPECT_EQ(Call("sprite_prefetch_multi", {N(3)}).real, -1);
    EXPECT_TRUE(log.Has("sprite_prefetch_multi: parameter should be array of sprite indices"));
  }
  s->tpes.clear();
  s->hasTPEList = false;
}

TEST_F(TextureStreaming, TextureGroupBuiltinsAnswerFromTables) {
  MakeGroup(2);
  EXPECT_EQ(Elements(Call("texturegroup_get_sprites", {S("grp")})), (std::vector<double>{3, 4}));
  EXPECT_EQ(Elements(Call("texturegroup_get_textures", {S("grp")})),
            (std::vector<double>{double(ids_[0]), double(ids_[1])}));
  EXPECT_TRUE(Elements(Call("texturegroup_get_sprites", {S("nope")})).empty());
  EXPECT_EQ(ErrorOf("texturegroup_get_fonts", {}),
            "texturegroup_get_fonts() - needs the name of the texture group");
  EXPECT_EQ(TextureGroup_PageFileName(ids_[1]), "grp_1.png");
  LogCapture log;
  EXPECT_EQ(Call("texturegroup_load", {S("nope")}).real, -1);
  EXPECT_TRUE(log.Has("texturegroup_load(): Texture group nope not found"));
  EXPECT_EQ(Call("texture_is_ready", {S("nope")}).real, 0);
  EXPECT_TRUE(log.Has("texture_is_ready(): Texture group nope not found"));
  Call("texturegroup_set_mode", {N(1), N(0), N(12345)});
  EXPECT_TRUE(log.Has("texturegroup_mode: Specified sprite 12345 does not exist, switching back to default"));
  EXPECT_EQ(g_pTextureLoadManager->placeholderSprite, -1);
  EXPECT_FALSE(g_pTextureLoadManager->loadOnDemand);
  const auto rows = TextureGroup_DebugRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"grp", "Unloaded"}));
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"wad", "Loaded"}));
}

TEST(TextureGroupChunk, DamagedChunksAreRefused) {
  datafile::DataWriter w;
  std::vector<datafile::TextureGroupDef> groups(1);
  groups[0].name = "g";
  groups[0].textures = {0, 1, 2};
  datafile::WriteTGIN(w, groups);
  std::vector<uint8_t> image = w.Finish();
  const char tag[] = "TGIN";
  const size_t chunk =
      static_cast<size_t>(std::search(image.begin(), image.end(), tag, tag + 4) - image.begin()) + 8;
  uint32_t size = 0;
  std::memcpy(&size, image.data() + chunk - 4, 4);
  std::string error;
  ASSERT_TRUE(TGIN_Load(image.data(), image.size(), chunk, size, &error)) << error;
  EXPECT_EQ(TextureGroup_Get(0)->textures.size(), 3u);
  struct Case {
    const char* name;
    size_t at;  // from the chunk's start
    uint32_t value;
    uint32_t size;
  } cases[] = {
      {"a newer version", 0, 2, size},
      {"more groups than offsets", 4, 1000, size},
      {"a record past the chunk", 8, static_cast<uint32_t>(chunk + size - 4), size},
      {"a chunk cut short", 0, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> damaged = image;
    std::memcpy(damaged.data() + chunk + c.at, &c.value, 4);
    EXPECT_FALSE(TGIN_Load(damaged.data(), damaged.size(), chunk, c.size, &error));
    EXPECT_EQ(TextureGroup_Count(), 0);
  }
  TextureGroup_Reset();
}

}  // namespace
}  // namespace gfxtest

namespace gfxtest {
namespace {

// The PNG a builtin wrote into the save area, as colour words.
std::vector<uint32_t> ReadSavedPng(const std::string& path, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return {};
  ReadPNG_FreeCache();
  const uint8_t* pixels = ReadPNG(bytes.data(), static_cast<int>(bytes.size()), w, h, false);
  std::vector<uint32_t> words;
  if (pixels != nullptr)
    words.assign(reinterpret_cast<const uint32_t*>(pixels),
                 reinterpret_cast<const uint32_t*>(pixels) + static_cast<size_t>(*w) * *h);
  ReadPNG_FreeCache();
  return words;
}

TEST_F(SpriteFiles, SavedFramesAndStripsKeepTheirPixels) {
  // Two frames, each with a red top row over green.
  std::vector<uint32_t> pixels(8 * 4, kGreen);
  for (int x = 0; x < 8; ++x) pixels[static_cast<size_t>(x)] = x < 4 ? kRed : kBlue;
  Write(save_ + "/two.png", Png(8, 4, pixels));
  const int spr = SpriteIndex(Call("sprite_add", {S("two.png"), N(2), N(0), N(0), N(0), N(0)}));
  ASSERT_TRUE(Sprite_Exists(spr));
  Call("sprite_save", {N(spr), N(1), S("frame.png")});
  Call("sprite_save_strip", {N(spr), S("strip.png")});
  int w = 0, h = 0;
  std::vector<uint32_t> frame = ReadSavedPng(save_ + "/frame.png", &w, &h);
  ASSERT_EQ(frame.size(), 16u);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(frame[0], kBlue) << "row 0 first";
  EXPECT_EQ(frame[15], kGreen);
  std::vector<uint32_t> strip = ReadSavedPng(save_ + "/strip.png", &w, &h);
  ASSERT_EQ(strip.size(), 32u);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(strip, pixels);
}

}  // namespace
}  // namespace gfxtest
