#include "core/values/js_conversions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/code/variable_names.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "object_env.h"
#include "value_makers.h"

namespace {

class JsConversionsTest : public ObjectTest {};

TEST_F(JsConversionsTest, NumbersOfTexts) {
  struct Case {
    const char* text;
    double number;  // NaN: expect NaN
  } cases[] = {
      {" 12 ", 12},
      {"12a", NAN},
      {"0x1F", 31},
      {"0xg", NAN},
      {"-Infinity", -INFINITY},
      {"+Infinity", INFINITY},
      {"Infinity", INFINITY},
      {"", 0},
      {" \t\n", 0},
      {"\xE3\x80\x80"
       "7",
       7},  // ideographic space
      {"-1.5e2", -150},
      {".5", 0.5},
      {"+", NAN},
      {"abc", NAN},
      {"inf", NAN},
  };
  for (const Case& c : cases) {
    RValue v = Str(c.text), out;
    EXPECT_EQ(JS_ToNumber(&out, &v, false), JS_OK);
    ASSERT_EQ(out.Kind(), VALUE_REAL) << c.text;
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(out.real)) << c.text;
    } else {
      EXPECT_EQ(out.real, c.number) << c.text;
    }
  }
  RValue big = Str("0x80000000"), out;
  JS_ToNumber(&out, &big, false);
  EXPECT_EQ(out.Kind(), VALUE_INT64);
  EXPECT_EQ(out.i64, 2147483648LL);
  RValue small = Str("0x10");
  JS_ToNumber(&out, &small, true);
  EXPECT_EQ(out.Kind(), VALUE_INT64);
  RValue bad = Str("0x10 z");
  JS_ToNumber(&out, &bad, true);
  EXPECT_EQ(out.i64, INT64_MAX);
  RValue undef;
  RValue_ConstructUndefined(&undef);
  JS_ToNumber(&out, &undef, false);
  EXPECT_EQ(out.real, 0);
}

TEST_F(JsConversionsTest, TextsOfValues) {
  struct Case {
    RValue value;
    const char* text;
  } cases[] = {
      {Real(1.5), "1.5"},
      {Real(1e21), "1e+21"},
      {Real(-0.0), "0"},
      {Real(NAN), "NaN"},
      {Real(-INFINITY), "-Infinity"},
      {I32(-7), "-7"},
      {RValue(true), "true"},
      {Null(), "null"},
      {Str("x"), "x"},
  };
  for (Case& c : cases) {
    RValue out;
    EXPECT_EQ(JS_ToString(&out, &c.value), JS_OK);
    EXPECT_STREQ(out.Text(), c.text);
  }
}

TEST_F(JsConversionsTest, IntegerWrapping) {
  RValue v = Real(4294967295.5), out;
  JS_ToInt32(&out, &v);
  EXPECT_EQ(out.real, -1);
  v = Real(-1);
  JS_ToUint32(&out, &v);
  EXPECT_EQ(out.real, 4294967295.0);
  v = Real(INFINITY);
  JS_ToInt32(&out, &v);
  EXPECT_EQ(out.real, 0);
}

TEST_F(JsConversionsTest, Equality) {
  RValue five = Real(5), i5 = I32(5), s5 = Str("5"), t = RValue(true), one = Real(1), undef, null = Null();
  RValue_ConstructUndefined(&undef);
  EXPECT_TRUE(JS_StrictEquals(&i5, &five));
  EXPECT_FALSE(JS_StrictEquals(&s5, &five));
  double eq = 0;
  JS_AbstractEquals(&eq, &s5, &five);
  EXPECT_EQ(eq, 1.0);
  JS_AbstractEquals(&eq, &one, &t);
  EXPECT_EQ(eq, 1.0);
  JS_AbstractEquals(&eq, &undef, &null);
  EXPECT_EQ(eq, 1.0);
  JS_AbstractEquals(&eq, &i5, &five);  // only kind 0 counts as a number
  EXPECT_EQ(eq, 0.0);
  RValue nan = Real(NAN);
  EXPECT_FALSE(JS_SameValue(&nan, &nan));
  EXPECT_TRUE(JS_SameValue(&five, &five));
  EXPECT_FALSE(JS_SameValue(&i5, &five));
}

// Values of one numeric kind compare by value, not as "any other kind".
TEST_F(JsConversionsTest, SameNumericKindsAreEqualByValue) {
  RValue a = I32(5), b = I32(5), c = I32(6), t1 = RValue(true), t2 = RValue(true), f = RValue(false);
  RValue l1 = I64(1LL << 40), l2 = I64(1LL << 40);
  double eq = 0;
  JS_AbstractEquals(&eq, &a, &b);
  EXPECT_EQ(eq, 1.0);
  JS_AbstractEquals(&eq, &a, &c);
  EXPECT_EQ(eq, 0.0);
  JS_AbstractEquals(&eq, &l1, &l2);
  EXPECT_EQ(eq, 1.0);
  EXPECT_TRUE(JS_SameValue(&t1, &t2));
  EXPECT_FALSE(JS_SameValue(&t1, &f));
  EXPECT_TRUE(JS_SameValue(&l1, &l2));
}

