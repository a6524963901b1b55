#include <cmath>

#include "ds/language/array_builtins.h"
#include "ds/language/array_range.h"
#include "math_env.h"

namespace {

using ArrayTest = MathModuleTest;

RValue PointerTo(RValue* v) {
  RValue p;
  p.ptr = v;
  p.flags = 0;
  p.kind = VALUE_PTR;
  return p;
}

TEST(ArrayRangeRule, OffsetsAndLengthsOfAnySize) {
  struct Case {
    int32_t length;
    double offset, n;
    ArrayRange expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {5, 0, 5, {0, 5, 1}},
      {5, 1, 2, {1, 2, 1}},
      {5, -1, 5, {4, 1, 1}},      // a negative offset counts from the end
      {5, -1, -3, {4, 3, -1}},    // backwards, including the start
      {5, 2.9, -10, {2, 3, -1}},  // truncated; walks down to 0
      {5, 5, 2, {5, 0, 1}},       // at the end going forwards: nothing
      {5, 5, -2, {4, 2, -1}},     // at the end going backwards: from the last
      {5, 99, -1, {4, 1, -1}},
      {5, -99, 3, {0, 3, 1}},
      {5, -99, -3, {0, 1, -1}},
      {0, 0, -1, {0, 0, -1}},
      {5, 1, inf, {1, 4, 1}},
      {5, -inf, -inf, {0, 1, -1}},
      {5, std::nan(""), std::nan(""), {0, 0, 1}},
      {5, 1e300, 1e300, {5, 0, 1}},
  };
  for (const Case& c : cases) {
    ArrayRange r = ArrayRange_Make(c.length, c.offset, c.n);
    EXPECT_EQ(r.start, c.expected.start) << c.length << " " << c.offset << " " << c.n;
    EXPECT_EQ(r.count, c.expected.count) << c.length << " " << c.offset << " " << c.n;
    if (r.count > 0) {
      EXPECT_EQ(r.step, c.expected.step) << c.length << " " << c.offset << " " << c.n;
    }
  }
}

TEST_F(ArrayTest, GetAndSetWithTheirOutOfRangeMessages) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  RValue a = Numbers({1, 2, 3});
  RValue frozen = Numbers({1});
  frozen.array->flags |= ARRAY_FLAG_IMMUTABLE;
  RValue empty;
  empty.array = nullptr;
  empty.flags = 0;
  empty.kind = VALUE_ARRAY;
  const Case cases[] = {
      {"array_get", {a, Real(3)}, "array_get :: Index [3] out of range [3]"},
      {"array_get", {a, Real(-1)}, "array_get :: Index [-1] out of range [3]"},
      {"array_get", {empty, Real(0)}, "array_get :: takes 2 arguments"},
      {"array_get", {Real(1), Real(0)}, "array_get :: argument 0 is not an array 0(00000000)"},
      {"array_set", {a, Real(-1), Real(0)}, "array_set :: variable Index [-1] out of range [3]"},
      {"array_set", {a, Real(0)}, "array_set :: takes 3 arguments"},
      {"array_set", {Str("x"), Real(0), Real(0)}, "array_set :: argument 0 is not an array"},
      {"array_set_pre", {a, Real(-2), Real(0)}, "array_set_pre :: variable Index [-2] out of range [3]"},
      {"array_set_post", {a, Real(3), Real(9)}, "array_set_post :: variable Index [3] out of range [3]"},
      {"array_get_2D", {a, Real(0), Real(0)}, "array_get_2D :: first referenced entry is not an array"},
      {"array_get_2D", {a, Real(0)}, "array_get_2D :: takes 3 arguments"},
      {"array_get_2D", {Real(0), Real(0), Real(0)}, "array_get_2D :: argument 0 is not an array"},
      {"array_set_2D", {Real(0), Real(0), Real(0)}, "array_set_2d :: takes 4 arguments"},
      {"array_set_2D", {Real(0), Real(0), Real(0), Real(0)}, "array_set_2d :: argument 0 is not an array"},
      {"array_set_2D_pre", {a, Real(0)}, "array_set_2d_pre :: takes 4 arguments"},
      {"array_set_2D_post",
       {Real(1), Real(0), Real(0), Real(0)},
       "array_set_2d_post :: argument 0 is not an array"},
      {"array_set_2D",
       {Numbers({1}), Real(0), Real(-1), Real(0)},
       "array_set_2d :: variable Index [-1] out of range [0]"},
      {"array_copy", {a, Real(0), a, Real(0)}, "array_copy :: takes 5 arguments"},
      {"array_concat", {a}, "array_concat :: needs at least 2 arguments to operate on"},
      {"array_equals", {a}, "array_equals :: takes 2 arguments"},
      {"array_delete", {a, Real(0)}, "array_delete :: takes 3 arguments."},
      {"array_push", {Real(1), Real(2)}, "array_push :: argument 0 is not an array"},
      {"array_sort", {frozen, Bool(true)}, "array_sort :: argument 0 cannot be an immutable array"},
      {"array_get_index", {Str("a"), Real(1)}, "array_get_index :: argument 0 is not an array"},
      {"array_get_index",
       {a, Real(1), Str("x")},
       "array_get_index argument 3 incorrect type (string) expecting a Number (KKGR)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CallError(c.name, c.args), c.message) << c.name;
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 2, 3}));  // the failed writes wrote nothing
  ArrayIndexError.flag = false;
}

