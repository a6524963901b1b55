#include "core/values/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Text(double d, int ndig = 0, int size = 256) {
  char buffer[256];
  char* end = Double_ToText(buffer, &d, ndig, size);
  if (end == nullptr) return "<null>";
  EXPECT_EQ(*end, '\0');
  return std::string(buffer, end);
}

TEST(NumberText, LayoutTable) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.23e22, "12300000000000000000000"},
      {1.23e23, "1.23e+23"},
      {9007199254740992.0, "9007199254740992"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {-0.0, "-0"},
      {0.0, "0"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {123.456, "123.456"},
      {-1e-300, "-1e-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << c.value;
}

TEST(NumberText, FixedDigitCountRounds) {
  EXPECT_EQ(Text(2.0 / 3.0, 3), "0.667");
  EXPECT_EQ(Text(123456.0, 2), "120000");
  EXPECT_EQ(Text(9.99, 2), "10");
}

TEST(NumberText, ManyDigitsGiveTheExactExpansion) {
  char buffer[2048];
  double d = 0.1;
  char* end = Double_ToText(buffer, &d, 1500, sizeof buffer);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(std::string(buffer, end), "0.1000000000000000055511151231257827021181583404541015625");
  d = std::numeric_limits<double>::denorm_min();
  end = Double_ToText(buffer, &d, 1500, sizeof buffer);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end - buffer, 1 + 1 + 750 + 5);  // "4." 750 more digits "e-324": all 751 of them
}

TEST(NumberText, SmallBufferGivesNull) {
  for (double d : {1.0, std::nan(""), std::numeric_limits<double>::infinity(), -0.0}) {
    EXPECT_EQ(Text(d, 0, 9), "<null>");
  }
  // Ten bytes pass the entry test, but the digits of pi do not fit.
  EXPECT_EQ(Text(M_PI, 0, 10), "<null>");
  // A long run of zeros must not pass the end of the buffer.
  EXPECT_EQ(Text(1e20, 0, 16), "<null>");
  EXPECT_EQ(Text(1.2345e-6, 0, 12), "<null>");
  EXPECT_EQ(Text(1.2345e-6, 0, 13), "0.0000012345");
}

TEST(NumberText, EveryFiniteDoubleReadsBack) {
  std::mt19937_64 rng(1234);
  for (int i = 0; i < 50000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    std::string text = Text(d);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), d) << text;
  }
}

TEST(NumberText, DigitsAreShortestWithoutTrailingZeros) {
  uint64_t one = uint64_t{1} << 52;  // 1.0 * 2^52 * 2^-52 ... scaled below
  uint32_t words[2] = {static_cast<uint32_t>(one), static_cast<uint32_t>(one >> 32)};
  uint32_t kind = kDigitsNormal;
  int32_t decpt = 0;
  char* end = nullptr;
  char* digits = Double_ToDigits(&kDoubleFormat, -52 + 7, words, &kind, 0, 0, &decpt, &end);  // 128
  ASSERT_NE(digits, nullptr);
  EXPECT_STREQ(digits, "128");
  EXPECT_EQ(decpt, 3);
  EXPECT_EQ(end - digits, 3);
  EXPECT_EQ(kind & (kDigitsInexactLow | kDigitsInexactHigh), 0u);
  Digits_Free(digits);

  kind = kDigitsZero;
  digits = Double_ToDigits(&kDoubleFormat, 0, words, &kind, 0, 0, &decpt, &end);
  EXPECT_STREQ(digits, "0");
  EXPECT_EQ(decpt, 1);
  kind = 5;
  EXPECT_EQ(Double_ToDigits(&kDoubleFormat, 0, words, &kind, 0, 0, &decpt, &end), nullptr);
}

TEST(NumberText, InexactDirectionOfShortestDigits) {
  double d = 0.1;  // the double lies just above 0.1
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  uint64_t sig = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  uint32_t words[2] = {static_cast<uint32_t>(sig), static_cast<uint32_t>(sig >> 32)};
  uint32_t kind = kDigitsNormal | kDigitsInexactHigh;
  int32_t decpt;
  char* end;
  char* digits = Double_ToDigits(&kDoubleFormat, static_cast<int32_t>((bits >> 52) & 0x7FF) - 1075, words,
                                 &kind, 0, 0, &decpt, &end);
  EXPECT_STREQ(digits, "1");
  EXPECT_EQ(decpt, 0);
  EXPECT_EQ(kind & (kDigitsInexactLow | kDigitsInexactHigh), kDigitsInexactLow);
  Digits_Free(digits);
}

}  // namespace
