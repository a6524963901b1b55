#pragma once
// The keyboard and mouse stages of the update pass: which events fire from
// the input module's frame state, and in which order.
#include <cstdint>

// Keyboard (5), key press (9) and key release (10) for codes 8..255 in
// order, then exactly one of "no key" (0) and "any key" (1) of each type.
void Events_Keyboard();
// Gestures, the mouse's room position, then held, pressed and released
// events of buttons 1..3 of device 0, enter and leave, and the wheel.
void Events_Mouse();
// One dispatch pass of (type, number) to every qualifying instance.
void Events_DispatchAll(int32_t type, int32_t number);
// One pass of mouse event number to the qualifying instances whose mask
// holds the mouse's room position.
void Events_DispatchUnderMouse(int32_t number);
void Events_MouseEnterLeave();
// The mouse's room position as the last mouse stage saw it.
void Events_MouseRoomPosition(int32_t* x, int32_t* y);