// A write to an immutable array reports; when the report returns (reports
// suppressed) the write goes ahead, growth included.
TEST_F(ArrayTest, AnImmutableArrayIsWrittenOnceItsReportReturns) {
  RValue frozen = Numbers({1, 2});
  frozen.array->flags |= ARRAY_FLAG_IMMUTABLE;
  EXPECT_EQ(CallError("array_set", {PointerTo(&frozen), Real(0), Real(5)}),
            "Unable to write to immutable array");
  EXPECT_EQ(Reals(frozen), (std::vector<double>{1, 2}));
  ErrorSuppressGuard quiet;
  Call("array_set", {PointerTo(&frozen), Real(0), Real(5)});
  Call("array_set_pre", {PointerTo(&frozen), Real(3), Real(7)});
  EXPECT_EQ(Reals(frozen), (std::vector<double>{5, 2, 0, 7}));
  EXPECT_NE(frozen.array->flags & ARRAY_FLAG_IMMUTABLE, 0u);
}

TEST_F(ArrayTest, WritesLandInTheRecordEveryHolderSees) {
  RValue a = Numbers({1, 2});
  RValue holder = a;  // a second holder of the same record
  Call("array_set", {PointerTo(&a), Real(4), Str("x")});
  Call("array_push", {a, Real(7), Real(8)});
  Call("array_insert", {a, Real(-1), Real(9)});
  EXPECT_EQ(holder.array, a.array);
  ASSERT_EQ(holder.array->length, 8);
  EXPECT_STREQ(holder.array->items[4].Text(), "x");
  EXPECT_EQ(holder.array->items[2].real, 0);  // the gap holds 0
  EXPECT_EQ(holder.array->items[3].real, 0);
  EXPECT_EQ(holder.array->items[6].real, 9);
  EXPECT_EQ(holder.array->items[7].real, 8);

  RValue pre = Call("array_set_pre", {a, Real(0), Real(5)});
  RValue post = Call("array_set_post", {a, Real(0), Real(6)});
  EXPECT_EQ(RealOf(pre), 5);
  EXPECT_EQ(RealOf(post), 5);
  EXPECT_EQ(holder.array->items[0].real, 6);
  EXPECT_EQ(RealOf(Call("array_get", {PointerTo(&holder), Real(0)})), 6);
}

TEST_F(ArrayTest, TwoDimensionalAccessGrowsAndReads) {
  RValue grid = Numbers({});
  Call("array_set_2D", {grid, Real(2), Real(1), Real(7)});
  ASSERT_EQ(grid.array->length, 3);
  EXPECT_EQ(RealOf(Call("array_get_2D", {grid, Real(2), Real(1)})), 7);
  EXPECT_EQ(RealOf(Call("array_length_2d", {grid, Real(2)})), 2);
  EXPECT_EQ(RealOf(Call("array_length_2d", {grid, Real(0)})), 0);
  EXPECT_EQ(RealOf(Call("array_length_2d", {grid, Real(-1)})), 0);
  EXPECT_EQ(RealOf(Call("array_height_2d", {grid})), 3);
  EXPECT_EQ(RealOf(Call("array_height_2d", {grid, Real(0)})), 0);
  EXPECT_EQ(RealOf(Call("array_set_2D_pre", {grid, Real(2), Real(0), Real(4)})), 4);
  // The post form reads before it writes: past the inner end it grows the
  // array and still reports the index.
  EXPECT_EQ(CallError("array_set_2D_post", {grid, Real(2), Real(5), Real(1)}),
            "array_set_2d_post :: variable Index [5] out of range [2]");
  EXPECT_EQ(grid.array->items[2].array->length, 6);
  ArrayIndexError.flag = false;
}

