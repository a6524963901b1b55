#include "gfx/window.h"

#include <cmath>
#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "gfx/display.h"
#include "gfx/display_mode.h"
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
  WindowBackEndHooks hooks;
};

WindowState& W() {
  static WindowState* state = new WindowState();
  return *state;
}

platform::Window* Win() {
  return g_Display.window;
}

bool NewerFormat() {
  return W().hooks.newer_format != nullptr && W().hooks.newer_format();
}

bool Wallpaper() {
  return W().hooks.wallpaper_mode != nullptr && W().hooks.wallpaper_mode();
}

int Nearest(float v) {
  return static_cast<int>(std::nearbyint(v));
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

// Step 1 of the window-to-view mapping: the window point in surface pixels.
void WindowToSurface(int wx, int wy, float* px, float* py) {
  float ox, oy, aw, ah;
  GR_Window_LetterboxOffsets(&ox, &oy);
  SurfaceSize(&aw, &ah);
  const float ww = static_cast<float>(g_Display.window_width), wh = static_cast<float>(g_Display.window_height);
  *px = std::trunc((static_cast<float>(wx) - ox) * (aw / (ww - 2 * ox) / W().portScaleX));
  *py = std::trunc((static_cast<float>(wy) - oy) * (ah / (wh - 2 * oy) / W().portScaleY));
}

platform::CursorShape ShapeOf(int kind, bool* known) {
  using platform::CursorShape;
  *known = true;
  switch (kind) {
    case 0: case -2: case -10: return CursorShape::Arrow;  // no up arrow: the arrow stands in
    case -1: case -5: return CursorShape::None;
    case -3: return CursorShape::Cross;
    case -4: return CursorShape::IBeam;
    case -6: return CursorShape::SizeNESW;
    case -7: return CursorShape::SizeNS;
    case -8: return CursorShape::SizeNWSE;
    case -9: return CursorShape::SizeWE;
    case -11: return CursorShape::Wait;
    case -12: case -21: return CursorShape::Hand;
    case -13: case -14: case -15: case -16: case -17: case -18: return CursorShape::No;
    case -19: return CursorShape::WaitArrow;
    case -22: return CursorShape::SizeAll;
    default: *known = false; return CursorShape::None;
  }
}

void ChooseCursor() {
  bool known = true;
  platform::CursorShape shape =
      W().mouseLocked ? platform::CursorShape::None : ShapeOf(W().cursor, &known);
  if (!known) return;
  W().shape = shape;
  if (W().systemCursor != nullptr) platform::Cursor_Free(W().systemCursor);
  W().systemCursor = platform::Cursor_Load(shape);
  const bool show = W().hooks.show_cursor == nullptr || W().hooks.show_cursor();
  if (show && Win() != nullptr) platform::Cursor_Apply(W().systemCursor);
}

}  // namespace

void GR_Window_SetHooks(const WindowBackEndHooks& hooks) {
  W().hooks = hooks;
}

const WindowBackEndHooks& GR_Window_GetHooks() {
  return W().hooks;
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
  const int countdown = g_Display.display_reset_countdown;
  if (countdown != 1 && countdown <= 10) g_Display.display_reset_countdown = 10;
  g_Display.keep_window_position = true;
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
  g_Display.keep_window_position = true;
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
  g_Display.display_reset_countdown = 10;
  g_Display.keep_window_position = true;
  if (W().hooks.fullscreen_changed != nullptr) W().hooks.fullscreen_changed(on, g_Display.fullscreen_active);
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
  g_Display.display_reset_countdown = 10;
  if (Win() == nullptr) return;
  // The client area keeps its place on the desktop.
  int x, y;
  Win()->GetClientPosition(&x, &y);
  Win()->SetBordered(show);
  Win()->SetClientPosition(x, y);
}

bool GR_Window_GetShowBorder() {
  return W().bordered;
}

