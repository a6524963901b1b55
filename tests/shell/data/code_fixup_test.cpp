// The second walk's pass over older byte code.
#include "shell/data/code_fixup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/data/gamedata_container.h"
#include "shell/writer/code/code_chunks.h"

namespace {

using datafile::Asm;

struct CodeImage {
  std::vector<uint8_t> image;
  size_t body = 0, size = 0;
};

CodeImage Write(uint8_t version) {
  Asm a;
  a.PushVar(datafile::vmscope::kSelf, "x").PopVar(datafile::vmscope::kSelf, "y").Exit();
  datafile::CodeEntryDef e;
  e.name = "main";
  e.code = a.Finish();
  datafile::DataWriter w;
  datafile::WriteCODE(w, std::vector{e}, version);
  CodeImage out;
  out.image = w.Finish();
  gamedata::Container_Walk(out.image, [&](const gamedata::Chunk& c) {
    if (std::string(c.name) == "CODE") {
      out.body = c.offset + 8;
      out.size = c.size;
    }
  });
  return out;
}

// The older numbering of the same code, translated in place, is the
// current numbering the writer gives a newer file.
TEST(CodeFixUp, OlderByteCodeBecomesTheCurrentNumbering) {
  CodeImage older = Write(14), newer = Write(17);
  std::string error;
  ASSERT_TRUE(CODE_FixUp(older.image, older.body, older.size, 14, &error)) << error;
  uint32_t olderEntry, newerEntry, length;
  std::memcpy(&olderEntry, older.image.data() + older.body + 4, 4);
  std::memcpy(&newerEntry, newer.image.data() + newer.body + 4, 4);
  std::memcpy(&length, older.image.data() + olderEntry + 4, 4);
  int32_t distance;
  std::memcpy(&distance, newer.image.data() + newerEntry + 12, 4);
  const uint8_t* translated = older.image.data() + olderEntry + 8;
  const uint8_t* current = newer.image.data() + newerEntry + 12 + distance;
  // Instruction words only: the variable references' chain bits differ.
  for (size_t at : {size_t{0}, size_t{8}, size_t{16}}) {
    uint32_t a, b;
    std::memcpy(&a, translated + at, 4);
    std::memcpy(&b, current + at, 4);
    EXPECT_EQ(a >> 24, b >> 24) << "at " << at;
  }
  EXPECT_EQ(length, 20u);
}

TEST(CodeFixUp, NewerByteCodeIsLeftAsItIs) {
  CodeImage newer = Write(17);
  std::vector<uint8_t> before = newer.image;
  std::string error;
  ASSERT_TRUE(CODE_FixUp(newer.image, newer.body, newer.size, 17, &error));
  EXPECT_EQ(newer.image, before);
}

TEST(CodeFixUp, EntriesOutsideTheFileFail) {
  CodeImage older = Write(14);
  std::string error;
  std::vector<uint8_t> damaged = older.image;
  uint32_t outside = 0x7FFFFFF0u;
  std::memcpy(damaged.data() + older.body + 4, &outside, 4);
  EXPECT_FALSE(CODE_FixUp(damaged, older.body, older.size, 14, &error));
  damaged = older.image;
  uint32_t count = 1000;
  std::memcpy(damaged.data() + older.body, &count, 4);
  EXPECT_FALSE(CODE_FixUp(damaged, older.body, older.size, 14, &error));
}

}  // namespace
