#include "core/values/value.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/runtime_memory.h"
#include "object_values.h"

TEST(RValue, LayoutIsPayloadFlagsKind) {
  RValue v;
  EXPECT_EQ(sizeof(RValue), 16u);
  EXPECT_EQ(reinterpret_cast<char*>(&v.flags) - reinterpret_cast<char*>(&v), 8);
  EXPECT_EQ(reinterpret_cast<char*>(&v.kind) - reinterpret_cast<char*>(&v), 12);
  EXPECT_EQ(v.Kind(), VALUE_UNSET);
}

TEST(RValue, OnlyStringsArraysAndStructsNeedRelease) {
  for (uint32_t kind = 0; kind <= 15; ++kind) {
    bool holds = kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_OBJECT;
    EXPECT_EQ(RValue_NeedsRelease(kind), holds) << kind;
  }
  EXPECT_FALSE(RValue_NeedsRelease(VALUE_UNSET));
}

TEST(RValue, ConstructorsSetKindPayloadAndZeroFlags) {
  RValue v;
  v.flags = 7;
  RValue_ConstructFromBool(&v, true);
  EXPECT_EQ(v.kind, VALUE_BOOL);
  EXPECT_EQ(v.real, 1.0);
  EXPECT_EQ(v.flags, 0u);
  RValue_ConstructFromInt(&v, -3);
  EXPECT_EQ(v.kind, VALUE_REAL);
  EXPECT_EQ(v.real, -3.0);
  RValue_ConstructRef(&v, (2u << 24) | 0x123456u);  // a sound
  EXPECT_EQ(v.kind, VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(v.i64 >> 32), static_cast<uint32_t>(REF_SOUND));
  EXPECT_EQ(v.i64 & 0xFFFFFFFF, 0x123456);
}

TEST(CountedString, CopyThenTwoReleasesFreesOnceOnTheSecond) {
  RValue a;
  RValue_InitString(&a, "shared");
  CountedString* s = a.str;
  RValue b;
  RValue_CopyInto(&b, &a);
  EXPECT_EQ(b.str, s);
  EXPECT_EQ(s->refCount, 2);
  RValue_Release(&a);
  EXPECT_EQ(a.str, nullptr);
  EXPECT_EQ(a.kind, VALUE_STRING);  // release keeps the kind
  EXPECT_EQ(s->refCount, 1);
  EXPECT_STREQ(b.Text(), "shared");
  RValue_Release(&b);  // frees; a double free would show under the sanitizers
}

TEST(CountedString, ConstantNeverCopiesNorFreesItsText) {
  static const char literal[] = "literal";
  RValue v;
  CountedString* s = RValue_SetConstString(&v, literal);
  EXPECT_EQ(s->text, literal);
  EXPECT_TRUE(s->IsConstant());
  EXPECT_EQ(s->ByteLength(), 7);
  RValue copy = v;
  EXPECT_EQ(s->refCount, 2);
  copy.RValue_FreeRef();
  v.RValue_FreeRef();  // header freed, the static text left alone
  EXPECT_STREQ(literal, "literal");
}

TEST(CountedString, NullTextReadsAsEmpty) {
  RValue v;
  RValue_InitString(&v, nullptr);
  EXPECT_EQ(v.str->text, nullptr);
  EXPECT_EQ(v.str->length, 0);
  EXPECT_STREQ(v.Text(), "");
  RValue none;
  none.kind = VALUE_STRING;
  none.str = nullptr;
  EXPECT_STREQ(none.Text(), "");
  none.RValue_FreeRef();  // a null string releases to nothing
}

TEST(RValue, AssignToItselfKeepsTheLastReference) {
  RValue v("only");
  RValue_Assign(&v, &v);
  EXPECT_EQ(v.str->refCount, 1);
  EXPECT_STREQ(v.Text(), "only");
  RValue& alias = v;
  v = alias;
  EXPECT_STREQ(v.Text(), "only");
}

