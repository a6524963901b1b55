// The window procedure over SDL's events and the handler of the runner's
// thread messages. SDL has no sizing phase, so every size event after the
// first is a finished resize (TM_WINDOW_SIZED); it has no Alt+Enter system
// command either, so that is read off the key event.
#include <SDL.h>

#include "core/errors/console.h"
#include "core/values/utf8.h"
#include "debug/debug_overlay.h"
#include "gfx/display.h"
#include "gfx/window.h"
#include "input/gamepad_backend.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/data/game_options.h"
#include "shell/window/main_window.h"
#include "shell/window/pause_event.h"
#include "shell/window/shared_block.h"

namespace {

constexpr int32_t kResetCountdown = 10;
// Characters that arrive as keys, not as text: backspace, tab, return, escape.
constexpr int32_t kKeyCharacters[] = {8, 9, 13, 27};

// Across processes only thread messages could travel; here the game runs
// in this process, so they go to its own queue.
void PostToGame(uint32_t message, intptr_t wParam, intptr_t lParam) {
  static bool said = false;
  if (!Runner_PostThreadMessage(message, wParam, lParam))
    Runner_SayOnce(&said, "a window message for another process was dropped");
}

intptr_t PackPoint(int32_t x, int32_t y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint64_t>(y) << 16));
}
// Both halves are signed: a captured mouse reports positions left of and
// above the window.
int32_t PointX(intptr_t lParam) {
  return static_cast<int16_t>(lParam & 0xFFFF);
}
int32_t PointY(intptr_t lParam) {
  return static_cast<int32_t>(lParam >> 16);
}

// ---- Window events ----

void OnSized() {
  MainWindowState& w = Main_Window();
  if (w.ignoreNextSize) {
    w.ignoreNextSize = false;
    return;
  }
  if (!w.interactiveSizing) HandleThreadMessage(TM_WINDOW_SIZED, 0, 0);
}

// Regaining the focus while fullscreen is wanted but lost resets the display.
void OnFocus(bool gained) {
  SharedRunnerBlock& block = Runner_Block();
  block.hasFocus = gained ? 1 : 0;
  // A recording being played is the only input: the system's focus, which
  // comes and goes with the machine's load, neither pauses it nor clears
  // the keys it pressed.
  if (Recorder_FilePlaying()) return;
  if (gained && block.fullscreenWanted && !block.fullscreenActive) {
    DebugConsole->Output("Trying to reset display as we're not in fullscreen\n");
    g_Display.display_reset_countdown = kResetCountdown;
  }
  HandleThreadMessage(WM_ACTIVATE, gained ? 1 : 0, 0);
  // Focus lost to another application: the next frame reports a pause.
  if (!gained) Pause_Request();
  // A fullscreen game gets out of the way while another window is active.
  MainWindowState& w = Main_Window();
  if (block.fullscreenWanted && w.window) {
    if (gained)
      w.window->Restore();
    else
      w.window->Minimize();
  }
  HandleThreadMessage(WM_ACTIVATEAPP, gained ? 1 : 0, 0);
}

// The window stays: the game ends through the quit, and shutdown destroys it.
void OnClose() {
  MainWindowState& w = Main_Window();
  if (!w.localHandling) {
    PostToGame(WM_CLOSE, 0, 0);
    return;
  }
  HandleThreadMessage(WM_CLOSE, 0, 0);
}

void OnWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: OnSized(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: OnFocus(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: OnFocus(false); break;
    case SDL_WINDOWEVENT_CLOSE: OnClose(); break;
    default: break;
  }
}

// ---- Keys ----

// Alt and Control arrive first as the sideless key, then as the sided one;
// Shift only as the sideless key.
template <typename Forward>
void ForwardKey(int32_t code, Forward forward) {
  int32_t sideless = platform::VirtualKey_Sideless(code);
  if (sideless == platform::VK_ALT || sideless == platform::VK_CONTROL) {
    forward(sideless);
    forward(code);
  } else {
    forward(sideless);
  }
}

void OnAltEnter() {
  // The same request as window_set_fullscreen.
  if (Game_Options().Flag(OPTION_ALT_ENTER_FULLSCREEN)) GR_Window_SetFullscreen(!Runner_Block().fullscreenWanted);
}

void OnKey(const SDL_KeyboardEvent& e) {
  int32_t code = platform::VirtualKey_FromScancode(e.keysym.scancode);
  if (code == 0) return;
  if (e.type == SDL_KEYUP) {
    ForwardKey(code, [](int32_t key) { Window_ForwardKeyUp(key); });
    return;
  }
  bool repeat = e.repeat != 0;
  ForwardKey(code, [repeat](int32_t key) { Window_ForwardKeyDown(key, repeat); });
  bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  if (alt && code == 13) {
    if (!repeat) OnAltEnter();
    return;
  }
  for (int32_t ch : kKeyCharacters)
    if (code == ch && !alt) HandleThreadMessage(WM_CHAR, ch, 0);
}

