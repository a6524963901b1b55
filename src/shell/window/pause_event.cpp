#include "shell/window/pause_event.h"

#include "core/errors/console.h"

namespace {

bool g_pending = false, g_paused = false;

}  // namespace

void Pause_Request() {
  g_pending = true;
}

void Pause_Update() {
  if (g_pending) {
    DebugConsole->Output("Pause event has been registered for this frame\n");
    g_paused = true;
    g_pending = false;
  } else if (g_paused) {
    DebugConsole->Output("Pause event has been unregistered\n");
    g_paused = false;
  }
}

bool Pause_IsPaused() {
  return g_paused;
}

void Pause_Reset() {
  g_pending = g_paused = false;
}
