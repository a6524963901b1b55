// The window procedure over the queue's events, which the platform layer
// has already put in the runner's terms (platform/events.h), and the handler
// of the runner's thread messages.
//
// Input goes straight to input's writers with the event's own (signed)
// coordinates. Only while another process runs the game (local handling
// off) does input travel as the runner's thread messages; their one decoder
// is HandleThreadMessage's, with signed coordinates too. SDL has no sizing
// phase, so every size event after the first is a finished resize
// (TM_WINDOW_SIZED); it has no Alt+Enter system command either, so that is
// read off the key event.
#include "core/errors/console.h"
#include "core/values/utf8.h"
#include "debug/debug_overlay.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/gamepad_backend.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/window/main_window.h"
#include "shell/window/pause_event.h"
#include "shell/window/shared_block.h"

namespace {

constexpr int32_t kResetCountdown = 10;
// Characters that arrive as keys, not as text: backspace, tab, return, escape.
constexpr int32_t kKeyCharacters[] = {8, 9, 13, 27};

bool Local() {
  return Main_Window().localHandling;
}

// Across processes only thread messages could travel; here the game runs
// in this process, so they go to its own queue, and a window message (below
// the runner's numbers) goes nowhere.
void PostToGame(uint32_t message, intptr_t wParam, intptr_t lParam) {
  static bool said = false;
  if (!Runner_PostThreadMessage(message, wParam, lParam))
    Runner_SayOnce(&said, "a window message for another process was dropped");
}

// A client point as the button messages carry it: x in bits 0-15, y above.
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

// ---- Focus, activation, closing ----

// Deactivated with no window of ours taking over: the next frame reports a
// pause.
void OnActivate(bool active) {
  if (!Local()) return PostToGame(WM_ACTIVATE, active ? 1 : 0, 0);
  if (!active) Pause_Request();
}

// Activated or deactivated, every key and device 0's buttons are forgotten.
void OnActivateApp(bool active) {
  if (!Local()) return PostToGame(WM_ACTIVATEAPP, active ? 1 : 0, 0);
  IO_ClearKeyboardState();
  IO_ClearDevice(0);
}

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
  if (gained && g_Display.fullscreen_requested && !g_Display.fullscreen_active) {
    DebugConsole->Output("Trying to reset display as we're not in fullscreen\n");
    g_Display.displayResetCountdown = kResetCountdown;
  }
  OnActivate(gained);
  // A fullscreen game gets out of the way while another window is active.
  MainWindowState& w = Main_Window();
  if (g_Display.fullscreen_requested && w.window) {
    if (gained)
      w.window->Restore();
    else
      w.window->Minimize();
  }
  OnActivateApp(gained);
}

void ReportGameEnd() {
  MainWindowState& w = Main_Window();
  if (w.endReported) return;
  w.endReported = true;
  OutputConsole->Output("###game_end###254\n");
  Runner_PostQuit();
}

// The window stays: the game ends through the quit, and shutdown destroys it.
void OnClose() {
  if (!Local()) return PostToGame(WM_CLOSE, 0, 0);
  ReportGameEnd();
}

// Joysticks and gamepads are looked at again.
void OnDeviceChange() {
  if (!Local()) return PostToGame(WM_DEVICECHANGE, 0, 0);
  Gamepad_DeviceChange();
}

// ---- Keys and characters ----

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
  if (Game_Options().Flag(OPTION_ALT_ENTER_FULLSCREEN))
    GR_Window_SetFullscreen(!g_Display.fullscreen_requested);
}

// A typed character: the debug overlay's text input sees it, then input.
void OnChar(int32_t ch) {
  if (!Local()) return PostToGame(WM_CHAR, ch, 0);
  DebugOverlay_AddInputCharacter(static_cast<unsigned int>(ch));
  IO_OnChar(ch);
}

void OnKeyDown(const platform::Event& e) {
  ForwardKey(e.key, [&e](int32_t key) { Window_ForwardKeyDown(key, e.repeat); });
  if (e.alt && e.key == 13) {
    if (!e.repeat) OnAltEnter();
    return;
  }
  for (int32_t ch : kKeyCharacters)
    if (e.key == ch && !e.alt) OnChar(ch);
}

// Characters as UTF-16 units, as keyboard_lastchar keeps them.
void OnText(const char* text) {
  const char* p = text;
  while (*p) {
    uint32_t c = UTF8_DecodeChar(p);
    if (c >= 0x10000) {
      c -= 0x10000;
      OnChar(static_cast<int32_t>(0xD800 + (c >> 10)));
      OnChar(static_cast<int32_t>(0xDC00 + (c & 0x3FF)));
    } else if (c != 0) {
      OnChar(static_cast<int32_t>(c));
    }
  }
}

// ---- Mouse ----

void OnMove(int32_t x, int32_t y) {
  if (!Local()) return PostToGame(WM_MOUSEMOVE, 0, PackPoint(x, y));
  MainWindowState& w = Main_Window();
  // Signed 16-bit client positions, as input keeps them.
  w.mouseX = static_cast<int16_t>(x);
  w.mouseY = static_cast<int16_t>(y);
  IO_OnMouseMove(x, y);
}