// Assignment counts references exactly whichever way it goes: a number
// over a string lets the string go, a value holding the same string as dst
// moves no count but brings its flags, and a string over a number counts.
TEST(RValue, AssignmentMovesCountsOnlyWhenTheReferenceChanges) {
  RValue text("held");
  CountedString* s = text.str;
  RValue slot = text;
  ASSERT_EQ(s->refCount, 2);
  RValue same = text;
  same.flags = RVALUE_FLAG_WRITABLE;
  RValue_Assign(&slot, &same);
  EXPECT_EQ(s->refCount, 3);
  EXPECT_EQ(slot.str, s);
  EXPECT_EQ(slot.flags, RVALUE_FLAG_WRITABLE);
  RValue number(4.5);
  RValue_Assign(&slot, &number);
  EXPECT_EQ(s->refCount, 2);
  EXPECT_EQ(slot.Kind(), VALUE_REAL);
  EXPECT_EQ(slot.real, 4.5);
  EXPECT_EQ(slot.flags, 0u);
  RValue_Assign(&slot, &text);
  EXPECT_EQ(s->refCount, 3);
  RValue_Assign(&number, &slot);
  EXPECT_EQ(s->refCount, 4);
}

TEST(RValue, SetStringFromItsOwnTextKeepsTheText) {
  RValue v("self text");
  RValue_SetString(&v, v.Text());
  EXPECT_STREQ(v.Text(), "self text");
  RValue_SetStringObject(&v, v.str);
  EXPECT_EQ(v.str->refCount, 1);
  EXPECT_STREQ(v.Text(), "self text");
}

TEST(RValue, CppFaceCountsCopiesAndMovesReferences) {
  RValue a("x");
  {
    RValue b = a;
    EXPECT_EQ(a.str->refCount, 2);
    RValue c = std::move(b);
    EXPECT_TRUE(b.IsUnset());
    EXPECT_EQ(a.str->refCount, 2);
    c = RValue(2.5);
    EXPECT_EQ(a.str->refCount, 1);
  }
  EXPECT_EQ(a.str->refCount, 1);
}

namespace {
struct Pointee : RValueOwnedPointee {
  explicit Pointee(int* deleted) : deleted_(deleted) {}
  ~Pointee() override { ++*deleted_; }
  int* deleted_;
};
}  // namespace

TEST(RValue, OwnedPointerIsDeletedOnlyThroughAnExplicitFree) {
  int deleted = 0;
  RValue v;
  v.ptr = new Pointee(&deleted);
  v.kind = VALUE_PTR;
  v.flags = RVALUE_FLAG_OWNS_POINTER;
  RValue_Release(&v);  // ptr is not a reference kind: the mask test skips it
  EXPECT_EQ(deleted, 0);
  RValue_Free(&v);
  EXPECT_EQ(deleted, 1);
}

TEST(RValue, KindNames) {
  struct Case {
    uint32_t kind;
    const char* name;
  } cases[] = {{VALUE_REAL, "number"},   {VALUE_STRING, "string"}, {VALUE_ARRAY, "array"},
               {VALUE_PTR, "ptr"},       {VALUE_VEC3, "vec3"},     {VALUE_UNDEFINED, "undefined"},
               {VALUE_OBJECT, "struct"}, {VALUE_INT32, "int32"},   {VALUE_VEC4, "vec4"},
               {VALUE_VEC44, "vec44"},   {VALUE_INT64, "int64"},   {VALUE_ACCESSOR, "accessor"},
               {VALUE_NULL, "null"},     {VALUE_BOOL, "bool"},     {VALUE_ITERATOR, "iterator"},
               {VALUE_REF, "ref"},       {16, "unknown"},          {VALUE_UNSET, "unknown"}};
  for (const Case& c : cases) {
    RValue v;
    v.kind = c.kind;
    v.i64 = 0;
    EXPECT_STREQ(RValue_KindName(&v), c.name) << c.kind;
    v.kind = VALUE_UNSET;
  }
  RValue method = AnyMethod();
  EXPECT_STREQ(RValue_KindName(&method), "method");
  RValue plain = StructPrinting();
  EXPECT_STREQ(RValue_KindName(&plain), "struct");
}

