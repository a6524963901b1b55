// The options chunk read back over the runner's defaults, and what the
// runner does with the options.
#include "shell/data/game_options.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/error_context.h"
#include "core/objects/array.h"
#include "image_builder.h"
#include "shell/data/chunk_table.h"
#include "shell/loop/command_line.h"
#include "shell/writer/container/options_chunk.h"
#include "world/collision/collision_hooks.h"
#include "world/run/game_builtins.h"
#include "writer_fixture.h"

namespace {

using datafile::OptionsDef;
using testimage::Form;

constexpr uint64_t Bit(int n) {
  return uint64_t{1} << n;
}

struct ReadResult {
  bool ok;
  GameOptions options;
  std::string error;
};

ReadResult Read(const std::vector<uint8_t>& image, size_t body, size_t size, uint8_t headerVersion = 15,
                bool inAWindow = false, GameOptions before = {}) {
  if (before.flags == 0) {
    Options_SetDefaults();
    before = Game_Options();
  }
  ReadResult r{false, before, ""};
  r.ok = OPTN_Load(image, body, size, headerVersion, inAWindow, &r.options, &r.error);
  return r;
}

ReadResult ReadWritten(const OptionsDef& def, uint8_t headerVersion = 15, bool inAWindow = false,
                       GameOptions before = {}) {
  WrittenChunk c = WriteOneChunk("OPTN", [&](datafile::DataWriter& w) { datafile::WriteOPTN(w, def); });
  return Read(c.image, c.body, c.size, headerVersion, inAWindow, before);
}

TEST(GameOptions, DefaultsAreTheRunnersOwn) {
  Options_SetDefaults();
  const GameOptions& o = Game_Options();
  EXPECT_EQ(o.flags, datafile::kOptionDefaults);
  for (int bit : {4, 9, 10, 11, 12, 13, 14, 16, 18, 29}) EXPECT_TRUE(o.Flag(bit)) << bit;
  EXPECT_EQ(o.intSetting, 100);
  EXPECT_EQ(o.windowColour, 0xFFFFFFu);
  EXPECT_TRUE(o.value56);
  EXPECT_FALSE(o.hasSleepMargin);
  EXPECT_FALSE(o.hasDrawColour);
}

// The command line's -noerrors outlasts the defaults of the second pass.
TEST(GameOptions, DefaultsLeaveNoErrorsToTheCommandLine) {
  for (bool showErrors : {true, false}) {
    Runner_Options().showErrors = showErrors;
    Error_Context().noErrors = showErrors;
    Options_SetDefaults();
    EXPECT_EQ(Error_Context().noErrors, !showErrors);
  }
  Runner_Options().showErrors = true;
  Error_Context().noErrors = false;
}

TEST(GameOptions, BothLayoutsReadBackWhatWasWritten) {
  struct Case {
    const char* name;
    bool older;
    uint64_t flags;
    uint8_t headerVersion;
    bool inAWindow;
    uint64_t expected;
  };
  const uint64_t d = datafile::kOptionDefaults;
  const Case cases[] = {
      {"newer, as written", false, d | Bit(0) | Bit(15) | Bit(21) | Bit(27) | Bit(40), 15, false,
       d | Bit(0) | Bit(15) | Bit(21) | Bit(27) | Bit(40)},
      {"newer, copy-on-write off", false, Bit(4), 15, false, Bit(4)},
      {"newer, in a window", false, d | Bit(0), 15, true, d},
      {"older, as written", true, d | Bit(0) | Bit(15) | Bit(23), 15, false, d | Bit(0) | Bit(15) | Bit(23)},
      {"older, bit 23 needs version 5", true, d | Bit(23), 4, false, d},
      {"older, in a window", true, d | Bit(0), 15, true, d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionsDef def;
    def.older_layout = c.older;
    def.flags = c.flags;
    def.int_setting = 7;
    def.window_colour = 0x102030;
    def.value_36 = -3;
    def.value_40 = 4;
    def.value_56 = 0;
    ReadResult r = ReadWritten(def, c.headerVersion, c.inAWindow);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.flags, c.expected);
    EXPECT_EQ(r.options.intSetting, 7);
    EXPECT_EQ(r.options.windowColour, 0x102030u);
    EXPECT_EQ(r.options.value36, -3);
    EXPECT_EQ(r.options.value40, 4);
    EXPECT_FALSE(r.options.value56);
  }
}

// The older layout has no words for bits 27 to 29: they keep what they were.
TEST(GameOptions, OlderLayoutKeepsBits27To29) {
  OptionsDef def;
  def.older_layout = true;
  def.flags = Bit(4);
  for (uint64_t kept : {uint64_t{0}, Bit(27) | Bit(28) | Bit(29), Bit(28)}) {
    GameOptions before;
    before.flags = Bit(1) | Bit(24) | Bit(25) | kept;
    ReadResult r = ReadWritten(def, 15, false, before);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.flags, Bit(4) | kept);
  }
}

TEST(GameOptions, ConstantsOfBothLayouts) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older);
    OptionsDef def;
    def.older_layout = older;
    def.flags &= ~Bit(27) & ~Bit(28) & ~Bit(29);
    def.constants = {{"@@VersionMajor", "1"},  {"@@SleepMargin", "3"},  {"@@VersionRevision", "42"},
                     {"@@DrawColour", "0x1F"}, {"@@VersionMinor", "2"}, {"@@VersionBuild", "7"},
                     {"@@Other", "9"},         {"@@sleepmargin", "99"}};
    ReadResult r = ReadWritten(def);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.options.hasSleepMargin);
    EXPECT_EQ(r.options.sleepMargin, 3);
    EXPECT_TRUE(r.options.hasDrawColour);
    EXPECT_EQ(r.options.drawColour, 0x1Fu);
    EXPECT_EQ(r.options.versionMajor, 1);
    EXPECT_EQ(r.options.versionMinor, 2);
    EXPECT_EQ(r.options.versionBuild, 7);
    EXPECT_EQ(r.options.versionRevision, 42);
  }
}

