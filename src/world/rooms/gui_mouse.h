#pragma once
// The mouse devices in GUI coordinates, through the GUI projection as it
// stands.

// device_mouse_x_to_gui and device_mouse_y_to_gui, last of the device_mouse_
// family of the Kestrel table.
void GUI_RegisterDeviceMouseBuiltins();
