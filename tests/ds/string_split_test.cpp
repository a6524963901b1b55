#include <string>
#include <utility>
#include <vector>

#include "math_env.h"

namespace {

using Calls = std::vector<std::pair<std::string, double>>;

Calls& Seen() {
  static Calls calls;
  return calls;
}

void F_SeeCharacter(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc == 2) Seen().emplace_back(args[0].Text(), args[1].real);
  RValue_AssignReal(&r, 1);
}

class StringSplitTest : public MathModuleTest {
 protected:
  void SetUp() override {
    MathModuleTest::SetUp();
    if (Code_Function_FindBuiltin("test_see_character") < 0) {
      Code_Function_Add("test_see_character", F_SeeCharacter, -1);
    }
    Seen().clear();
  }

  static std::vector<std::string> Pieces(const RValue& array) {
    std::vector<std::string> out;
    EXPECT_EQ(array.kind, VALUE_ARRAY);
    if (array.kind != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < array.array->length; ++i) {
      EXPECT_EQ(array.array->items[i].kind, VALUE_STRING);
      out.emplace_back(array.array->items[i].Text());
    }
    return out;
  }
  static std::string Text(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.kind, VALUE_STRING) << name;
    return r.Text();
  }
  static RValue See() { return Real(Code_Function_FindBuiltin("test_see_character")); }
};

using Strings = std::vector<std::string>;

struct TextCase {
  const char* name;
  std::vector<RValue> args;
  const char* text;
};

