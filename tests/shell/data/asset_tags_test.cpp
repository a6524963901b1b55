// Asset tags: the store's add, remove, clear and queries, the TAGS chunk as
// the writer writes it and as damage leaves it, the builtins' argument rules
// and the lookup of assets by name across the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "builtin_set.h"
#include "core/errors/console.h"
#include "core/objects/array.h"
#include "draw/graphics/background.h"
#include "event_env.h"
#include "sequence/anim_curve.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/chunk_table.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/gamedata_container.h"
#include "shell/data/tag_store.h"
#include "shell/writer/assets/background_chunk.h"
#include "shell/writer/container/tags_chunk.h"
#include "shell/writer/scene/path_chunk.h"
#include "shell/writer/scene/timeline_chunks.h"
#include "tests/support/console_capture.h"
#include "world/motion/path_table.h"
#include "world/timelines/timeline.h"
#include "writer_fixture.h"

namespace {

std::vector<std::string> TagsOf(int32_t index, int32_t type) {
  std::vector<std::string> out;
  if (AssetTagList* list = TagStore_GetTags(index, type))
    for (int32_t i = 0; i < list->count; ++i) out.push_back(list->tags[i]);
  return out;
}

bool Add(int32_t index, int32_t type, std::vector<const char*> texts) {
  return TagStore_AddTags(index, type, texts.data(), static_cast<int32_t>(texts.size()));
}
bool Has(int32_t index, int32_t type, std::vector<const char*> texts, bool all) {
  return TagStore_HasTags(index, type, texts.data(), static_cast<int32_t>(texts.size()), all);
}

class TagStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { TagStore_Reset(); }
  void TearDown() override { TagStore_Reset(); }
};

