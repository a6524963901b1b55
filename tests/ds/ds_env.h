#pragma once
// Test set-up for the data structures: a collector in the state of a
// running game (see core/collector_env.h); every structure is destroyed
// before the collector's own tear-down.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/code/builtin_table.h"
#include "core/collector_env.h"
#include "core/errors/console.h"
#include "core/objects/array.h"
#include "core/value_makers.h"
#include "ds/collections/ds_registry.h"
#include "tests/support/console_capture.h"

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
  RValue padded[8];
  EXPECT_LE(args.size(), 8u) << name;
  if (args.size() > 8) return result;
  int i = 0;
  for (const RValue& a : args) padded[i++] = a;
  for (; i < 8; ++i) RValue_ConstructUndefined(&padded[i]);
  g_CurrentBuiltin = &g_BuiltinFunctions[index];  // names the builtin in error texts
  g_BuiltinFunctions[index].function(result, nullptr, nullptr, static_cast<int>(args.size()), padded);
  return result;
}

// Registers the data-structure, JSON and load_csv builtins once per test
// binary.
void DsTest_RegisterBuiltins();

// The main console's lines while it is alive.
class CapturedConsole : public ConsoleCapture {
 public:
  CapturedConsole() : ConsoleCapture(OutputConsole) {}
};

// A temporary game folder and save area for the file tests, removed again
// with the object.
class TempSaveArea {
 public:
  TempSaveArea();
  ~TempSaveArea();
  TempSaveArea(const TempSaveArea&) = delete;
  TempSaveArea& operator=(const TempSaveArea&) = delete;
  // Bytes of a file of the save area, and writing one.
  std::string Read(const char* name) const;
  void Write(const char* name, const std::string& bytes) const;

 private:
  std::string top_;
};
