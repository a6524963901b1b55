// The window's points in the room: through the view ports that room drawing
// registers (gfx/display/window.h), each mapped by its view rectangle and angle or,
// with newer-format data, by its camera's matrices; and the mouse of each
// device through them.
#include "world/rooms/view_mapping.h"

#include <cmath>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/surface.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/io_state.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

bool NewerFormat() {
  return Runner_Globals().majorVersion >= 2;
}

int Nearest(float v) {
  return static_cast<int>(std::nearbyint(v));
}

bool CameraViewProjection(int id, float out[16]) {
  CCamera* c = Camera_Manager().GetCamera(id);
  if (c == nullptr) return false;
  Matrix44 m;
  c->GetViewProjMat(&m);
  for (int i = 0; i < 16; ++i) out[i] = m.data()[i];
  return true;
}

void DeviceMouse(int device, int* x, int* y) {
  *x = IO_GetDeviceMouseXRaw(device);
  *y = IO_GetDeviceMouseYRaw(device);
}

}  // namespace

bool GR_Window_ToViewCoords(int index, int wx, int wy, int* rx, int* ry) {
  if (index < 0 || index >= kViewPorts) return false;
  const ViewPortEntry& e = *GR_Window_GetView(index);
  if (!e.active || e.portW == 0 || e.portH == 0) return false;
  float px, py;
  GR_Window_ToSurfacePixels(wx, wy, &px, &py);
  px -= e.portX;
  py -= e.portY;
  if (NewerFormat()) {
    float m[16];
    if (!Camera_InverseViewProjection(e.camera, m)) {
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
  const ViewPortEntry& e = *GR_Window_GetView(index);
  if (!e.active || e.viewW == 0 || e.viewH == 0) return false;
  if (NewerFormat()) {
    float v[16];
    if (!CameraViewProjection(e.camera, v)) return false;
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
  const ViewPortEntry& e = *GR_Window_GetView(index);
  if (!e.active || e.surfaceId != -1 || index > 7) return false;
  const CRoom* room = Room_GetCurrent();
  return room != nullptr && room->display.views[index].visible;
}

bool HasRoom(int* width, int* height) {
  *width = *height = 0;
  const CRoom* room = Room_GetCurrent();
  if (room == nullptr) return false;
  *width = room->settings.width;
  *height = room->settings.height;
  return true;
}

// The topmost qualifying view that contains the window point (-1 none); the
// last mapped result stays in rx, ry either way.
int SearchViews(int wx, int wy, int* rx, int* ry, bool* mapped) {
  *mapped = false;
  for (int index = kViewPorts - 1; index >= 0; --index) {
    if (!Qualifies(index)) continue;
    const ViewPortEntry& e = *GR_Window_GetView(index);
    if (!GR_Window_ToViewCoords(index, wx, wy, rx, ry)) continue;
    *mapped = true;
    bool inside;
    if (NewerFormat()) {
      float px, py;
      GR_Window_ToSurfacePixels(wx, wy, &px, &py);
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
    SearchViews(wx, wy, rx, ry, &mapped);
    if (mapped) return;
  }
  float ox, oy;
  GR_Window_LetterboxOffsets(&ox, &oy);
  const float ww = static_cast<float>(g_Display.window_width),
              wh = static_cast<float>(g_Display.window_height);
  const float sx = room ? roomW / (ww - 2 * ox) : 1.0f, sy = room ? roomH / (wh - 2 * oy) : 1.0f;
  *rx = static_cast<int>(std::trunc((wx - ox) * sx));
  *ry = static_cast<int>(std::trunc((wy - oy) * sy));
}

int GR_Window_ViewAtPoint(int wx, int wy) {
  int roomW, roomH, rx = 0, ry = 0;
  if (!HasRoom(&roomW, &roomH)) return -1;
  bool mapped;
  return SearchViews(wx, wy, &rx, &ry, &mapped);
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
  return IO_State().mouseDeltaX;
}

int GR_Window_MouseGetDeltaY() {
  return IO_State().mouseDeltaY;
}

void GR_Window_LockMouse(bool lock) {
  if (lock == GR_Window_GetMouseLocked()) return;
  GR_Window_SetMouseLocked(lock);
  // The input update skips the deltas for a while after the lock changes.
  IO_SetMouseLocked(lock);
}

// ---- Builtins ----

namespace {

using Args = RValue*;

void F_WindowMouseGetX(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, GR_Window_MouseGetX());
}
void F_WindowMouseGetY(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, GR_Window_MouseGetY());
}
void F_WindowMouseSetLocked(RValue&, CInstance*, CInstance*, int, Args args) {
  GR_Window_LockMouse(Arg_GetBool(args, 0));
}
void F_WindowMouseGetDeltaX(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, GR_Window_MouseGetDeltaX());
}
void F_WindowMouseGetDeltaY(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, GR_Window_MouseGetDeltaY());
}
void F_WindowViewMouseGetX(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, GR_Window_ViewMouseX(Arg_GetInt32(args, 0)));
}
void F_WindowViewMouseGetY(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, GR_Window_ViewMouseY(Arg_GetInt32(args, 0)));
}
void F_WindowViewsMouseGetX(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, GR_Window_DeviceMouseRoomX(0));
}
void F_WindowViewsMouseGetY(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, GR_Window_DeviceMouseRoomY(0));
}
void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, GR_Window_DeviceMouseRoomX(Arg_GetInt32(args, 0)));
}
void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, GR_Window_DeviceMouseRoomY(Arg_GetInt32(args, 0)));
}

// x, y go through the view being drawn to back-buffer pixels, each rounded
// first; the pixel of render target 0 as its format's value, 0 on failure.
void PixelAt(RValue& result, Args args) {
  int px = 0, py = 0;
  GR_Window_FromViewCoords(Room_GetCurrentView(), static_cast<int>(std::nearbyint(Arg_GetFloat(args, 0))),
                           static_cast<int>(std::nearbyint(Arg_GetFloat(args, 1))), &px, &py);
  GR_D3D_GetPixel(px, py, &result);
}
void F_DrawGetPixelExt(RValue& result, CInstance*, CInstance*, int, Args args) {
  PixelAt(result, args);
}
void F_DrawGetPixel(RValue& result, CInstance*, CInstance*, int, Args args) {
  PixelAt(result, args);
  GR_Pixel_KeepColour(&result);
}

struct MappedBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};
const MappedBuiltin kMappedBuiltins[] = {
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set_locked", F_WindowMouseSetLocked, 1},
    {"window_mouse_get_delta_x", F_WindowMouseGetDeltaX, 0},
    {"window_mouse_get_delta_y", F_WindowMouseGetDeltaY, 0},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
};
const MappedBuiltin kDeviceMouseBuiltins[] = {
    {"Kestrel_MouseX", F_DeviceMouseX, 1},
    {"Kestrel_MouseY", F_DeviceMouseY, 1},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
};

}  // namespace

// They take their places in the graphics table.
void ViewMapping_RegisterBuiltins() {
  for (const MappedBuiltin& b : kMappedBuiltins) Graphics_TakeBuiltin(b.name, b.function, b.argumentCount);
}

// And in the input's Kestrel and device_mouse_ families.
void ViewMapping_RegisterDeviceMouseBuiltins() {
  for (const MappedBuiltin& b : kDeviceMouseBuiltins)
    Graphics_TakeBuiltin(b.name, b.function, b.argumentCount);
}
