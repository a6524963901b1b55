#include "core/values/support.h"

#include <gtest/gtest.h>

#include <string>

#include "core/memory/memory_manager.h"

namespace {

TEST(Support, DirectoryPartOfAPath) {
  struct Case {
    const char* path;
    bool keep;
    const char* part;
  };
  const Case cases[] = {
      {"C:\\a\\b.txt", false, "C:\\a"},
      {"C:\\a\\b.txt", true, "C:\\a\\"},
      {"b.txt", true, ""},
      {"dir/sub/f.csv", false, "dir/sub"},
      {"a/b\\c", false, "a/b"},
      {"/f", false, ""},
      {"/f", true, "/"},
      {"", true, ""},
      {"\xc3\xa9/x", false, "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    char* part = Path_GetDirectoryPart(c.path, c.keep);
    EXPECT_STREQ(part, c.part) << c.path << (c.keep ? " keeping" : "");
    KK_FREE(part);
  }
  char* none = Path_GetDirectoryPart(nullptr, true);
  EXPECT_STREQ(none, "");
  KK_FREE(none);
}

TEST(Support, NextPowerOfTwo) {
  // Past 2^31 the answer keeps growing instead of wrapping to 0; past 2^63
  // there is none.
  const uint64_t cases[][2] = {{0, 0},
                               {1, 1},
                               {2, 2},
                               {3, 4},
                               {5, 8},
                               {8, 8},
                               {1025, 2048},
                               {0x80000000u, 0x80000000u},
                               {0x80000001u, uint64_t{1} << 32},
                               {0xFFFFFFFFu, uint64_t{1} << 32},
                               {(uint64_t{1} << 32) + 1, uint64_t{1} << 33},
                               {uint64_t{1} << 63, uint64_t{1} << 63},
                               {(uint64_t{1} << 63) + 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

}  // namespace