// Characters as UTF-16 units, as keyboard_lastchar keeps them.
void OnText(const SDL_TextInputEvent& e) {
  const char* p = e.text;
  while (*p) {
    uint32_t c = UTF8_DecodeChar(p);
    if (c >= 0x10000) {
      c -= 0x10000;
      HandleThreadMessage(WM_CHAR, 0xD800 + (c >> 10), 0);
      HandleThreadMessage(WM_CHAR, 0xDC00 + (c & 0x3FF), 0);
    } else if (c != 0) {
      HandleThreadMessage(WM_CHAR, static_cast<intptr_t>(c), 0);
    }
  }
}

// ---- Mouse ----

// SDL numbers the middle button 2 and the right 3; the runner the other way.
int32_t ButtonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    case SDL_BUTTON_X1: return 4;
    case SDL_BUTTON_X2: return 5;
    default: return 0;
  }
}

void OnButton(const SDL_MouseButtonEvent& e) {
  MainWindowState& w = Main_Window();
  int32_t button = ButtonOf(e.button);
  if (button == 0) return;
  // A wallpaper's mouse never captures, and both extra buttons arrive as 5.
  const bool wallpaper = Runner_Options().wallpaper;
  if (wallpaper && button == 4) button = 5;
  intptr_t point = PackPoint(e.x, e.y);
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    if (++w.captureCount == 1 && w.window && !wallpaper) w.window->CaptureMouse(true);
    if (w.localHandling)
      IO_OnMouseDown(button, PointX(point), PointY(point));
    else
      PostToGame(TM_MOUSE_DOWN, button, point);
    return;
  }
  if (--w.captureCount <= 0) {
    w.captureCount = 0;
    if (w.window) w.window->CaptureMouse(false);
  }
  if (w.localHandling)
    IO_OnMouseUp(button, PointX(point), PointY(point));
  else
    PostToGame(TM_MOUSE_UP, button, point);
}

// A zero delta changes nothing; nor does the wheel over a wallpaper.
void OnWheel(const SDL_MouseWheelEvent& e) {
  int32_t delta = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
  if (delta == 0 || Runner_Options().wallpaper) return;
  HandleThreadMessage(WM_MOUSEWHEEL, static_cast<intptr_t>(static_cast<uint64_t>(delta * 120) << 16), 0);
}

// ---- Touches ----

int32_t FindTouch(int32_t pointerId) {
  TouchPoint* touches = IO_LiveTouches();
  for (int32_t i = 0; i < IO_TOUCH_COUNT; ++i)
    if ((touches[i].state & 0x80000000u) && touches[i].pointerId == pointerId) return i;
  return -1;
}

int32_t FreeTouch() {
  TouchPoint* touches = IO_LiveTouches();
  for (int32_t i = 0; i < IO_TOUCH_COUNT; ++i)
    if (!(touches[i].state & 0x80000000u)) return i;
  return -1;
}

void OnFinger(const SDL_TouchFingerEvent& e) {
  MainWindowState& w = Main_Window();
  int32_t width = 0, height = 0;
  if (w.window) w.window->GetClientSize(&width, &height);
  int32_t x = static_cast<int32_t>(e.x * static_cast<float>(width));
  int32_t y = static_cast<int32_t>(e.y * static_cast<float>(height));
  // A pointer id of 0 marks a free entry.
  int32_t id = static_cast<int32_t>(e.fingerId & 0xFFFF) + 1;
  int32_t index = e.type == SDL_FINGERDOWN ? FreeTouch() : FindTouch(id);
  if (index < 0) return;
  TouchPoint& t = IO_LiveTouches()[index];
  bool down = e.type != SDL_FINGERUP;
  if (index < IO_DEVICE_COUNT) {
    // The first ten contacts are mouse devices: gestures and device_mouse_ read them.
    IO_Pending().touchDown[index] = down ? 1 : 0;
    IO_State().deviceX[index] = x;
    IO_State().deviceY[index] = y;
  }
  t.x = x;
  t.y = y;
  if (e.type == SDL_FINGERDOWN) {
    t.pointerId = id;
    t.state = TOUCH_DOWN;
  } else if (e.type == SDL_FINGERMOTION) {
    t.state = TOUCH_MOVED;
  } else {
    t.pointerId = 0;
    t.state = 0;
  }
}

