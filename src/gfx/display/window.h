#pragma once
// The main window as the window builtins see it: caption, colour, size and
// position, fullscreen, border, cursor and mouse lock; and the view ports
// that room drawing registers each frame, through which the rooms map window
// points to room points and back. Size and mode requests only record what is
// wanted and start the display reset countdown; the display code applies
// them.
#include <cstdint>

#include "platform/cursor.h"

// The game's show-cursor option (the system cursor is applied only while it
// is on) and the wallpaper mode (a wallpaper's window stays where it is), as
// the runner's start-up gives them.
void GR_Window_SetHostOptions(bool showCursor, bool wallpaper);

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
// The style the main window is made with (none for a borderless game or a
// wallpaper): recorded as the current one, the window left as it is.
void GR_Window_SetStartBorder(bool show);
bool GR_Window_GetShowBorder();
void GR_Window_SetMinWidth(int width);
void GR_Window_SetMaxWidth(int width);
void GR_Window_SetMinHeight(int height);
void GR_Window_SetMaxHeight(int height);
void GR_Window_GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight);
void GR_Window_SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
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
void GR_Window_RegisterView(int index, float portX, float portY, float portW, float portH, float viewX,
                            float viewY, float viewW, float viewH, float angle, int surfaceId, int camera);
void GR_Window_UnregisterView(int index);
void GR_Window_ResetViews();
const ViewPortEntry* GR_Window_GetView(int index);
int GR_Window_ActiveViewCount();
// The application-surface size over the extent of the visible ports.
void GR_Window_SetPortScale(float x, float y);
// The application surface's size and whether drawing goes through it.
void GR_Window_SetApplicationSurface(int width, int height, bool enabled);

// The first step of mapping a window point to a view: the point in
// application-surface pixels (the letterbox taken off, the port scale
// applied). The views' mapping to room points is the rooms' (through their
// cameras): world/rooms/view_mapping.h.
void GR_Window_ToSurfacePixels(int wx, int wy, float* px, float* py);

// Letterbox offsets and where the application surface lies in the window.
void GR_Window_LetterboxOffsets(float* ox, float* oy);
void GR_GetApplicationSurfaceRect(float* x1, float* y1, float* x2, float* y2);

// Among monitor rectangles (x, y, w, h each) overlapping a window rectangle,
// the one with the largest intersection; when none overlaps, the nearest one
// if `nearest`, else -1.
int GR_Window_PickMonitor(const int window[4], const int (*monitors)[4], int count, bool nearest);
// The nearest of the monitor rectangles (x, y, w, h each) to a window
// rectangle: -1 when some monitor overlaps it (nothing to do), else its index,
// with the position that brings the window onto it.
int GR_Window_NearestMonitor(const int window[4], const int (*monitors)[4], int count, int* x, int* y);
