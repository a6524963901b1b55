#include "core/values/operators.h"

#include <cmath>
#include <limits>

#include "core/objects/array.h"
#include "core/values/value_compare.h"
#include "object_env.h"
#include "value_makers.h"

namespace {

class OperatorsTest : public ObjectTest {
 protected:
  void TearDown() override { Math_Epsilon() = 1e-05; }
};

using BinaryFn = RValue* (*)(RValue*, const RValue*, const RValue*);

struct Expect {
  uint32_t kind;
  double number;  // compared as the value's numeric payload
};

double NumericOf(const RValue& v) {
  switch (v.Kind()) {
    case VALUE_INT32:
      return v.i32;
    case VALUE_INT64:
      return static_cast<double>(v.i64);
    default:
      return v.real;
  }
}

TEST_F(OperatorsTest, ResultKindsOfArithmetic) {
  struct Case {
    const char* name;
    BinaryFn op;
    RValue left, right;
    Expect result;
  } cases[] = {
      {"1+2", RValue_Add, Real(1), Real(2), {VALUE_REAL, 3}},
      {"i5+i7", RValue_Add, I32(5), I32(7), {VALUE_INT32, 12}},
      {"i5+1.5", RValue_Add, I32(5), Real(1.5), {VALUE_REAL, 6.5}},
      {"i5+l2", RValue_Add, I32(5), I64(2), {VALUE_INT64, 7}},
      {"1+'2'", RValue_Add, Real(1), Str("2"), {VALUE_REAL, 3}},
      {"true+1", RValue_Add, Bool(true), Real(1), {VALUE_BOOL, 2}},
      {"'5'-1", RValue_Sub, Str("5"), Real(1), {VALUE_REAL, 4}},
      {"i5-l2", RValue_Sub, I32(5), I64(2), {VALUE_INT64, 3}},
      {"7/2", RValue_Div, Real(7), Real(2), {VALUE_REAL, 3.5}},
      {"i7/i2", RValue_Div, I32(7), I32(2), {VALUE_INT32, 3}},
      {"i-7/i2", RValue_Div, I32(-7), I32(2), {VALUE_INT32, -3}},
      {"i7/2.0", RValue_Div, I32(7), Real(2), {VALUE_REAL, 3.5}},
      {"l7/i2", RValue_Div, I64(7), I32(2), {VALUE_INT64, 3}},
      {"i7%i-2", RValue_Mod, I32(7), I32(-2), {VALUE_INT32, 1}},
      {"i-7%i2", RValue_Mod, I32(-7), I32(2), {VALUE_INT32, -1}},
      {"7.5%2", RValue_Mod, Real(7.5), Real(2), {VALUE_REAL, 1.5}},
      {"i-2*l3", RValue_Mul, I32(-2), I64(3), {VALUE_INT64, -6}},
      {"i3*i4", RValue_Mul, I32(3), I32(4), {VALUE_INT32, 12}},
      {"l3*1.5", RValue_Mul, I64(3), Real(1.5), {VALUE_REAL, 4.5}},
      {"imax+i1", RValue_Add, I32(INT32_MAX), I32(1), {VALUE_INT32, INT32_MIN}},
      {"imin/i-1", RValue_Div, I32(INT32_MIN), I32(-1), {VALUE_INT32, INT32_MIN}},
      {"imin%i-1", RValue_Mod, I32(INT32_MIN), I32(-1), {VALUE_INT32, 0}},
  };
  for (Case& c : cases) {
    RValue result;
    c.op(&result, &c.left, &c.right);
    EXPECT_EQ(result.Kind(), c.result.kind) << c.name;
    EXPECT_EQ(NumericOf(result), c.result.number) << c.name;
  }
}

TEST_F(OperatorsTest, NativeOperandForms) {
  RValue i = I32(5), r;
  RValue_AddInt(&r, &i, 2);
  EXPECT_EQ(r.Kind(), VALUE_INT32);  // int32 + int constant stays int32
  RValue_SubInt(&r, &i, 2);
  EXPECT_EQ(r.Kind(), VALUE_REAL);  // the constant becomes a number first
  EXPECT_EQ(r.real, 3);
  RValue_IntSub(&r, 10, &i);
  EXPECT_EQ(r.Kind(), VALUE_REAL);
  EXPECT_EQ(r.real, 5);
  RValue_AddAssignReal(&i, 0.5);
  EXPECT_EQ(i.Kind(), VALUE_REAL);
  EXPECT_EQ(i.real, 5.5);
  RValue post;
  RValue counter = I32(1);
  RValue_PostIncrement(&post, &counter);
  EXPECT_EQ(post.i32, 1);
  EXPECT_EQ(counter.i32, 2);
  // The result may be the right operand itself.
  RValue x = Real(10), y = Real(4);
  RValue_Sub(&y, &x, &y);
  EXPECT_EQ(y.real, 6);
}

TEST_F(OperatorsTest, StringsJoinAndRepeat) {
  RValue a = Str("ab"), b = Str("cd"), r;
  RValue_Add(&r, &a, &b);
  EXPECT_STREQ(r.Text(), "abcd");
  RValue three = Real(3), zero = Real(0);
  RValue_Mul(&r, &three, &a);
  EXPECT_STREQ(r.Text(), "ababab");
  RValue_Mul(&r, &zero, &a);
  EXPECT_EQ(r.Kind(), VALUE_STRING);
  EXPECT_STREQ(r.Text(), "");
  EXPECT_EQ(ErrorOf([&] { RValue_Mul(&r, &a, &three); }),
            "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)");
  RValue one = Real(1);
  EXPECT_EQ(ErrorOf([&] { RValue_AddAssign(&a, &one); }), "unable to add a number to string");
  EXPECT_STREQ(a.Text(), "ab");
}

// A repetition whose text would not fit the builder's 32-bit sizes is
// reported instead of overflowing them.
TEST_F(OperatorsTest, HugeRepetitionReports) {
  RValue count = Real(1 << 30), text = Str("ab");
  EXPECT_EQ(ErrorOf([&] { RValue_RepeatString(&count, &text); }),
            "out of memory: string of 2147483648 bytes");
  ErrorSuppressGuard quiet;
  RValue_RepeatString(&count, &text);
  EXPECT_EQ(count.Kind(), VALUE_STRING);
  EXPECT_STREQ(count.Text(), "");
  RValue negative = Real(-3);
  RValue_RepeatString(&negative, &text);
  EXPECT_STREQ(negative.Text(), "");
}

TEST_F(OperatorsTest, ErrorsLeaveTheLeftUnchanged) {
  RValue array;
  RValue_NewArray(&array, 0);
  RValue one = Real(1);
  EXPECT_EQ(ErrorOf([&] { RValue_AddAssign(&array, &one); }),
            "invalid type for += lhs=[  ] (type=2), rhs=1 (type=0)");
  EXPECT_EQ(array.Kind(), VALUE_ARRAY);
  RValue i = I32(1), zero = I32(0);
  EXPECT_EQ(ErrorOf([&] { RValue_DivAssign(&i, &zero); }), "divide by zero");
  RValue five = Real(5), realZero = Real(0);
  EXPECT_EQ(ErrorOf([&] { RValue_ModAssign(&five, &realZero); }), "unable to mod by 0");
  RValue undef = Undefined();
  EXPECT_EQ(ErrorOf([&] { RValue_PreIncrement(&undef); }),
            "invalid type for ++ lhs=undefined (type=5), rhs=1 (type=0)");
  {
    ErrorSuppressGuard quiet;
    RValue_DivAssign(&i, &zero);
    EXPECT_EQ(i.i32, 1);
    RValue_ModAssign(&five, &realZero);
    EXPECT_TRUE(std::isnan(five.real));
  }
  RValue d = Real(1);
  RValue_DivAssign(&d, &realZero);
  EXPECT_TRUE(std::isinf(d.real));
}

TEST_F(OperatorsTest, IncrementAndDecrementOfBools) {
  RValue t = Bool(true);
  RValue_PreIncrement(&t);
  EXPECT_EQ(t.Kind(), VALUE_REAL);
  EXPECT_EQ(t.real, 2);
  RValue u = Bool(true);
  RValue_PreDecrement(&u);
  EXPECT_EQ(u.Kind(), VALUE_BOOL);
  EXPECT_EQ(u.real, 0);
  RValue s = Str("4");
  RValue_PreDecrement(&s);
  EXPECT_EQ(s.Kind(), VALUE_REAL);
  EXPECT_EQ(s.real, 3);
}

TEST_F(OperatorsTest, ComparisonsUnderTheEpsilon) {
  RValue sum = Real(0.1 + 0.2), third = Real(0.3), one = Real(1), near = Real(1.00002);
  EXPECT_TRUE(RValue_Equal(&sum, &third));
  EXPECT_FALSE(RValue_Equal(&one, &near));
  Math_SetEpsilon(0.001);
  EXPECT_TRUE(RValue_Equal(&one, &near));
  Math_SetEpsilon(0);
  EXPECT_EQ(Math_Epsilon(), 1e-11);
  Math_SetEpsilon(1);
  EXPECT_EQ(Math_Epsilon(), 1e-11);
  Math_SetEpsilon(1e-05);
  RValue undef = Undefined(), undef2 = Undefined();
  EXPECT_FALSE(RValue_Less(&undef, &one));
  EXPECT_FALSE(RValue_GreaterEqualInt(&undef, 1));
  EXPECT_TRUE(RValue_Equal(&undef, &undef2));
  RValue a = Str("a"), b = Str("b"), two = Str("2");
  EXPECT_TRUE(RValue_Less(&a, &b));
  EXPECT_TRUE(RValue_LessInt(&one, 2));
  EXPECT_TRUE(RValue_Equal(&two, &(sum = Real(2))));
  EXPECT_TRUE(RValue_Greater(&sum, &one));
}

TEST_F(OperatorsTest, CompareRulesAcrossKinds) {
  RValue array, other;
  RValue_NewArray(&array, 0);
  RValue one = Real(1), unset, undef = Undefined(), s = Str("x"), i5 = I32(5), l5 = I64(5), r5;
  RValue_ConstructRefTyped(&r5, REF_SPRITE, 5);
  double eps = 1e-05;
  EXPECT_EQ(RValue_Compare(&array, &array, eps, true), 0);
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&array, &one, eps, true); }), "Illegal array use");
  EXPECT_EQ(RValue_Compare(&array, &one, eps, false), 1);
  EXPECT_EQ(RValue_Compare(&array, &undef, eps, false), 1);
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&unset, &one, eps, false); }), "Cannot compare unset variables");
  EXPECT_EQ(RValue_Compare(&s, &one, eps, false), 1);  // does not parse
  EXPECT_EQ(ErrorOf([&] { RValue_Compare(&s, &one, eps, true); }), "unable to convert string \"x\" to float");
  EXPECT_EQ(RValue_Compare(&i5, &l5, eps, true), 0);
  EXPECT_EQ(RValue_Compare(&i5, &r5, eps, true), 1);
  EXPECT_EQ(RValue_Compare(&one, &i5, eps, true), -1);
  EXPECT_EQ(RValue_Compare(&i5, &one, eps, true), 1);
  RValue two = Str("2");
  EXPECT_EQ(RValue_Compare(&one, &two, eps, true), -1);
  EXPECT_EQ(RValue_Compare(&two, &one, eps, true), 1);
  RValue inf = Real(std::numeric_limits<double>::infinity());
  EXPECT_EQ(RValue_Compare(&inf, &inf, eps, true), 0);
}

}  // namespace
