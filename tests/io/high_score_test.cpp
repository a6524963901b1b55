// The high-score table: ordering, the file's layout and its reading back,
// and files that claim more than they hold.
#include "io/files/high_score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "io/files/save_area.h"

namespace {

class HighScoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kk_hiscore_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder_ = dir;
    saved_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = folder_ + "/";
    HighScore_Clear();
    HighScore_Load();  // no file: nothing read, nothing changed
  }
  void TearDown() override {
    std::remove((folder_ + "/hiscore.dat").c_str());
    std::remove(folder_.c_str());
    LoadSave_Roots() = saved_;
  }
  static std::vector<uint8_t> Encoded() {
    int32_t length = 0;
    uint8_t* bytes = HighScore_Encode(&length);
    std::vector<uint8_t> out(bytes, bytes + length);
    KK_FREE(bytes);
    return out;
  }
  static std::string Name(int32_t place) {
    const char* n = HighScore_GetName(place);
    return n ? n : "(none)";
  }
  std::string folder_;
  LoadSaveRoots saved_;
};

TEST_F(HighScoreTest, ScoresKeepDescendingOrderAndEqualOnesGoAfter) {
  HighScore_Add("a", 100);
  HighScore_Add("b", 200);
  HighScore_Add("c", 150);
  EXPECT_EQ(HighScore_GetValue(1), 200);
  EXPECT_EQ(HighScore_GetValue(2), 150);
  EXPECT_EQ(HighScore_GetValue(3), 100);
  for (int32_t place = 4; place <= 10; ++place) {
    EXPECT_EQ(Name(place), "<nobody>");
    EXPECT_EQ(HighScore_GetValue(place), 0);
  }
  HighScore_Add("d", 100);
  EXPECT_EQ(Name(3), "a");
  EXPECT_EQ(Name(4), "d");
  EXPECT_EQ(Name(0), "(none)");
  EXPECT_EQ(HighScore_GetValue(11), 0);
}

TEST_F(HighScoreTest, ScoresThatBeatNoPlaceChangeNothing) {
  HighScore_Add("zero", 0);
  HighScore_Add("minus", -5);
  EXPECT_FALSE(HighScore_Changed());
  EXPECT_EQ(Name(1), "<nobody>");
  for (int32_t i = 1; i <= 11; ++i) HighScore_Add("x", i);
  EXPECT_EQ(HighScore_GetValue(1), 11);
  EXPECT_EQ(HighScore_GetValue(10), 2);
}

TEST_F(HighScoreTest, FileLayoutPadsNamesAndReadsBack) {
  HighScore_Add("abcde", 7);  // 5 bytes: 3 of padding
  HighScore_Add("wxyz", 5);   // 4 bytes: none
  std::vector<uint8_t> bytes = Encoded();
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(std::memcmp(bytes.data(), "HISC", 4), 0);
  int32_t total;
  std::memcpy(&total, bytes.data() + 4, 4);
  EXPECT_EQ(total, static_cast<int32_t>(bytes.size()));
  const uint8_t first[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 7, 0,
                           0, 0, 4, 0, 0,   0,   'w', 'x', 'y', 'z',  5,    0,    0, 0};
  EXPECT_EQ(std::memcmp(bytes.data() + 8, first, sizeof first), 0);

  HighScore_Save();
  EXPECT_FALSE(HighScore_Changed());
  HighScore_Clear();
  HighScore_Load();
  EXPECT_EQ(Name(1), "abcde");
  EXPECT_EQ(Name(2), "wxyz");
  EXPECT_EQ(Name(3), "<nobody>");
  EXPECT_EQ(HighScore_GetValue(1), 7);
  EXPECT_EQ(Encoded(), bytes);
}

TEST_F(HighScoreTest, OverLongOrDamagedEntriesStopTheLoad) {
  std::string longName(300, 'n');
  HighScore_Add("first", 30);
  HighScore_Add(longName.c_str(), 20);
  HighScore_Add("third", 10);
  std::vector<uint8_t> bytes = Encoded();
  HighScore_Clear();
  HighScore_Decode(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(Name(1), "first");
  EXPECT_EQ(Name(2), "<nobody>");  // reading stopped here
  EXPECT_EQ(Name(3), "<nobody>");

  // A negative length stops reading, as does an entry past the file's end
  // even when the stored total length is small.
  HighScore_Clear();
  HighScore_Add("aa", 9);
  HighScore_Add("bb", 8);
  bytes = Encoded();
  std::vector<uint8_t> negative = bytes;
  int32_t minus = -8;
  std::memcpy(negative.data() + 8 + 12, &minus, 4);  // the second entry's length
  HighScore_Clear();
  HighScore_Decode(negative.data(), static_cast<int32_t>(negative.size()));
  EXPECT_EQ(Name(1), "aa");
  EXPECT_EQ(Name(2), "<nobody>");

  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 8 + 12 + 6);
  int32_t small = 8;
  std::memcpy(cut.data() + 4, &small, 4);
  HighScore_Clear();
  HighScore_Decode(cut.data(), static_cast<int32_t>(cut.size()));
  EXPECT_EQ(Name(1), "aa");
  EXPECT_EQ(Name(2), "<nobody>");

  // Foreign magic or a length beyond the file reads nothing.
  std::vector<uint8_t> foreign = bytes;
  foreign[0] = 'X';
  HighScore_Clear();
  HighScore_Decode(foreign.data(), static_cast<int32_t>(foreign.size()));
  EXPECT_EQ(Name(1), "<nobody>");
  HighScore_Decode(bytes.data(), static_cast<int32_t>(bytes.size()) - 1);
  EXPECT_EQ(Name(1), "<nobody>");
}

TEST_F(HighScoreTest, ClearingAloneDoesNotRewriteTheFile) {
  HighScore_Clear();
  HighScore_Save();
  FILE* f = std::fopen((folder_ + "/hiscore.dat").c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

}  // namespace