TEST_F(ArrayTest, SizeCreationAndCopying) {
  EXPECT_TRUE(Call("array_length", {Real(3)}).IsUndefined());
  EXPECT_EQ(RealOf(Call("array_length_1d", {Numbers({1, 2})})), 2);
  EXPECT_EQ(Reals(Call("array_create", {Real(3)})), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(Reals(Call("array_create", {Real(-3), Real(1)})), (std::vector<double>{}));
  RValue strings = Call("array_create", {Real(2), Str("s")});
  EXPECT_STREQ(strings.array->items[0].Text(), "s");

  struct Copy {
    std::vector<double> dest;
    double destIndex;
    std::vector<double> source;
    double sourceIndex, length;
    std::vector<double> expected;
  };
  const Copy copies[] = {
      {{0, 0, 0}, 1, {1, 2, 3}, 2, -2, {0, 3, 2}}, {{}, 2, {1}, 0, 1, {0, 0, 1}},
      {{5, 6}, -1, {1, 2, 3}, 0, 2, {5, 1, 2}},    {{5, 6}, -9, {1}, 0, 1, {1, 6}},
      {{5, 6}, 0, {1, 2}, 2, 5, {5, 6}},
  };
  for (const Copy& c : copies) {
    RValue dest = Numbers({});
    for (double d : c.dest) Call("array_push", {dest, Real(d)});
    RValue source = Numbers({});
    for (double d : c.source) Call("array_push", {source, Real(d)});
    Call("array_copy", {dest, Real(c.destIndex), source, Real(c.sourceIndex), Real(c.length)});
    EXPECT_EQ(Reals(dest), c.expected) << c.destIndex << " " << c.sourceIndex << " " << c.length;
  }
  // Copying an array onto itself reads the source before writing.
  RValue self = Numbers({1, 2, 3});
  Call("array_copy", {self, Real(1), self, Real(0), Real(3)});
  EXPECT_EQ(Reals(self), (std::vector<double>{1, 1, 2, 3}));

  EXPECT_EQ(Reals(Call("array_concat", {Numbers({1}), Numbers({}), Numbers({2, 3})})),
            (std::vector<double>{1, 2, 3}));
  RValue r = Numbers({1, 2, 3});
  Call("array_resize", {r, Real(1)});
  Call("array_resize", {r, Real(3)});
  EXPECT_EQ(Reals(r), (std::vector<double>{1, 0, 0}));
}

TEST_F(ArrayTest, EditingInPlace) {
  struct Delete {
    double index, number;
    std::vector<double> expected;
  };
  const Delete deletes[] = {
      {5, -2, {0, 1, 2, 3}}, {-2, 10, {0, 1, 2}},     {1, 2, {0, 3, 4}},
      {2, -2, {0, 3, 4}},    {9, 1, {0, 1, 2, 3, 4}}, {0, -9, {1, 2, 3, 4}},
  };
  for (const Delete& d : deletes) {
    RValue a = Numbers({0, 1, 2, 3, 4});
    Call("array_delete", {a, Real(d.index), Real(d.number)});
    EXPECT_EQ(Reals(a), d.expected) << d.index << " " << d.number;
  }
  RValue a = Numbers({1, 2});
  Call("array_insert", {a, Real(-1), Real(9)});
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 9, 2}));
  RValue b = Numbers({1});
  Call("array_insert", {b, Real(3), Real(9)});
  EXPECT_EQ(Reals(b), (std::vector<double>{1, 0, 0, 9}));
  Call("array_insert", {b, Real(-99), Real(7), Real(8)});
  EXPECT_EQ(Reals(b), (std::vector<double>{7, 8, 1, 0, 0, 9}));

  RValue c = Numbers({4, 5, 6});
  EXPECT_EQ(RealOf(Call("array_pop", {c})), 6);
  EXPECT_EQ(RealOf(Call("array_shift", {c})), 4);
  EXPECT_EQ(Reals(c), (std::vector<double>{5}));
  RValue none = Numbers({});
  EXPECT_TRUE(Call("array_pop", {none}).IsUndefined());
  EXPECT_TRUE(Call("array_shift", {none}).IsUndefined());
  EXPECT_TRUE(Call("array_first", {none}).IsUndefined());
  EXPECT_EQ(none.array->length, 0);
  EXPECT_EQ(RealOf(Call("array_last", {Numbers({1, 2})})), 2);
}

