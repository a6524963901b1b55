// The message pump of the main thread.
#include "core/errors/console.h"
#include "core/memory/thread.h"
#include "input/dialog_windows.h"
#include "shell/loop/entry.h"
#include "shell/loop/runner.h"
#include "shell/window/main_window.h"

void Runner_SayOnce(bool* said, const char* text) {
  if (*said) return;
  *said = true;
  DebugConsole->Output("runner: %s\n", text);
}

void ProcessMessages() {
  if (!Thread_IsMainThread()) return;
  platform::Event e;
  while (platform::Events_Poll(&e)) {
    if (DialogWindow_Event(e)) continue;
    if (e.kind == platform::EventKind::Quit) {
      Runner_Running() = false;
      Runner_QuitReceived() = true;
      return;
    }
    if (e.kind == platform::EventKind::ThreadMessage)
      HandleThreadMessage(e.message, e.wParam, e.lParam);
    else
      MainWndProc(e);
  }
}

void Runner_PostQuit() {
  platform::Events_PostQuit();
}

bool Runner_PostThreadMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (message < platform::kThreadMessageBase) return false;
  return platform::Events_PostThreadMessage(message, wParam, lParam);
}
