#pragma once
// Test set-up for the math module's builtins: the module registered once,
// builtins called by name with any number of arguments, and short makers
// for arrays of numbers.
#include <cmath>
#include <string>
#include <vector>

#include "core/value_makers.h"
#include "ds/language/math_module.h"
#include "ds_env.h"

class MathModuleTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    if (Code_Function_FindBuiltin("array_sort") < 0) Function_Math_Init();
  }

  // Calls the builtin as the interpreter does: result undefined on entry,
  // the running entry remembered for argument error texts.
  static RValue Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr) {
    int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    RValue result;
    RValue_ConstructUndefined(&result);
    if (index < 0) return result;
    g_CurrentBuiltin = &g_BuiltinFunctions[index];
    g_BuiltinFunctions[index].function(result, self, self, static_cast<int>(args.size()), args.data());
    return result;
  }
  // The message the call raised, "" when none.
  static std::string CallError(const char* name, std::vector<RValue> args = {}) {
    return ErrorOf([&] { Call(name, std::move(args)); });
  }

  static RValue Numbers(std::initializer_list<double> values) {
    RValue v;
    RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double d : values) r->items[i++].real = d;
    return v;
  }
  // A new array holding copies of the values.
  static RValue Values(std::initializer_list<RValue> values) {
    RValue v;
    RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const RValue& e : values) r->items[i++] = e;
    return v;
  }
  // The elements of an array of numbers.
  static std::vector<double> Reals(const RValue& array) {
    std::vector<double> out;
    if ((array.kind & RVALUE_KIND_MASK) != VALUE_ARRAY || !array.array) return out;
    for (int32_t i = 0; i < array.array->length; ++i) out.push_back(array.array->items[i].real);
    return out;
  }
  static double RealOf(const RValue& v) {
    EXPECT_TRUE(v.Kind() == VALUE_REAL || v.Kind() == VALUE_BOOL) << v.Kind();
    return v.real;
  }
};