void OnButton(const platform::Event& e) {
  MainWindowState& w = Main_Window();
  int32_t button = e.button;
  // A wallpaper's mouse never captures, and both extra buttons arrive as 5.
  const bool wallpaper = Runner_Options().wallpaper;
  if (wallpaper && button == 4) button = 5;
  if (e.kind == platform::EventKind::MouseDown) {
    if (++w.captureCount == 1 && w.window && !wallpaper) w.window->CaptureMouse(true);
    if (Local())
      IO_OnMouseDown(button, e.x, e.y);
    else
      PostToGame(TM_MOUSE_DOWN, button, PackPoint(e.x, e.y));
    return;
  }
  if (--w.captureCount <= 0) {
    w.captureCount = 0;
    if (w.window) w.window->CaptureMouse(false);
  }
  if (Local())
    IO_OnMouseUp(button, e.x, e.y);
  else
    PostToGame(TM_MOUSE_UP, button, PackPoint(e.x, e.y));
}

// A zero delta changes nothing; nor does the wheel over a wallpaper.
void OnWheel(int32_t delta) {
  if (delta == 0 || Runner_Options().wallpaper) return;
  if (!Local()) return PostToGame(WM_MOUSEWHEEL, static_cast<intptr_t>(delta), 0);
  if (delta > 0)
    IO_OnWheelUp();
  else
    IO_OnWheelDown();
}

// ---- Touches ----

void OnTouch(const platform::Event& e) {
  MainWindowState& w = Main_Window();
  int32_t width = 0, height = 0;
  if (w.window) w.window->GetClientSize(&width, &height);
  const auto x = static_cast<int32_t>(e.fx * static_cast<float>(width));
  const auto y = static_cast<int32_t>(e.fy * static_cast<float>(height));
  // A pointer id of 0 marks a free entry.
  const auto id = static_cast<int32_t>(e.finger & 0xFFFF) + 1;
  const TouchPhase phase = e.kind == platform::EventKind::TouchDown ? TouchPhase::Down
                           : e.kind == platform::EventKind::TouchUp ? TouchPhase::Up
                                                                    : TouchPhase::Move;
  IO_OnTouch(phase, id, x, y);
}

// ---- Thread messages ----

void OnSizedMessage() {
  MainWindowState& w = Main_Window();
  if (g_Display.fullscreen_requested || g_Display.displayResetCountdown > 0) return;
  int32_t width = 0, height = 0;
  if (w.window) w.window->GetClientSize(&width, &height);
  w.windowResized = true;
  bool empty = width == 0 || height == 0;
  w.resizeWidth = empty ? -1 : width;
  w.resizeHeight = empty ? -1 : height;
  g_Display.displayResetCountdown = kResetCountdown;
}

void OnSizeMoveEnd() {
  MainWindowState& w = Main_Window();
  int32_t width = 1, height = 1;
  if (w.window) w.window->GetClientSize(&width, &height);
  w.windowResized = true;
  w.resizeWidth = width < 1 ? 1 : width;
  w.resizeHeight = height < 1 ? 1 : height;
  g_Display.displayResetCountdown = kResetCountdown;
}

}  // namespace

void MainWndProc(const platform::Event& e) {
  switch (e.kind) {
    case platform::EventKind::WindowSized:
      OnSized();
      break;
    case platform::EventKind::FocusGained:
      OnFocus(true);
      break;
    case platform::EventKind::FocusLost:
      OnFocus(false);
      break;
    case platform::EventKind::WindowClosed:
      OnClose();
      break;
    case platform::EventKind::KeyDown:
      OnKeyDown(e);
      break;
    case platform::EventKind::KeyUp:
      ForwardKey(e.key, [](int32_t key) { Window_ForwardKeyUp(key); });
      break;
    case platform::EventKind::Text:
      OnText(e.text);
      break;
    case platform::EventKind::MouseMove:
      OnMove(e.x, e.y);
      break;
    case platform::EventKind::MouseDown:
    case platform::EventKind::MouseUp:
      OnButton(e);
      break;
    case platform::EventKind::Wheel:
      OnWheel(e.delta);
      break;
    case platform::EventKind::TouchDown:
    case platform::EventKind::TouchMove:
    case platform::EventKind::TouchUp:
      OnTouch(e);
      break;
    case platform::EventKind::DeviceChange:
      OnDeviceChange();
      break;
    default:
      break;
  }
}

void HandleThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (!Local()) {
    PostToGame(message, wParam, lParam);
    return;
  }
  switch (message) {
    case TM_KEY_DOWN:
      IO_OnKeyDown(static_cast<int32_t>(wParam), 0, (lParam & 1) != 0);
      break;
    case TM_KEY_UP:
      IO_OnKeyUp(static_cast<int32_t>(wParam));
      break;
    case TM_MOUSE_DOWN:
      IO_OnMouseDown(static_cast<int32_t>(wParam), PointX(lParam), PointY(lParam));
      break;
    case TM_MOUSE_UP:
      IO_OnMouseUp(static_cast<int32_t>(wParam), PointX(lParam), PointY(lParam));
      break;
    case TM_WINDOW_SIZED:
      OnSizedMessage();
      break;
    case TM_SIZE_MOVE_END:
      OnSizeMoveEnd();
      break;
    default:
      break;
  }
}

void Window_ForwardKeyDown(int32_t key, bool repeat) {
  if (Local())
    IO_OnKeyDown(key, 0, repeat);
  else
    PostToGame(TM_KEY_DOWN, key, repeat ? 1 : 0);
}

void Window_ForwardKeyUp(int32_t key) {
  if (Local())
    IO_OnKeyUp(key);
  else
    PostToGame(TM_KEY_UP, key, 0);
}
