// The mBuff section: written to and read from buffers and files, part for
// part and byte for byte; damaged sections are refused whole.
#include <unistd.h>

#include <filesystem>

#include "game/model/model_scripts.h"
#include "io/files/save_area.h"
#include "mesh_env.h"

namespace {

class MBuffSection : public GameTest {
 protected:
  // Parts of two and one triangles with different bytes.
  static std::vector<int32_t> TwoParts() {
    std::vector<uint8_t> a(264), b(132);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(255 - i);
    return {BytesBuffer(a), BytesBuffer(b)};
  }
  static int32_t Scratch(int32_t alignment = 1, int32_t type = buffer_grow, int32_t size = 1) {
    return Buffer_Create(size, type, alignment);
  }
  static int32_t IndexOf(const RValue& v) { return static_cast<int32_t>(tql::Real(v)); }
};

TEST_F(MBuffSection, SavedFileHoldsExactlyTheSectionAndReadsBack) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kk_mbuff_section_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  LoadSaveRoots saved = LoadSave_Roots();
  LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = folder.string() + "/";
  const std::vector<int32_t> parts = TwoParts();
  Run(tql_Script_mbuff_save, {Indices({parts[0], parts[1]}), RValue("model.mbuff")});
  EXPECT_EQ(std::filesystem::file_size(folder / "model.mbuff"), 9u + 268u + 136u);

  const RValue loaded = CallBuiltinByName("buffer_load", {RValue("model.mbuff")});
  const RValue mbuff = Run(tql_Script_mbuff_read_from_buffer, {loaded});
  ASSERT_TRUE(tql::IsArray(mbuff));
  ASSERT_EQ(mbuff.array->length, 2);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t part = IndexOf(mbuff.array->items[i]);
    EXPECT_EQ(BufferBytes(part), BufferBytes(parts[i]));
    IBuffer* b = Buffer_Get(part);
    EXPECT_EQ(b->type, buffer_grow);
    EXPECT_EQ(b->alignment, 1);
    EXPECT_EQ(b->position, 0);
  }
  EXPECT_EQ(Buffer_Get(IndexOf(loaded))->position, 413);
  LoadSave_Roots() = saved;
  std::filesystem::remove_all(folder);
}

TEST_F(MBuffSection, SingleBuffersEmptyArraysAndAlignedBuffersRoundTrip) {
  const std::vector<int32_t> parts = TwoParts();
  // Three sections one after the other in a buffer of alignment 4: a single
  // buffer, an empty array, a one-element array.
  const int32_t out = Scratch(4);
  Run(tql_Script_mbuff_write_to_buffer, {RValue(out), RValue(parts[1])});
  Run(tql_Script_mbuff_write_to_buffer, {RValue(out), Indices({})});
  Run(tql_Script_mbuff_write_to_buffer, {RValue(out), Indices({parts[0]})});
  Buffer_Get(out)->Seek(0, 0);
  const RValue single = Run(tql_Script_mbuff_read_from_buffer, {RValue(out)});
  ASSERT_EQ(single.Kind(), VALUE_REAL);
  EXPECT_EQ(BufferBytes(IndexOf(single)), BufferBytes(parts[1]));
  const RValue empty = Run(tql_Script_mbuff_read_from_buffer, {RValue(out)});
  ASSERT_TRUE(tql::IsArray(empty));
  EXPECT_EQ(empty.array->length, 0);
  const RValue one = Run(tql_Script_mbuff_read_from_buffer, {RValue(out)});
  ASSERT_TRUE(tql::IsArray(one));
  ASSERT_EQ(one.array->length, 1);
  EXPECT_EQ(BufferBytes(IndexOf(one.array->items[0])), BufferBytes(parts[0]));

  // Packed: the empty array is the nine bytes "mBuff", 0, N = 0, flag 1.
  const int32_t packed = Scratch();
  Run(tql_Script_mbuff_write_to_buffer, {RValue(packed), Indices({})});
  const std::vector<uint8_t> nine = {'m', 'B', 'u', 'f', 'f', 0, 0, 0, 1};
  IBuffer* b = Buffer_Get(packed);
  EXPECT_EQ(std::vector<uint8_t>(b->data, b->data + b->usedSize), nine);
}

