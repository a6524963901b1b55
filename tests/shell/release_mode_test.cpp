// Release mode rebinds the builtins that have two bodies by replacing their
// table entries.
#include "shell/release_mode.h"

#include <gtest/gtest.h>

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
  Code_Function_Add("ds_grid_get", Checked, 3);
  ReleaseMode_RegisterPair("ds_grid_get", Checked, Unchecked);
  SetReleaseMode(false);
  EXPECT_FALSE(Runner_RuntimeChecks());
  EXPECT_EQ(Bound("ds_grid_get"), &Unchecked);
  SetReleaseMode(true);
  EXPECT_TRUE(Runner_RuntimeChecks());
  EXPECT_EQ(Bound("ds_grid_get"), &Checked);
  ReleaseMode_ForgetPairs();
  Code_Function_Free();
}

}  // namespace