TEST_F(JsConversionsTest, Ordering) {
  RValue a = Str("a"), ab = Str("ab"), b = Str("b"), one = Real(1), nan = Real(NAN), out;
  JS_AbstractRelational(&out, &a, &ab, true);
  EXPECT_EQ(out.real, 1.0);
  JS_AbstractRelational(&out, &ab, &b, true);
  EXPECT_EQ(out.real, 1.0);
  JS_AbstractRelational(&out, &ab, &a, true);
  EXPECT_EQ(out.real, 0.0);
  JS_AbstractRelational(&out, &one, &nan, true);
  EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
  RValue e = Str("\xC3\xA9"), z = Str("z");  // U+00E9 sorts after z
  JS_AbstractRelational(&out, &z, &e, true);
  EXPECT_EQ(out.real, 1.0);
}

TEST_F(JsConversionsTest, TruthAndCallability) {
  RValue zero = Real(0), empty = Str(""), s = Str("a"), m, vec;
  vec.kind = VALUE_VEC3;
  Method_CreateValue(&m, nullptr, nullptr);
  EXPECT_FALSE(JS_ToBoolean(&zero));
  EXPECT_FALSE(JS_ToBoolean(&empty));
  EXPECT_TRUE(JS_ToBoolean(&s));
  EXPECT_TRUE(JS_ToBoolean(&m));
  EXPECT_TRUE(JS_IsCallable(&m));
  EXPECT_FALSE(JS_IsCallable(&s));
  EXPECT_EQ(ErrorOf([&] { JS_ToBoolean(&vec); }), "unhandled type (4) for JS_ToBoolean");
  EXPECT_EQ(ErrorOf([&] { JS_IsCallable(&vec); }), "unhandled type for JS_IsCallable 4");
  RValue out;
  EXPECT_EQ(ErrorOf([&] { F_JS_ToPrimitive(&out, &vec, 0); }), "unhandled type for F_JS_ToPrimitive (4)");
}

// Conversion members of structs.
RValue& ReturnsStruct(CInstance*, CInstance*, RValue& result, int, RValue**) {
  Struct_New(&result);
  return result;
}
RValue& ReturnsAbc(CInstance*, CInstance*, RValue& result, int, RValue**) {
  RValue_SetString(&result, "abc");
  return result;
}
RValue& ReturnsSelfMember(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  RValue_AssignReal(&result, AsObject(self)->GetVarRef(Code_Variable_FindAllocSlot("n"))->real);
  return result;
}

TEST_F(JsConversionsTest, StructsConvertThroughTheirMembers) {
  RValue s;
  KKObjectBase* object = Struct_New(&s);
  object->AddObject("valueOf", Method_New(ReturnsStruct, nullptr), 0);
  object->AddObject("toString", Method_New(ReturnsAbc, nullptr), 0);
  RValue out;
  JS_ToNumber(&out, &s, false);
  EXPECT_TRUE(std::isnan(out.real));
  JS_ToString(&out, &s);
  EXPECT_STREQ(out.Text(), "abc");

  RValue t;
  KKObjectBase* counter = Struct_New(&t);
  counter->AddReal("n", 42, 0);
  counter->AddObject("valueOf", Method_New(ReturnsSelfMember, nullptr), 0);
  JS_ToNumber(&out, &t, false);
  EXPECT_EQ(out.real, 42);
  RValue five = Real(42);
  double eq = 0;
  JS_AbstractEquals(&eq, &five, &t);
  EXPECT_EQ(eq, 1.0);
}

// Members print in the member map's entry order, which follows the hash of
// their ids; the single-member case shows the exact layout.
TEST_F(JsConversionsTest, StructTextWithRecursion) {
  RValue lone;
  KKObjectBase* single = Struct_New(&lone);
  KKObjectBase_AddValue(single, "self", &lone, 0);
  RValue out;
  Struct_ToString(&out, single);
  EXPECT_STREQ(out.Text(), "{ self : \"Warning: recursive struct found\" }");

  RValue s;
  KKObjectBase* object = Struct_New(&s);
  object->AddReal("a", 1, 0);
  object->AddString("b", "x", 0);
  KKObjectBase_AddValue(object, "self", &s, 0);
  RValue undef;
  RValue_ConstructUndefined(&undef);
  KKObjectBase_AddValue(object, "u", &undef, 0);
  RValue unset;
  KKObjectBase_AddValue(object, "hidden", &unset, 0);  // unset members are left out
  Struct_ToString(&out, object);
  std::string text = out.Text();
  EXPECT_EQ(text.rfind("{ ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 2), " }") << text;
  for (const char* piece :
       {"a : 1", "b : x", "self : \"Warning: recursive struct found\"", "u : undefined"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 3);
}

}  // namespace
