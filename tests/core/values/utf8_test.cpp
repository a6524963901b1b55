#include "core/values/utf8.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A heap copy sized exactly to the text and its zero byte, so that the
// sanitizers see any read past the terminator.
std::unique_ptr<char[]> Exact(const std::string& bytes) {
  auto copy = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(copy.get(), bytes.c_str(), bytes.size() + 1);
  return copy;
}

TEST(Utf8, LeadByteRule) {
  struct Case {
    uint8_t lead;
    int length;
  } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 2}, {0x9F, 2}, {0xA0, 3}, {0xBF, 3}, {0xC0, 2},
               {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 3}, {0xFF, 3}};
  for (const Case& c : cases) EXPECT_EQ(UTF8_CharLength(c.lead), c.length) << std::hex << int(c.lead);
}

TEST(Utf8, DecodesByTheBitRulesAndAdvances) {
  struct Case {
    const char* bytes;
    uint32_t code;
    int advance;
  } cases[] = {
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\xAF", 0x2F, 2},  // overlong form, not rejected
      {"\x80\x41", 0x01, 2},  // a stray continuation byte takes the next byte along
      {"\xED\xA0\x80", 0xD800, 3},
  };
  for (const Case& c : cases) {
    const char* p = c.bytes;
    EXPECT_EQ(UTF8_PeekChar(p), c.code) << c.bytes;
    EXPECT_EQ(UTF8_DecodeChar(p), c.code) << c.bytes;
    EXPECT_EQ(p - c.bytes, c.advance) << c.bytes;
  }
}

TEST(Utf8, EncodesByTheBitRules) {
  struct Case {
    uint32_t code;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x110000, "\xF4\x90\x80\x80"},  // beyond Unicode, still encoded
      {0xD800, "\xED\xA0\x80"},
      {0x7FFFFF, "\xF7\xBF\xBF\xBF"},  // bits above bit 20 dropped
  };
  for (const Case& c : cases) {
    char out[8] = {};
    char* w = out;
    int n = UTF8_EncodeChar(w, c.code);
    EXPECT_EQ(std::string(out, w), c.bytes) << std::hex << c.code;
    EXPECT_EQ(n, int(std::strlen(c.bytes)));
    EXPECT_EQ(UTF8_EncodedLength(c.code), n);
  }
}

// A text ending inside a multi-byte character: the walks stop on the zero
// byte and the decoder reads the missing bytes as zero bits.
TEST(Utf8, CutCharacterIsNeverReadPastItsEnd) {
  struct Case {
    std::string bytes;
    size_t cutAt;  // offset of the cut lead byte
    uint32_t code;
    size_t length;
  } cases[] = {
      {"ab\xE0", 2, 0, 3},
      {"\xE0", 0, 0, 1},
      {"x\xC3", 1, 0xC0, 2},
      {"\xF0\x9F", 0, 0x1F000, 1},
      {"\xF0\x9F\x98", 0, 0x1F600, 1},
  };
  for (const Case& c : cases) {
    auto text = Exact(c.bytes);
    const char* p = text.get() + c.cutAt;
    EXPECT_EQ(UTF8_DecodeChar(p), c.code);
    EXPECT_EQ(p, text.get() + c.bytes.size()) << "stops on the zero byte";
    EXPECT_EQ(UTF8_Next(text.get() + c.cutAt), text.get() + c.bytes.size());
    EXPECT_EQ(UTF8_Length(text.get()), c.length);
    EXPECT_EQ(UTF8_LengthBytewise(text.get()), c.length);
    EXPECT_EQ(UTF8_StrNCmp(text.get(), text.get(), 100), 0);
    EXPECT_EQ(UTF8_StrICmp(text.get(), "zz"), int(UTF8_PeekChar(text.get())) - 'z');
    EXPECT_EQ(UTF8_FindLastOf(text.get(), '/', '\\'), nullptr);
  }
}

