#pragma once
// The one table between SDL scancodes and the virtual-key codes (0..255)
// that the runner's keyboard state is kept in. The window procedure turns
// key messages into codes through it; input turns codes back into
// scancodes for the system key state and for synthetic key events.
#include <cstdint>

namespace platform {

// Virtual-key codes the runner names.
constexpr int32_t VK_SHIFT = 16, VK_CONTROL = 17, VK_ALT = 18;
constexpr int32_t VK_NUMLOCK = 144;
constexpr int32_t VK_LSHIFT = 160, VK_RSHIFT = 161, VK_LCONTROL = 162, VK_RCONTROL = 163, VK_LALT = 164,
                  VK_RALT = 165;
// Codes 1, 2, 4, 5 and 6 name the mouse buttons left, right, middle and the
// two extra buttons.
constexpr int32_t VK_LBUTTON = 1, VK_RBUTTON = 2, VK_MBUTTON = 4, VK_XBUTTON1 = 5, VK_XBUTTON2 = 6;

// The code of the key with that SDL scancode, 0 for keys without one. The
// modifier keys give their left or right code (160..165).
int32_t VirtualKey_FromScancode(int32_t scancode);
// The SDL scancode of a code, 0 when no key has it; the sideless 16, 17 and
// 18 give the left key's.
int32_t VirtualKey_ToScancode(int32_t code);
// 16, 17 or 18 for a left or right shift, control or alt code; other codes
// unchanged.
int32_t VirtualKey_Sideless(int32_t code);

}  // namespace platform
