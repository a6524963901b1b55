// Compiled alone: the X headers' macros (None, Bool, Status) would reach
// the files batched after it.
#include "shown_pixels.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if KK_TEST_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace gputest {

bool ShownPixel(SDL_Window* window, int x, int y, uint32_t* rgb) {
#if KK_TEST_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes) || attributes.map_state != IsViewable)
    return false;
  XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  *rgb = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFFu);
  XDestroyImage(image);
  return true;
#else
  (void)window, (void)x, (void)y, (void)rgb;
  return false;
#endif
}

}  // namespace gputest
