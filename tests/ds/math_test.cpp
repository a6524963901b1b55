#include <cmath>
#include <limits>

#include "core/values/operators.h"
#include "ds/language/math_builtins.h"
#include "math_env.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal, or both NaN; the sign of a zero must match too.
void ExpectSame(double actual, double expected, const std::string& label) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << label << " gave " << actual;
    return;
  }
  EXPECT_DOUBLE_EQ(actual, expected) << label;
  EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << label << " sign of " << actual;
}

class MathTest : public MathModuleTest {
 protected:
  void TearDown() override {
    Math_Epsilon() = 0.00001;
    MathModuleTest::TearDown();
  }
};

TEST_F(MathTest, ResultsOfTheNumericBuiltins) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  };
  const float kFloatPoint1 = 0.1f;
  const Case cases[] = {
      {"round", {0.5}, 0},
      {"round", {1.5}, 2},
      {"round", {2.5}, 2},
      {"round", {-2.5}, -2},
      {"round", {-0.5}, 0},  // through an integer: a positive zero
      {"round", {1e300}, 0},
      {"round", {kInf}, kInf},
      {"round", {kNaN}, kNaN},
      {"sign", {kNaN}, -1},
      {"sign", {-0.0}, 0},
      {"sign", {-3}, -1},
      {"frac", {-2.25}, -0.25},
      {"frac", {3}, 0},
      {"sqrt", {-0.0}, -0.0},
      {"sqrt", {9}, 3},
      {"abs", {-0.0}, 0},
      {"log2", {8}, std::log(8.0) / std::log(2.0)},
      {"logn", {10, 1000}, std::log(1000.0) / std::log(10.0)},
      {"ln", {0}, -kInf},
      {"power", {2, 10}, 1024},
      {"arccos", {1.000009}, 0},
      {"arcsin", {-1.000001}, -M_PI / 2},
      {"arcsin", {0.1}, std::asin(static_cast<double>(kFloatPoint1))},
      {"darcsin", {0.1}, std::asin(0.1) * 180 / M_PI},
      {"darccos", {-1}, 180},
      {"dtan", {45}, std::tan(45 * M_PI / 180)},
      {"clamp", {5, 10, 0}, 0},
      {"clamp", {kNaN, 0, 1}, kNaN},
      {"clamp", {0.5, 0, 1}, 0.5},
      {"lerp", {10, 20, 1.5}, 25},
      {"mean", {1, 2, 6}, 3},
      {"mean", {}, 0},
      {"median", {1, 2, 3, 4}, 3},
      {"median", {5}, 5},
      {"median", {}, 0},
      {"point_direction", {0, 0, 1, 0}, -0.0},
      {"point_direction", {0, 0, 0, 1}, 270},
      {"point_direction", {0, 0, 0, -1}, 90},
      {"point_direction", {0, 0, -1, 0}, 180},
      {"point_direction", {3, 3, 3, 3}, 0},
      {"point_distance", {0, 0, 3, 4}, 5},
      {"point_distance_3d", {1, 1, 1, 3, 4, 7}, 7},
      {"lengthdir_x", {10, 90}, -0.0},
      {"lengthdir_y", {10, 90}, -10},
      {"angle_difference", {0, 180}, -180},
      {"angle_difference", {10, 350}, 20},
      {"angle_difference", {350, 10}, -20},
      {"dot_product", {1, 2, 3, 4}, 11},
      {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
      {"dot_product_normalised", {0, 0, 1, 0}, kNaN},
      {"dot_product_normalized", {2, 0, 0, 3}, 0},
      {"dot_product_3d_normalised", {1, 0, 0, 5, 0, 0}, 1},
      {"max", {}, 0},
      {"min", {3, kNaN, 1}, 1},
      {"max", {kNaN, 5}, kNaN},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double d : c.args) args.emplace_back(d);
    RValue r = Call(c.name, args);
    std::string label = c.name;
    for (double d : c.args) label.append(" ").append(std::to_string(d));
    ASSERT_EQ(r.Kind(), VALUE_REAL) << label;
    ExpectSame(r.real, c.expected, label);
  }
}

TEST_F(MathTest, DomainAndArgumentErrors) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"arccos", {Real(1.00002)}, "Error in function arccos()."},
      {"darccos", {Real(kNaN)}, "Error in function arccos()."},
      {"arcsin", {Real(-2)}, "Error in function arcsin()."},
      {"darcsin", {Real(1.1)}, "Error in function arcsin()."},
      {"sqrt", {Real(kNaN)}, "Cannot apply sqrt to NaN"},
      {"sqrt", {Real(-1e-300)}, "Cannot apply sqrt to negative number."},
      {"floor", {Str("x")}, "floor argument 1 incorrect type (string) expecting a Number (KKGR)"},
      {"point_distance",
       {Real(0), Real(0), Real(1), Undefined()},
       "point_distance argument 4 incorrect type (undefined) expecting a Number (KKGF)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CallError(c.name, c.args), c.message) << c.name;
}

