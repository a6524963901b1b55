// Release mode rebinds the builtins that have two bodies by replacing their
// table entries.
#include "shell/builtins/release_mode.h"

#include <gtest/gtest.h>

#include "core/code/runner_globals.h"
#include "core/values/value.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_grid.h"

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

TEST(ReleaseMode, RebindsTheGridAccessors) {
  DsGrid_RegisterBuiltins();
  TQL_BuiltinFunction checkedGet = Bound("ds_grid_get"), checkedSet = Bound("ds_grid_set");
  SetReleaseMode(false);
  EXPECT_EQ(Bound("ds_grid_get"), &DsGrid_GetUnchecked);
  EXPECT_EQ(Bound("ds_grid_set"), &DsGrid_SetUnchecked);
  SetReleaseMode(true);
  EXPECT_EQ(Bound("ds_grid_get"), checkedGet);
  EXPECT_EQ(Bound("ds_grid_set"), checkedSet);
  Code_Function_Free();
}

}  // namespace
