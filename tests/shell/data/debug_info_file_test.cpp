// The debug-information file: records by code entry, and damaged files
// dropped whole.
#include "shell/data/debug_info_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "shell/writer/code/debug_chunks.h"

namespace {

std::vector<uint8_t> DebugFile() {
  datafile::DataWriter w;
  std::vector<std::optional<datafile::CodeDebugDef>> records = {
      datafile::CodeDebugDef{{{0, 0}, {8, 12}}, "x = 1;\ny = 2;"}, std::nullopt,
      datafile::CodeDebugDef{{}, "return;"}};
  datafile::WriteDBGI(w, records);
  const std::string instances[] = {"inst_1"};
  datafile::WriteINST(w, instances);
  return w.Finish();
}

class DebugInfo : public ::testing::Test {
 protected:
  void TearDown() override { DebugInfo_Free(); }
};

TEST_F(DebugInfo, EachCodeEntryFindsItsRecord) {
  ASSERT_TRUE(DebugInfo_Take(DebugFile()));
  const uint8_t* first = DebugInfo_ForCode(0);
  ASSERT_NE(first, nullptr);
  uint32_t words;
  std::memcpy(&words, first, 4);
  EXPECT_EQ(words, 4u);
  EXPECT_STREQ(reinterpret_cast<const char*>(first + 4 + 16), "x = 1;\ny = 2;");
  EXPECT_EQ(DebugInfo_ForCode(1), nullptr);  // no record
  ASSERT_NE(DebugInfo_ForCode(2), nullptr);
  EXPECT_EQ(DebugInfo_ForCode(3), nullptr);  // past the index table
  EXPECT_EQ(DebugInfo_ForCode(-1), nullptr);
  EXPECT_EQ(Game_DebugInfo().instanceCount, 1u);
}

TEST_F(DebugInfo, ARecordRunningPastTheFileIsNotUsed) {
  std::vector<uint8_t> image = DebugFile();
  ASSERT_TRUE(DebugInfo_Take(image));
  size_t record = static_cast<size_t>(DebugInfo_ForCode(0) - Game_DebugInfo().image.data());
  uint32_t words = 0x10000000u;
  std::memcpy(image.data() + record, &words, 4);
  ASSERT_TRUE(DebugInfo_Take(image));
  EXPECT_EQ(DebugInfo_ForCode(0), nullptr);
}

TEST_F(DebugInfo, DamagedFilesAreDroppedWhole) {
  std::vector<uint8_t> image = DebugFile();
  image.push_back(0);  // size no longer matches the container
  EXPECT_FALSE(DebugInfo_Take(image));
  EXPECT_TRUE(Game_DebugInfo().image.empty());
  image.pop_back();
  uint32_t count = 0x01000000u;  // the index count, far past the chunk
  std::memcpy(image.data() + 16, &count, 4);
  EXPECT_FALSE(DebugInfo_Take(image));
  EXPECT_EQ(DebugInfo_ForCode(0), nullptr);
}

}  // namespace
