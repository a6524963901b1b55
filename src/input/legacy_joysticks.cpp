#include "input/legacy_joysticks.h"

#include <cstdint>

namespace {

constexpr uint32_t kJoystick1 = 1u << 0;
constexpr uint32_t kJoystick2 = 1u << 1;
constexpr uint32_t kProbeNeeded = 1u << 16;

uint32_t g_presence = kProbeNeeded;

void IO_PollJoysticks() {
  g_presence &= ~kProbeNeeded;
  for (int j = 0; j < 2; ++j) {
    uint32_t bit = j == 0 ? kJoystick1 : kJoystick2;
    g_presence = platform::Joystick_Probe(j) ? (g_presence | bit) : (g_presence & ~bit);
  }
}

}  // namespace

void Joystick_CheckPresence() {
  g_presence |= kProbeNeeded;
}

void Joystick_ForgetPresence() {
  g_presence = kProbeNeeded;
}

bool Joystick_ReadPresent(int index, platform::JoystickState* state) {
  if (g_presence & kProbeNeeded) IO_PollJoysticks();
  if (!(g_presence & (index == 0 ? kJoystick1 : kJoystick2))) return false;
  return platform::Joystick_Read(index, state);
}
