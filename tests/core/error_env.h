#pragma once
// Puts the error reporter in the state of a running game (game data loaded,
// no dialogs) for one test, and restores it afterwards.
#include "core/error.h"
#include "core/error_context.h"
#include "core/runtime_memory.h"

class ErrorEnv {
 public:
  ErrorEnv() {
    Error_Context().gameDataLoaded = [] { return true; };
    Error_Context().headless = true;
  }
  ~ErrorEnv() {
    Error_Context() = ErrorContext{};
    ErrorState& s = Error_State();
    s.suppressed = s.occurred = s.shown = s.endingByError = false;
    s.lastText = RValue();
    Runtime_Free(s.dialogText);
    s.dialogText = nullptr;
  }
  ErrorEnv(const ErrorEnv&) = delete;
  ErrorEnv& operator=(const ErrorEnv&) = delete;
};

// The message of a thrown error when no object model builds the struct: the
// long message as a string.
inline std::string ThrownText(const KKTQLException& e) {
  return e.value.Text();
}
