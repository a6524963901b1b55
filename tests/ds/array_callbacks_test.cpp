#include <algorithm>
#include <cmath>

#include "core/errors/error.h"
#include "ds/language/array_builtins.h"
#include "ds/language/array_range.h"
#include "ds/language/random.h"
#include "math_env.h"

namespace {

// Every call a test callback received, as the numbers it was given.
std::vector<std::vector<double>>& Calls() {
  static std::vector<std::vector<double>> calls;
  return calls;
}

void Record(int argc, const RValue* args) {
  std::vector<double> call;
  for (int i = 0; i < argc; ++i) call.push_back(args[i].Kind() == VALUE_ARRAY ? -1 : args[i].real);
  Calls().push_back(call);
}

void F_IsEven(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Record(argc, args);
  RValue_AssignBool(&r, std::fmod(args[0].real, 2) == 0);
}
void F_IsFive(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Record(argc, args);
  RValue_AssignBool(&r, args[0].real == 5);
}
void F_BelowThree(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Record(argc, args);
  RValue_AssignBool(&r, args[0].real < 3);
}
void F_Double(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Record(argc, args);
  RValue_AssignReal(&r, args[0].real * 2);
}
void F_Add(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Record(argc, args);
  RValue_AssignReal(&r, args[0].real + args[1].real);
}
void F_Descending(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&r, args[1].real - args[0].real);
}
void F_Half(RValue& r, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&r, 0.5);
}
// Answers -1, 0, 1 in turn whatever the pair: no consistent order at all.
void F_Fickle(RValue& r, CInstance*, CInstance*, int, RValue*) {
  static int turn = 0;
  RValue_AssignReal(&r, turn++ % 3 - 1);
}
void F_Throw(RValue&, CInstance*, CInstance*, int, RValue*) {
  Error_Report("comparator failed");
}

// An array the resizing callbacks shrink, and one the nested comparator sorts.
RValue& Target() {
  static RValue target;
  return target;
}
void F_EmptyTarget(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Record(argc, args);
  if (Target().Kind() == VALUE_ARRAY) ArrayRecord_SetLength(Target().array, 0);
  RValue_AssignBool(&r, true);
}
void F_SortsInside(RValue& r, CInstance* self, CInstance* other, int, RValue* args);

struct TestCallback {
  const char* name;
  TQL_BuiltinFunction function;
};
const TestCallback kCallbacks[] = {
    {"test_is_even", F_IsEven},
    {"test_is_five", F_IsFive},
    {"test_below_three", F_BelowThree},
    {"test_double", F_Double},
    {"test_add", F_Add},
    {"test_descending", F_Descending},
    {"test_half", F_Half},
    {"test_fickle", F_Fickle},
    {"test_throw", F_Throw},
    {"test_empty_target", F_EmptyTarget},
    {"test_sorts_inside", F_SortsInside},
};

class ArrayCallbackTest : public MathModuleTest {
 protected:
  void SetUp() override {
    MathModuleTest::SetUp();
    for (const TestCallback& c : kCallbacks) {
      if (Code_Function_FindBuiltin(c.name) < 0) Code_Function_Add(c.name, c.function, -1);
    }
    Calls().clear();
  }
  void TearDown() override {
    Target() = RValue();
    MathModuleTest::TearDown();
  }
  static RValue Fn(const char* name) { return Real(Code_Function_FindBuiltin(name)); }
};

void F_SortsInside(RValue& r, CInstance* self, CInstance* other, int, RValue* args) {
  // Sorts another array with a comparator of its own, then answers for the
  // outer pair.
  RValue inner[2] = {Target(), Real(Code_Function_FindBuiltin("test_descending"))};
  RValue ignored;
  RValue_ConstructUndefined(&ignored);
  F_Array_sort(ignored, self, other, 2, inner);
  RValue_AssignReal(&r, args[0].real - args[1].real);
}

TEST_F(ArrayCallbackTest, WalksCallWithElementAndIndex) {
  RValue a = Numbers({4, 5, 6});
  EXPECT_EQ(RealOf(Call("array_find_index", {a, Fn("test_is_five"), Real(-1), Real(-3)})), 1);
  EXPECT_EQ(Calls(), (std::vector<std::vector<double>>{{6, 2}, {5, 1}}));

  struct Case {
    const char* name;
    std::vector<double> array;
    const char* callback;
    double expected;
    size_t calls;
  };
  const Case cases[] = {
      {"array_any", {}, "test_is_even", 0, 0},
      {"array_all", {}, "test_is_even", 1, 0},
      {"array_any", {1, 2, 3}, "test_is_even", 1, 2},
      {"array_all", {2, 3, 4}, "test_is_even", 0, 2},
      {"array_find_index", {1, 3}, "test_is_even", -1, 2},
  };
  for (const Case& c : cases) {
    Calls().clear();
    RValue arr = Numbers({});
    for (double d : c.array) Call("array_push", {arr, Real(d)});
    EXPECT_EQ(RealOf(Call(c.name, {arr, Fn(c.callback)})), c.expected) << c.name;
    EXPECT_EQ(Calls().size(), c.calls) << c.name;
  }
  Calls().clear();
  EXPECT_TRUE(Call("array_foreach", {Numbers({7, 8}), Fn("test_double"), Real(1)}).IsUndefined());
  EXPECT_EQ(Calls(), (std::vector<std::vector<double>>{{8, 1}}));
}