bool IsDeviceChange(uint32_t type) {
  return type == SDL_JOYDEVICEADDED || type == SDL_JOYDEVICEREMOVED || type == SDL_CONTROLLERDEVICEADDED ||
         type == SDL_CONTROLLERDEVICEREMOVED;
}

// ---- Thread messages ----

void OnSizedMessage() {
  MainWindowState& w = Main_Window();
  if (Runner_Block().fullscreenWanted || g_Display.display_reset_countdown > 0) return;
  int32_t width = 0, height = 0;
  if (w.window) w.window->GetClientSize(&width, &height);
  w.windowResized = true;
  bool empty = width == 0 || height == 0;
  w.resizeWidth = empty ? -1 : width;
  w.resizeHeight = empty ? -1 : height;
  g_Display.display_reset_countdown = kResetCountdown;
}

void OnSizeMoveEnd() {
  MainWindowState& w = Main_Window();
  int32_t width = 1, height = 1;
  if (w.window) w.window->GetClientSize(&width, &height);
  w.windowResized = true;
  w.resizeWidth = width < 1 ? 1 : width;
  w.resizeHeight = height < 1 ? 1 : height;
  g_Display.display_reset_countdown = kResetCountdown;
}

void ReportGameEnd() {
  MainWindowState& w = Main_Window();
  if (w.endReported) return;
  w.endReported = true;
  OutputConsole->Output("###game_end###254\n");
  Runner_PostQuit();
}

void OnActivate(intptr_t wParam, intptr_t lParam) {
  if ((wParam & 0xFFFF) != 0 || lParam != 0) return;
  Pause_Request();
}

}  // namespace

void MainWndProc(const platform::Event& event) {
  const SDL_Event& e = *event.Sdl();
  switch (e.type) {
    case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(e.key); break;
    case SDL_TEXTINPUT: OnText(e.text); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnButton(e.button); break;
    case SDL_MOUSEWHEEL: OnWheel(e.wheel); break;
    case SDL_MOUSEMOTION: HandleThreadMessage(WM_MOUSEMOVE, 0, PackPoint(e.motion.x, e.motion.y)); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: OnFinger(e.tfinger); break;
    default:
      if (IsDeviceChange(e.type)) HandleThreadMessage(WM_DEVICECHANGE, 0, 0);
      break;
  }
}

void HandleThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  MainWindowState& w = Main_Window();
  if (!w.localHandling) {
    PostToGame(message, wParam, lParam);
    return;
  }
  switch (message) {
    case WM_ACTIVATE: OnActivate(wParam, lParam); break;
    case WM_CLOSE: ReportGameEnd(); break;
    case WM_ACTIVATEAPP:
      IO_ClearKeyboardState();
      IO_ClearDevice(0);
      break;
    case WM_CHAR:
      DebugOverlay_AddInputCharacter(static_cast<unsigned int>(wParam));
      IO_OnChar(static_cast<int32_t>(wParam));
      break;
    case WM_MOUSEMOVE:
      w.mouseX = static_cast<int16_t>(lParam & 0xFFFF);
      w.mouseY = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      IO_OnMouseMove(w.mouseX, w.mouseY);
      break;
    case WM_MOUSEWHEEL: {
      auto delta = static_cast<int16_t>((static_cast<uint64_t>(wParam) >> 16) & 0xFFFF);
      if (delta > 0) IO_OnWheelUp();
      if (delta < 0) IO_OnWheelDown();
      break;
    }
    case WM_DEVICECHANGE: Gamepad_DeviceChange(); break;
    case TM_KEY_DOWN: IO_OnKeyDown(static_cast<int32_t>(wParam), 0, (lParam & 1) != 0); break;
    case TM_KEY_UP: IO_OnKeyUp(static_cast<int32_t>(wParam)); break;
    case TM_MOUSE_DOWN: IO_OnMouseDown(static_cast<int32_t>(wParam), PointX(lParam), PointY(lParam)); break;
    case TM_MOUSE_UP: IO_OnMouseUp(static_cast<int32_t>(wParam), PointX(lParam), PointY(lParam)); break;
    case TM_WINDOW_SIZED: OnSizedMessage(); break;
    case TM_SIZE_MOVE_END: OnSizeMoveEnd(); break;
    default: break;
  }
}

void Window_ForwardKeyDown(int32_t key, bool repeat) {
  if (Main_Window().localHandling)
    IO_OnKeyDown(key, 0, repeat);
  else
    PostToGame(TM_KEY_DOWN, key, repeat ? 1 : 0);
}

void Window_ForwardKeyUp(int32_t key) {
  if (Main_Window().localHandling)
    IO_OnKeyUp(key);
  else
    PostToGame(TM_KEY_UP, key, 0);
}
