#pragma once
// What input needs of subsystems above it or not yet built: the window, the
// views, the GUI projection, the vertex batch, the debug overlay, gestures,
// gamepads, input recording and the message pump. Unset hooks fall back to
// the platform layer where it can answer (system key state, cursor, the
// focused window) and otherwise to the identity or to nothing.
#include <cstdint>

// The overlay's vertex: position, colour, texture coordinates (24 bytes).
struct OverlayVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(OverlayVertex) == 24);

struct InputHooks {
  // The game window: client size, whether it has the focus, whether shown.
  void (*windowSize)(int32_t* width, int32_t* height) = nullptr;
  bool (*windowActive)() = nullptr;
  bool (*windowVisible)() = nullptr;
  // Moves the system cursor to a client point.
  void (*mouseSet)(int32_t x, int32_t y) = nullptr;
  // The system cursor in screen coordinates.
  void (*cursorScreen)(int32_t* x, int32_t* y) = nullptr;
  // Whether a key (or mouse button code 1, 2, 4, 5, 6) is down right now.
  bool (*systemKeyDown)(int32_t code) = nullptr;
  // A device's position in room coordinates through the views.
  int32_t (*deviceRoomX)(int32_t device) = nullptr;
  int32_t (*deviceRoomY)(int32_t device) = nullptr;
  // The window-to-GUI matrix (16 floats, row-vector convention).
  const float* (*windowToGui)() = nullptr;
  // The GUI size (-1 unset), the back buffer, the application surface's
  // rectangle in the window.
  void (*guiSize)(int32_t* width, int32_t* height) = nullptr;
  void (*backBufferSize)(int32_t* width, int32_t* height) = nullptr;
  void (*applicationSurfaceRect)(float* x1, float* y1, float* x2, float* y2) = nullptr;
  // Reserves count triangle-list vertices without texture in the batch.
  OverlayVertex* (*allocOverlayVertices)(int32_t count) = nullptr;
  void (*beginScreenDraw)() = nullptr;
  void (*endScreenDraw)() = nullptr;
  // A typed character offered to the debug overlay's text input.
  void (*overlayChar)(int32_t ch) = nullptr;
  // Per-frame work of neighbours: gamepad poll, the buffer recorder's frame,
  // the file recorder's frame (playback reads into the frame state and
  // returns true; recording writes after the frame).
  void (*gamepadPoll)() = nullptr;
  void (*gamepadQuit)() = nullptr;
  void (*recorderFrame)() = nullptr;
  bool (*filePlaybackFrame)() = nullptr;
  void (*fileRecordFrame)() = nullptr;
  // What gestures need: the microsecond clock (Timing_Time when unset), the
  // display's dots per inch (96 when unset or unknown), a window point in
  // room coordinates through a view (-1: the topmost visible view holding
  // it; identity when unset) and that view's index (-1 when none).
  int64_t (*gestureClock)() = nullptr;
  void (*displayDpi)(float* x, float* y) = nullptr;
  void (*windowToRoom)(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) = nullptr;
  int32_t (*viewAtPoint)(int32_t wx, int32_t wy) = nullptr;
  // Pumps pending window messages.
  void (*processMessages)() = nullptr;
  // A profiler section around the mouse stage, while the profiler is on.
  bool (*profilerOn)() = nullptr;
  void (*profilerPush)(int32_t kind, int32_t id) = nullptr;
  void (*profilerPop)() = nullptr;
};
InputHooks& Input_Hooks();

// Start-up: IO_Init, the builtin-variable accessors, the keyboard and mouse
// stages of the update pass and the error dialog's input clear.
void Input_Install();
// The keyboard and mouse builtins of the interaction group, in their order;
// the four keyboard_virtual_ ones only for a game of the newer format (the
// header's major version above 1).
void Input_RegisterBuiltins(bool newFormat);
// The families of the Kestrel table: the virtual keys under both names,
// the Kestrel_ mouse builtins and the device_mouse_ ones.
void Input_RegisterVirtualKeyBuiltins();
void Input_RegisterKestrelMouseBuiltins();
void Input_RegisterDeviceMouseBuiltins();
