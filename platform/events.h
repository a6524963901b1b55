#pragma once
// The process's event queue, over SDL2's: window and input events, the quit
// request, and the runner's own thread messages (numbers from 0x400), which
// other threads may post. Events come off the queue one at a time, in order,
// each translated here, once, into the runner's own terms: keys as
// virtual-key codes, buttons numbered as the runner numbers them, positions
// in signed client pixels, the window's own events by name.
#include <cstdint>

union SDL_Event;

namespace platform {

// The first message number of the runner's own thread messages.
constexpr uint32_t kThreadMessageBase = 0x400;

enum class EventKind {
  Quit,
  ThreadMessage,  // message, wParam, lParam
  KeyDown,        // key, repeat, alt
  KeyUp,          // key
  Text,           // text: UTF-8, NUL-ended
  MouseMove,      // x, y
  MouseDown,      // button, x, y
  MouseUp,        // button, x, y
  Wheel,          // delta: notches, above 0 away from the user
  TouchDown,      // finger, fx, fy
  TouchMove,
  TouchUp,
  WindowSized,  // the client size changed
  FocusGained,
  FocusLost,
  WindowClosed,  // the close button or the system's close
  DeviceChange,  // a joystick or gamepad was added or removed
  Other,         // nothing the runner reads (a dialog's own UI may)
};

struct Event {
  EventKind kind = EventKind::Other;
  // Thread messages: number and the two parameters.
  uint32_t message = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  // Keys: the virtual-key code (the modifiers' sided codes 160..165), whether
  // the key repeats, whether Alt is held.
  int32_t key = 0;
  bool repeat = false;
  bool alt = false;
  // The mouse: button 1 left, 2 right, 3 middle, 4 and 5 the extra ones; the
  // position in client pixels, left of and above the window negative (a
  // captured mouse reports past the edges).
  int32_t button = 0;
  int32_t x = 0, y = 0;
  int32_t delta = 0;
  // Touches: the contact and its position as a fraction of the client size.
  int64_t finger = 0;
  float fx = 0, fy = 0;
  char text[32] = {};
  // The SDL event behind it, for the dialogs' UI (platform/imgui_input.h).
  alignas(8) unsigned char raw[64] = {};
};

// Starts SDL's event queue (once; safe to call again). False when SDL
// cannot start it. SDL's own SIGINT/SIGTERM handlers are left out, so that
// the runner's signal handling stays its own.
bool Events_Init();
// Takes the next event off the queue, translated; false when the queue is
// empty.
bool Events_Poll(Event* out);
// Queues a quit request or a thread message; any thread. False when the
// queue could not take it.
bool Events_PostQuit();
bool Events_PostThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
// Drops every queued event and forgets what was held (tests).
void Events_Flush();

// What the system holds down, as the events taken off the queue (here or
// by a dialog's own loop, which hands each to Events_Track) said: the keys
// by SDL scancode, the mouse buttons as SDL's button mask. A key that goes
// down reads as held until its release arrives; losing the focus releases
// every key through the queue too.
void Events_Track(const SDL_Event& event);
bool Events_ScancodeHeld(int32_t scancode);
uint32_t Events_ButtonsHeld();

}  // namespace platform
