#pragma once
// The keyboard, mouse and virtual-key builtins.

// The keyboard and mouse builtins of the interaction group, in their order;
// the four keyboard_virtual_ ones only for a game of the newer format (the
// header's major version above 1).
void Input_RegisterBuiltins(bool newFormat);
// The families of the Kestrel table: the virtual keys under both names,
// the Kestrel_ mouse builtins and the device_mouse_ ones (the two that
// reach the GUI are the world's: GUI_RegisterDeviceMouseBuiltins).
void Input_RegisterVirtualKeyBuiltins();
void Input_RegisterKestrelMouseBuiltins();
void Input_RegisterDeviceMouseBuiltins();
