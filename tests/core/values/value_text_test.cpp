#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "error_env.h"
#include "object_values.h"

namespace {

std::string TextOf(const RValue& v) {
  char* text = RValue_ToText(&v);
  std::string s = text;
  String_Free(text);
  return s;
}

RValue Typed(uint32_t kind, int64_t payload) {
  RValue v;
  v.i64 = payload;
  v.kind = kind;
  return v;
}

}  // namespace

TEST(ValueText, ScalarForms) {
  RValue sprite3;
  RValue_ConstructRefTyped(&sprite3, REF_SPRITE, 3);
  RValue int32;
  int32.i32 = -7;
  int32.kind = VALUE_INT32;
  struct Case {
    RValue v;
    const char* text;
  } cases[] = {
      {RValue(3.0), "3"},
      {RValue(3.5), "3.50"},
      {RValue(-0.0), "0"},
      {RValue(1e20), "100000000000000000000.00"},
      {RValue(std::nan("")), "NaN"},
      {RValue(-std::numeric_limits<double>::infinity()), "-inf"},
      {RValue(std::numeric_limits<double>::infinity()), "inf"},
      {RValue(true), "1"},
      {RValue(false), "0"},
      {int32, "-7"},
      {Typed(VALUE_INT64, -9000000000LL), "-9000000000"},
      {RValue_Undefined, "undefined"},
      {Typed(VALUE_PTR, 0), "null"},
      {sprite3, "ref sprite 3"},
      {RValue("top level"), "top level"},
      {Typed(VALUE_NULL, 0), ""},
      {Typed(VALUE_OBJECT, 0), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.v), c.text) << c.text;
}

TEST(ValueText, ArraysQuoteTheirStrings) {
  RValue array = ArrayOf({RValue(1.0), RValue("a")});
  EXPECT_EQ(TextOf(array), "[ 1,\"a\" ]");
  EXPECT_EQ(TextOf(ArrayOf({})), "[  ]");
  RValue nested = ArrayOf({ArrayOf({RValue("x")}), RValue(2.5)});
  EXPECT_EQ(TextOf(nested), "[ [ \"x\" ],2.50 ]");
}

TEST(ValueText, SelfContainingArrayPrintsTheWarning) {
  RValue array = ArrayOf({RValue(0.0)});
  *ElementOf(array, 0) = array;
  EXPECT_EQ(TextOf(array), "[ \"Warning: recursive array found\" ]");
}

TEST(ValueText, SameArrayTwicePrintsInFullBothTimes) {
  RValue inner = ArrayOf({RValue(1.0)});
  RValue outer = ArrayOf({inner, inner});
  EXPECT_EQ(TextOf(outer), "[ [ 1 ],[ 1 ] ]");
}

TEST(ValueText, StructsPrintThroughToStringAndDetectRecursion) {
  RValue object = StructPrinting("S:");
  SetMember(object, "inner", ArrayOf({object}));
  EXPECT_EQ(TextOf(object), "S:[ \"Warning: recursive struct found\" ]");
  EXPECT_EQ(TextOf(StructPrinting()), "");  // no callable toString
}

TEST(ValueText, UnsetReportsAndAnInterruptedConversionLeavesNoQuoting) {
  ErrorEnv env;
  RValue broken = ArrayOf({RValue("a"), RValue(0.0)});
  ElementOf(broken, 1)->kind = VALUE_UNSET;
  EXPECT_THROW(TextOf(broken), KKTQLException);
  // A later top-level string must print bare, and the array afresh.
  EXPECT_EQ(TextOf(RValue("plain")), "plain");
  *ElementOf(broken, 1) = RValue(1.0);
  EXPECT_EQ(TextOf(broken), "[ \"a\",1 ]");
}

TEST(ValueText, AppendGrowsTheCallersBuffer) {
  int capacity = 4;
  char* base = static_cast<char*>(Runtime_Alloc(4));
  base[0] = '\0';
  char* cursor = base;
  RValue a("abcdefgh");
  RValue_AppendText(&cursor, &base, &capacity, &a);
  RValue_AppendText(&cursor, &base, &capacity, &a);
  EXPECT_STREQ(base, "abcdefghabcdefgh");
  EXPECT_EQ(cursor, base + 16);
  EXPECT_GE(capacity, 17);
  Runtime_Free(base);
}

// A real's text is what printf's "%lld" (whole values) and "%.2f" (the rest)
// write, for every kind of double: random bit patterns of doubles and of
// floats (the model tools' positions), exact halves of a hundredth, and the
// range edges; a short room cuts the text.
TEST(ValueText, RealTextIsThePrintfText) {
  uint64_t state = 88172645463325252ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  auto expected = [](double d) {
    char text[512];
    if (std::isnan(d)) return std::string("NaN");
    if (std::isinf(d)) return std::string(d < 0 ? "-inf" : "inf");
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
        d == static_cast<double>(static_cast<int64_t>(d)))
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(d));
    else
      std::snprintf(text, sizeof text, "%.2f", d);
    return std::string(text);
  };
  std::vector<double> values = {0.125,
                                0.375,
                                -0.625,
                                2.675,
                                1.005,
                                -0.001,
                                0.001,
                                -0.0,
                                1e300,
                                -1e-300,
                                9223372036854775808.0,
                                -9223372036854775808.0,
                                4503599627370495.5};
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = next();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    const auto low = static_cast<uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    values.push_back(d);
    values.push_back(f);
    values.push_back((static_cast<int64_t>(bits % 200001) - 100000) * 0.005);
  }
  char text[512];
  for (double d : values) {
    ASSERT_EQ(std::string(text, RValue_RealText(d, text, sizeof text)), expected(d)) << d;
    EXPECT_EQ(std::strlen(text), RValue_RealText(d, text, sizeof text));
  }
  EXPECT_EQ(RValue_RealText(-1234.5, text, 5), 4u);
  EXPECT_STREQ(text, "-123");
  EXPECT_EQ(RValue_RealText(1e300, text, 8), 7u);
}

TEST(ValueHash, ByKind) {
  ErrorEnv env;
  EXPECT_EQ(RValue_GetHash(&RValue_Undefined), 1u);
  RValue real(2.7);
  EXPECT_EQ(RValue_GetHash(&real), 2u);
  RValue huge(1e12);
  EXPECT_EQ(RValue_GetHash(&huge), 0x80000000u);
  RValue abc("abc");
  EXPECT_EQ(RValue_GetHash(&abc), 0xCADBBE3Du);  // CRC-32 register of "abc" without the final inversion
  RValue t(true), f(false);
  EXPECT_EQ(RValue_GetHash(&t), 0u);
  EXPECT_EQ(RValue_GetHash(&f), 0u);
  RValue unset;
  EXPECT_THROW(RValue_GetHash(&unset), KKTQLException);
}
