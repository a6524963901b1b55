#include "core/values/conversions.h"

#include <cmath>
#include <limits>

#include "core/code/builtin_args.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "object_env.h"
#include "value_makers.h"

namespace {

class ConversionsTest : public ObjectTest {};

TEST_F(ConversionsTest, IntegerConversionsOfLargeNumbers) {
  RValue big = Real(3e9);
  EXPECT_EQ(RValue_AsInt32(&big), INT32_MIN);
  EXPECT_EQ(Arg_GetInt32(&big, 0), static_cast<int32_t>(3000000000u));
  RValue wrap = Real(4294967297.0);
  EXPECT_EQ(Arg_GetInt32(&wrap, 0), 1);
  RValue inf = Real(std::numeric_limits<double>::infinity());
  RValue nan = Real(std::nan(""));
  RValue huge = Real(1e30);
  EXPECT_EQ(RValue_AsInt64(&inf), INT64_MAX);
  EXPECT_EQ(RValue_AsInt64(&nan), 0);
  EXPECT_EQ(RValue_AsInt64(&huge), INT64_MIN);
  EXPECT_EQ(RValue_AsInt32(&nan), INT32_MIN);
  RValue negative = Real(-2.9);
  EXPECT_EQ(RValue_AsInt32(&negative), -2);
  RValue minusOne = Real(-1);
  EXPECT_EQ(Arg_GetUInt32(&minusOne, 0), 0xFFFFFFFFu);
  // Below the int32 range: unsigned reads truncate to int32 first, signed
  // ones keep the low 32 bits of the 64-bit truncation.
  RValue veryNegative = Real(-3e9);
  EXPECT_EQ(Arg_GetUInt32(&veryNegative, 0), 0x80000000u);
  EXPECT_EQ(Arg_GetInt32(&veryNegative, 0), 1294967296);
}

TEST_F(ConversionsTest, TextParsers) {
  struct Case {
    const char* text;
    double number;
  } numbers[] = {{"0b101", 5}, {"ref 12", 12}, {"  2.5", 2.5}, {"1e3", 1000}};
  for (const Case& c : numbers) {
    RValue v = Str(c.text);
    EXPECT_EQ(RValue_AsReal(&v), c.number) << c.text;
  }
  int32_t i = 0;
  EXPECT_TRUE(String_ToInt32("99999999999", &i));
  EXPECT_EQ(i, INT32_MAX);
  EXPECT_TRUE(String_ToInt32("0b11", &i));
  EXPECT_EQ(i, 3);
  EXPECT_FALSE(String_ToInt32("abc", &i));
  bool b = false;
  EXPECT_TRUE(String_ToBool("TRUE", &b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(String_ToBool("yes", &b));
}

TEST_F(ConversionsTest, BoolOfStrings) {
  RValue upper = Str("TRUE"), six = Str("0.6"), half = Str("0.5"), yes = Str("yes");
  EXPECT_TRUE(RValue_AsBool(&upper));
  EXPECT_TRUE(RValue_AsBool(&six));
  EXPECT_FALSE(RValue_AsBool(&half));
  EXPECT_EQ(ErrorOf([&] { RValue_AsBool(&yes); }), "unable to convert string \"yes\" to bool");
}

TEST_F(ConversionsTest, ErrorTextsByKind) {
  RValue unset, undef = Undefined(), ptr;
  ptr.ptr = nullptr;
  ptr.kind = VALUE_PTR;
  RValue vec;
  vec.kind = VALUE_VEC3;
  RValue array;
  RValue_NewArray(&array, 1);
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { RValue_AsBool(&unset); }, "bool argument is unset"},
      {[&] { RValue_AsBool(&array); }, "bool argument is array"},
      {[&] { RValue_AsBool(&vec); }, "bool argument incorrect type 4"},
      {[&] { RValue_AsInt32(&unset); }, "I32 argument is unset"},
      {[&] { RValue_AsInt32(&undef); }, "I32 argument is undefined"},
      {[&] { RValue_AsInt32(&array); }, "I32 argument is array"},
      {[&] { RValue_AsInt64(&array); }, "INT64 argument is array"},
      {[&] { RValue_AsInt64(&undef); }, "I64 argument is undefined"},
      {[&] { RValue_AsReal(&undef); }, "REAL argument incorrect type undefined"},
      {[&] { RValue_AsReal(&ptr); }, "REAL argument incorrect type ptr"},
      {[&] { RValue_AsReal(&unset); }, "REAL argument is unset"},
      {[&] { RValue_AsPointer(&undef); }, "PTR argument is undefined"},
      {[&] { RValue_AsPointer(&vec); }, "PTR argument incorrect type 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);
  EXPECT_FALSE(RValue_AsBool(&undef));
  RValue hex = Str("ff");
  EXPECT_EQ(RValue_AsPointer(&hex), 255);
}

TEST_F(ConversionsTest, SuppressedErrorsGiveParserValue) {
  ErrorSuppressGuard quiet;
  RValue partial = Str("x");
  EXPECT_EQ(RValue_AsInt32(&partial), 0);
  EXPECT_TRUE(Error_State().occurred);
  RValue nullString;
  nullString.str = nullptr;
  nullString.kind = VALUE_STRING;
  EXPECT_EQ(RValue_AsReal(&nullString), 0);
  EXPECT_FALSE(RValue_AsBool(&nullString));
}

TEST_F(ConversionsTest, OtherKindsConvert) {
  RValue i = I32(-7), l = I64(int64_t{1} << 40), ref;
  RValue_ConstructRefTyped(&ref, REF_SPRITE, 3);
  EXPECT_EQ(RValue_AsReal(&i), -7);
  EXPECT_EQ(RValue_AsInt64(&i), -7);
  EXPECT_EQ(RValue_AsInt32(&l), 0);
  EXPECT_EQ(RValue_AsReal(&l), 1099511627776.0);
  EXPECT_EQ(RValue_AsInt32(&ref), 3);
  EXPECT_TRUE(RValue_AsBool(&ref));
  RValue s;
  KKObjectBase* object = Struct_New(&s);
  EXPECT_TRUE(RValue_AsBool(&s));
  EXPECT_EQ(RValue_AsPointer(&s), reinterpret_cast<int64_t>(object));
  EXPECT_TRUE(std::isnan(RValue_AsReal(&s)));  // no valueOf: NaN
}

// ---- Argument getters ---------------------------------------------------------

class ArgsTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    saved_ = g_CurrentBuiltin;
    entry_ = {"test_builtin", nullptr, -1};
    g_CurrentBuiltin = &entry_;
  }
  void TearDown() override { g_CurrentBuiltin = saved_; }

  BuiltinFunctionEntry entry_{};
  BuiltinFunctionEntry* saved_ = nullptr;
};

TEST_F(ArgsTest, NumberGettersAndTheirMessages) {
  RValue args[3] = {Real(1), Real(2), Str(" 5")};
  EXPECT_EQ(ErrorOf([&] { Arg_GetReal(args, 2); }),
            "test_builtin argument 3 incorrect type (string) expecting a Number (KKGR)");
  args[2] = Str("-5");
  EXPECT_EQ(ErrorOf([&] { Arg_GetReal(args, 2); }),
            "test_builtin argument 3 incorrect type (string) expecting a Number (KKGR)");
  EXPECT_EQ(Arg_GetFloat(args, 2), -5.0f);
  args[2] = Str("12.5");
  EXPECT_EQ(Arg_GetReal(args, 2), 12.5);
  EXPECT_EQ(Arg_GetInt32(args, 2), 12);
  args[2] = Str("true");
  EXPECT_EQ(ErrorOf([&] { Arg_GetBool(args, 2); }),
            "test_builtin argument 3 incorrect type (string) expecting a Boolean (KKGB)");
  args[2] = Undefined();
  EXPECT_EQ(ErrorOf([&] { Arg_GetInt32(args, 2); }),
            "test_builtin argument 3 incorrect type (undefined) expecting a Number (KKGI32)");
  EXPECT_EQ(ErrorOf([&] { Arg_GetUInt32(args, 2); }),
            "test_builtin argument 3 incorrect type (undefined) expecting a Number (KKGU32)");
  EXPECT_EQ(ErrorOf([&] { Arg_GetInt64(args, 2); }),
            "test_builtin argument 3 incorrect type (undefined) expecting a Number");
  EXPECT_EQ(ErrorOf([&] { Arg_GetPointer(args, 2); }),
            "test_builtin argument 3 incorrect type (undefined) expecting a Pointer");
  EXPECT_FALSE(Arg_GetBool(args, 2));
  args[2] = Str("0x80000000");
  EXPECT_EQ(Arg_GetInt64(args, 2), 2147483648LL);
}

TEST_F(ArgsTest, SuppressedGetterReturnsItsFallback) {
  RValue args[1] = {Undefined()};
  ErrorSuppressGuard quiet;
  EXPECT_EQ(Arg_GetNumberOrPointer(args, 0), -1);
  EXPECT_EQ(Arg_GetPointer(args, 0), nullptr);
  EXPECT_EQ(Arg_GetStruct(args, 0), nullptr);
  EXPECT_EQ(Arg_GetArray(args, 0, false), nullptr);
}

TEST_F(ArgsTest, StringsArraysAndStructs) {
  RValue args[3] = {Real(2.5), I64(1234567890123LL), Str("x")};
  EXPECT_STREQ(Arg_GetString(args, 0), "2.50");
  EXPECT_STREQ(Arg_GetString(args, 1), "1234567890123");
  EXPECT_STREQ(Arg_GetString(args, 2), "x");
  EXPECT_EQ(ErrorOf([&] { Arg_GetArray(args, 2, false); }), "test_builtin :: argument 2 is not an array");
  RValueArray* r = RValue_NewArray(&args[2], 2);
  EXPECT_EQ(Arg_GetArray(args, 2, true), r);
  r->flags |= ARRAY_FLAG_IMMUTABLE;
  EXPECT_EQ(ErrorOf([&] { Arg_GetArray(args, 2, true); }),
            "test_builtin :: argument 2 cannot be an immutable array");
  EXPECT_EQ(Arg_GetArray(args, 2, false), r);
  EXPECT_EQ(ErrorOf([&] { Arg_GetStruct(args, 0); }),
            "test_builtin argument 1 incorrect type (number) needs to be a struct");
  KKObjectBase* s = Struct_New(&args[0]);
  EXPECT_EQ(Arg_GetStruct(args, 0), s);
  ScratchReset();
}

TEST_F(ArgsTest, ReferenceIndices) {
  RValue args[2];
  RValue_ConstructRefTyped(&args[0], REF_SPRITE, 4);
  args[1] = Real(7);
  EXPECT_EQ(Arg_RefIndex(args, 0, REF_SPRITE, false), 4);
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Arg_RefIndex(args, 0, REF_SOUND, true), -1); }), "");
  EXPECT_EQ(ErrorOf([&] { Arg_RefIndex(args, 0, REF_SOUND, false); }),
            "test_builtin argument 1 incorrect type (sprite) expecting a sound");
  EXPECT_EQ(Arg_RefIndex(args, 1, REF_SOUND, false), 7);
  void* table[5] = {this, this, this, this, this};
  EXPECT_EQ(Arg_GetRefIndex(args, 0, REF_SPRITE, 5, table, false), 4);
}