TEST_F(TagStoreTest, AddKeepsOneOfEachAndRemoveMovesTheLastIn) {
  EXPECT_TRUE(Add(3, ASSET_SPRITE, {"enemy", "enemy", ""}));
  EXPECT_EQ(TagsOf(3, ASSET_SPRITE), std::vector<std::string>{"enemy"});
  EXPECT_FALSE(Add(3, ASSET_SPRITE, {"enemy", "enemy", ""}));
  EXPECT_FALSE(Add(-1, ASSET_SPRITE, {"x"}));
  EXPECT_TRUE(Add(3, ASSET_SPRITE, {"a", "b", "c"}));
  std::vector<const char*> gone = {"enemy", "unknown"};
  EXPECT_TRUE(TagStore_RemoveTags(3, ASSET_SPRITE, gone.data(), 2));
  EXPECT_EQ(TagsOf(3, ASSET_SPRITE), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_FALSE(TagStore_RemoveTags(3, ASSET_SPRITE, gone.data(), 2));
  EXPECT_FALSE(TagStore_RemoveTags(4, ASSET_SPRITE, gone.data(), 2));
  // The same index of another type is another asset.
  EXPECT_TRUE(TagsOf(3, ASSET_SOUND).empty());
}

TEST_F(TagStoreTest, HasAllAndHasAny) {
  Add(1, ASSET_OBJECT, {"enemy", "boss"});
  Add(2, ASSET_OBJECT, {});  // a list without entries
  struct Case {
    int32_t index;
    std::vector<const char*> texts;
    bool all, expected;
  } cases[] = {
      {1, {"enemy", "nobody-has-this"}, true, false},
      {1, {"enemy", "nobody-has-this"}, false, true},
      {1, {"enemy", "boss"}, true, true},
      {1, {}, true, true},
      {1, {}, false, false},
      {2, {"enemy"}, true, false},
      {2, {"enemy"}, false, false},
      {9, {}, true, false},  // no list at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(Has(c.index, ASSET_OBJECT, c.texts, c.all), c.expected)
        << c.index << " all=" << c.all << " n=" << c.texts.size();
}

TEST_F(TagStoreTest, ClearKeepsTheListAndQueriesWalkEveryType) {
  EXPECT_FALSE(TagStore_ClearTags(5, ASSET_PATH));
  Add(5, ASSET_PATH, {"t"});
  std::vector<const char*> t = {"t"};
  TagStore_RemoveTags(5, ASSET_PATH, t.data(), 1);
  EXPECT_TRUE(TagStore_ClearTags(5, ASSET_PATH));
  Add(7, ASSET_ROOM, {"t"});
  Add(8, ASSET_SOUND, {"t", "u"});
  std::vector<int32_t> rooms = TagStore_GetAssetIdsWithTags(t.data(), 1, ASSET_ROOM);
  EXPECT_EQ(rooms, std::vector<int32_t>{7});
  std::vector<int32_t> any = TagStore_GetAssetIdsWithTags(t.data(), 1, -1);
  EXPECT_EQ(any.size(), 2u);
  std::vector<const char*> unknown = {"zzz"};
  EXPECT_TRUE(TagStore_GetAssetIdsWithTags(unknown.data(), 1, -1).empty());
}

datafile::TagTables SampleTags() {
  datafile::TagTables t;
  t.tags = {"enemy", "boss", "green"};
  t.assets = {
      {ASSET_SPRITE, 4, {"enemy", "green"}}, {ASSET_OBJECT, 2, {"boss"}}, {ASSET_SPRITE, 4, {"boss"}}};
  return t;
}

TEST_F(TagStoreTest, ChunkReadsBackWhatTheWriterWrote) {
  WrittenChunk c =
      WriteOneChunk("TAGS", [](datafile::DataWriter& w) { datafile::WriteTAGS(w, SampleTags()); });
  std::string damage;
  ASSERT_TRUE(TagStore_Load(c.image, c.body, static_cast<uint32_t>(c.size), &damage)) << damage;
  // A later record for the same asset replaces the earlier one.
  EXPECT_EQ(TagsOf(4, ASSET_SPRITE), std::vector<std::string>{"boss"});
  EXPECT_EQ(TagsOf(2, ASSET_OBJECT), std::vector<std::string>{"boss"});
  // Loaded tags are the stored copies: queries match them by identity.
  EXPECT_TRUE(Has(2, ASSET_OBJECT, {"boss"}, true));
  EXPECT_TRUE(Has(4, ASSET_SPRITE, {"green", "boss"}, false));
}

TEST_F(TagStoreTest, AnotherVersionLeavesTheStoreEmpty) {
  Add(1, ASSET_OBJECT, {"old"});
  datafile::TagTables t = SampleTags();
  t.version = 2;
  WrittenChunk c = WriteOneChunk("TAGS", [&](datafile::DataWriter& w) { datafile::WriteTAGS(w, t); });
  ConsoleCapture out(DebugConsole);
  std::string damage;
  EXPECT_FALSE(TagStore_Load(c.image, c.body, static_cast<uint32_t>(c.size), &damage));
  EXPECT_TRUE(damage.empty());
  ASSERT_FALSE(out.pieces.empty());
  EXPECT_EQ(out.pieces.back(), "unknown TAGS_VERSION:2 expected:1\n");
  EXPECT_TRUE(TagsOf(1, ASSET_OBJECT).empty());
}

TEST_F(TagStoreTest, DamagedCountsAndOffsetsFailTheLoad) {
  WrittenChunk c =
      WriteOneChunk("TAGS", [](datafile::DataWriter& w) { datafile::WriteTAGS(w, SampleTags()); });
  auto put = [](std::vector<uint8_t>& image, size_t at, uint32_t v) {
    std::memcpy(image.data() + at, &v, 4);
  };
  const size_t assetCountAt = c.body + 8 + 4 * 3;
  const size_t firstRecordAt = assetCountAt + 4;
  uint32_t record;
  std::memcpy(&record, c.image.data() + firstRecordAt, 4);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"tag count", c.body + 4, 0x7FFFFFFF},
      {"negative tag count", c.body + 4, 0xFFFFFFFF},
      {"tag text", c.body + 8, 0xFFFFFFF0},
      {"asset count", assetCountAt, 1000},
      {"record offset", firstRecordAt, static_cast<uint32_t>(c.image.size() - 2)},
      {"record tag count", record + 4, 0x40000000},
      {"record tag text", record + 8, static_cast<uint32_t>(c.image.size())},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> image = c.image;
    put(image, k.at, k.value);
    std::string damage;
    EXPECT_FALSE(TagStore_Load(image, c.body, static_cast<uint32_t>(c.size), &damage)) << k.what;
    EXPECT_FALSE(damage.empty()) << k.what;
  }
  // A text that runs to the end of the image without its terminator.
  std::vector<uint8_t> image = c.image;
  image.push_back('x');
  put(image, c.body + 8, static_cast<uint32_t>(image.size() - 1));
  std::string damage;
  EXPECT_FALSE(TagStore_Load(image, c.body, static_cast<uint32_t>(c.size), &damage));

  // Through the chunk table the damage fails the game data load.
  image = c.image;
  put(image, c.body + 4, 0x7FFFFFFF);
  gamedata::Chunk chunk{};
  std::memcpy(chunk.name, "TAGS", 4);
  chunk.offset = static_cast<uint32_t>(c.body - 8);
  chunk.size = static_cast<uint32_t>(c.size);
  ChunkContext ctx{image, chunk};
  ChunkReader read = Chunk_FindReader(gamedata::ChunkTag("TAGS"));
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read(ctx));
}