TEST_F(StringSplitTest, Split) {
  struct Case {
    std::vector<RValue> args;
    Strings pieces;
  } cases[] = {
      {{Str("a,b,,c"), Str(",")}, {"a", "b", "", "c"}},
      {{Str("a,b,,c"), Str(","), Bool(true)}, {"a", "b", "c"}},
      {{Str("a,b,c"), Str(","), Bool(false), Real(1)}, {"a", "b,c"}},
      {{Str(",a,"), Str(","), Bool(true), Real(1)}, {"a,"}},  // a dropped piece still counts as a split
      {{Str(""), Str(",")}, {""}},
      {{Str(""), Str(","), Bool(true)}, {}},
      {{Str("x\xC3\xA9y\xC3\xA9"), Str("\xC3\xA9")}, {"x", "y", ""}},
      {{Str("a::b"), Str("::")}, {"a", "b"}},
      {{Str("a;b,c"), Values({Str(","), Str(";")})}, {"a", "b", "c"}},
      {{Str("a,,b"), Values({Str(","), Str(",,")})}, {"a", "", "b"}},  // first in order wins
      {{Str("a,b"), Values({})}, {"a,b"}},
      {{Str("a-b"), Values({Str(""), Str("-")})}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    const char* name = c.args[1].kind == VALUE_ARRAY ? "string_split_ext" : "string_split";
    EXPECT_EQ(Pieces(Call(name, c.args)), c.pieces) << name << " " << c.args[0].Text();
  }
}

TEST_F(StringSplitTest, NothingToSplitGivesTheArgumentAsPassed) {
  for (const char* name : {"string_split", "string_split_ext"}) {
    RValue delimiter = std::string(name) == "string_split" ? Str(",") : Values({Str(",")});
    RValue r = Call(name, {Real(1.5), delimiter, Bool(false), Real(0)});
    ASSERT_EQ(r.kind, VALUE_ARRAY);
    ASSERT_EQ(r.array->length, 1);
    EXPECT_EQ(r.array->items[0].kind, VALUE_REAL) << name;
    EXPECT_EQ(r.array->items[0].real, 1.5);
  }
  RValue r = Call("string_split", {Real(2), Str("")});
  EXPECT_EQ(r.array->items[0].kind, VALUE_REAL);
  EXPECT_EQ(CallError("string_split_ext", {Str("a"), Str(",")}),
            "string_split_ext :: argument 1 is not an array");
}

TEST_F(StringSplitTest, JoinAndConcat) {
  const TextCase cases[] = {
      {"string_join", {Str(", "), Real(1), Str("two"), Real(3.5)}, "1, two, 3.50"},
      {"string_join", {Str(", ")}, ""},
      {"string_join", {Str("-"), Str("only")}, "only"},
      {"string_join_ext", {Str("-"), Numbers({1, 2, 3}), Real(-1), Real(-2)}, "3-2"},
      {"string_join_ext", {Str("-"), Numbers({1, 2, 3}), Real(1)}, "2-3"},
      {"string_join_ext",
       {Str("-"), Numbers({1, 2, 3}), Real(9), Real(-2)},
       "3-2"},  // past the end: from the last
      {"string_join_ext", {Str("-"), Numbers({1, 2, 3}), Real(3)}, ""},
      {"string_join_ext", {Str("-")}, ""},
      {"string_concat", {Str("a"), Real(1), Bool(true)}, "a11"},
      {"string_concat_ext", {Values({Str("a"), Real(1), Bool(true)})}, "a11"},
      {"string_concat_ext", {Values({Str("a"), Str("b"), Str("c")}), Real(-2)}, "bc"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.text) << c.name << " " << c.text;
  EXPECT_EQ(CallError("string_join_ext", {Str("-"), Real(1)}),
            "string_build_ext :: argument 1 is not an array");
  EXPECT_EQ(CallError("string_concat_ext", {Real(1)}), "string_build_ext :: argument 0 is not an array");
  EXPECT_EQ(CallError("string_concat", {}), "string_concat :: needs at least 1 argument to operate on");
}

TEST_F(StringSplitTest, Trims) {
  const TextCase cases[] = {
      {"string_trim", {Str("  \thi \xE3\x80\x80")}, "hi"},
      {"string_trim_start", {Str(" \n hi ")}, "hi "},
      {"string_trim_end", {Str(" hi \xC2\xA0")}, " hi"},
      {"string_trim", {Str(" \t ")}, ""},
      {"string_trim", {Str("xxhixy"), Values({Str("x"), Str("y")})}, "hi"},
      {"string_trim_start", {Str("abab-ab"), Values({Str("ab")})}, "-ab"},
      {"string_trim_end", {Str("ab-abab"), Values({Str("ab")})}, "ab-"},
      {"string_trim", {Str("aaa"), Values({Str("aa")})}, "a"},  // an end piece must fit in what is left
      {"string_trim", {Str("-x-"), Values({Str(""), Str("-")})}, "x"},  // empty texts are skipped
  };
  for (const TextCase& c : cases) EXPECT_EQ(Text(c.name, c.args), c.text) << c.name << " " << c.text;
  struct Message {
    const char* name;
    const char* count;
    const char* notStrings;
  } messages[] = {
      {"string_trim", "string_trim :: function expects either 1 or 2 arguments",
       "string_trim :: argument1 should be an array of strings"},
      {"string_trim_start", "string_trim_start:: function expects either 1 or 2 arguments",
       "string_trim_start :: argument1 should be an array of strings"},
      {"string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments",
       "string_trim_end :: argument1 should be an array of strings"},
  };
  for (const Message& m : messages) {
    EXPECT_EQ(CallError(m.name, {Str("abc"), Values({Str("x"), Real(1)})}), m.notStrings);
    EXPECT_EQ(CallError(m.name, {}), m.count);
    EXPECT_EQ(CallError(m.name, {Str("a"), Values({}), Real(1)}), m.count);
  }
}

TEST_F(StringSplitTest, ForeachForwardsAndBackwards) {
  struct Case {
    std::vector<RValue> extra;
    Calls calls;
  } cases[] = {
      {{}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {{Real(-1), Real(-3)}, {{"c", 3}, {"b", 2}, {"a", 1}}},
      // From past the end a backward walk begins at the last character.
      {{Real(10), Real(-2)}, {{"c", 3}, {"b", 2}}},
      {{Real(2), Real(1)}, {{"b", 2}}},
      {{Real(0), Real(-5)}, {{"a", 1}}},
      {{Real(4)}, {}},
  };
  for (const Case& c : cases) {
    Seen().clear();
    std::vector<RValue> args{Str("abc"), See()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_TRUE(Call("string_foreach", args).IsUndefined());
    EXPECT_EQ(Seen(), c.calls) << c.extra.size();
  }
  Seen().clear();
  Call("string_foreach", {Str("\xC3\xA9\xE2\x82\xAC"), See(), Real(-1), Real(-2)});
  EXPECT_EQ(Seen(), (Calls{{"\xE2\x82\xAC", 2}, {"\xC3\xA9", 1}}));
  EXPECT_EQ(CallError("string_foreach", {Str("a"), Str("f")}),
            "string_foreach :: argument 1 is neither a method or a function");
}

}  // namespace