TEST_F(MathTest, MaxAndMinReturnTheWinningArgumentItself) {
  RValue r = Call("max", {Str("3"), Real(2)});
  ASSERT_EQ(r.Kind(), VALUE_STRING);
  EXPECT_STREQ(r.Text(), "3");
  RValue first = Call("max", {Bool(true), Real(1)});
  EXPECT_EQ(first.Kind(), VALUE_BOOL);  // ties keep the earliest
  RValue low = Call("min", {Real(4), I32(-2), Real(-2)});
  EXPECT_EQ(low.Kind(), VALUE_INT32);

  RValue a = Real(1), b = Str("7"), c = Real(5);
  RValue* values[] = {&a, &b, &c};
  RValue out;
  RValue_ConstructUndefined(&out);
  ScriptMath_Max(&out, 3, values);
  EXPECT_EQ(out.Kind(), VALUE_STRING);
  ScriptMath_Min(&out, 3, values);
  EXPECT_EQ(out.Kind(), VALUE_REAL);
  EXPECT_EQ(out.real, 1);
}

TEST_F(MathTest, EpsilonSetterKeepsItsRange) {
  struct Step {
    double set;
    double expected;
  };
  const Step steps[] = {{0, 1e-11}, {0.5, 0.5}, {1, 0.5}, {-0.5, 0.5}, {kNaN, 0.5}, {0.001, 0.001}};
  for (const Step& s : steps) {
    Call("math_set_epsilon", {Real(s.set)});
    EXPECT_EQ(RealOf(Call("math_get_epsilon")), s.expected) << s.set;
  }
  // The arc functions' check follows the epsilon.
  EXPECT_EQ(RealOf(Call("arccos", {Real(1.0009)})), 0);
}

TEST_F(MathTest, DirectEntryPointsMatchTheirBuiltins) {
  EXPECT_EQ(ScriptMath_Sign(kNaN), -1);
  EXPECT_EQ(ScriptMath_Abs(-2), 2);
  EXPECT_DOUBLE_EQ(ScriptMath_DegToRad(180), M_PI);
  EXPECT_EQ(ScriptMath_Cos(0), 1);
  for (float dir : {0.0f, 30.0f, 90.0f, 135.0f, 270.0f}) {
    EXPECT_EQ(ScriptMath_LengthDirX(7, dir), RealOf(Call("lengthdir_x", {Real(7), Real(dir)}))) << dir;
    EXPECT_EQ(ScriptMath_LengthDirY(7, dir), RealOf(Call("lengthdir_y", {Real(7), Real(dir)}))) << dir;
  }
  EXPECT_EQ(ScriptMath_PointDirection(1, 1, 2, 0),
            RealOf(Call("point_direction", {Real(1), Real(1), Real(2), Real(0)})));
  EXPECT_EQ(ScriptMath_PointDirection(1, 1, 2, 0), 45.0f);
}

TEST_F(MathTest, MedianSortsEvenAnInconsistentOrder) {
  std::vector<double> values = {3, kNaN, 1, kNaN, 2, 0, kNaN, 5};
  Math_SortForMedian(values.data(), static_cast<int32_t>(values.size()));
  std::vector<double> numbers;
  for (double d : values) {
    if (!std::isnan(d)) numbers.push_back(d);
  }
  EXPECT_EQ(numbers.size(), 5u);  // nothing lost or duplicated
}

TEST_F(MathTest, RegistrationTableInOrderWithSharedAliases) {
  int32_t count = 0;
  const MathModuleEntry* table = MathModule_Table(&count);
  ASSERT_EQ(count, 178);
  struct Probe {
    int32_t position;
    const char* name;
    int32_t argumentCount;
  };
  const Probe probes[] = {
      {0, "abs", 1},
      {18, "arctan2", 2},
      {30, "min", -1},
      {48, "math_get_epsilon", 0},
      {49, "angle_difference", 2},
      {50, "random", 1},
      {58, "choose", -1},
      {59, "is_bool", 1},
      {82, "string", -1},
      {113, "string_trim_start", 1},
      {123, "array_length", 1},
      {150, "@@array_set_owner@@", 1},
      {151, "array_sort", 2},
      {170, "array_intersection", -1},
      {171, "method", 2},
      {177, "weak_ref_any_alive", -1},
  };
  for (const Probe& p : probes) {
    EXPECT_STREQ(table[p.position].name, p.name) << p.position;
    EXPECT_EQ(table[p.position].argumentCount, p.argumentCount) << p.name;
  }
  auto functionOf = [&](const char* name) {
    for (int32_t i = 0; i < count; ++i) {
      if (std::string(table[i].name) == name) return table[i].function;
    }
    return static_cast<TQL_BuiltinFunction>(nullptr);
  };
  const char* aliases[][2] = {{"randomise", "randomize"},
                              {"array_length_1d", "array_length"},
                              {"dot_product_normalized", "dot_product_normalised"},
                              {"dot_product_3d_normalized", "dot_product_3d_normalised"}};
  for (auto& pair : aliases) {
    EXPECT_NE(functionOf(pair[0]), nullptr) << pair[0];
    EXPECT_EQ(functionOf(pair[0]), functionOf(pair[1])) << pair[0];
  }
  // Registered in table order, built entries only (the random group may
  // have been registered on its own by another test of this binary).
  int32_t previous = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (!table[i].function || (i >= 50 && i <= 58)) continue;
    int32_t index = Code_Function_FindBuiltin(table[i].name);
    ASSERT_GE(index, 0) << table[i].name;
    EXPECT_EQ(g_BuiltinFunctions[index].argumentCount, table[i].argumentCount) << table[i].name;
    EXPECT_GT(index, previous) << table[i].name;
    previous = index;
  }
}

}  // namespace
