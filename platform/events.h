#pragma once
// The process's event queue, over SDL2's: window and input events, the quit
// request, and the runner's own thread messages (numbers from 0x400), which
// other threads may post. Events come off the queue one at a time, in order.
#include <cstdint>

union SDL_Event;

namespace platform {

// The first message number of the runner's own thread messages.
constexpr uint32_t kThreadMessageBase = 0x400;

enum class EventKind { Quit, Window, ThreadMessage };

struct Event {
  EventKind kind = EventKind::Window;
  // Thread messages: number and the two parameters.
  uint32_t message = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  // The SDL event behind a window event.
  const SDL_Event* Sdl() const { return reinterpret_cast<const SDL_Event*>(raw); }
  alignas(8) unsigned char raw[64] = {};
};

// Starts SDL's event queue (once; safe to call again). False when SDL
// cannot start it. SDL's own SIGINT/SIGTERM handlers are left out, so that
// the runner's signal handling stays its own.
bool Events_Init();
// Takes the next event off the queue; false when the queue is empty.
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
