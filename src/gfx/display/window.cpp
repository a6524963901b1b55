#include "gfx/display/window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "gfx/display/display.h"
#include "gfx/display/display_mode.h"
#include "platform/cursor.h"
#include "platform/window.h"

namespace {

struct WindowState {
  char* caption = nullptr;
  uint32_t colour = 0xFF000000u;
  int cursor = 0;
  bool mouseLocked = false;
  int recentreCountdown = 0;
  platform::Cursor* systemCursor = nullptr;
  platform::CursorShape shape = platform::CursorShape::Arrow;
  bool bordered = true;
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  ViewPortEntry views[kViewPorts] = {};
  int activeViews = 0;
  float portScaleX = 1, portScaleY = 1;
  // The game's show-cursor option and the wallpaper mode, as start-up gives
  // them.
  bool showCursor = true;
  bool wallpaper = false;
};

WindowState& W() {
  static WindowState* state = new WindowState();
  return *state;
}

platform::Window* Win() {
  return g_Display.window;
}

bool Wallpaper() {
  return W().wallpaper;
}

// The application surface's size for the mapping (the window's while there
// is none).
void SurfaceSize(float* aw, float* ah) {
  *aw = static_cast<float>(g_Display.application_surface_width > 0 ? g_Display.application_surface_width
                                                                   : g_Display.window_width);
  *ah = static_cast<float>(g_Display.application_surface_height > 0 ? g_Display.application_surface_height
                                                                    : g_Display.window_height);
}

bool Letterboxed() {
  return g_Display.keep_aspect && g_Display.application_surface_enabled;
}

platform::CursorShape ShapeOf(int kind, bool* known) {
  using platform::CursorShape;
  *known = true;
  switch (kind) {
    case 0:
    case -2:
    case -10:
      return CursorShape::Arrow;  // no up arrow: the arrow stands in
    case -1:
    case -5:
      return CursorShape::None;
    case -3:
      return CursorShape::Cross;
    case -4:
      return CursorShape::IBeam;
    case -6:
      return CursorShape::SizeNESW;
    case -7:
      return CursorShape::SizeNS;
    case -8:
      return CursorShape::SizeNWSE;
    case -9:
      return CursorShape::SizeWE;
    case -11:
      return CursorShape::Wait;
    case -12:
    case -21:
      return CursorShape::Hand;
    case -13:
    case -14:
    case -15:
    case -16:
    case -17:
    case -18:
      return CursorShape::No;
    case -19:
      return CursorShape::WaitArrow;
    case -22:
      return CursorShape::SizeAll;
    default:
      *known = false;
      return CursorShape::None;
  }
}

void ChooseCursor() {
  bool known = true;
  platform::CursorShape shape = W().mouseLocked ? platform::CursorShape::None : ShapeOf(W().cursor, &known);
  if (!known) return;
  W().shape = shape;
  if (W().systemCursor != nullptr) platform::Cursor_Free(W().systemCursor);
  W().systemCursor = platform::Cursor_Load(shape);
  if (W().showCursor && Win() != nullptr) platform::Cursor_Apply(W().systemCursor);
}

}  // namespace

void GR_Window_SetHostOptions(bool showCursor, bool wallpaper) {
  W().showCursor = showCursor;
  W().wallpaper = wallpaper;
}

void GR_Window_ToSurfacePixels(int wx, int wy, float* px, float* py) {
  float ox, oy, aw, ah;
  GR_Window_LetterboxOffsets(&ox, &oy);
  SurfaceSize(&aw, &ah);
  const float ww = static_cast<float>(g_Display.window_width),
              wh = static_cast<float>(g_Display.window_height);
  *px = std::trunc((static_cast<float>(wx) - ox) * (aw / (ww - 2 * ox) / W().portScaleX));
  *py = std::trunc((static_cast<float>(wy) - oy) * (ah / (wh - 2 * oy) / W().portScaleY));
}