TEST_F(ArrayCallbackTest, NewArraysAndInPlaceVariants) {
  EXPECT_EQ(Reals(Call("array_filter", {Numbers({1, 2, 3, 4}), Fn("test_is_even")})),
            (std::vector<double>{2, 4}));
  RValue f = Numbers({1, 2, 3, 4});
  EXPECT_EQ(RealOf(Call("array_filter_ext", {f, Fn("test_is_even")})), 2);
  EXPECT_EQ(Reals(f), (std::vector<double>{2, 4, 3, 4}));
  EXPECT_EQ(Reals(Call("array_map", {Numbers({1, 2, 3}), Fn("test_double"), Real(-1), Real(-2)})),
            (std::vector<double>{6, 4}));
  RValue m = Numbers({1, 2, 3});
  EXPECT_EQ(RealOf(Call("array_map_ext", {m, Fn("test_double"), Real(1)})), 2);
  EXPECT_EQ(Reals(m), (std::vector<double>{1, 4, 6}));
  EXPECT_EQ(Reals(Call("array_copy_while", {Numbers({1, 2, 5, 1}), Fn("test_below_three")})),
            (std::vector<double>{1, 2}));

  Calls().clear();
  RValue made = Call("array_create_ext", {Real(3), Fn("test_double")});
  EXPECT_EQ(Calls(), (std::vector<std::vector<double>>{{2}, {1}, {0}}));  // last index first
  EXPECT_EQ(Reals(made), (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(Reals(Call("array_create_ext", {Real(0), Fn("test_double")})), (std::vector<double>{}));
}

TEST_F(ArrayCallbackTest, Reduce) {
  EXPECT_EQ(RealOf(Call("array_reduce", {Numbers({1, 2, 3}), Fn("test_add")})), 6);
  EXPECT_EQ(Calls(), (std::vector<std::vector<double>>{{1, 2, 1}, {3, 3, 2}}));
  EXPECT_EQ(RealOf(Call("array_reduce", {Numbers({}), Fn("test_add"), Real(10)})), 10);
  EXPECT_EQ(RealOf(Call("array_reduce", {Numbers({1, 2, 3}), Fn("test_add"), Real(10), Real(-1), Real(-2)})),
            15);
  EXPECT_EQ(CallError("array_reduce", {Numbers({}), Fn("test_add")}),
            "array_reduce :: called with both empty array and no initial value");
  EXPECT_EQ(CallError("array_map", {Numbers({1}), Str("nope")}),
            "array_map :: argument 1 is neither a method or a function");
}

TEST_F(ArrayCallbackTest, CallbackThatEmptiesTheArrayEndsTheWalk) {
  const char* walks[] = {"array_foreach", "array_filter",     "array_filter_ext", "array_map",
                         "array_map_ext", "array_copy_while", "array_any",        "array_reduce"};
  for (const char* name : walks) {
    Calls().clear();
    Target() = Numbers({1, 2, 3, 4});
    Call(name, {Target(), Fn("test_empty_target")});
    EXPECT_LE(Calls().size(), 1u) << name;
  }
}

TEST_F(ArrayCallbackTest, SortByFlagAndByComparator) {
  RValue a = Numbers({3, 1, 2});
  Call("array_sort", {a, Bool(true)});
  EXPECT_EQ(Reals(a), (std::vector<double>{1, 2, 3}));
  Call("array_sort", {a, Bool(false)});
  EXPECT_EQ(Reals(a), (std::vector<double>{3, 2, 1}));
  RValue mixed = Numbers({2, 1});
  Call("array_push", {mixed, Str("b"), Str("a"), Real(1.000001)});
  Call("array_sort", {mixed, Bool(true)});
  // Numbers and strings together: whatever order results, nothing is lost.
  std::vector<std::string> texts;
  double sum = 0;
  for (int32_t i = 0; i < mixed.array->length; ++i) {
    const RValue& e = mixed.array->items[i];
    if (e.Kind() == VALUE_STRING) texts.push_back(e.Text());
    if (e.Kind() == VALUE_REAL) sum += e.real;
  }
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
  EXPECT_DOUBLE_EQ(sum, 4.000001);

  RValue c = Numbers({1, 3, 2});
  Call("array_sort", {c, Fn("test_descending")});
  EXPECT_EQ(Reals(c), (std::vector<double>{3, 2, 1}));
  // 0.5 is truncated to 0: every pair is equal and the stable sort keeps the order.
  RValue h = Numbers({2, 3, 1});
  Call("array_sort", {h, Fn("test_half")});
  EXPECT_EQ(Reals(h), (std::vector<double>{2, 3, 1}));
  EXPECT_EQ(ArraySort_ContextDepth(), 0);

  RValue many = Numbers({});
  for (int i = 0; i < 200; ++i) Call("array_push", {many, Real(i)});
  Call("array_sort", {many, Fn("test_fickle")});
  std::vector<double> values = Reals(many);
  std::sort(values.begin(), values.end());
  for (int i = 0; i < 200; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], i);  // every element once
}

TEST_F(ArrayCallbackTest, NestedSortsAndAThrowingComparator) {
  Target() = Numbers({1, 3, 2});
  RValue outer = Numbers({5, 4, 6});
  Call("array_sort", {outer, Fn("test_sorts_inside")});
  EXPECT_EQ(Reals(outer), (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(Reals(Target()), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(ArraySort_ContextDepth(), 0);

  RValue strings = Numbers({});
  Call("array_push", {strings, Str("c"), Str("a"), Str("b")});
  EXPECT_EQ(CallError("array_sort", {strings, Fn("test_throw")}), "comparator failed");
  EXPECT_EQ(ArraySort_ContextDepth(), 0);
  ASSERT_EQ(strings.array->length, 3);
  EXPECT_STREQ(strings.array->items[0].Text(), "c");
  EXPECT_STREQ(strings.array->items[2].Text(), "b");
}

TEST_F(ArrayCallbackTest, ReverseAndShuffle) {
  EXPECT_EQ(Reals(Call("array_reverse", {Numbers({1, 2, 3}), Real(1)})), (std::vector<double>{3, 2}));
  EXPECT_EQ(Reals(Call("array_reverse", {Numbers({1, 2, 3}), Real(7), Real(-2)})),
            (std::vector<double>{2, 3}));
  RValue r = Numbers({1, 2, 3, 4, 5});
  EXPECT_EQ(RealOf(Call("array_reverse_ext", {r, Real(1), Real(3)})), 3);
  EXPECT_EQ(Reals(r), (std::vector<double>{1, 4, 3, 2, 5}));

  Random_SetSeed(3);
  RandomState before;
  Random_SaveState(&before);
  RValue s = Call("array_shuffle", {Numbers({1, 2, 3, 4}), Real(3), Real(-2)});
  std::vector<double> got = Reals(s);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<double>{3, 4}));
  // 8 x 2 swaps of two draws each.
  Random_RestoreState(&before);
  for (int i = 0; i < 32; ++i) Random_Next32();
  uint32_t next = Random_Next32();
  Random_RestoreState(&before);
  Call("array_shuffle", {Numbers({1, 2, 3, 4}), Real(3), Real(-2)});
  EXPECT_EQ(Random_Next32(), next);

  RValue in = Numbers({1, 2, 3, 4, 5});
  Call("array_shuffle_ext", {in, Real(1), Real(3)});
  EXPECT_EQ(in.array->items[0].real, 1);
  EXPECT_EQ(in.array->items[4].real, 5);
  std::vector<double> middle = Reals(in);
  std::sort(middle.begin(), middle.end());
  EXPECT_EQ(middle, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(ArrayCallbackTest, SetOperations) {
  EXPECT_EQ(Reals(Call("array_unique", {Numbers({1, 2, 1, 3, 2})})), (std::vector<double>{1, 2, 3}));
  RValue u = Numbers({1, 2, 1, 3, 2});
  EXPECT_EQ(RealOf(Call("array_unique_ext", {u})), 3);
  EXPECT_EQ(Reals(u), (std::vector<double>{1, 2, 3, 3, 2}));
  EXPECT_EQ(Reals(Call("array_union", {Numbers({1, 2}), Numbers({2, 3})})), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Reals(Call("array_intersection", {Numbers({3, 1, 2, 3}), Numbers({3, 2})})),
            (std::vector<double>{3, 2}));
  EXPECT_EQ(Reals(Call("array_intersection", {Numbers({1, 2, 3}), Numbers({2, 3, 3}), Numbers({3, 1})})),
            (std::vector<double>{3}));
  EXPECT_EQ(CallError("array_union", {Numbers({1})}),
            "array_union :: needs at least 2 arguments to operate on");
  EXPECT_EQ(CallError("array_intersection", {Numbers({1})}),
            "array_intersection :: needs at least 2 arguments to operate on");

  // Enough distinct values to grow the set well past its first 8 buckets.
  RValue many = Numbers({});
  for (int i = 0; i < 100; ++i) Call("array_push", {many, Real(i % 40)});
  EXPECT_EQ(Reals(Call("array_unique", {many})).size(), 40u);
  RValue strings = Numbers({});
  Call("array_push", {strings, Str("a"), Str("b"), Str("a")});
  EXPECT_EQ(Call("array_unique", {strings}).array->length, 2);
}

}  // namespace
