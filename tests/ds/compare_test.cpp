#include <cmath>
#include <limits>

#include "core/objects/struct_pool.h"
#include "core/values/value_compare.h"
#include "ds_env.h"

namespace {

// A string value whose text pointer is null.
RValue NoText() {
  RValue v;
  v.str = nullptr;
  v.kind = VALUE_STRING;
  return v;
}

using CompareTest = DsTest;

TEST_F(CompareTest, EqualityModeTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  int slot = 0;
  struct Case {
    RValue left, right;
    double epsilon;
    int32_t expected;
  };
  const Case cases[] = {
      {Real(0.1 + 0.2), Real(0.3), 1e-08, 0},
      {Real(0.1 + 0.2), Real(0.3), 0, 1},
      {Real(nan), Real(nan), 1e-08, 1},
      {Real(nan), Real(1), 0, 0},
      {Real(inf), Real(inf), 1e-08, 0},
      {Real(16777217), I32(16777216), 1e-08, 0},  // single precision
      {Real(nan), I32(1), 1e-08, 1},
      {Real(2), I64(3), 1e-08, -1},
      {I64(std::numeric_limits<int64_t>::max()), I64(std::numeric_limits<int64_t>::min()), 0, 1},
      {Ref(REF_DS_LIST, 1), Ref(REF_DS_LIST, 2), 0, -1},
      {Ref(REF_INSTANCE, 0), Ref(REF_OBJECT, 5), 0, 1},
      {I32(5), Ref(REF_DS_LIST, 5), 0, 1},
      {Ref(REF_DS_LIST, 5), I32(5), 0, 1},
      {Bool(true), I32(1), 0, 0},
      {I64(0), Bool(true), 0, -1},
      {Str("10"), Real(9), 1e-08, 1},
      {Real(9), Str("10"), 1e-08, -1},
      {Str("0.3"), Real(0.1 + 0.2), 1e-08, 0},  // a converted text meets the epsilon too
      {Real(0.1 + 0.2), Str("0.3"), 1e-08, 0},
      {Str("0.3"), Real(0.1 + 0.2), 0, -1},
      {Real(nan), Str("1"), 1e-08, 1},  // a NaN difference gives 1 in either order
      {Str("1"), Real(nan), 1e-08, 1},
      {Str("abc"), Real(9), 1e-08, 1},
      {Real(9), Str("abc"), 1e-08, 1},
      {Str("4294967301"), I32(5), 0, 0},  // the text's low 32 bits
      {Str("4294967301"), I64(5), 0, 1},
      {Str("abc"), Str("abd"), 0, -1},
      {Str(""), NoText(), 0, 0},
      {NoText(), Str("a"), 0, 1},
      {Str("a"), NoText(), 0, 1},
      {Undefined(), Real(0), 1e-08, -2},
      {I64(1), Undefined(), 1e-08, -2},
      {Undefined(), Undefined(), 0, 0},
      {Undefined(), Str("x"), 0, 1},
      {Null(), Null(), 0, 1},
      {Real(1), Ptr(&slot), 0, -1},
      {Ptr(&slot), Real(1), 0, 1},
      {Ptr(&slot), Ptr(&slot), 0, 0},
      {Marked(Real(1), 0x80000000u), Real(1), 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(RValue_Compare(&c.left, &c.right, c.epsilon, false), c.expected) << "case " << i;
  }
}

TEST_F(CompareTest, ReferencesAreEqualOnlyToThemselves) {
  RValue a, b;
  KKObjectBase* first = Struct_New(&a);
  Struct_New(&b);
  ASSERT_NE(first, nullptr);
  int32_t ab = RValue_Compare(&a, &b, 1e-08, false);
  EXPECT_TRUE(ab == 1 || ab == -1);
  EXPECT_EQ(RValue_Compare(&b, &a, 1e-08, false), -ab);
  EXPECT_EQ(RValue_Compare(&a, &a, 1e-08, false), 0);
  EXPECT_EQ(RValue_Compare(&a, &RValue_Undefined, 1e-08, false), -2);

  RValue array = NewArray(1), other = NewArray(1), empty;
  empty.array = nullptr;
  empty.kind = VALUE_ARRAY;
  EXPECT_EQ(RValue_Compare(&array, &array, 0, false), 0);
  EXPECT_EQ(RValue_Compare(&array, &other, 0, false), 1);
  EXPECT_EQ(RValue_Compare(&array, &RValue_Undefined, 0, false), 1);
  EXPECT_EQ(RValue_Compare(&RValue_Undefined, &empty, 0, false), 0);
}

TEST_F(CompareTest, OrderingModeRaises) {
  RValue text = Str("abc"), nine = Real(9), array = NewArray(1), unset;
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&text, &nine, 1e-05, true); }),
            "unable to convert string \"abc\" to float");
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&array, &nine, 1e-05, true); }), "Illegal array use");
  EXPECT_EQ(RValue_Compare(&array, &nine, 1e-05, false), 1);
  for (bool report : {false, true}) {
    EXPECT_EQ(ErrorOf([&] { RValue_Compare(&unset, &nine, 1e-05, report); }),
              "Cannot compare unset variables");
  }
  EXPECT_EQ(RValue_Compare(&unset, &text, 1e-05, true), 1);  // unset against a string is the catch-all
}

}  // namespace

namespace {

TEST_F(CompareTest, HashKeysShareOnlyWhereTheRealConversionDoes) {
  RValue one = Real(1);
  RValue refOne;
  RValue_ConstructRefTyped(&refOne, REF_DS_LIST, 1);
  const int32_t h = RValue_HashKey(&one);
  for (const RValue& same : {I32(1), I64(1), Bool(true), refOne}) EXPECT_EQ(RValue_HashKey(&same), h);
  RValue near = Real(1.0000000001), marked = Real(1);
  marked.kind |= 0x40000000u;
  EXPECT_NE(RValue_HashKey(&near), h);
  EXPECT_EQ(RValue_HashKey(&marked), h);
  EXPECT_EQ(RValue_HashKey(&RValue_Undefined), 0);
  RValue empty = Str(""), none;
  none.str = nullptr;
  none.kind = VALUE_STRING;
  EXPECT_EQ(RValue_HashKey(&empty), -1);
  EXPECT_EQ(RValue_HashKey(&none), -1);
  RValue a = Str("key"), b = Str("key");
  EXPECT_EQ(RValue_HashKey(&a), RValue_HashKey(&b));
  RValue nullValue = Null();
  EXPECT_NE(ErrorOf([&] { RValue_HashKey(&nullValue); }), "");
}

}  // namespace