void GR_Window_SetCaption(const char* text) {
  if (text == nullptr) text = "";
  KK_FREE(W().caption);
  const size_t n = std::strlen(text) + 1;
  W().caption = static_cast<char*>(KK_MALLOC(n));
  std::memcpy(W().caption, text, n);
  if (Win() != nullptr) Win()->SetTitle(W().caption);
}

const char* GR_Window_GetCaption() {
  return W().caption != nullptr ? W().caption : "";
}

void GR_Window_SetColour(uint32_t colour) {
  W().colour = colour | 0xFF000000u;
}

uint32_t GR_Window_GetColour() {
  return W().colour & 0xFFFFFF;
}

int GR_Window_GetWidth() {
  int w = g_Display.window_width, h = g_Display.window_height;
  if (Win() != nullptr) Win()->GetClientSize(&w, &h);
  return w;
}

int GR_Window_GetHeight() {
  int w = g_Display.window_width, h = g_Display.window_height;
  if (Win() != nullptr) Win()->GetClientSize(&w, &h);
  return h;
}

int GR_Window_GetX() {
  int x = 0, y = 0;
  if (Win() != nullptr) Win()->GetClientPosition(&x, &y);
  return x;
}

int GR_Window_GetY() {
  int x = 0, y = 0;
  if (Win() != nullptr) Win()->GetClientPosition(&x, &y);
  return y;
}

int GR_Window_GetInitialWidth() {
  return g_Display.initial_window_width;
}

int GR_Window_GetInitialHeight() {
  return g_Display.initial_window_height;
}

void GR_Window_SetSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  g_Display.pending_window_width = width;
  g_Display.pending_window_height = height;
  if (GR_Window_GetWidth() == width && GR_Window_GetHeight() == height) return;
  if (g_Display.fullscreen_requested) return;
  // A reset already due next frame, or one further off, keeps its time.
  const int countdown = g_Display.displayResetCountdown;
  if (countdown != 1 && countdown <= 10) g_Display.displayResetCountdown = 10;
  g_Display.keepWindowPosition = true;
  GR_D3D_ApplyWindowSize();
}

void GR_Window_SetPosition(int x, int y) {
  if (g_Display.fullscreen_requested || Wallpaper() || Win() == nullptr) return;
  // The system places the client area; its frame goes around it.
  Win()->SetClientPosition(x, y);
}

void GR_Window_SetRectangle(int x, int y, int width, int height) {
  GR_Window_SetPosition(x, y);
  GR_Window_SetSize(width, height);
  g_Display.keepWindowPosition = true;
}

void GR_Window_Center() {
  if (g_Display.fullscreen_requested || Wallpaper() || Win() == nullptr) return;
  int top, left, bottom, right;
  Win()->GetBorderSizes(&top, &left, &bottom, &right);
  int ow = 0, oh = 0;
  Win()->GetOuterSize(&ow, &oh);
  int dw = g_Display.display_width, dh = g_Display.display_height;
  if (dw <= 0 || dh <= 0) Win()->GetDisplaySize(&dw, &dh);
  Win()->SetClientPosition((dw - ow) / 2 + left, (dh - oh) / 2 + top);
}

void GR_Window_SetFullscreen(bool on) {
  if (on == g_Display.fullscreen_requested) return;
  if (on) {
    g_Display.saved_window_width = g_Display.window_width;
    g_Display.saved_window_height = g_Display.window_height;
  }
  g_Display.fullscreen_requested = on;
  g_Display.displayResetCountdown = 10;
  g_Display.keepWindowPosition = true;
}

bool GR_Window_GetFullscreen() {
  return g_Display.fullscreen_requested;
}

void GR_Window_GetSavedWindowedSize(int* width, int* height) {
  *width = g_Display.saved_window_width;
  *height = g_Display.saved_window_height;
}

void GR_Window_ForgetSavedWindowedSize() {
  g_Display.saved_window_width = g_Display.saved_window_height = -1;
}

