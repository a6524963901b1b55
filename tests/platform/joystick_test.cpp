// The legacy joysticks over SDL: only indices 0 and 1 exist, and a read
// succeeds exactly for a joystick the probe finds (none where no device is
// attached, as on CI).
#include "platform/joystick.h"

#include <gtest/gtest.h>

namespace {

TEST(Joystick, ReadsOnlyWhatTheProbeFinds) {
  EXPECT_FALSE(platform::Joystick_Probe(-1));
  EXPECT_FALSE(platform::Joystick_Probe(2));
  for (int j = 0; j < 2; ++j) {
    platform::JoystickState state;
    bool present = platform::Joystick_Probe(j);
    EXPECT_EQ(platform::Joystick_Read(j, &state), present);
    if (!present) {
      EXPECT_EQ(state.buttons, 0u);
    }
  }
  platform::Joystick_Shutdown();
  platform::Joystick_Shutdown();  // twice is harmless
}

}  // namespace