// Hand-built bytes: a layout version other than 2 is ignored, -inawindow
// clears bit 0, and the draw colour's base follows its prefix.
TEST(GameOptions, HandBuiltChunk) {
  struct Case {
    int32_t layoutVersion;
    bool inAWindow;
    const char* drawColour;
    bool applied;
  };
  const Case cases[] = {
      {2, false, "0xFF8000", true},  {2, true, "16744448", true},  {2, false, "077700000", true},
      {1, false, "0xFF8000", false}, {3, true, "0xFF8000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawColour);
    auto img = Form().Strg({"@@DrawColour", c.drawColour});
    img.Chunk("OPTN").I32(-5).I32(c.layoutVersion).U64(Bit(0) | Bit(21)).I32(100).U32(0xABCDEF);
    img.Zeros(12).I32(0).I32(0).Zeros(8).U32(0).I32(255);
    img.U32(1).Str("@@DrawColour").Str(c.drawColour).End();
    std::vector<uint8_t> image = img.Done();
    std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, "OPTN");
    ASSERT_TRUE(chunk);
    ReadResult r = Read(image, chunk->data, chunk->size, 15, c.inAWindow);
    ASSERT_TRUE(r.ok) << r.error;
    if (!c.applied) {
      EXPECT_EQ(r.options.flags, datafile::kOptionDefaults);
      EXPECT_EQ(r.options.windowColour, 0xFFFFFFu);
      EXPECT_FALSE(r.options.hasDrawColour);
      continue;
    }
    EXPECT_EQ(r.options.flags, c.inAWindow ? Bit(21) : Bit(0) | Bit(21));
    EXPECT_EQ(r.options.windowColour, 0xABCDEFu);
    EXPECT_EQ(r.options.drawColour, 0xFF8000u);
  }
}

// A damaged chunk fails and leaves the options as they were.
TEST(GameOptions, DamagedChunksFail) {
  auto newer = [](uint32_t nameOffset, uint32_t count, size_t cut) {
    auto img = Form().Strg({"@@SleepMargin", "5"});
    img.Chunk("OPTN").I32(-1).I32(2).U64(0).Zeros(44);
    img.U32(count);
    if (count) img.U32(nameOffset ? nameOffset : img.Ref("@@SleepMargin")).Str("5");
    img.End();
    std::vector<uint8_t> image = img.Done();
    image.resize(image.size() - cut);
    return image;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    size_t size;  // of the chunk, as its header would claim
  };
  std::vector<uint8_t> whole = newer(0, 1, 0);
  const size_t body = datafile::FindChunk(whole, "OPTN")->data;
  const Case cases[] = {
      {"shorter than the layout", whole, 40},
      {"no room for the marker's version", whole, 4},
      {"constants past the chunk", newer(0, 3, 0), 72},
      {"name outside the file", newer(0xFFFFFF, 1, 0), 72},
      {"under four bytes", whole, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = Read(c.image, body, c.size);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.options.hasSleepMargin);
    EXPECT_EQ(r.options.flags, datafile::kOptionDefaults);
  }
  // The older layout needs its 140 bytes and the count.
  OptionsDef older;
  older.older_layout = true;
  WrittenChunk c = WriteOneChunk("OPTN", [&](datafile::DataWriter& w) { datafile::WriteOPTN(w, older); });
  EXPECT_FALSE(Read(c.image, c.body, 143).ok);
  EXPECT_TRUE(Read(c.image, c.body, 144).ok);
}

// The chunk table's reader applies what the runner reads now.
TEST(GameOptions, ChunkReaderAppliesTheOptions) {
  struct Case {
    uint64_t flags;
    bool integerBounds, copyOnWrite, abortOnAll;
  };
  const Case cases[] = {
      {Bit(27) | Bit(21), true, false, true},
      {Bit(29), false, true, false},
  };
  for (const Case& c : cases) {
    OptionsDef def;
    def.flags = c.flags;
    def.constants = {{"@@SleepMargin", "4"}};
    WrittenChunk w = WriteOneChunk("OPTN", [&](datafile::DataWriter& dw) { datafile::WriteOPTN(dw, def); });
    Options_SetDefaults();
    Timing_SleepMargin() = 10;
    gamedata::Chunk chunk{};
    chunk.tag = gamedata::ChunkTag("OPTN");
    std::memcpy(chunk.name, "OPTN", 5);
    chunk.offset = w.body - 8;
    chunk.size = static_cast<uint32_t>(w.size);
    chunk.data = w.image.data() + w.body;
    ChunkContext context{w.image, chunk};
    ASSERT_TRUE(Chunk_FindReader(chunk.tag)(context));
    EXPECT_EQ(g_IntegerCollisionBounds, c.integerBounds);
    EXPECT_EQ(ArrayCopyOnWrite != 0, c.copyOnWrite);
    EXPECT_EQ(Error_Context().abortOnAllErrors, c.abortOnAll);
    EXPECT_EQ(Timing_SleepMargin(), 4);
  }
  Options_SetDefaults();
  Options_Apply(Game_Options());
  Timing_SleepMargin() = 10;
}

}  // namespace
