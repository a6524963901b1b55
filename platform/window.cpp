#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// SDL unloads the GL libraries when the last window closes, and with them
// the driver's symbols; the leak checker of sanitizer builds then cannot name
// the driver's own start-up allocations to suppress them. Pinning the loader
// keeps it, and the driver it loaded, resident until exit.
void PinGlLoader() {
#ifdef KK_SANITIZE_BUILD
  static bool pinned = [] {
    for (const char* lib : {"libEGL.so.1", "libGL.so.1", "libGLX.so.0"})
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
  }();
  (void)pinned;
#endif
}

// The same for the driver the loader chose once a context exists: EGL closes
// it when the display goes, and its leaked start-up blocks would then be
// reported without a module name to match.
void PinGlDriver() {
#ifdef KK_SANITIZE_BUILD
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                     std::strstr(name, "libEGL_mesa") || std::strstr(name, "libglapi")))
          static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &names);
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// The X server's own answers, through the Xlib that SDL's X11 driver has
// already loaded: SDL takes a fullscreen request as carried out and reports
// the display's size, which holds only where a window manager carries it
// out.
struct XCalls {
  using GetGeometry = int (*)(Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                              unsigned*);
  using MoveResize = int (*)(Display*, ::Window, int, int, unsigned, unsigned);
  using Sync = int (*)(Display*, int);
  GetGeometry getGeometry = nullptr;
  MoveResize moveResize = nullptr;
  Sync sync = nullptr;
};
const XCalls& X() {
  static const XCalls calls = [] {
    XCalls c;
    // Only found, never loaded here: without it there is no X window.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (lib == nullptr) return c;
    c.getGeometry = reinterpret_cast<XCalls::GetGeometry>(dlsym(lib, "XGetGeometry"));
    c.moveResize = reinterpret_cast<XCalls::MoveResize>(dlsym(lib, "XMoveResizeWindow"));
    c.sync = reinterpret_cast<XCalls::Sync>(dlsym(lib, "XSync"));
    return c;
  }();
  return calls;
}