// ---- Builtins and the name lookup ----

// The asset tables' own readers, each given a chunk that names one asset
// "alpha".
class AssetBuiltinsTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static BuiltinSet builtins{[] {
      Asset_RegisterBuiltins();
      AssetTags_RegisterBuiltins();
    }};
    builtins.Ensure();
    TagStore_Reset();
    savedMajor_ = Game_Header().majorVersion;
  }
  void TearDown() override {
    AnimCurve_FreeAll();
    TimeLine_FreeAll();
    Path_FreeAll();
    Background_Clear();
    Game_Header().majorVersion = savedMajor_;
    TagStore_Reset();
    EventTest::TearDown();
  }
  // The image stays with the test: the tables borrow its names.
  template <class Write>
  const datafile::ImageChunk& Chunk(const char* tag, Write write) {
    datafile::DataWriter w;
    write(w);
    images_.push_back(w.Finish());
    chunks_.push_back(*datafile::FindChunk(images_.back(), tag));
    return chunks_.back();
  }
  void AddCurve() {
    const datafile::ImageChunk& c = Chunk("ACRV", [](datafile::DataWriter& w) {
      datafile::CurveChannelDef channel;
      channel.points = {{0, 0}, {1, 1}};
      datafile::WriteACRV(w, {datafile::AnimCurveDef{"alpha", {channel}}});
    });
    std::string error;
    ASSERT_TRUE(AnimCurve_Load(images_.back(), c.data, c.size, &error)) << error;
  }
  void AddTimeline() {
    const datafile::ImageChunk& c = Chunk("TMLN", [](datafile::DataWriter& w) {
      datafile::WriteTMLN(
          w, std::vector<std::optional<datafile::TimelineDef>>{datafile::TimelineDef{"alpha", {}}});
    });
    std::string error;
    ASSERT_TRUE(TimeLine_Load(images_.back(), c.data, c.size, &error)) << error;
  }
  void AddPath() {
    const datafile::ImageChunk& c = Chunk("PATH", [](datafile::DataWriter& w) {
      datafile::PathDef path;
      path.name = "alpha";
      datafile::WritePATH(w, std::vector<std::optional<datafile::PathDef>>{path});
    });
    ASSERT_TRUE(Path_Load(images_.back(), c.data, c.size));
  }
  void AddBackground() {
    const datafile::ImageChunk& c = Chunk("BGND", [](datafile::DataWriter& w) {
      datafile::BackgroundDef background;
      background.name = "alpha";
      datafile::WriteBGND(w, std::vector<std::optional<datafile::BackgroundDef>>{background}, false);
    });
    ASSERT_TRUE(
        Background_Load(images_.back().data(), images_.back().size(), c.data, c.size, false, nullptr));
  }
  std::deque<std::vector<uint8_t>> images_;
  std::deque<datafile::ImageChunk> chunks_;
  int32_t savedMajor_ = 1;
};

TEST_F(AssetBuiltinsTest, NameLookupFollowsTheTableOrder) {
  Game_Header().majorVersion = 1;
  int32_t type = 99;
  EXPECT_EQ(Asset_FindByName("alpha", &type), -1);
  EXPECT_EQ(type, 99);
  // Added from the back of the order to the front: each new table wins.
  AddCurve();
  EXPECT_EQ(Call("asset_get_type", {RValue("alpha")}).real, ASSET_ANIMCURVE);
  AddTimeline();
  EXPECT_EQ(Call("asset_get_type", {RValue("alpha")}).real, ASSET_TIMELINE);
  AddPath();
  EXPECT_EQ(Call("asset_get_type", {RValue("alpha")}).real, ASSET_PATH);
  AddBackground();
  EXPECT_EQ(Call("asset_get_type", {RValue("alpha")}).real, ASSET_BACKGROUND);
  Game_Header().majorVersion = 2;
  EXPECT_EQ(Call("asset_get_type", {RValue("alpha")}).real, ASSET_TILESET);
  Load({Obj("beta"), Obj("alpha")});
  RValue ref = Call("asset_get_index", {RValue("alpha")});
  ASSERT_EQ(ref.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint64_t>(ref.i64), (uint64_t{REF_OBJECT} << 32) | 1u);
  RValue none = Call("asset_get_index", {RValue("nothing")});
  EXPECT_EQ(none.Kind(), VALUE_REAL);
  EXPECT_EQ(none.real, -1);
  EXPECT_EQ(Call("asset_get_type", {RValue("nothing")}).real, -1);
  for (int32_t t : {ASSET_BACKGROUND, ASSET_TILESET, ASSET_PATH, ASSET_TIMELINE, ASSET_ANIMCURVE})
    EXPECT_STREQ(Asset_GetName(0, t), "alpha") << t;
  EXPECT_STREQ(Asset_GetName(1, ASSET_OBJECT), "alpha");
  EXPECT_EQ(Asset_GetName(3, ASSET_BACKGROUND), nullptr);
  EXPECT_EQ(Asset_GetName(0, ASSET_SEQUENCE), nullptr);
  EXPECT_EQ(Asset_GetName(0, 42), nullptr);
}