TEST_F(ArgsTest, NullTableEntryIsInvalidReference) {
  RValue args[1];
  RValue_ConstructRefTyped(&args[0], REF_SPRITE, 4);
  void* table[5] = {this, this, this, this, nullptr};
  EXPECT_EQ(ErrorOf([&] { Arg_GetRefIndex(args, 0, REF_SPRITE, 5, table, false); }),
            "test_builtin argument 1 invalid reference to (sprite)");
  EXPECT_EQ(ErrorOf([&] { Arg_GetRefIndex(args, 0, REF_SPRITE, 4, nullptr, false); }),
            "test_builtin argument 1 invalid reference to (sprite)");
  EXPECT_EQ(ErrorOf([&] { Arg_RequireInstance(nullptr); }),
            "test_builtin() must be called in an instance context");
}

// With errors suppressed the report returns: the getter must not hand the
// invalid index on, nor let a builtin go on with a non-instance self.
TEST_F(ArgsTest, SuppressedReferenceErrorsGiveNoIndex) {
  RValue args[1];
  RValue_ConstructRefTyped(&args[0], REF_SPRITE, 9);
  void* table[2] = {this, this};
  ErrorSuppressGuard quiet;
  EXPECT_EQ(Arg_GetRefIndex(args, 0, REF_SPRITE, 2, table, false), -1);
  EXPECT_EQ(Arg_GetRefIndexChecked(
                args, 0, REF_SPRITE, [](int32_t i) { return i < 2; }, false),
            -1);
  EXPECT_EQ(Arg_GetRefIndex(args, 0, REF_SPRITE, 2, table, true), 9);  // quiet: the caller checks
  EXPECT_FALSE(Arg_RequireInstance(nullptr));
  EXPECT_TRUE(Error_State().occurred);
}

