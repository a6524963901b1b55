// System keyboard and mouse queries over SDL2.
#include "platform/system_input.h"

#include <SDL2/SDL.h>

#include "platform/events.h"
#include "platform/virtual_keys.h"

namespace platform {

namespace {

bool VideoRunning() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool MouseButtonDown(int32_t code) {
  Uint32 buttons = Events_ButtonsHeld();
  switch (code) {
    case VK_LBUTTON:
      return buttons & SDL_BUTTON_LMASK;
    case VK_RBUTTON:
      return buttons & SDL_BUTTON_RMASK;
    case VK_MBUTTON:
      return buttons & SDL_BUTTON_MMASK;
    case VK_XBUTTON1:
      return buttons & SDL_BUTTON_X1MASK;
    case VK_XBUTTON2:
      return buttons & SDL_BUTTON_X2MASK;
    default:
      return false;
  }
}

}  // namespace

bool SystemInput_KeyDown(int32_t code) {
  if (!VideoRunning() || code <= 0 || code > 255) return false;
  if (code == VK_LBUTTON || code == VK_RBUTTON || (code >= VK_MBUTTON && code <= VK_XBUTTON2))
    return MouseButtonDown(code);
  switch (code) {
    case VK_SHIFT:
      return Events_ScancodeHeld(SDL_SCANCODE_LSHIFT) || Events_ScancodeHeld(SDL_SCANCODE_RSHIFT);
    case VK_CONTROL:
      return Events_ScancodeHeld(SDL_SCANCODE_LCTRL) || Events_ScancodeHeld(SDL_SCANCODE_RCTRL);
    case VK_ALT:
      return Events_ScancodeHeld(SDL_SCANCODE_LALT) || Events_ScancodeHeld(SDL_SCANCODE_RALT);
    default:
      return Events_ScancodeHeld(VirtualKey_ToScancode(code));
  }
}

bool SystemInput_NumLockOn() {
  if (!VideoRunning()) return false;
  return (SDL_GetModState() & KMOD_NUM) != 0 && !SystemInput_KeyDown(VK_NUMLOCK);
}

bool SystemInput_PushKey(int32_t code, bool down) {
  int32_t scancode = VirtualKey_ToScancode(code);
  if (!VideoRunning() || scancode == 0) return false;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  e.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
  SDL_Window* focus = SDL_GetKeyboardFocus();
  e.key.windowID = focus ? SDL_GetWindowID(focus) : 0;
  return SDL_PushEvent(&e) == 1;
}

void SystemInput_ToggleNumLock() {
  if (!VideoRunning()) return;
  SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() ^ KMOD_NUM));
  SystemInput_PushKey(VK_NUMLOCK, true);
  SystemInput_PushKey(VK_NUMLOCK, false);
}

bool SystemInput_CursorScreen(int32_t* x, int32_t* y) {
  int sx = 0, sy = 0;
  bool known = VideoRunning();
  if (known) SDL_GetGlobalMouseState(&sx, &sy);
  *x = sx;
  *y = sy;
  return known;
}

bool SystemInput_FocusWindowSize(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  SDL_Window* focus = VideoRunning() ? SDL_GetKeyboardFocus() : nullptr;
  if (focus) SDL_GetWindowSize(focus, &w, &h);
  *width = w;
  *height = h;
  return focus != nullptr;
}

bool SystemInput_WindowFocused() {
  return VideoRunning() && SDL_GetKeyboardFocus() != nullptr;
}

void SystemInput_WarpMouse(int32_t x, int32_t y) {
  SDL_Window* focus = VideoRunning() ? SDL_GetKeyboardFocus() : nullptr;
  if (focus) SDL_WarpMouseInWindow(focus, x, y);
}

}  // namespace platform
