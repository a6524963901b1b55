#pragma once
// The runner's one top-level window: its size and creation, the cursor
// table, and the window procedure that turns the queue's window and input
// events into input state, focus and size changes and the end of the game.
#include <cstdint>
#include <memory>

#include "platform/events.h"
#include "shell/window/wallpaper_link.h"

namespace platform {
class Window;
struct Cursor;
}  // namespace platform

// Header window flags the window reads.
constexpr uint32_t kWindowFullscreen = 0x01;
constexpr uint32_t kWindowKeepAspect = 0x10;
constexpr uint32_t kWindowShowCursor = 0x20;
constexpr uint32_t kWindowResizable = 0x40;
constexpr uint32_t kWindowBorderless = 0x4000;

// Window messages a window whose game runs in another process would post to
// it (here none can travel: only the runner's own numbers are posted).
enum WindowMessage : uint32_t {
  WM_ACTIVATE = 0x0006,
  WM_CLOSE = 0x0010,
  WM_ACTIVATEAPP = 0x001C,
  WM_CHAR = 0x0102,
  WM_MOUSEMOVE = 0x0200,
  WM_MOUSEWHEEL = 0x020A,
  WM_DEVICECHANGE = 0x0219,
};

// The runner's thread messages.
enum RunnerThreadMessage : uint32_t {
  TM_KEY_DOWN = 0x400,    // wParam key, lParam bit 0 repeat
  TM_KEY_UP = 0x401,      // wParam key
  TM_MOUSE_DOWN = 0x402,  // wParam button 1..5, lParam x in bits 0-15, y above (both signed)
  TM_MOUSE_UP = 0x403,
  TM_WINDOW_SIZED = 0x404,
  TM_SIZE_MOVE_END = 0x405,
};

constexpr int kCursorCount = 16;

struct MainWindowState {
  std::unique_ptr<platform::Window> window;
  // Clear while another process runs the game: input then travels as thread
  // messages.
  bool localHandling = true;
  bool ignoreNextSize = true;
  bool interactiveSizing = false;
  int32_t captureCount = 0;
  // The last mouse-move position in client coordinates.
  int32_t mouseX = 0, mouseY = 0;
  platform::Cursor* cursors[kCursorCount] = {};
  platform::Cursor* currentCursor = nullptr;
  int32_t cursorConstant = -1;  // 0 the default arrow, -1 none
  // A size change waiting for the frame loop's display reset.
  bool windowResized = false;
  int32_t resizeWidth = -1, resizeHeight = -1;
  bool endReported = false;
};
MainWindowState& Main_Window();

// The client size a requested size becomes on a screen: cut to the screen's
// width, then to its height less the vertical allowance, the other side
// shrinking in proportion under the keep-aspect flag.
struct WindowFit {
  int32_t screenWidth, screenHeight;
  int32_t verticalAllowance;
  bool keepAspect;
};
void Window_FitSize(const WindowFit& fit, int32_t* width, int32_t* height);
// Caption plus two sizing frames; none for a borderless window.
int32_t Window_VerticalAllowance(uint32_t headerFlags, int32_t captionHeight, int32_t frameHeight);

// The -monitor area of a live wallpaper over the displays the system reports;
// false without displays.
bool Window_WallpaperArea(MonitorRect* area);
// Creates the main window at the header's client size; failure leaves no
// window (Main_Window().window null).
void Window_Create(int32_t width, int32_t height);
// Destroys the window and forgets it; the next one starts from scratch.
void Window_Destroy();
void Window_BringToFront();
// The current cursor: the arrow (constant 0) when the show-cursor option is
// on, else none (-1).
void Window_ApplyDefaultCursor();
// Sets the client-size limits from the shared block.
void Window_ApplySizeLimits();

// Key forwarding: the input state locally, else thread messages.
void Window_ForwardKeyDown(int32_t key, bool repeat);
void Window_ForwardKeyUp(int32_t key);

// The window procedure (every window and input event of the queue, as the
// platform layer translated it) and the handler of the runner's messages.
void MainWndProc(const platform::Event& event);
void HandleThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
