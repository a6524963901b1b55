#include "platform/events.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/virtual_keys.h"

namespace platform {

static_assert(sizeof(SDL_Event) <= sizeof(Event::raw));

namespace {

std::atomic<uint32_t> g_threadEventType{0};
std::mutex g_initLock;
// Main thread only, as the queue is taken there.
bool g_scancodes[SDL_NUM_SCANCODES] = {};
uint32_t g_buttons = 0;

}  // namespace

bool Events_Init() {
  if (g_threadEventType != 0) return true;
  std::lock_guard<std::mutex> lock(g_initLock);
  if (g_threadEventType != 0) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Closing the window is the window procedure's to answer, not a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
  uint32_t type = SDL_RegisterEvents(1);
  if (type == static_cast<uint32_t>(-1)) return false;
  g_threadEventType = type;
  return true;
}

namespace {

// SDL numbers the middle button 2 and the right 3; the runner the other way.
int32_t ButtonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 3;
    case SDL_BUTTON_X1:
      return 4;
    case SDL_BUTTON_X2:
      return 5;
    default:
      return 0;
  }
}

EventKind WindowKind(uint8_t event) {
  switch (event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return EventKind::WindowSized;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return EventKind::FocusGained;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return EventKind::FocusLost;
    case SDL_WINDOWEVENT_CLOSE:
      return EventKind::WindowClosed;
    default:
      return EventKind::Other;
  }
}

void Translate(const SDL_Event& e, Event* out) {
  switch (e.type) {
    case SDL_QUIT:
      out->kind = EventKind::Quit;
      return;
    case SDL_WINDOWEVENT:
      out->kind = WindowKind(e.window.event);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out->key = VirtualKey_FromScancode(e.key.keysym.scancode);
      if (out->key == 0) return;  // a key the runner has no code for
      out->kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
      out->repeat = e.key.repeat != 0;
      out->alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      return;
    case SDL_TEXTINPUT:
      out->kind = EventKind::Text;
      std::memcpy(out->text, e.text.text, sizeof out->text);
      out->text[sizeof out->text - 1] = '\0';
      return;
    case SDL_MOUSEMOTION:
      out->kind = EventKind::MouseMove;
      out->x = e.motion.x;
      out->y = e.motion.y;
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->button = ButtonOf(e.button.button);
      if (out->button == 0) return;
      out->kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
      out->x = e.button.x;
      out->y = e.button.y;
      return;
    case SDL_MOUSEWHEEL:
      out->kind = EventKind::Wheel;
      out->delta = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      out->kind = e.type == SDL_FINGERDOWN ? EventKind::TouchDown
                  : e.type == SDL_FINGERUP ? EventKind::TouchUp
                                           : EventKind::TouchMove;
      out->finger = e.tfinger.fingerId;
      out->fx = e.tfinger.x;
      out->fy = e.tfinger.y;
      return;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      out->kind = EventKind::DeviceChange;
      return;
    default:
      if (e.type != g_threadEventType) return;
      out->kind = EventKind::ThreadMessage;
      out->message = static_cast<uint32_t>(e.user.code);
      out->wParam = reinterpret_cast<intptr_t>(e.user.data1);
      out->lParam = reinterpret_cast<intptr_t>(e.user.data2);
      return;
  }
}

}  // namespace

bool Events_Poll(Event* out) {
  if (g_threadEventType == 0) return false;
  SDL_Event e;
  if (SDL_PollEvent(&e) == 0) return false;
  *out = Event{};
  std::memcpy(out->raw, &e, sizeof e);
  Events_Track(e);
  Translate(e, out);
  return true;
}

bool Events_PostQuit() {
  if (!Events_Init()) return false;
  SDL_Event e{};
  e.type = SDL_QUIT;
  return SDL_PushEvent(&e) == 1;
}

bool Events_PostThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (!Events_Init()) return false;
  SDL_Event e{};
  e.type = g_threadEventType;
  e.user.code = static_cast<Sint32>(message);
  e.user.data1 = reinterpret_cast<void*>(wParam);
  e.user.data2 = reinterpret_cast<void*>(lParam);
  return SDL_PushEvent(&e) == 1;
}

void Events_Flush() {
  if (g_threadEventType != 0) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  std::memset(g_scancodes, 0, sizeof g_scancodes);
  g_buttons = 0;
}

void Events_Track(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int scancode = e.key.keysym.scancode;
      if (scancode > 0 && scancode < SDL_NUM_SCANCODES) g_scancodes[scancode] = e.type == SDL_KEYDOWN;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const uint32_t mask = e.button.button >= 1 && e.button.button <= 32 ? SDL_BUTTON(e.button.button) : 0;
      g_buttons = e.type == SDL_MOUSEBUTTONDOWN ? (g_buttons | mask) : (g_buttons & ~mask);
      break;
    }
    default:
      break;
  }
}

bool Events_ScancodeHeld(int32_t scancode) {
  return scancode > 0 && scancode < SDL_NUM_SCANCODES && g_scancodes[scancode];
}

uint32_t Events_ButtonsHeld() {
  return g_buttons;
}

}  // namespace platform