void GR_Window_SetShowBorder(bool show) {
  if (show == W().bordered) return;
  W().bordered = show;
  if (g_Display.fullscreen_requested) return;
  g_Display.displayResetCountdown = 10;
  if (Win() == nullptr) return;
  // The client area keeps its place on the desktop.
  int x, y;
  Win()->GetClientPosition(&x, &y);
  Win()->SetBordered(show);
  Win()->SetClientPosition(x, y);
}

void GR_Window_SetStartBorder(bool show) {
  W().bordered = show;
}

bool GR_Window_GetShowBorder() {
  return W().bordered;
}

namespace {
void ApplyLimits() {
  if (Win() != nullptr) Win()->SetSizeLimits(W().minWidth, W().minHeight, W().maxWidth, W().maxHeight);
}
}  // namespace

void GR_Window_SetMinWidth(int width) {
  W().minWidth = width;
  ApplyLimits();
}

void GR_Window_SetMaxWidth(int width) {
  W().maxWidth = width;
  ApplyLimits();
}

void GR_Window_SetMinHeight(int height) {
  W().minHeight = height;
  ApplyLimits();
}

void GR_Window_SetMaxHeight(int height) {
  W().maxHeight = height;
  ApplyLimits();
}

void GR_Window_SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  W().minWidth = minWidth, W().minHeight = minHeight, W().maxWidth = maxWidth, W().maxHeight = maxHeight;
  ApplyLimits();
}

void GR_Window_GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight) {
  *minWidth = W().minWidth;
  *minHeight = W().minHeight;
  *maxWidth = W().maxWidth;
  *maxHeight = W().maxHeight;
}

int GR_Window_PickMonitor(const int window[4], const int (*monitors)[4], int count, bool nearest) {
  const int wl = window[0], wt = window[1], wr = window[0] + window[2], wb = window[1] + window[3];
  int overlapping = -1, closest = -1;
  int64_t bestArea = 0;
  double bestDistance = 0;
  for (int i = 0; i < count; ++i) {
    const int ml = monitors[i][0], mt = monitors[i][1], mr = ml + monitors[i][2], mb = mt + monitors[i][3];
    const int iw = std::min(wr, mr) - std::max(wl, ml), ih = std::min(wb, mb) - std::max(wt, mt);
    if (iw > 0 && ih > 0) {
      const int64_t area = int64_t{iw} * ih;
      if (overlapping < 0 || area > bestArea) {
        overlapping = i;
        bestArea = area;
      }
      continue;
    }
    const int dx = wr <= ml ? ml - wr : (wl >= mr ? wl - mr : 0);
    const int dy = wb <= mt ? mt - wb : (wt >= mb ? wt - mb : 0);
    const double distance = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    if (closest < 0 || distance < bestDistance) {
      closest = i;
      bestDistance = distance;
    }
  }
  if (overlapping >= 0) return overlapping;
  return nearest ? closest : -1;
}

int GR_Window_NearestMonitor(const int window[4], const int (*monitors)[4], int count, int* x, int* y) {
  if (GR_Window_PickMonitor(window, monitors, count, false) >= 0) return -1;
  const int best = GR_Window_PickMonitor(window, monitors, count, true);
  if (best < 0) return -1;
  const int wl = window[0], wt = window[1], wr = window[0] + window[2], wb = window[1] + window[3];
  const int ml = monitors[best][0], mt = monitors[best][1];
  const int mr = ml + monitors[best][2], mb = mt + monitors[best][3];
  *x = wl < ml ? ml : (wr > mr ? mr - window[2] : wl);
  *y = wt < mt ? mt : (wb > mb ? mb - window[3] : wt);
  return best;
}