TEST(Utf8, LengthCountsCharactersBothForms) {
  std::string ascii(1000, 'q');
  std::vector<std::string> texts = {
      "", "\x61\xC3\xA9\x62", "\x80\x80\x80\x80",
      "h\xC3\xA9llo w\xC3\xB6rld \xE2\x82\xAC\xF0\x9F\x98\x80 and more text past a word"};
  std::vector<size_t> want = {0, 3, 0, 40};
  for (size_t i = 0; i < texts.size(); ++i) {
    // Every start offset within a word, so both the head and the word loop run.
    for (size_t shift = 0; shift < 8; ++shift) {
      std::string padded = std::string(shift, 'p') + texts[i];
      auto text = Exact(padded);
      EXPECT_EQ(UTF8_LengthBytewise(text.get() + shift), want[i]) << i;
      EXPECT_EQ(UTF8_Length(text.get() + shift), want[i]) << i;
    }
  }
  // The word form on a buffer padded to whole words (where it is always safe).
  alignas(8) char words[1016] = {};
  std::memcpy(words + 3, ascii.data(), ascii.size());
  EXPECT_EQ(UTF8_LengthWords(words + 3), 1000u);
  std::memcpy(words + 3, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 12);
  EXPECT_EQ(UTF8_LengthWords(words + 3), 994u);
}

TEST(Utf8, StrNCmpComparesAtLeastOneCharacter) {
  struct Case {
    const char* a;
    const char* b;
    int n, result;
  } cases[] = {
      {"abc", "abd", 2, 0}, {"abc", "abd", 3, -1}, {"", "x", 0, -120},     {"x", "y", -5, -1},
      {"", "", 0, 0},       {"ab", "ab", 9, 0},    {"ab", "abc", 9, -'c'}, {"\xC3\xA9", "e", 1, 0xE9 - 'e'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UTF8_StrNCmp(c.a, c.b, c.n), c.result) << c.a << " / " << c.b << " n=" << c.n;
}

TEST(Utf8, StrICmpMapsToLowerCase) {
  std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {
      {"ABC", "abc", 0},
      {"a", "b", -1},
      {"", "", 0},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", 0},  // Été / éTÉ
      {"Ab", "aC", 'b' - 'C'},                        // the decoded code points, not the mapped ones
      {"ab", "a", 'b'},
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8_StrICmp(c.a, c.b), c.result) << c.a << " / " << c.b;
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Utf8, FindLastOfLandsOnCharacterStarts) {
  struct Case {
    const char* text;
    uint32_t c1, c2;
    int offset;  // -1 for null
  } cases[] = {
      {"dir/sub\\file.txt", '\\', '/', 7},
      {"dir/sub/file.txt", '\\', '/', 7},
      {"name", '.', '.', -1},
      {"a.b.c", '.', '.', 3},
      {"\xC3\x80o", '\\', '/', -1},
      {"a/\xC3\xA9", '\\', '/', 1},
      {"/x", '/', '/', 0},
      {"abc", 0, 0, 3},
      {"\xC3\xA9t\xC3\xA9", 0xE9, 0xE9, 3},
  };
  for (const Case& c : cases) {
    const char* found = UTF8_FindLastOf(c.text, c.c1, c.c2);
    EXPECT_EQ(found ? found - c.text : -1, c.offset) << c.text;
  }
}

TEST(Utf8, WhitespaceSet) {
  uint32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x180E, 0x2000,
                       0x2005, 0x200B, 0x200D, 0x2028, 0x2029, 0x202F, 0x205F, 0x2060, 0x3000, 0xFEFF};
  uint32_t others[] = {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0xA1, 0x200E, 0x2061, 0x3001, 0xFEFE, 0x110000};
  for (uint32_t c : spaces) EXPECT_TRUE(UTF8_IsWhitespace(c)) << std::hex << c;
  for (uint32_t c : others) EXPECT_FALSE(UTF8_IsWhitespace(c)) << std::hex << c;
  int count = 0;
  for (uint32_t c = 0; c < 0x20000; ++c) count += UTF8_IsWhitespace(c);
  EXPECT_EQ(count, 31);
  EXPECT_TRUE(UTF8_IsWhitespaceAt("\xEF\xBB\xBFx"));
  EXPECT_FALSE(UTF8_IsWhitespaceAt("\xE2\x81\xA1"));
}

// Well-formed as RFC 3629 has it, by the byte count (a zero byte is a
// character), the edges of each range on both sides.
TEST(Utf8, WellFormedTextsAndTheFormsThatAreNot) {
  const struct {
    std::string bytes;
    bool wellFormed;
  } cases[] = {
      {"", true},
      {std::string("a\0b", 3), true},
      {"\x7F \xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},
      {"\x80", false},      // a continuation byte alone
      {"\xC0\x80", false},  // overlong forms
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE2\x82", false},   // cut at the end
      {"\xE2\x82x", false},  // cut by another character
      {"\xC3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UTF8_IsWellFormed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.wellFormed)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
