#pragma once
// Which of the two legacy joysticks are present. They are probed only when
// asked to: at the first read, and again after a device was added or
// removed.
#include "platform/joystick.h"

// The next read probes the joysticks again (a device was added or removed).
void Joystick_CheckPresence();
// Forgets what the last probe found; the next read probes (a new game).
void Joystick_ForgetPresence();
// Reads joystick index (0 or 1), probing first when asked to; false when it
// is absent or cannot be read.
bool Joystick_ReadPresent(int index, platform::JoystickState* state);