// ---- Scratch arena ----------------------------------------------------------------

TEST(ScratchArena, GrowsByHalfAndSettlesIntoTheMainBlock) {
  ScratchReset();
  ScratchArenaStats start = Scratch_Stats();
  // Bring the arena to a known state: a fresh arena's figures are zero, a used
  // one keeps its high-water mark, so measure from here.
  size_t base = start.highWater;
  void* a = ScratchAlloc(base + 100);
  ScratchArenaStats s1 = Scratch_Stats();
  EXPECT_EQ(s1.overflowBlocks, 1);
  size_t expected = base + base / 2 < base + 100 ? (base + 100) + (base + 100) / 2 : base + base / 2;
  EXPECT_EQ(s1.highWater, expected);
  void* b = ScratchAlloc(s1.remaining + 1);
  EXPECT_NE(a, b);
  ScratchArenaStats s2 = Scratch_Stats();
  EXPECT_EQ(s2.overflowBlocks, 2);
  EXPECT_EQ(s2.highWater, s1.highWater + s1.highWater / 2);
  ScratchReset();
  ScratchArenaStats s3 = Scratch_Stats();
  EXPECT_EQ(s3.overflowBlocks, 0);
  EXPECT_EQ(s3.mainSize, s2.highWater);
  ScratchAlloc(base + 100);
  ScratchAlloc(s1.remaining + 1);
  EXPECT_EQ(Scratch_Stats().overflowBlocks, 0);
  ScratchReset();
}

}  // namespace
