#include "core/code/runner_globals.h"

#include <gtest/gtest.h>

#include "core/code/variable_names.h"

namespace {

// Built at the default priority, like the game code's registrations: the
// runner's globals must already stand by then.
const bool g_globalsBuiltFirst = RunnerGlobals_Constructed() && Code_Variable_SlotNameCapacity() >= 8;

TEST(RunnerGlobals, BuiltBeforeDefaultStaticConstruction) {
  EXPECT_TRUE(g_globalsBuiltFirst);
}

TEST(RunnerGlobals, StartingStateRules) {
  uint32_t state[kRandomStateWords];
  RandomState_Fill(state, 0);
  EXPECT_EQ(state[0], 38u);
  EXPECT_EQ(state[1], ((38u * 214013u + 2531011u) >> 16));
  // The multiplication wraps at 32 bits before the shift.
  RandomState_Fill(state, 0xFFFFFFFFu);
  EXPECT_EQ(state[0], ((0xFFFFFFFFu * 214013u + 2531011u) >> 16));
  EXPECT_EQ(BitWidth(500), 9);
  EXPECT_EQ(BitWidth(250), 8);
  EXPECT_EQ(BitWidth(16000), 14);
  EXPECT_EQ(BitWidth(0), 1);
}

}  // namespace
