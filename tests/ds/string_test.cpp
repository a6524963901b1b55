#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/objects/struct_pool.h"
#include "ds/language/string_builtins.h"
#include "ds/language/string_out.h"
#include "math_env.h"

namespace {

class StringTest : public MathModuleTest {
 protected:
  // The case builtins read the user's locale from the environment.
  void SetUp() override {
    MathModuleTest::SetUp();
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
  }

  static std::string TextOf(const RValue& v) {
    EXPECT_EQ(v.kind, VALUE_STRING);
    return v.kind == VALUE_STRING ? std::string(v.Text(), static_cast<size_t>(v.str->ByteLength()))
                                  : "<none>";
  }
  static std::string Text(const char* name, std::vector<RValue> args) {
    return TextOf(Call(name, std::move(args)));
  }
};

struct TextCase {
  const char* name;
  std::vector<RValue> args;
  const char* text;
};

struct NumberCase {
  const char* name;
  std::vector<RValue> args;
  double number;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(StringTest, TextFormAndPlaceholders) {
  const TextCase cases[] = {
      {"string", {Real(0.1 + 0.2)}, "0.30"},
      {"string", {Real(100)}, "100"},
      {"string", {Real(-0.001)}, "-0.00"},
      {"string", {Real(1e15)}, "1000000000000000"},
      {"string", {Real(kInf)}, "inf"},
      {"string", {Bool(true)}, "1"},
      {"string", {Numbers({1, 2, 3})}, "[ 1,2,3 ]"},
      {"string", {Values({Str("a")})}, "[ \"a\" ]"},
      {"string", {Str("{0}-{0}!"), Str("x")}, "x-x!"},
      {"string", {Str("{1}{0}"), Str("a"), Str("b")}, "ba"},
      {"string", {Str("{2}"), Str("a")}, "{2}"},
      {"string", {Str("a"), Str("b")}, "a"},
      {"string", {Real(5), Real(6)}, "5"},
      // Inserted text is not scanned again; {1} is no prefix of {10}.
      {"string", {Str("{0}{1}"), Str("{1}"), Str("z")}, "{1}z"},
      {"string", {Str("{10}{1}{01}"), Str("a"), Str("b")}, "{10}b{01}"},
      {"string",
       {Str("\xC3\xA9{0}"), Real(2.5)},
       "\xC3\xA9"
       "2.50"},
      {"string", {}, ""},
      {"string_ext", {Str("{0}/{1}"), Values({Real(1), Str("two")})}, "1/two"},
      {"string_ext", {Str("{0}"), Values({})}, "{0}"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.text) << c.name << " " << c.text;
}

TEST_F(StringTest, ArrayHoldingItselfWarnsOnce) {
  RValue a = Numbers({1});
  a.array->items[0] = a;
  EXPECT_EQ(Text("string", {a}), "[ \"Warning: recursive array found\" ]");
  a.array->items[0] = Real(0);  // no cycle left for the collector's tear-down
}

TEST_F(StringTest, FixedPointNeverCut) {
  const TextCase cases[] = {
      {"string_format", {Real(3.14159), Real(4), Real(2)}, "   3.14"},
      {"string_format", {Real(7), Real(3), Real(0)}, "  7"},
      {"string_format", {Real(-2.5), Real(1), Real(1)}, "-2.5"},
      {"string_format", {Real(1.5), Real(-3), Real(-1)}, "2"},
      {"string_format", {Str("x"), Real(5), Real(5)}, "x"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.text) << c.text;
  // Built in place: GCC 12 misreads the bounds of a long string plus a literal.
  std::string padded(300, ' ');
  padded.back() = '1';
  EXPECT_EQ(Text("string_format", {Real(1), Real(300), Real(0)}), padded);
  std::string huge = Text("string_format", {Real(1e300), Real(0), Real(0)});
  EXPECT_EQ(huge.size(), 301u);
  EXPECT_EQ(huge.substr(0, 4), "1000");
}

TEST_F(StringTest, CharactersAndBytes) {
  const TextCase texts[] = {
      {"chr", {Real(233)}, "\xC3\xA9"},
      {"chr", {Real(0x1F600)}, "\xF0\x9F\x98\x80"},
      {"chr", {Real(0xD800)}, "\xED\xA0\x80"},  // unchecked
      {"chr", {Real(0)}, ""},
      {"ansi_char", {Real(0xE9)}, "\xE9"},
      {"ansi_char", {Real(0x141)}, "A"},
      {"ansi_char", {Real(256)}, ""},
      {"string_char_at", {Str("abc"), Real(0)}, "a"},
      {"string_char_at", {Str("abc"), Real(4)}, ""},
      {"string_char_at", {Str("h\xC3\xA9llo"), Real(2)}, "\xC3\xA9"},
      {"string_set_byte_at", {Str("abc"), Real(2), Real(0x158)}, "aXc"},
      {"string_set_byte_at", {Str("abc"), Real(2), Real(0)}, "a"},
  };
  for (const TextCase& c : texts) EXPECT_EQ(Text(c.name, c.args), c.text) << c.name;
  const NumberCase numbers[] = {
      {"string_length", {Str("h\xC3\xA9llo")}, 5},
      {"string_byte_length", {Str("h\xC3\xA9llo")}, 6},
      {"string_length", {Real(12.5)}, 5},  // of the text form "12.50"
      {"ord", {Str("")}, 0},
      {"ord", {Str("\xC3\xA9t\xC3\xA9")}, 233},
      {"string_ord_at", {Str("abc"), Real(4)}, 0},
      {"string_ord_at", {Str("abc"), Real(5)}, -1},
      {"string_ord_at", {Str("a\xC3\xA9"), Real(2)}, 233},
      {"string_byte_at", {Str("abc"), Real(-5)}, 'a'},
      {"string_byte_at", {Str("abc"), Real(99)}, 'c'},
      {"string_byte_at", {Str("\xC3\xA9"), Real(2)}, 0xA9},
      {"string_byte_at", {Str(""), Real(1)}, 0},
  };
  for (const NumberCase& c : numbers) EXPECT_EQ(RealOf(Call(c.name, c.args)), c.number) << c.name;
  for (double pos : {0.0, 4.0}) {
    EXPECT_EQ(CallError("string_set_byte_at", {Str("abc"), Real(pos), Real(65)}),
              "string_set_byte_at : index beyond end of string");
  }
}

TEST_F(StringTest, SearchCountsCharacters) {
  const NumberCase cases[] = {
      {"string_pos", {Str(""), Str("")}, 1},
      {"string_pos", {Str("lo"), Str("hello")}, 4},
      {"string_pos", {Str("lo"), Str("h\xC3\xA9llo")}, 4},
      {"string_pos", {Str("hello!"), Str("hello")}, 0},
      {"string_pos_ext", {Str("l"), Str("hello"), Real(4)}, 4},
      {"string_pos_ext", {Str("h"), Str("hello"), Real(2)}, 0},
      {"string_pos_ext", {Str(""), Str("hello"), Real(3)}, 3},
      {"string_pos_ext", {Str("h"), Str("hello"), Real(-1)}, 0},
      {"string_last_pos", {Str("l"), Str("hello")}, 4},
      {"string_last_pos", {Str(""), Str("h\xC3\xA9llo")}, 5},
      {"string_last_pos",
       {Str("\xC3\xA9"), Str("\xC3\xA9"
                             "a\xC3\xA9"
                             "b")},
       3},
      {"string_last_pos_ext", {Str("l"), Str("hello"), Real(3)}, 3},
      {"string_last_pos_ext", {Str("b"), Str("abc"), Real(10)}, 2},
      {"string_last_pos_ext", {Str("a"), Str("abc"), Real(0)}, 1},
      {"string_last_pos_ext", {Str("c"), Str("abc"), Real(2)}, 0},
      {"string_count", {Str("aa"), Str("aaaa")}, 3},
      {"string_count", {Str(""), Str("h\xC3\xA9llo")}, 5},
      {"string_count",
       {Str("\xC3\xA9"), Str("\xC3\xA9"
                             "a\xC3\xA9")},
       2},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(RealOf(Call(c.name, c.args)), c.number) << c.name;
  const std::pair<std::vector<RValue>, bool> starts[] = {
      {{Str("hello"), Str("he")}, true}, {{Str("hello"), Str("")}, true}, {{Str("he"), Str("hello")}, false}};
  for (const auto& [args, want] : starts) {
    RValue r = Call("string_starts_with", args);
    EXPECT_EQ(r.kind, VALUE_BOOL);
    EXPECT_EQ(r.real != 0, want);
  }
  EXPECT_EQ(Call("string_ends_with", {Str("hello"), Str("llo")}).real, 1.0);
  EXPECT_EQ(Call("string_ends_with", {Str("hello"), Str("hel")}).real, 0.0);
}

TEST_F(StringTest, CopyDeleteInsertReplace) {
  const TextCase cases[] = {
      {"string_copy", {Str("hello"), Real(0), Real(2)}, "he"},
      {"string_copy", {Str("hello"), Real(4), Real(10)}, "lo"},
      {"string_copy", {Str("hello"), Real(7), Real(1)}, ""},
      {"string_copy", {Str("h\xC3\xA9llo"), Real(2), Real(2)}, "\xC3\xA9l"},
      {"string_delete", {Str("hello"), Real(0), Real(2)}, "hello"},
      {"string_delete", {Str("hello"), Real(2), Real(2)}, "hlo"},
      {"string_delete", {Str("hello"), Real(4), Real(100)}, "hel"},
      {"string_delete", {Str("hello"), Real(9), Real(1)}, "hello"},
      {"string_insert", {Str("X"), Str("abc"), Real(0)}, "Xabc"},
      {"string_insert", {Str("X"), Str("abc"), Real(10)}, "abcX"},
      {"string_insert",
       {Str("X"),
        Str("\xC3\xA9"
            "b"),
        Real(2)},
       "\xC3\xA9X"
       "b"},
      {"string_replace", {Str("aaa"), Str("a"), Str("b")}, "baa"},
      {"string_replace_all", {Str("aaa"), Str("aa"), Str("a")}, "aa"},
      {"string_replace_all", {Str("abc"), Str(""), Str("x")}, "abc"},
      {"string_replace_all", {Str("a.b.c"), Str("."), Str("::")}, "a::b::c"},
      {"string_replace_all", {Str("aXa"), Str("a"), Str("aa")}, "aaXaa"},
      {"string_repeat", {Str("ab"), Real(3)}, "ababab"},
      {"string_repeat", {Str("ab"), Real(-1)}, ""},
      {"string_repeat", {Str(""), Real(2147483647)}, ""},
      {"string_letters", {Str("a1-B\xC3\xA9z")}, "aBz"},
      {"string_digits", {Str("a1-B2\xD9\xA3")}, "12"},
      {"string_lettersdigits", {Str("a1-B2 ")}, "a1B2"},
      {"string_hash_to_newline", {Str("a\\#b#c")}, "a#b\r\nc"},
      {"string_hash_to_newline", {Str("\\n#")}, "\\n\r\n"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.text) << c.name << " " << c.text;
}

TEST_F(StringTest, CaseUnderTheUserLocaleThenBackToC) {
  const TextCase cases[] = {
      {"string_lower", {Str("ABC1")}, "abc1"},
      {"string_lower", {Str("\xE2\x84\xAA")}, "k"},  // KELVIN SIGN: three bytes become one
      {"string_upper", {Str("h\xC3\xA9llo")}, "H\xC3\x89LLO"},
      {"string_upper", {Str("\xF0\x90\x90\xA8")}, "\xF0\x90\x90\xA8"},  // from U+10000 on: unchanged
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.text) << c.text;
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

TEST_F(StringTest, CutCharactersAreWalkedToTheirTerminator) {
  // A lead byte of a four-byte character with nothing after it.
  RValue cut = Call("ansi_char", {Real(0xF0)});
  EXPECT_EQ(RealOf(Call("string_length", {cut})), 1);
  EXPECT_EQ(Text("string_char_at", {cut, Real(1)}), "\xF0");
  EXPECT_EQ(RealOf(Call("string_ord_at", {cut, Real(2)})), 0);
  EXPECT_EQ(Text("string_copy", {cut, Real(1), Real(5)}), "\xF0");
  EXPECT_EQ(RealOf(Call("string_count", {Str("a"), cut})), 0);
  RValue lead = Call("string_set_byte_at", {Str("ab"), Real(2), Real(0xE2)});
  EXPECT_EQ(Text("string_upper", {lead}).substr(0, 1), "A");
  EXPECT_EQ(Text("string_replace_all", {lead, Str("x"), Str("y")}), "a\xE2");
}

TEST_F(StringTest, ResultsReachingTwoGigabytesAreReported) {
  RValue big = Call("string_repeat", {Str("x"), Real(1 << 20)});
  EXPECT_EQ(CallError("string_repeat", {big, Real(2048)}), "out of memory: string of 2147483648 bytes");
  EXPECT_EQ(CallError("string_format", {Real(1), Real(2147483647), Real(5)}).substr(0, 14), "out of memory:");
}

TEST_F(StringTest, TypeErrorsNameTheBuiltin) {
  RValue unset;
  EXPECT_EQ(CallError("string", {unset}), "STRING argument is unset");
  EXPECT_EQ(CallError("string_length", {Null()}),
            "string_length argument 1 incorrect type (null) expecting a String (KKGS)");
  EXPECT_EQ(CallError("string_ext", {Real(1), Values({})}), "string_ext :: argument 0 is not a string");
  EXPECT_EQ(CallError("string_ext", {Str("x"), Real(1)}), "string_ext :: argument 1 is not an array");
}

TEST(StringWide, LowBytesOnly) {
  const char16_t wide[] = {u'a', 0x00E9, 0x263A, 0};
  char* narrow = String_WideToNarrow(wide);
  EXPECT_STREQ(narrow, "a\xE9:");
  String_Free(narrow);
}

}  // namespace
