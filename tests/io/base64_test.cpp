#include "io/digests/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/error.h"

namespace {

std::string Encode(const std::string& bytes) {
  std::vector<char> out(bytes.size() / 3 * 4 + 5, '#');
  Base64_Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                out.data(), static_cast<int32_t>(out.size()));
  return out.data();
}

TEST(Base64, EncodesGroupsOfThreeAndPadsTheLastGroup) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFF\xFE\x00", 3), "//4A"},
      {std::string("\xFB\xEF", 2), "++8="},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
}

TEST(Base64, EncodingIntoTooSmallAnAreaIsAScriptErrorAndWritesNothing) {
  char out[4] = {'#', '#', '#', '#'};
  ErrorSuppressGuard quiet;
  Error_State().occurred = false;
  Base64_Encode(reinterpret_cast<const uint8_t*>("abcd"), 4, out, 4);  // needs 8
  EXPECT_TRUE(Error_State().occurred);
  EXPECT_EQ(std::string(out, 4), "####");
}

// Decodes into an area of exactly the capacity (so the sanitizers see any
// write past it) and returns what was written, NUL included when written.
std::string Decode(const char* text, int32_t capacity, bool terminate) {
  std::vector<uint8_t> out(static_cast<size_t>(capacity), '#');
  int32_t n = Base64_Decode(text, capacity, out.data(), terminate);
  if (terminate && n < capacity && out[n] == 0) ++n;
  return std::string(out.begin(), out.begin() + n);
}

TEST(Base64, DecodingStopsAtPaddingOrAnOutsiderAndKeepsWithinTheCapacity) {
  using namespace std::string_literals;
  const struct {
    const char* text;
    int32_t capacity;
    bool terminate;
    std::string bytes;
  } cases[] = {
      {"Zm9vYmFy", 16, false, "foobar"},
      {"Zm9vYg==", 16, false, "foob"},
      {"Zm9vYmE", 16, false, "fooba"},  // missing padding: three characters give two bytes
      {"", 4, false, ""},
      {"====", 4, false, ""},
      {"A", 4, false, ""},        // a lone character carries no whole byte
      {"AB=C", 4, false, "\0"s},  // stops at the '='
      {"Zm9v\nYmFy", 16, false, "foo"},
      {"Zm 9v", 16, false, "f"},       // two characters before the space: one byte
      {"Zm9vYmFy", 4, false, "foob"},  // clipped to the capacity
      {"Zm9vYmFy", 9, true, "foobar\0"s},
      {"Zm9vYmE", 5, true, "foob"},   // the tail keeps one byte of room free
      {"Zm9vYmE", 6, true, "fooba"},  // one byte left after the data: no NUL
      {"Zm9vYmE", 7, true, "fooba\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text, c.capacity, c.terminate), c.bytes) << c.text;
  EXPECT_EQ(Decode("Zm\0Zm9v", 8, false), "f");  // a NUL ends the text
}

TEST(Base64, DecodedSizeIsJudgedByTheLastGroup) {
  const struct {
    const char* text;
    int32_t size;
  } cases[] = {
      {"", -3}, {"QUJD", 3}, {"QUI=", 2},     {"QQ==", 1}, {"QUJDRA", 4},
      {"A", 0}, {"====", 0}, {"QU=DQUJD", 6}, {"QU?D", 2},  // an outsider in the last group is not counted
  };
  for (const auto& c : cases) EXPECT_EQ(Base64_DecodedSize(c.text), c.size) << c.text;
}

}  // namespace
