// Release mode rebinds the builtins that have two bodies by replacing their
// table entries.
#include "shell/release_mode.h"

#include <gtest/gtest.h>

#include "core/runner_globals.h"
#include "core/value.h"

namespace {


void Checked(RValue&, CInstance*, CInstance*, int, RValue*) {}
void Unchecked(RValue&, CInstance*, CInstance*, int, RValue*) {}

TQL_BuiltinFunction Bound(const char* name) {
  const char* found = nullptr;
  TQL_BuiltinFunction function = nullptr;
  int32_t argc = 0;
  Code_Function_GetInfo(Code_Function_FindBuiltin(name), &found, &function, &argc);
  return function;
}

TEST(ReleaseMode, SwapsTheBodiesAndKeepsTheFlag) {
  Code_Function_Add("vertex_submit", Checked, 3);
  ReleaseMode_RegisterPair("vertex_submit", Checked, Unchecked);
  SetReleaseMode(false);
  EXPECT_FALSE(Runner_CheckedMode());
  EXPECT_EQ(Bound("vertex_submit"), &Unchecked);
  SetReleaseMode(true);
  EXPECT_TRUE(Runner_CheckedMode());
  EXPECT_EQ(Bound("vertex_submit"), &Checked);
  ReleaseMode_ForgetPairs();
  Code_Function_Free();
}

}  // namespace