TEST_F(ArrayTest, ComparisonAndSearch) {
  EXPECT_TRUE(RealOf(Call("array_equals", {Numbers({1, 2}), Numbers({1, 2.000001})})));
  EXPECT_FALSE(RealOf(Call("array_equals", {Numbers({1, 2}), Numbers({1, 2, 3})})));
  RValue nested1 = Numbers({1}), nested2 = Numbers({1});
  Call("array_push", {nested1, Numbers({2, 3})});
  Call("array_push", {nested2, Numbers({2, 3})});
  EXPECT_TRUE(RealOf(Call("array_equals", {nested1, nested2})));
  RValue cyclic = Numbers({});
  Call("array_push", {cyclic, cyclic});
  EXPECT_TRUE(RealOf(Call("array_equals", {cyclic, cyclic})));

  RValue a = Numbers({5, 6, 7, 7});
  struct Search {
    std::vector<double> args;  // value, offset, length
    double index;
  };
  const Search searches[] = {
      {{7, -1, -4}, 3}, {{7}, 2}, {{5, 1}, -1}, {{5, 9, -9}, 0}, {{6, 4, 1}, -1}, {{8}, -1},
  };
  for (const Search& s : searches) {
    std::vector<RValue> args = {a};
    for (double d : s.args) args.emplace_back(d);
    EXPECT_EQ(RealOf(Call("array_get_index", args)), s.index) << s.args[0];
    EXPECT_EQ(RealOf(Call("array_contains", args)), s.index >= 0) << s.args[0];
  }
  RValue b = Numbers({1, 2});
  EXPECT_TRUE(RealOf(Call("array_contains_ext", {b, Numbers({})})));
  EXPECT_TRUE(RealOf(Call("array_contains_ext", {b, Numbers({3, 2})})));
  EXPECT_FALSE(RealOf(Call("array_contains_ext", {b, Numbers({3, 2}), Bool(true)})));
  EXPECT_TRUE(RealOf(Call("array_contains_ext", {b, Numbers({2, 1, 2}), Bool(true)})));
  EXPECT_FALSE(RealOf(Call("array_contains_ext", {b, Numbers({1}), Bool(false), Real(1)})));
}

TEST_F(ArrayTest, OwnerTokensMustBeRegistered) {
  KKObjectBase* saved = Array_CurrentOwner();
  KKObjectBase* owner = NewStruct();
  Call("@@array_set_owner@@", {I64(reinterpret_cast<intptr_t>(owner))});
  EXPECT_EQ(Array_CurrentOwner(), saved);
  Call("@@array_set_owner@@", {I64(ArrayOwner_Register(owner))});
  EXPECT_EQ(Array_CurrentOwner(), owner);
  RValue made = Call("array_create", {Real(1)});
  EXPECT_EQ(made.array->owner, owner);
  Call("@@array_set_owner@@", {I64(12345)});
  EXPECT_EQ(Array_CurrentOwner(), owner);
  ArrayOwner_Forget(owner);
  Array_CurrentOwner() = saved;
}

TEST_F(ArrayTest, DirectEntryPoints) {
  RValue a = Numbers({1, 2});
  ScriptArray_Set(&a, 3, &RValue_Undefined);
  EXPECT_EQ(a.array->length, 4);
  RValue out;
  ScriptArray_Get(&out, &a, 1, false);
  EXPECT_EQ(RealOf(out), 2);
  RValue p = PointerTo(&a);
  ScriptArray_Get(&out, &p, 3, false);
  EXPECT_TRUE(out.IsUndefined());
  RValue undefined = Undefined();
  ScriptArray_Get(&out, &undefined, 0, false);
  EXPECT_TRUE(out.IsUndefined());
  EXPECT_EQ(ErrorOf([&] { ScriptArray_Get(&out, &a, 9, false); }), "array_get :: Index [9] out of range [4]");
  EXPECT_EQ(ErrorOf([&] { ScriptArray_Set(&p, -1, &a); }),
            "array_set :: variable Index [-1] out of range [4]");
  RValue number = Real(1);
  EXPECT_EQ(ErrorOf([&] { ScriptArray_Set(&number, 0, &a); }), "array_set :: argument 0 is not an array");
  ArrayIndexError.flag = false;
}

}  // namespace
