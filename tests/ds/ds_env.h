#pragma once
// Test set-up for the data structures: a collector in the state of a
// running game (see core/collector_env.h); every structure is destroyed
// before the collector's own tear-down.
#include <gtest/gtest.h>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/collector_env.h"
#include "core/value_makers.h"
#include "ds/ds_registry.h"

class DsTest : public CollectorTest {
 protected:
  void TearDown() override {
    DS_FreeAll();
    CollectorTest::TearDown();
  }
  bool UseThread() const override { return false; }

  // A new array value of n numbers.
  static RValue NewArray(int32_t n) {
    RValue v;
    RValue_NewArray(&v, n);
    return v;
  }
  static KKObjectBase* ThingOf(const RValue& array) { return array.array->thing; }
};

// Calls the builtin registered under name with the given arguments.
inline RValue CallBuiltin(const char* name, std::initializer_list<RValue> args = {}) {
  int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  RValue result;
  RValue_ConstructUndefined(&result);
  if (index < 0) return result;
  RValue padded[4];
  int i = 0;
  for (const RValue& a : args) padded[i++] = a;
  for (; i < 4; ++i) RValue_ConstructUndefined(&padded[i]);
  g_BuiltinFunctions[index].function(result, nullptr, nullptr, static_cast<int>(args.size()), padded);
  return result;
}