void GR_Window_FitToMonitor() {
  if (Win() == nullptr) return;
  const int window[4] = {GR_Window_GetX(), GR_Window_GetY(), g_Display.window_width, g_Display.window_height};
  int monitors[16][4];
  int count = 0;
  for (int i = 0; i < platform::Window::GetDisplayCount() && count < 16; ++i) {
    platform::Window::DisplayBounds b;
    if (!platform::Window::GetDisplayBounds(i, &b)) continue;
    monitors[count][0] = b.x, monitors[count][1] = b.y, monitors[count][2] = b.w, monitors[count][3] = b.h;
    ++count;
  }
  int x, y;
  if (GR_Window_NearestMonitor(window, monitors, count, &x, &y) < 0) return;
  GR_Window_SetPosition(x, y);
  GR_Window_SetSize(window[2], window[3]);
  g_Display.keepWindowPosition = true;
}

// Cursor and mouse.

void GR_Window_SetCursor(int kind) {
  W().cursor = kind;
  ChooseCursor();
}

int GR_Window_GetCursor() {
  return W().cursor;
}

platform::CursorShape GR_Window_GetCursorShape() {
  return W().shape;
}

void GR_Window_SetMouseLocked(bool lock) {
  if (lock == W().mouseLocked) return;
  W().recentreCountdown = 10;
  W().mouseLocked = lock;
  ChooseCursor();
}

bool GR_Window_GetMouseLocked() {
  return W().mouseLocked;
}

int& GR_Window_RecentreCountdown() {
  return W().recentreCountdown;
}

void GR_Window_MouseSet(int x, int y) {
  if (Win() == nullptr || !Win()->HasFocus()) return;
  Win()->WarpMouse(x, y);
}

// View ports.

void GR_Window_RegisterView(int index, float portX, float portY, float portW, float portH, float viewX,
                            float viewY, float viewW, float viewH, float angle, int surfaceId, int camera) {
  if (index < 0 || index >= kViewPorts) return;
  ViewPortEntry& e = W().views[index];
  if (!e.active) ++W().activeViews;
  e = {true, viewX, viewY, viewW, viewH, portX, portY, portW, portH, angle, surfaceId, camera};
}

void GR_Window_UnregisterView(int index) {
  if (index < 0 || index >= kViewPorts) return;
  if (W().views[index].active) --W().activeViews;
  W().views[index].active = false;
}

void GR_Window_ResetViews() {
  for (ViewPortEntry& e : W().views) e.active = false;
  W().activeViews = 0;
  g_Display.application_surface_enabled = true;
}

const ViewPortEntry* GR_Window_GetView(int index) {
  return index >= 0 && index < kViewPorts ? &W().views[index] : nullptr;
}

int GR_Window_ActiveViewCount() {
  return W().activeViews;
}

void GR_Window_SetPortScale(float x, float y) {
  W().portScaleX = x;
  W().portScaleY = y;
}

void GR_Window_SetApplicationSurface(int width, int height, bool enabled) {
  g_Display.application_surface_width = width;
  g_Display.application_surface_height = height;
  g_Display.application_surface_enabled = enabled;
}

void GR_Window_LetterboxOffsets(float* ox, float* oy) {
  *ox = *oy = 0;
  if (!Letterboxed()) return;
  float aw, ah;
  SurfaceSize(&aw, &ah);
  const float ww = static_cast<float>(g_Display.window_width),
              wh = static_cast<float>(g_Display.window_height);
  if (wh > ww / (aw / ah)) {
    *oy = std::trunc((wh - ah / aw * ww) / 2);
  } else {
    *ox = std::trunc((ww - aw / ah * wh) / 2);
  }
}

void GR_GetApplicationSurfaceRect(float* x1, float* y1, float* x2, float* y2) {
  const float ww = static_cast<float>(g_Display.window_width),
              wh = static_cast<float>(g_Display.window_height);
  *x1 = 0, *y1 = 0, *x2 = ww, *y2 = wh;
  if (!Letterboxed()) return;
  float aw, ah, ox, oy;
  SurfaceSize(&aw, &ah);
  GR_Window_LetterboxOffsets(&ox, &oy);
  if (wh > ww / (aw / ah)) {
    *y1 = oy;
    *y2 = std::trunc(ah / aw * ww + oy);
  } else {
    *x1 = ox;
    *x2 = std::trunc(aw / ah * wh + ox);
  }
}
