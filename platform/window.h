#pragma once
// The main window and its OpenGL context, over SDL2. Where no display
// exists (CI), SDL's offscreen video driver gives the same code path with an
// EGL context whose pixels can still be read back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

struct WindowDesc {
  std::string title = "runner";
  int width = 640;
  int height = 480;
  bool visible = true;
  bool resizable = false;
  bool borderless = false;
  // A desktop-background window (live wallpaper).
  bool desktop = false;
};

class Window {
 public:
  // Opens the window with an OpenGL 4.5 core context current on the calling
  // thread. Returns null and fills *error when either cannot be made.
  static std::unique_ptr<Window> Create(const WindowDesc& desc, std::string* error);
  ~Window();

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl_window() const { return window_; }
  void* gl_context() const { return context_; }

  void MakeCurrent();
  void SwapBuffers();
  void SetSwapInterval(int interval);

  // Size of the drawable in pixels.
  void GetDrawableSize(int* width, int* height) const;

  // Minimised (iconified) windows show nothing.
  bool IsMinimized() const;
  // Desktop fullscreen (the monitor's current mode) on or off; false when the
  // system refuses. On an X server the window's size is the one the server
  // gave it: where no window manager carries the request out, the window
  // covers the display by itself, and leaving gives its place back.
  bool SetFullscreenDesktop(bool on);

  void Show();
  bool IsShown() const;
  bool HasFocus() const;
  // Refresh rate of the display holding the window in Hz; 0 when unknown.
  int GetRefreshRate() const;
  // The display (monitor) the window is on, -1 when unknown.
  int GetDisplayIndex() const;
  // Size of the desktop of the display holding the window; false when unknown.
  bool GetDisplaySize(int* width, int* height) const;
  // Moves the system cursor to a point of the desktop.
  void WarpMouseGlobal(int x, int y);

  void SetTitle(const char* title);
  // A 32-bit RGBA image (rows top down); false when the system refuses it.
  bool SetIcon(const uint32_t* pixels, int width, int height);
  // Client-size limits; 0 or less leaves that limit off.
  void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
  // Shows the window above the others and gives it the focus.
  void Raise();
  void Minimize();
  void Restore();
  // Outer size: the client size plus the borders the system draws.
  void GetOuterSize(int* width, int* height) const;
  // Client size in window coordinates.
  void GetClientSize(int* width, int* height) const;
  // Keeps the mouse to this window while buttons are held (or lets it go).
  void CaptureMouse(bool on);
  // The client area's top-left on the desktop, and moving it there.
  void GetClientPosition(int* x, int* y) const;
  void SetClientPosition(int x, int y);
  void SetClientSize(int width, int height);
  // The frame the system draws around the client area (0 when none or
  // unknown).
  void GetBorderSizes(int* top, int* left, int* bottom, int* right) const;
  void SetBordered(bool bordered);
  bool IsBordered() const;
  // Moves the system cursor to a point of the client area.
  void WarpMouse(int x, int y);

  // The desktop rectangles of every display.
  struct DisplayBounds {
    int x, y, w, h;
  };
  static int GetDisplayCount();
  static bool GetDisplayBounds(int index, DisplayBounds* bounds);

  // Address of an OpenGL entry point of the current context (null if absent).
  static void* GetProcAddress(const char* name);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  // Set while the window covers the display by its own hand, with the
  // place it had before.
  bool covering_ = false;
  DisplayBounds windowed_{0, 0, 0, 0};
};

// How the video driver was chosen: asked for by name (SDL_VIDEODRIVER), a
// display named (DISPLAY or WAYLAND_DISPLAY: only its own driver will do), or
// neither (SDL picks, in the end its offscreen driver).
enum class VideoChoice { kAsked, kDisplay, kNoDisplay };

struct VideoStatus {
  bool started = false;
  VideoChoice choice = VideoChoice::kNoDisplay;
  std::string driver;       // SDL's name of the driver in use
  bool windowless = false;  // a driver that shows no window (offscreen, dummy)
  std::string error;        // why it did not start
};

// Starts SDL's video system the first time and keeps it for the process;
// later calls give the first answer back. Windows and the display queries
// all start it through here.
const VideoStatus& Video_Start();

// The refresh rate of the main display's current mode in hertz; 0 when the
// video subsystem is not running or the mode says nothing.
float Display_CurrentRefreshRate();

// The desktop rectangles of every display, the primary one first; empty
// when no video driver starts.
std::vector<Window::DisplayBounds> Display_AllBounds();

// The size of the primary display's desktop; false when no video driver
// starts.
bool Display_PrimarySize(int* width, int* height);
// Heights of a window caption and of one sizing frame before any window
// exists: none under the offscreen driver, else a usual desktop's.
void Display_FrameMetrics(int* captionHeight, int* frameHeight);
// The main display's horizontal and vertical dots per inch; 0 each when the
// display does not say.
void Display_Dpi(float* x, float* y);

}  // namespace platform
