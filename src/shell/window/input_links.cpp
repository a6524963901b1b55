// Connects input to the window, the views, the GUI projection, the vertex
// batch, the debug overlay, the profiler and the message pump.
#include "shell/window/input_links.h"

#include <vector>

#include "core/errors/debug_counters.h"
#include "debug/debug_overlay.h"
#include "debug/overlay_draw.h"
#include "debug/profiler.h"
#include "gfx/batch.h"
#include "gfx/display.h"
#include "gfx/window.h"
#include "world/rooms/view_mapping.h"
#include "input/input_hooks.h"
#include "input/input_recorder.h"
#include "world/variables/global_variables.h"
#include "platform/system_input.h"
#include "platform/window.h"
#include "world/rooms/room_draw.h"
#include "shell/loop/entry.h"

namespace {

// The virtual keys' overlay writes its own vertex layout; it is staged here
// and copied into the batch's textured layout when the overlay ends.
std::vector<OverlayVertex>& Staged() {
  static std::vector<OverlayVertex> staged;
  return staged;
}

OverlayVertex* AllocOverlayVertices(int32_t count) {
  if (count <= 0) return nullptr;
  Staged().assign(static_cast<size_t>(count), OverlayVertex{});
  return Staged().data();
}

void EndScreenDraw() {
  std::vector<OverlayVertex>& staged = Staged();
  const int n = static_cast<int>(staged.size());
  if (n > 0) {
    auto* out = reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleList, nullptr, kVertexTextured, n));
    for (int i = 0; out && i < n; ++i) {
      const OverlayVertex& v = staged[static_cast<size_t>(i)];
      out[i] = VertexTextured{v.u, v.v, v.colour, v.x, v.y, v.z};
    }
    GR_Batch_Flush();
  }
  staged.clear();
  DebugOverlay_EndScreenSpace();
}

// A recording being played keeps the window active whatever the system's
// focus: a frozen step would drop the record it read.
bool WindowActive() {
  if (Recorder_FilePlaying()) return true;
  return g_Display.window != nullptr ? g_Display.window->HasFocus() : platform::SystemInput_WindowFocused();
}

}  // namespace

bool Input_WindowActive() {
  return WindowActive();
}

void Input_InstallLinks() {
  InputHooks& h = Input_Hooks();
  h.windowSize = [](int32_t* width, int32_t* height) { platform::SystemInput_FocusWindowSize(width, height); };
  h.windowActive = WindowActive;
  // The window-visible flag `window_get_visible` reads, which nothing here
  // clears: the mouse stage does not hang on whether the system shows the
  // window (an X server without a window manager may report it hidden).
  h.windowVisible = [] { return true; };
  h.mouseSet = platform::SystemInput_WarpMouse;
  h.cursorScreen = [](int32_t* x, int32_t* y) { platform::SystemInput_CursorScreen(x, y); };
  h.systemKeyDown = platform::SystemInput_KeyDown;
  // Mouse positions in room coordinates go through the views.
  h.deviceRoomX = GR_Window_DeviceMouseRoomX;
  h.deviceRoomY = GR_Window_DeviceMouseRoomY;
  h.windowToGui = GUI_WindowToGUIMatrix;
  h.guiSize = [](int32_t* width, int32_t* height) {
    const GUISizeSettings gui = Room_GetGUISize();
    *width = gui.guiWidth;
    *height = gui.guiHeight;
  };
  h.backBufferSize = [](int32_t* width, int32_t* height) {
    *width = g_Display.window_width;
    *height = g_Display.window_height;
  };
  h.applicationSurfaceRect = GR_GetApplicationSurfaceRect;
  h.allocOverlayVertices = AllocOverlayVertices;
  h.beginScreenDraw = DebugOverlay_BeginScreenSpace;
  h.endScreenDraw = EndScreenDraw;
  h.overlayChar = [](int32_t ch) { DebugOverlay_AddInputCharacter(static_cast<unsigned int>(ch)); };
  h.gestureClock = Timing_Time;
  // Gestures read their positions through the views.
  h.windowToRoom = [](int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
    if (view < 0 || !GR_Window_ToViewCoords(view, wx, wy, rx, ry)) GR_Window_ToRoomCoords(wx, wy, rx, ry);
  };
  h.viewAtPoint = GR_Window_ViewAtPoint;
  h.displayDpi = platform::Display_Dpi;
  h.processMessages = ProcessMessages;
  h.profilerOn = [] { return Profiler_Enabled(); };
  h.profilerPush = [](int32_t kind, int32_t id) { Profiler_Get().Push(kind, id); };
  h.profilerPop = [] { Profiler_Get().Pop(); };
}
