#include <gtest/gtest.h>

#include "core/buffers/value_buffer.h"
#include "core/values/value.h"
#include "error_env.h"
#include "object_values.h"

namespace {

RValue RoundTrip(const RValue& v) {
  Buffer_Standard buffer(0, buffer_grow, 1);
  RValue_WriteToBuffer(&v, &buffer);
  buffer.Seek(0, 0);
  RValue out;
  RValue_ReadFromBuffer(&out, &buffer);
  EXPECT_EQ(buffer.position, buffer.usedSize);
  return out;
}

}  // namespace

TEST(ValueSave, ScalarsRoundTrip) {
  RValue i32;
  i32.i32 = -5;
  i32.kind = VALUE_INT32;
  RValue i64;
  RValue_ConstructFromInt64(&i64, -1234567890123LL);
  RValue ref;
  RValue_ConstructRefTyped(&ref, REF_ROOM, 4);
  for (const RValue& v : {RValue(2.5), RValue(true), i32, i64, ref, RValue_Undefined}) {
    RValue back = RoundTrip(v);
    EXPECT_EQ(back.kind, v.kind);
    EXPECT_EQ(back.flags, 0u);
    if (v.Kind() == VALUE_INT32) {
      EXPECT_EQ(back.i32, v.i32);
    } else {
      EXPECT_EQ(back.i64, v.i64);
    }
  }
}

TEST(ValueSave, ArrayOfNumberAndLetterRoundTrips) {
  RValue array = ArrayOf({RValue(1.0), RValue("q")});
  array.flags = 7;
  RValue back = RoundTrip(array);
  ASSERT_EQ(back.Kind(), VALUE_ARRAY);
  ASSERT_NE(back.array, array.array);
  ASSERT_EQ(back.array->length, 2);
  EXPECT_EQ(ElementOf(back, 0)->Kind(), VALUE_REAL);
  EXPECT_EQ(ElementOf(back, 0)->real, 1.0);
  EXPECT_STREQ(ElementOf(back, 1)->Text(), "q");
  EXPECT_EQ(back.flags, 0u);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(ElementOf(back, i)->flags, 0u);
}

TEST(ValueSave, SavedPointerReadsBackNull) {
  static int target;
  RValue pointer;
  pointer.ptr = &target;
  pointer.kind = VALUE_PTR;
  RValue back = RoundTrip(pointer);
  EXPECT_EQ(back.kind, VALUE_PTR);
  EXPECT_EQ(back.ptr, nullptr);
}

TEST(ValueSave, NullStringSavesAsTheByte04) {
  RValue none;
  none.kind = VALUE_STRING;
  none.str = nullptr;
  Buffer_Standard buffer(0, buffer_grow, 1);
  RValue_WriteToBuffer(&none, &buffer);
  std::vector<uint8_t> expected = {1, 0, 0, 0, 0x04, 0};
  EXPECT_EQ(std::vector<uint8_t>(buffer.data, buffer.data + buffer.usedSize), expected);
}

TEST(ValueSave, DamagedDataReportsAndLeavesUndefined) {
  ErrorEnv env;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated", {0, 0}},
      {"unknown kind", {0x21, 0, 0, 0}},
      {"array longer than the data", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"negative array length", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    Buffer_Standard buffer(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
    RValue out;
    EXPECT_THROW(RValue_ReadFromBuffer(&out, &buffer), KKTQLException) << c.what;
  }
}

// Every cut of a saved [1, "a"] short of its whole length is refused:
// the number, the array length, the string's bytes and its terminator are
// each checked against what is left.
TEST(ValueSave, EveryCutOfASavedArrayIsRefused) {
  ErrorEnv env;
  Buffer_Standard saved(0, buffer_grow, 1);
  RValue array = ArrayOf({RValue(1.0), RValue("a")});
  RValue_WriteToBuffer(&array, &saved);
  const std::vector<uint8_t> whole(saved.data, saved.data + saved.usedSize);
  ASSERT_EQ(whole.size(), 26u);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    bytes.reserve(1);  // a buffer over no bytes still needs an address
    Buffer_Standard buffer(bytes.data(), static_cast<int32_t>(cut), buffer_fixed, 1, false);
    RValue out;
    EXPECT_THROW(RValue_ReadFromBuffer(&out, &buffer), KKTQLException);
    EXPECT_TRUE(out.IsUndefined());
  }
}

// Kinds that no file can restore read back as undefined, whatever follows
// their kind word.
TEST(ValueSave, KindsThatCannotBeRestoredReadUndefined) {
  for (uint32_t kind :
       {VALUE_VEC3, VALUE_OBJECT, VALUE_VEC4, VALUE_VEC44, VALUE_ACCESSOR, VALUE_NULL, VALUE_ITERATOR}) {
    SCOPED_TRACE(kind);
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(kind), 0, 0, 0};
    Buffer_Standard buffer(bytes.data(), 4, buffer_fixed, 1, false);
    RValue out;
    RValue_ReadFromBuffer(&out, &buffer);
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
  }
}

TEST(ValueSave, DeepNestingIsRefusedNotRecursedWithoutEnd) {
  ErrorEnv env;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 100000; ++i) {
    uint8_t level[] = {2, 0, 0, 0, 1, 0, 0, 0};
    bytes.insert(bytes.end(), level, level + 8);
  }
  Buffer_Standard buffer(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
  RValue out;
  EXPECT_THROW(RValue_ReadFromBuffer(&out, &buffer), KKTQLException);
}