struct XWindow {
  Display* display = nullptr;
  ::Window window = 0;
};
// False for a window that is no X window, or without the calls above.
bool XWindowOf(SDL_Window* window, XWindow* out) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  const XCalls& x = X();
  if (!x.getGeometry || !x.moveResize || !x.sync) return false;
  out->display = info.info.x11.display;
  out->window = info.info.x11.window;
  return true;
}
// The size the server holds for the window.
bool ServerSize(const XWindow& w, int* width, int* height) {
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned wide = 0, high = 0, border = 0, depth = 0;
  if (X().getGeometry(w.display, w.window, &root, &x, &y, &wide, &high, &border, &depth) == 0) return false;
  *width = static_cast<int>(wide);
  *height = static_cast<int>(high);
  return true;
}
void MoveResize(const XWindow& w, int x, int y, int width, int height) {
  X().moveResize(w.display, w.window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  X().sync(w.display, 0);
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

bool Windowless(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// With a display named, only that display's own drivers are tried, in SDL's
// usual order: SDL would otherwise fall back to its offscreen driver without
// a word, and the game would run with no window.
void StartOnDisplay(VideoStatus* status) {
  struct Candidate {
    const char* variable;
    const char* driver;
  };
  for (const Candidate& c : {Candidate{"DISPLAY", "x11"}, Candidate{"WAYLAND_DISPLAY", "wayland"}}) {
    if (!Named(c.variable)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) {
      status->started = true;
      return;
    }
    if (!status->error.empty()) status->error += "; ";
    status->error += std::string("cannot open the display ") + c.variable + "=\"" + std::getenv(c.variable) +
                     "\" (" + SDL_GetError() + ")";
  }
}

VideoStatus StartVideo() {
  PinGlLoader();
  VideoStatus status;
  status.choice = Named("SDL_VIDEODRIVER")                         ? VideoChoice::kAsked
                  : (Named("DISPLAY") || Named("WAYLAND_DISPLAY")) ? VideoChoice::kDisplay
                                                                   : VideoChoice::kNoDisplay;
  if (status.choice == VideoChoice::kDisplay) {
    StartOnDisplay(&status);
  } else {
    status.started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!status.started) status.error = std::string("SDL video: ") + SDL_GetError();
  }
  if (status.started) {
    const char* driver = SDL_GetCurrentVideoDriver();
    status.driver = driver ? driver : "";
    status.windowless = Windowless(driver);
  }
  return status;
}

// SDL's video subsystem is counted: each window holds one reference, on top
// of the one the process keeps from its first start.
bool AcquireVideo(std::string* error) {
  const VideoStatus& video = Video_Start();
  if (!video.started) {
    if (error) *error = video.error;
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  if (error) *error = std::string("SDL video: ") + SDL_GetError();
  return false;
}

}  // namespace

// Each start and stop of SDL's video opens and closes a connection to the
// display server; an X server whose only client leaves resets and refuses
// the next connection for a moment. So video starts once, and stays.
const VideoStatus& Video_Start() {
  static const VideoStatus status = StartVideo();
  return status;
}

std::unique_ptr<Window> Window::Create(const WindowDesc& desc, std::string* error) {
  if (!AcquireVideo(error)) return nullptr;
  std::unique_ptr<Window> w(new Window());

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // The window keeps alpha, as the screen it can stand for does (blends may
  // read it), so the frame can be drawn straight into it. Alpha in the GL
  // buffer leaves an X window opaque: SDL gives it the visual of depth 24
  // that the config names, and only a visual of depth 32 is composited as
  // see-through.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | (desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
  // Typed as the desktop where the window system honours it (X11); the hint
  // only applies to windows created while it is set.
  if (desc.desktop) SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DESKTOP");
  w->window_ = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                desc.width, desc.height, flags);
  if (!w->window_) {
    // A display with no config that has alpha still gets a window; the
    // screen then stays a texture of its own.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    w->window_ = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  desc.width, desc.height, flags);
  }
  if (desc.desktop) SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_NORMAL");
  if (!w->window_) {
    if (error) *error = std::string("window: ") + SDL_GetError();
    return nullptr;  // the destructor gives the video reference back
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    if (error) *error = std::string("OpenGL 4.5 core context: ") + SDL_GetError();
    return nullptr;
  }
  PinGlDriver();
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::MakeCurrent() {
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::SwapBuffers() {
  SDL_GL_SwapWindow(window_);
}

void Window::SetSwapInterval(int interval) {
  SDL_GL_SetSwapInterval(interval);
}

void Window::GetDrawableSize(int* width, int* height) const {
  SDL_GL_GetDrawableSize(window_, width, height);
}

bool Window::IsMinimized() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::SetFullscreenDesktop(bool on) {
  XWindow x;
  const bool onX = XWindowOf(window_, &x);
  if (!on) {
    const bool left = SDL_SetWindowFullscreen(window_, 0) == 0;
    // Through SDL, so that its own idea of the place is the server's too.
    if (covering_ && onX) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    covering_ = false;
    return left;
  }
  DisplayBounds before{0, 0, 0, 0};
  SDL_GetWindowPosition(window_, &before.x, &before.y);
  SDL_GetWindowSize(window_, &before.w, &before.h);
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  int asked_w = 0, asked_h = 0, got_w = 0, got_h = 0;
  SDL_GetWindowSize(window_, &asked_w, &asked_h);
  if (!onX || !ServerSize(x, &got_w, &got_h) || (got_w == asked_w && got_h == asked_h)) return true;
  // No window manager took the request: a server without one lets the
  // window cover the display by itself.
  SDL_Rect display;
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0 && display.w == asked_w &&
      display.h == asked_h) {
    MoveResize(x, display.x, display.y, display.w, display.h);
    if (ServerSize(x, &got_w, &got_h) && got_w == asked_w && got_h == asked_h) {
      covering_ = true;
      windowed_ = before;
      return true;
    }
  }
  // Refused all the same: the window stays as the server keeps it, and SDL
  // is told so.
  SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowSize(window_, before.w, before.h);
  SDL_SetWindowPosition(window_, before.x, before.y);
  return false;
}

void Window::Show() {
  SDL_ShowWindow(window_);
}

bool Window::IsShown() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}

bool Window::HasFocus() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

int Window::GetDisplayIndex() const {
  return SDL_GetWindowDisplayIndex(window_);
}

int Window::GetRefreshRate() const {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool Window::GetDisplaySize(int* width, int* height) const {
  SDL_DisplayMode mode;
  int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0 || SDL_GetDesktopDisplayMode(index, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

void Window::SetTitle(const char* title) {
  SDL_SetWindowTitle(window_, title);
}

bool Window::SetIcon(const uint32_t* pixels, int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
  return true;
}

// SDL takes no zero maximum: "none" is the largest size it accepts.
void Window::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  constexpr int kNoLimit = 16384;
  SDL_SetWindowMinimumSize(window_, minWidth > 0 ? minWidth : 0, minHeight > 0 ? minHeight : 0);
  SDL_SetWindowMaximumSize(window_, maxWidth > 0 ? maxWidth : kNoLimit, maxHeight > 0 ? maxHeight : kNoLimit);
}

void Window::Raise() {
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void Window::Minimize() {
  SDL_MinimizeWindow(window_);
}

void Window::Restore() {
  SDL_RestoreWindow(window_);
}

void Window::GetOuterSize(int* width, int* height) const {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
  GetClientSize(width, height);
  *width += left + right;
  *height += top + bottom;
}

void Window::GetClientSize(int* width, int* height) const {
  SDL_GetWindowSize(window_, width, height);
}

void Window::CaptureMouse(bool on) {
  SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void Window::WarpMouseGlobal(int x, int y) {
  SDL_WarpMouseGlobal(x, y);
}

void* Window::GetProcAddress(const char* name) {
  return SDL_GL_GetProcAddress(name);
}

float Display_CurrentRefreshRate() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
  return static_cast<float>(mode.refresh_rate);
}

std::vector<Window::DisplayBounds> Display_AllBounds() {
  std::vector<Window::DisplayBounds> out;
  if (!Video_Start().started) return out;
  for (int i = 0; i < Window::GetDisplayCount(); ++i) {
    Window::DisplayBounds b;
    if (Window::GetDisplayBounds(i, &b)) out.push_back(b);
  }
  return out;
}

bool Display_PrimarySize(int* width, int* height) {
  if (!Video_Start().started) return false;
  SDL_DisplayMode mode;
  bool ok = SDL_GetDesktopDisplayMode(0, &mode) == 0;
  if (ok) *width = mode.w, *height = mode.h;
  return ok;
}

void Display_Dpi(float* x, float* y) {
  *x = *y = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, nullptr, x, y) != 0) *x = *y = 0;
}

void Display_FrameMetrics(int* captionHeight, int* frameHeight) {
  const VideoStatus& video = Video_Start();
  const bool undecorated = !video.started || video.windowless;
  *captionHeight = undecorated ? 0 : 23;
  *frameHeight = undecorated ? 0 : 4;
}

void Window::GetClientPosition(int* x, int* y) const {
  SDL_GetWindowPosition(window_, x, y);
}

void Window::SetClientPosition(int x, int y) {
  SDL_SetWindowPosition(window_, x, y);
}

void Window::SetClientSize(int width, int height) {
  SDL_SetWindowSize(window_, width, height);
}

void Window::GetBorderSizes(int* top, int* left, int* bottom, int* right) const {
  if (SDL_GetWindowBordersSize(window_, top, left, bottom, right) != 0) *top = *left = *bottom = *right = 0;
}

void Window::SetBordered(bool bordered) {
  SDL_SetWindowBordered(window_, bordered ? SDL_TRUE : SDL_FALSE);
}

bool Window::IsBordered() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0;
}

void Window::WarpMouse(int x, int y) {
  SDL_WarpMouseInWindow(window_, x, y);
}

int Window::GetDisplayCount() {
  const int n = SDL_GetNumVideoDisplays();
  return n > 0 ? n : 0;
}

bool Window::GetDisplayBounds(int index, DisplayBounds* bounds) {
  SDL_Rect r;
  if (SDL_GetDisplayBounds(index, &r) != 0) return false;
  *bounds = {r.x, r.y, r.w, r.h};
  return true;
}

}  // namespace platform
