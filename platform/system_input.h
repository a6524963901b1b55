#pragma once
// Direct questions to the system about the keyboard and the mouse, and
// synthetic key events, over SDL2. What is held is what the event queue
// said (platform/events.h), a synthetic key included once taken off it.
// Where SDL's video is not running (tests, headless) the queries answer
// "nothing held" and the pushes do nothing.
#include <cstdint>

namespace platform {

// Whether the key with that virtual-key code is down now. 16, 17 and 18 ask
// for either side; 1, 2, 4, 5 and 6 ask for the mouse buttons.
bool SystemInput_KeyDown(int32_t code);
// Num lock toggled on (and its key not held).
bool SystemInput_NumLockOn();
// Sends a synthetic key-down or key-up of a code into the event queue; it
// comes back as a key message at the next drain. False when it could not.
bool SystemInput_PushKey(int32_t code, bool down);
// Flips the system's num-lock state as this process sees it and sends a
// num-lock press and release. (The keyboard's light is not ours to set.)
void SystemInput_ToggleNumLock();
// The cursor in screen coordinates; false (0, 0) when unknown.
bool SystemInput_CursorScreen(int32_t* x, int32_t* y);
// The window that has the keyboard focus: its client size (false, 0 x 0
// when none) and whether there is one.
bool SystemInput_FocusWindowSize(int32_t* width, int32_t* height);
bool SystemInput_WindowFocused();
// Moves the cursor to a client point of the focused window; nothing when no
// window of ours has the focus.
void SystemInput_WarpMouse(int32_t x, int32_t y);

}  // namespace platform
