// The message pump of the main thread.
#include "core/errors/console.h"
#include "core/memory/thread.h"
#include "shell/loop/entry.h"
#include "shell/loop/runner.h"

namespace {

void Dispatch(const platform::Event& e) {
  // Both are set by the start-up; a test that pumps without them drops the
  // events.
  const EntryHooks& hooks = Entry_Hooks();
  if (e.kind == platform::EventKind::ThreadMessage) {
    if (hooks.threadMessage) hooks.threadMessage(e.message, e.wParam, e.lParam);
    return;
  }
  if (hooks.windowProcedure) hooks.windowProcedure(e);
}

}  // namespace

void Runner_SayOnce(bool* said, const char* text) {
  if (*said) return;
  *said = true;
  DebugConsole->Output("runner: %s\n", text);
}

void ProcessMessages() {
  if (!Thread_IsMainThread()) return;
  platform::Event e;
  while (platform::Events_Poll(&e)) {
    if (Entry_Hooks().modelessDialog && Entry_Hooks().modelessDialog(e)) continue;
    if (e.kind == platform::EventKind::Quit) {
      Runner_Running() = false;
      Runner_QuitReceived() = true;
      return;
    }
    Dispatch(e);
  }
}

void Runner_PostQuit() {
  platform::Events_PostQuit();
}

bool Runner_PostThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (message < platform::kThreadMessageBase) return false;
  return platform::Events_PostThreadMessage(message, wParam, lParam);
}
