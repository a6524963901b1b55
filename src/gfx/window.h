#pragma once
// The main window as the window builtins see it: caption, colour, size and
// position, fullscreen, border, cursor and mouse lock; and the view ports
// that room drawing registers each frame, through which window points map to
// room points and back. Size and mode requests only record what is wanted and
// start the display reset countdown; the display code applies them.
#include <cstdint>

#include "platform/cursor.h"

// What the mapping needs of rooms, cameras and input; each answers "nothing
// there" until registered.
struct WindowBackEndHooks {
  bool (*newer_format)() = nullptr;
  // The current room's size; false without a room.
  bool (*room_size)(int* width, int* height) = nullptr;
  // Room view `index` (0..7) is visible.
  bool (*view_visible)(int index) = nullptr;
  // The camera's inverse view-projection and view-projection (brought up to
  // date first when it builds them from its view); false without a camera.
  bool (*camera_inverse_view_projection)(int camera, float out[16]) = nullptr;
  bool (*camera_view_projection)(int camera, float out[16]) = nullptr;
  // A mouse device's window position (device 0..9).
  bool (*device_mouse)(int device, int* x, int* y) = nullptr;
  void (*device_mouse_delta)(int* dx, int* dy) = nullptr;
  // The input update skips the deltas for a while after the lock changes.
  void (*mouse_locked_changed)(bool locked) = nullptr;
  // The show-cursor option and wallpaper mode of the game options.
  bool (*show_cursor)() = nullptr;
  bool (*wallpaper_mode)() = nullptr;
  // The shared runner block mirrors the fullscreen flags and size limits.
  void (*fullscreen_changed)(bool requested, bool active) = nullptr;
  void (*size_limits_changed)(int minWidth, int minHeight, int maxWidth, int maxHeight) = nullptr;
};
const WindowBackEndHooks& GR_Window_GetHooks();
void GR_Window_SetHooks(const WindowBackEndHooks& hooks);

void GR_Window_SetCaption(const char* text);
const char* GR_Window_GetCaption();
void GR_Window_SetColour(uint32_t colour);
uint32_t GR_Window_GetColour();
int GR_Window_GetWidth();
int GR_Window_GetHeight();
int GR_Window_GetX();
int GR_Window_GetY();
int GR_Window_GetInitialWidth();
int GR_Window_GetInitialHeight();
void GR_Window_SetSize(int width, int height);
void GR_Window_SetPosition(int x, int y);
void GR_Window_SetRectangle(int x, int y, int width, int height);
void GR_Window_Center();
void GR_Window_SetFullscreen(bool on);
bool GR_Window_GetFullscreen();
void GR_Window_SetShowBorder(bool show);
bool GR_Window_GetShowBorder();
void GR_Window_SetMinWidth(int width);
void GR_Window_SetMaxWidth(int width);
void GR_Window_SetMinHeight(int height);
void GR_Window_SetMaxHeight(int height);
void GR_Window_GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight);
void GR_Window_FitToMonitor();

// The windowed size saved when going fullscreen (-1 when none).
void GR_Window_GetSavedWindowedSize(int* width, int* height);
void GR_Window_ForgetSavedWindowedSize();

void GR_Window_SetCursor(int kind);
int GR_Window_GetCursor();
// The shape the cursor constant (or the lock) last chose.
platform::CursorShape GR_Window_GetCursorShape();
void GR_Window_SetMouseLocked(bool lock);
bool GR_Window_GetMouseLocked();
// The re-centre countdown the mouse lock starts (the input code counts it).
int& GR_Window_RecentreCountdown();
void GR_Window_MouseSet(int x, int y);
int GR_Window_MouseGetX();
int GR_Window_MouseGetY();
int GR_Window_MouseGetDeltaX();
int GR_Window_MouseGetDeltaY();

// View ports.
constexpr int kViewPorts = 32;
struct ViewPortEntry {
  bool active;
  float viewX, viewY, viewW, viewH;
  float portX, portY, portW, portH;
  float angle;
  int surfaceId;  // -1: drawn to the screen
  int camera;
};
void GR_Window_RegisterView(int index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                            float viewW, float viewH, float angle, int surfaceId, int camera);
void GR_Window_UnregisterView(int index);
void GR_Window_ResetViews();
const ViewPortEntry* GR_Window_GetView(int index);
int GR_Window_ActiveViewCount();
// The application-surface size over the extent of the visible ports.
void GR_Window_SetPortScale(float x, float y);
// The application surface's size and whether drawing goes through it.
void GR_Window_SetApplicationSurface(int width, int height, bool enabled);

bool GR_Window_ToViewCoords(int index, int wx, int wy, int* rx, int* ry);
bool GR_Window_FromViewCoords(int index, int rx, int ry, int* px, int* py);
void GR_Window_ToRoomCoords(int wx, int wy, int* rx, int* ry);
int GR_Window_ViewAtPoint(int wx, int wy);
int GR_Window_ViewMouseX(int view);
int GR_Window_ViewMouseY(int view);
int GR_Window_DeviceMouseRoomX(int device);
int GR_Window_DeviceMouseRoomY(int device);

// Letterbox offsets and where the application surface lies in the window.
void GR_Window_LetterboxOffsets(float* ox, float* oy);
void GR_GetApplicationSurfaceRect(float* x1, float* y1, float* x2, float* y2);

// The nearest of the monitor rectangles (x, y, w, h each) to a window
// rectangle: -1 when some monitor overlaps it (nothing to do), else its index,
// with the position that brings the window onto it.
int GR_Window_NearestMonitor(const int window[4], const int (*monitors)[4], int count, int* x, int* y);