TEST(RValue, RefTypeNames) {
  EXPECT_STREQ(RefType_Name(REF_SPRITE), "sprite");
  EXPECT_STREQ(RefType_Name(REF_PARTICLE_SYSTEM_RESOURCE), "particle system resource");
  EXPECT_STREQ(RefType_Name(REF_DS_PRIORITY), "ds_priority");
  EXPECT_STREQ(RefType_Name(REF_PARTICLE_TYPE), "particle type");
  EXPECT_STREQ(RefType_Name(0x100000E), "unknown");
}

TEST(RValue, UndefinedIsSharedAndHoldsNothing) {
  EXPECT_EQ(RValue_Undefined.kind, VALUE_UNDEFINED);
  EXPECT_EQ(RValue_Undefined.i64, 0);
  EXPECT_EQ(RValue_Undefined.flags, 0u);
}

TEST(StringHelpers, ConcatDupAndBoundedLength) {
  char* both = String_Concat("ab", "cd");
  EXPECT_STREQ(both, "abcd");
  char* left = String_Concat("ab", nullptr);
  EXPECT_STREQ(left, "ab");
  EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
  EXPECT_EQ(String_Dup(nullptr), nullptr);
  EXPECT_EQ(String_LengthBounded("abc", 2), 2u);
  EXPECT_EQ(String_LengthBounded("abc", 10), 3u);
  String_Free(both);
  String_Free(left);
}

// A join copies each side once by its length, stopping at a zero byte that
// raw bytes put inside it, as the text reads; null sides read as empty.
TEST(CountedString, JoinReadsEachTextAsFarAsItGoes) {
  CountedString* ab = CountedString_Create("ab");
  char* raw = static_cast<char*>(Runtime_Alloc(4));
  std::memcpy(raw, "c\0d", 4);
  CountedString* zeroInside = CountedString_Adopt(raw, 3);
  CountedString* none = CountedString_Create(nullptr);
  struct Case {
    const CountedString* left;
    const CountedString* right;
    const char* text;
  } cases[] = {{ab, ab, "abab"}, {ab, zeroInside, "abc"}, {zeroInside, ab, "cab"},
               {none, ab, "ab"}, {ab, nullptr, "ab"},     {nullptr, none, ""}};
  for (const Case& c : cases) {
    CountedString* joined = CountedString_Join(c.left, c.right);
    EXPECT_STREQ(joined->text, c.text);
    EXPECT_EQ(joined->ByteLength(), static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(joined->refCount, 1);
    CountedString_Release(joined);
  }
  CountedString_Release(ab);
  CountedString_Release(zeroInside);
  CountedString_Release(none);
}

TEST(TextBuilder, GrowsByHalfAndKeepsText) {
  TextBuilder b;
  TextBuilder_Append(&b, "abcd");
  EXPECT_EQ(b.capacity, 6);
  TextBuilder_Append(&b, "ef");
  EXPECT_EQ(b.capacity, 9);
  TextBuilder_Append(&b, "0123456789");
  EXPECT_STREQ(b.data, "abcdef0123456789");
  EXPECT_EQ(b.length, 16);
  TextBuilder_Free(&b);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.capacity, 0);
}

TEST(Unicode, WhiteSpaceByCategory) {
  struct Case {
    uint32_t cp;
    bool space;
  } cases[] = {{32, true},     {9, true},       {13, true},      {160, true},
               {0x85, false},  {'a', false},    {0x3000, true},  {0xFEFF, true},
               {0x0903, true}, {0x0301, false}, {0x2028, true},  {0x2029, true},
               {0xD800, true}, {0xE000, true},  {0x4E00, false}, {0x110000, false}};
  for (const Case& c : cases) EXPECT_EQ(Unicode_IsWhiteSpace(c.cp), c.space) << std::hex << c.cp;
}