TEST_F(AssetBuiltinsTest, ArgumentRules) {
  EXPECT_EQ(ErrorOf([&] { Call("asset_add_tags", {RValue(1)}); }),
            "asset_add_tags() - wrong number of arguments");
  EXPECT_EQ(ErrorOf([&] {
              Call("asset_has_tags", {RValue(1), RValue("t")});
            }),
            "asset_has_tag() - asset type argument is required");
  EXPECT_EQ(ErrorOf([&] {
              Call("asset_clear_tags", {RValue(1), RValue(1), RValue(1)});
            }),
            "asset_clear_tags() - wrong number of arguments");
  EXPECT_EQ(ErrorOf([&] { Call("tag_get_asset_ids", {RValue("t")}); }),
            "tag_get_asset_ids() - wrong number of arguments");
  EXPECT_EQ(ErrorOf([&] { Call("tag_get_assets", {}); }), "tag_get_assets() - wrong number of arguments");

  ConsoleCapture out(DebugConsole);
  EXPECT_EQ(Call("asset_add_tags", {RValue(1), RValue(5), RValue(ASSET_SPRITE)}).real, 0);
  EXPECT_EQ(out.pieces.back(), "asset_add_tags: parameter 2 should be string or array of strings\n");
  RValue empty;
  RValue_NewArray(&empty, 0);
  EXPECT_EQ(Call("asset_has_any_tag", {RValue(1), empty, RValue(ASSET_SPRITE)}).real, 0);
  EXPECT_EQ(out.pieces.back(), "asset_has_tag: array parameter 2 invalid\n");
  RValue ids = Call("tag_get_asset_ids", {RValue(3), RValue(-1)});
  ASSERT_EQ(ids.Kind(), VALUE_ARRAY);
  EXPECT_EQ(ids.array->length, 0);
}

TEST_F(AssetBuiltinsTest, TagBuiltinsByIndexAndByName) {
  Game_Header().majorVersion = 1;
  AddBackground();  // "alpha" is background 0
  RValue tags;
  RValueArray* a = RValue_NewArray(&tags, 3);
  RValue_SetString(&a->items[0], "enemy");
  RValue_SetString(&a->items[1], "boss");
  // items[2] stays a number and is skipped.
  EXPECT_EQ(Call("asset_add_tags", {RValue("alpha"), tags}).real, 1);
  EXPECT_EQ(Call("asset_add_tags", {RValue(0), RValue("extra"), RValue(ASSET_BACKGROUND)}).real, 1);
  EXPECT_EQ(Call("asset_has_tags", {RValue(0), tags, RValue(ASSET_BACKGROUND)}).real, 1);
  EXPECT_EQ(Call("asset_remove_tags", {RValue("alpha"), RValue("enemy")}).real, 1);
  RValue got = Call("asset_get_tags", {RValue("alpha")});
  ASSERT_EQ(got.Kind(), VALUE_ARRAY);
  ASSERT_EQ(got.array->length, 2);
  EXPECT_STREQ(got.array->items[0].str->text, "extra");
  EXPECT_STREQ(got.array->items[1].str->text, "boss");

  RValue ids = Call("tag_get_asset_ids", {RValue("boss"), RValue(-1)});
  ASSERT_EQ(ids.array->length, 1);
  EXPECT_EQ(static_cast<uint64_t>(ids.array->items[0].i64), (uint64_t{REF_OBJECT - 1} << 32) | 0u);
  RValue names = Call("tag_get_assets", {RValue("boss")});
  ASSERT_EQ(names.array->length, 1);
  EXPECT_STREQ(names.array->items[0].str->text, "alpha");

  EXPECT_EQ(Call("asset_clear_tags", {RValue("nothing")}).real, 0);
  EXPECT_EQ(Call("asset_clear_tags", {RValue("alpha")}).real, 1);
  EXPECT_EQ(Call("asset_get_tags", {RValue("alpha")}).array->length, 0);
}

}  // namespace

// A name no asset has gives false and -1 in place of whatever the value held.
TEST(AssetLookup, AMissingNameGivesMinusOne) {
  RValue out("held before");
  EXPECT_FALSE(Asset_GetRefByName("no asset has this name", &out));
  EXPECT_EQ(out.kind, VALUE_REAL);
  EXPECT_EQ(out.real, -1);
}