namespace {
void ApplyLimits() {
  if (W().hooks.size_limits_changed != nullptr)
    W().hooks.size_limits_changed(W().minWidth, W().minHeight, W().maxWidth, W().maxHeight);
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

void GR_Window_GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight) {
  *minWidth = W().minWidth;
  *minHeight = W().minHeight;
  *maxWidth = W().maxWidth;
  *maxHeight = W().maxHeight;
}

int GR_Window_NearestMonitor(const int window[4], const int (*monitors)[4], int count, int* x, int* y) {
  const int wl = window[0], wt = window[1], wr = window[0] + window[2], wb = window[1] + window[3];
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < count; ++i) {
    const int ml = monitors[i][0], mt = monitors[i][1], mr = ml + monitors[i][2], mb = mt + monitors[i][3];
    const int dx = wr <= ml ? ml - wr : (wl >= mr ? wl - mr : 0);
    const int dy = wb <= mt ? mt - wb : (wt >= mb ? wt - mb : 0);
    if (dx == 0 && dy == 0 && wr > ml && wl < mr && wb > mt && wt < mb) return -1;
    const double distance = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best < 0) return -1;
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
  g_Display.keep_window_position = true;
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
  if (W().hooks.mouse_locked_changed != nullptr) W().hooks.mouse_locked_changed(lock);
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

namespace {
bool DeviceMouse(int device, int* x, int* y) {
  *x = *y = 0;
  return W().hooks.device_mouse != nullptr && W().hooks.device_mouse(device, x, y);
}
}  // namespace

int GR_Window_MouseGetX() {
  int x, y;
  DeviceMouse(0, &x, &y);
  return x;
}

int GR_Window_MouseGetY() {
  int x, y;
  DeviceMouse(0, &x, &y);
  return y;
}

int GR_Window_MouseGetDeltaX() {
  int dx = 0, dy = 0;
  if (W().hooks.device_mouse_delta != nullptr) W().hooks.device_mouse_delta(&dx, &dy);
  return dx;
}

int GR_Window_MouseGetDeltaY() {
  int dx = 0, dy = 0;
  if (W().hooks.device_mouse_delta != nullptr) W().hooks.device_mouse_delta(&dx, &dy);
  return dy;
}

// View ports.

void GR_Window_RegisterView(int index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                            float viewW, float viewH, float angle, int surfaceId, int camera) {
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
  const float ww = static_cast<float>(g_Display.window_width), wh = static_cast<float>(g_Display.window_height);
  if (wh > ww / (aw / ah)) {
    *oy = std::trunc((wh - ah / aw * ww) / 2);
  } else {
    *ox = std::trunc((ww - aw / ah * wh) / 2);
  }
}

void GR_GetApplicationSurfaceRect(float* x1, float* y1, float* x2, float* y2) {
  const float ww = static_cast<float>(g_Display.window_width), wh = static_cast<float>(g_Display.window_height);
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

bool GR_Window_ToViewCoords(int index, int wx, int wy, int* rx, int* ry) {
  if (index < 0 || index >= kViewPorts) return false;
  const ViewPortEntry& e = W().views[index];
  if (!e.active || e.portW == 0 || e.portH == 0) return false;
  float px, py;
  WindowToSurface(wx, wy, &px, &py);
  px -= e.portX;
  py -= e.portY;
  if (NewerFormat()) {
    float m[16];
    if (W().hooks.camera_inverse_view_projection == nullptr ||
        !W().hooks.camera_inverse_view_projection(e.camera, m)) {
      *rx = static_cast<int>(px);
      *ry = static_cast<int>(py);
      return true;
    }
    const float nx = px / e.portW * 2 - 1, ny = py / e.portH * 2 - 1;
    *rx = static_cast<int>(std::trunc(nx * m[0] + ny * m[4] + m[12] + 0.5f));
    *ry = static_cast<int>(std::trunc(nx * m[1] + ny * m[5] + m[13] + 0.5f));
    return true;
  }
  if (std::fabs(e.angle) < 0.0001f) {
    *rx = Nearest(e.viewX + px * e.viewW / e.portW);
    *ry = Nearest(e.viewY + py * e.viewH / e.portH);
    return true;
  }
  const float f = px * e.viewW / e.portW - e.viewW / 2, g = py * e.viewH / e.portH - e.viewH / 2;
  const float t = -e.angle * 3.1415927f / 180.0f;
  *rx = Nearest(std::cos(t) * f + (e.viewX + e.viewW / 2) + std::sin(t) * g);
  *ry = Nearest(e.viewH / 2 + e.viewY - std::sin(t) * f + std::cos(t) * g);
  return true;
}

bool GR_Window_FromViewCoords(int index, int rx, int ry, int* px, int* py) {
  *px = rx;
  *py = ry;
  if (index < 0 || index >= kViewPorts) return false;
  const ViewPortEntry& e = W().views[index];
  if (!e.active || e.viewW == 0 || e.viewH == 0) return false;
  if (NewerFormat()) {
    float v[16];
    if (W().hooks.camera_view_projection == nullptr || !W().hooks.camera_view_projection(e.camera, v)) return false;
    const float x = rx * v[0] + ry * v[4] + v[12], y = rx * v[1] + ry * v[5] + v[13];
    const float w = rx * v[3] + ry * v[7] + v[15];
    *px = static_cast<int>(std::trunc((x / w * 0.5f + 0.5f) * e.portW + e.portX));
    *py = static_cast<int>(std::trunc((y / w * 0.5f + 0.5f) * e.portH + e.portY));
    return true;
  }
  const float f = (rx - e.viewX) * e.portW / e.viewW, g = (ry - e.viewY) * e.portH / e.viewH;
  if (std::fabs(e.angle) < 0.01f) {
    *px = Nearest(e.portX + f);
    *py = Nearest(g + e.portY);
    return true;
  }
  const float t = e.angle * 3.1415927f / 180.0f;
  const float F = f - e.portW / 2, G = g - e.portH / 2;
  *px = Nearest(std::cos(t) * F + (e.portW / 2 + e.portX) + std::sin(t) * G);
  *py = Nearest(e.portH / 2 + e.portY - std::sin(t) * F + std::cos(t) * G);
  return true;
}

namespace {

bool Qualifies(int index) {
  const ViewPortEntry& e = W().views[index];
  if (!e.active || e.surfaceId != -1 || index > 7) return false;
  return W().hooks.view_visible != nullptr && W().hooks.view_visible(index);
}

bool HasRoom(int* width, int* height) {
  *width = *height = 0;
  return W().hooks.room_size != nullptr && W().hooks.room_size(width, height);
}

// The topmost qualifying view that contains the window point (-1 none); the
// last mapped result stays in rx, ry either way.
int Search(int wx, int wy, int* rx, int* ry, bool* mapped) {
  *mapped = false;
  for (int index = kViewPorts - 1; index >= 0; --index) {
    if (!Qualifies(index)) continue;
    const ViewPortEntry& e = W().views[index];
    if (!GR_Window_ToViewCoords(index, wx, wy, rx, ry)) continue;
    *mapped = true;
    bool inside;
    if (NewerFormat()) {
      float px, py;
      WindowToSurface(wx, wy, &px, &py);
      inside = px >= e.portX && px < e.portX + e.portW && py >= e.portY && py < e.portY + e.portH;
    } else {
      const float x = static_cast<float>(*rx), y = static_cast<float>(*ry);
      inside = x >= e.viewX && x < e.viewX + e.viewW && y >= e.viewY && y < e.viewY + e.viewH;
    }
    if (inside) return index;
  }
  return -1;
}

}  // namespace

void GR_Window_ToRoomCoords(int wx, int wy, int* rx, int* ry) {
  int roomW, roomH;
  const bool room = HasRoom(&roomW, &roomH);
  if (room) {
    bool mapped;
    Search(wx, wy, rx, ry, &mapped);
    if (mapped) return;
  }
  float ox, oy;
  GR_Window_LetterboxOffsets(&ox, &oy);
  const float ww = static_cast<float>(g_Display.window_width), wh = static_cast<float>(g_Display.window_height);
  const float sx = room ? roomW / (ww - 2 * ox) : 1.0f, sy = room ? roomH / (wh - 2 * oy) : 1.0f;
  *rx = static_cast<int>(std::trunc((wx - ox) * sx));
  *ry = static_cast<int>(std::trunc((wy - oy) * sy));
}

int GR_Window_ViewAtPoint(int wx, int wy) {
  int roomW, roomH, rx = 0, ry = 0;
  if (!HasRoom(&roomW, &roomH)) return -1;
  bool mapped;
  return Search(wx, wy, &rx, &ry, &mapped);
}

int GR_Window_ViewMouseX(int view) {
  int x, y, rx = 0, ry = 0;
  DeviceMouse(0, &x, &y);
  GR_Window_ToViewCoords(view, x, y, &rx, &ry);
  return rx;
}

int GR_Window_ViewMouseY(int view) {
  int x, y, rx = 0, ry = 0;
  DeviceMouse(0, &x, &y);
  GR_Window_ToViewCoords(view, x, y, &rx, &ry);
  return ry;
}

namespace {
void DeviceRoom(int device, int* rx, int* ry) {
  *rx = *ry = 0;
  if (device < 0 || device > 9) return;
  int x, y, roomW, roomH;
  DeviceMouse(device, &x, &y);
  if (!HasRoom(&roomW, &roomH)) {
    *rx = x;
    *ry = y;
    return;
  }
  GR_Window_ToRoomCoords(x, y, rx, ry);
}
}  // namespace

int GR_Window_DeviceMouseRoomX(int device) {
  int x, y;
  DeviceRoom(device, &x, &y);
  return x;
}

int GR_Window_DeviceMouseRoomY(int device) {
  int x, y;
  DeviceRoom(device, &x, &y);
  return y;
}
