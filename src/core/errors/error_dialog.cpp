// Showing an error: the dialog, the "ERROR!!! :: " line and the end of the
// game when the error aborts.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/code/host_hooks.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/memory/runtime_memory.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "platform/debugger.h"
#include "platform/message_box.h"

namespace {

constexpr int kTabSpaces = 7;
const char kRule[] = "\r\n___________________________________________\r\n";

// Lays the text out for the dialog: a rule first, tabs as 7 spaces, and
// every line end ("\r\n", "\n\r", "\n\n" ... count as one) made "\r\n".
std::string DialogText(const char* text) {
  size_t limit = 2 * std::strlen(text) + 256;
  std::string out = kRule;
  std::string line;
  for (const char* p = text; *p; ++p) {
    if (*p == '\t') {
      line.append(kTabSpaces, ' ');
    } else if (*p == '\n' || *p == '\r') {
      out += line;
      out += "\r\n";
      line.clear();
      if (p[1] == '\n' || p[1] == '\r') ++p;
    } else {
      line += *p;
    }
  }
  out += line;
  if (out.size() > limit) out.resize(limit);
  return out;
}

// Before a modal dialog the window gets two chances to catch up.
void SettleWindow() {
  auto process = Host_Hooks().processMessages;
  if (!process || !platform::Platform_HasDisplay()) return;
  for (int i = 0; i < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    process();
  }
}

void SetDialogText(const char* text) {
  ErrorState& state = Error_State();
  Runtime_Free(state.dialogText);
  size_t n = std::strlen(text) + 1;
  state.dialogText = static_cast<char*>(Runtime_Alloc(n));
  std::memcpy(state.dialogText, text, n);
}

}  // namespace

// Buttons: Abort, Ignore (only when the error may be ignored), Copy (puts the
// text on the clipboard, the dialog stays), Clear (forgets the text, the
// dialog stays). With no display the box answers Abort at once.
int ErrorDialog_Show() {
  ErrorState& state = Error_State();
  if (Error_Context().breakOnError && platform::Debugger_Attached()) std::raise(SIGTRAP);
  SettleWindow();
  for (;;) {
    const char* text = state.dialogText ? state.dialogText : " ";
    int choice = state.dialogMayIgnore
                     ? platform::MessageBox_Show("Code Error", text, {"Abort", "Ignore", "Copy", "Clear"})
                     : platform::MessageBox_Show("Code Error", text, {"Abort", "Copy", "Clear"});
    if (!state.dialogMayIgnore && choice >= 1) ++choice;  // no Ignore button
    switch (choice) {
      case 1:
        return ERROR_DIALOG_IGNORE;
      case 2:
        platform::Clipboard_SetText(state.dialogText ? state.dialogText : "");
        break;
      case 3:
        SetDialogText(" ");
        break;
      default:
        return ERROR_DIALOG_ABORT;
    }
  }
}

bool Error_FormatDialog(const char* text, bool mayIgnore) {
  ErrorState& state = Error_State();
  SetDialogText(DialogText(text ? text : "").c_str());
  state.dialogMayIgnore = mayIgnore;
  const VMDebugHooks& debugger = VM_DebugHooks();
  if (debugger.connected && debugger.connected()) {
    if (debugger.errorHalt) debugger.errorHalt(state.dialogText);
    return false;
  }
  return ErrorDialog_Show() == ERROR_DIALOG_ABORT;
}

void Error_Show(const char* text, bool abort) {
  ErrorState& state = Error_State();
  const ErrorContext& ctx = Error_Context();
  if (state.endingByError) return;
  if (!text) text = "";
  if (ctx.abortOnAllErrors) abort = true;
  if (!ctx.headless && !ctx.noErrors) {
    if (abort) {
      Error_FormatDialog(text, false);
    } else {
      abort = Error_FormatDialog(text, true);
    }
  }
  const HostHooks& host = Host_Hooks();
  if (host.clearInput) host.clearInput();
  RValue_SetString(&state.lastText, text);
  if (!state.suppressed) OutputConsole->Output("ERROR!!! :: %s\n", text);
  state.shown = true;
  if (abort) {
    state.endingByError = true;
    if (host.endGameByError) host.endGameByError();
  }
}
