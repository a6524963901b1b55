#include "shell/writer/container/data_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/data/gamedata_container.h"

namespace {

using datafile::DataWriter;
using datafile::WriterError;

// The exact image, written out by hand: a chunk with a text reference and a
// forward offset, then the string table.
TEST(DataWriter, WritesTheExactImage) {
  DataWriter w;
  w.BeginChunk("TEST");  // tag at 8, size at 12, data from 16
  w.String("hi");        // 16: offset of "hi"'s first character
  auto later = w.NewLabel();
  w.OffsetOf(later);  // 20: offset of the label
  w.I32(-2);          // 24
  w.Bind(later);      // label at 28
  w.U16(0xBEEF);      // 28
  w.EndChunk();       // size 14
  w.StringTable();    // STRG at 30: size at 34, count at 38, list at 42, entry at 46
  std::vector<uint8_t> image = w.Finish();

  const std::vector<uint8_t> expected = {
      'F',  'O',  'R',  'M',  45,  0,   0, 0,  // size of the rest: 53 - 8
      'T',  'E',  'S',  'T',  14,  0,   0, 0,  //
      50,   0,    0,    0,                     // "hi" starts after its length word at 46
      28,   0,    0,    0,                     // the label
      0xFE, 0xFF, 0xFF, 0xFF,                  // -2
      0xEF, 0xBE,                              //
      'S',  'T',  'R',  'G',  15,  0,   0, 0,  //
      1,    0,    0,    0,                     // one text
      46,   0,    0,    0,                     // its entry
      2,    0,    0,    0,    'h', 'i', 0,     // length, bytes, zero
  };
  EXPECT_EQ(image, expected);
}

// Relative offsets, absent references, offset lists and late patches.
TEST(DataWriter, WritesRelativeAndAbsentReferences) {
  DataWriter w;
  w.BeginChunk("TEST");  // data from 16
  auto back = w.NewLabel();
  w.Bind(back);  // 16
  auto ahead = w.NewLabel();
  w.RelativeOffsetOf(ahead);  // 16: 28 - 16
  w.RelativeOffsetOf(back);   // 20: 16 - 20
  const DataWriter::Label list[] = {DataWriter::kNoLabel, ahead};
  w.OffsetList(list);  // 24: count 2, absent, 40
  w.StringOrNone("");  // 36: none
  w.Bind(ahead);       // 40
  w.U32(0x01000000);
  w.AtFinish([&](DataWriter& d) { d.PatchU32(40, d.ReadU32(40) | d.LabelOffset(back)); });
  w.EndChunk();
  std::vector<uint8_t> image = w.Finish();

  const std::vector<uint8_t> expected = {
      'F',  'O',  'R',  'M',  36, 0, 0, 0,               //
      'T',  'E',  'S',  'T',  28, 0, 0, 0,               //
      24,   0,    0,    0,                               // 40 - 16
      0xFC, 0xFF, 0xFF, 0xFF,                            // 16 - 20
      2,    0,    0,    0,    0,  0, 0, 0, 40, 0, 0, 0,  // count, absent, label
      0,    0,    0,    0,                               // empty text
      16,   0,    0,    1,                               // patched at finish
  };
  EXPECT_EQ(image, expected);
}

TEST(DataWriter, InternsTextsAndAppendsTheTableWhenNotWritten) {
  DataWriter w;
  EXPECT_EQ(w.AddString("a"), 0u);
  EXPECT_EQ(w.AddString("b"), 1u);
  EXPECT_EQ(w.AddString("a"), 0u);
  std::vector<uint8_t> image = w.Finish();
  ASSERT_GE(image.size(), 16u);
  EXPECT_EQ(std::memcmp(image.data() + 8, "STRG", 4), 0);
}

TEST(DataWriter, RefusesMalformedUse) {
  {
    DataWriter w;
    EXPECT_THROW(w.BeginChunk("TOOLONG"), WriterError);
    w.BeginChunk("ABCD");
    EXPECT_THROW(w.BeginChunk("EFGH"), WriterError);
    EXPECT_THROW(w.Finish(), WriterError);
  }
  {
    DataWriter w;
    w.BeginChunk("ABCD");
    w.OffsetOf(w.NewLabel());
    w.EndChunk();
    EXPECT_THROW(w.Finish(), WriterError);  // unbound label
  }
  {
    DataWriter w;
    w.StringTable();
    EXPECT_THROW(w.AddString("late"), WriterError);
    EXPECT_THROW(w.EndChunk(), WriterError);
  }
}

TEST(Container, WalksWhatTheWriterWrote) {
  DataWriter w;
  w.BeginChunk("GEN8");
  w.U32(7);
  w.EndChunk();
  w.BeginChunk("EMPT");
  w.EndChunk();
  std::vector<uint8_t> image = w.Finish();

  std::vector<std::string> seen;
  auto info = gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) {
    seen.push_back(std::string(c.name) + ":" + std::to_string(c.size));
  });
  EXPECT_EQ(info.error, gamedata::ContainerError::None);
  EXPECT_TRUE(info.form_tag);
  EXPECT_EQ(seen, (std::vector<std::string>{"GEN8:4", "EMPT:0"}));
  EXPECT_EQ(gamedata::ChunkTag("GEN8"), 0x384E4547u);
}

TEST(Container, DamagedImagesAreReportedNotRead) {
  DataWriter w;
  w.BeginChunk("GEN8");
  w.U32(7);
  w.EndChunk();
  const std::vector<uint8_t> good = w.Finish();
  auto walk = [](std::vector<uint8_t> image) {
    return gamedata::Container_Walk(image, [](const gamedata::Chunk&) {}).error;
  };

  EXPECT_EQ(walk({'F', 'O', 'R'}), gamedata::ContainerError::TooSmall);

  std::vector<uint8_t> cut = good;
  cut.pop_back();
  EXPECT_EQ(walk(cut), gamedata::ContainerError::SizeMismatch);

  std::vector<uint8_t> huge = good;
  huge[12] = 0xFF;  // chunk claims more data than the file holds
  EXPECT_EQ(walk(huge), gamedata::ContainerError::Truncated);

  std::vector<uint8_t> stub = good;  // a dangling half header after the chunk
  stub.insert(stub.end(), {'X', 'Y'});
  stub[4] += 2;
  EXPECT_EQ(walk(stub), gamedata::ContainerError::Truncated);

  std::vector<uint8_t> other = good;  // another first word still walks
  std::memcpy(other.data(), "JUNK", 4);
  auto info = gamedata::Container_Walk(other, [](const gamedata::Chunk&) {});
  EXPECT_EQ(info.error, gamedata::ContainerError::None);
  EXPECT_FALSE(info.form_tag);
}

}  // namespace
