#pragma once
// The two legacy joysticks over SDL2's raw joystick devices: a presence
// probe and a read of position and buttons. Where no device exists (CI,
// headless) nothing is found.
#include <cstdint>

namespace platform {

// Axes as 0..65535 (centre 32767); bit k of buttons is button k + 1.
struct JoystickState {
  uint32_t x = 32767;
  uint32_t y = 32767;
  uint32_t buttons = 0;
};

// True when joystick index (0 or 1) is connected.
bool Joystick_Probe(int index);
// False when the joystick cannot be read.
bool Joystick_Read(int index, JoystickState* out);
// Closes the devices opened by the reads and stops the shared subsystems.
void Joystick_Shutdown();

}  // namespace platform