// The same refusal for every damage: one line, undefined, no buffer made.
TEST_F(MBuffSection, DamagedSectionsAreRefusedWhole) {
  const std::vector<int32_t> parts = TwoParts();
  const int32_t good = Scratch();
  Run(tql_Script_mbuff_write_to_buffer, {RValue(good), Indices({parts[0], parts[1]})});
  const std::vector<uint8_t> section(Buffer_Get(good)->data, Buffer_Get(good)->data + 413);
  auto cut = [&](size_t n) { return std::vector<uint8_t>(section.begin(), section.begin() + n); };
  std::vector<uint8_t> oversize = section;
  oversize[9 + 3] = 0x7F;  // the first part's size far beyond the bytes there
  std::vector<uint8_t> tooMany = section;
  tooMany[6] = 3;  // three parts announced, two present
  // A section cut inside a field ends in the buffer's read error, a single
  // buffer of no parts in the index error; part bytes past the end are
  // refused with the debug line before any part is made.
  const char* kReadPastEnd = "Attempting to read from outside the buffer, returning 0";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* line;
    const char* error;
  } cases[] = {
      {"mis-tagged", {'m', 'B', 'u', 'f', 'x', 0, 0, 0, 1}, "Trying to load model that is not an mBuff", ""},
      {"empty", {}, "Trying to load model that is not an mBuff", ""},
      {"tag only", cut(6), nullptr, kReadPastEnd},
      {"no flag", cut(8), nullptr, kReadPastEnd},
      {"size cut", cut(11), nullptr, kReadPastEnd},
      {"count past the parts", tooMany, nullptr, kReadPastEnd},
      {"single with no part",
       {'m', 'B', 'u', 'f', 'f', 0, 0, 0, 0},
       nullptr,
       "index out of bounds request 0 maximum size is 0"},
      {"bytes cut", cut(412), "damaged mBuff section", ""},
      {"size past the end", oversize, "damaged mBuff section", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t source = BytesBuffer(c.bytes);
    const int32_t before = LiveBuffers();
    DebugLines lines;
    RValue r;
    RValue_ConstructUndefined(&r);
    EXPECT_EQ(ErrorOf([&] { r = Run(tql_Script_mbuff_read_from_buffer, {RValue(source)}); }), c.error);
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    if (c.line) {
      EXPECT_TRUE(lines.Has(std::string("ERROR in script mbuff_read_from_buffer: ") + c.line))
          << lines.text();
    }
    EXPECT_EQ(LiveBuffers(), before);
    EXPECT_EQ(BufferBytes(source), c.bytes);
  }
}

TEST_F(MBuffSection, WriterRefusesWhatWouldNotReadBack) {
  const std::vector<int32_t> parts = TwoParts();
  // A fixed buffer too small for the section: nothing is written.
  const int32_t small = Scratch(1, buffer_fixed, 100);
  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_mbuff_write_to_buffer, {RValue(small), Indices({parts[0], parts[1]})}).real, -1);
  EXPECT_TRUE(lines.Has("Error in script mbuff_write_to_buffer"));
  EXPECT_EQ(Buffer_Get(small)->usedSize, 0);
  EXPECT_EQ(Buffer_Get(small)->position, 0);
  // A part that is the destination itself.
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_mbuff_write_to_buffer, {RValue(parts[0]), Indices({parts[0]})});
            }),
            "Source and Destination buffers can't be the same");
  EXPECT_EQ(BufferBytes(parts[0]).size(), 264u);
  // A part index that names no buffer, before anything is written.
  const int32_t out = Scratch();
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_mbuff_write_to_buffer, {RValue(out), Indices({parts[0], 999})});
            }),
            "Illegal Buffer Index 999");
  EXPECT_EQ(Buffer_Get(out)->usedSize, 0);
}

}  // namespace
