#pragma once
// The window's points in the room. Room drawing registers a view port for
// each view it draws (gfx/display/window.h); a window point maps through the port to
// the view's rectangle and angle or, with newer-format data, through the
// view camera's matrices (brought up to date first). Mouse positions are the
// input module's, in window pixels.

// Window point -> room point through view port `index` (0..31); false, with
// nothing written, when that port is not active or is empty.
bool GR_Window_ToViewCoords(int index, int wx, int wy, int* rx, int* ry);
// Room point -> window point through the port; false (the point as it was)
// when the port cannot map.
bool GR_Window_FromViewCoords(int index, int rx, int ry, int* px, int* py);
// Through the topmost visible room view (0..7) drawn to the window that
// holds the point; without one, the last view mapped, else the window
// stretched over the room (or the point itself without a room).
void GR_Window_ToRoomCoords(int wx, int wy, int* rx, int* ry);
// That view, -1 for none or without a room.
int GR_Window_ViewAtPoint(int wx, int wy);
// The mouse of device 0 through one port, and of a device (0..9) in the room.
int GR_Window_ViewMouseX(int view);
int GR_Window_ViewMouseY(int view);
int GR_Window_DeviceMouseRoomX(int device);
int GR_Window_DeviceMouseRoomY(int device);
// The mouse of device 0 in window pixels, and its movement over the frame.
int GR_Window_MouseGetX();
int GR_Window_MouseGetY();
int GR_Window_MouseGetDeltaX();
int GR_Window_MouseGetDeltaY();
// window_mouse_set_locked: the window's lock, and the input's, which skips
// the deltas for a while after a change.
void GR_Window_LockMouse(bool lock);

// The window-mouse builtins that map through views, and draw_getpixel(_ext)
// (through the view being drawn), in their places of the graphics table.
void ViewMapping_RegisterBuiltins();
// Kestrel_MouseX/Y and device_mouse_x/y (the mouse devices in room
// coordinates) in their places of the input's families.
void ViewMapping_RegisterDeviceMouseBuiltins();
