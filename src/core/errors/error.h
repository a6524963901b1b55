#pragma once
// Runtime errors: the one way to raise them, the exception that carries them,
// and the error display.
#include "core/values/value.h"

// The native exception that carries a thrown script value: the exception
// struct that Error_Report builds, or whatever a script's throw passed.
// Deliberately not a std::exception, so that no generic handler swallows it.
class KKTQLException {
 public:
  KKTQLException() = default;
  explicit KKTQLException(const RValue& thrown) : value(thrown) {}

  RValue value;
};

// The runtime error entry: formats the message (cut at 1024 bytes) and
// raises it as a KKTQLException. Returns normally when errors are suppressed
// (only the error-occurred flag is set), when it shows the error instead of
// raising, and off the main thread, where the error is logged.
[[gnu::format(printf, 1, 2)]] void Error_Report(const char* format, ...);
// Reports a finished text as the whole message (never as a format).
void Error_ReportText(const char* text);

// Builds the error message for text and raises it, or shows it when noThrow
// is set or no game data is loaded yet.
void Error_RaiseException(const char* text, bool abort, bool noThrow);
// Shows an error without raising: dialog, "ERROR!!! :: " line, game end on abort.
void Error_Show(const char* text, bool abort);
// Lays out the dialog text and runs the dialog; true when the user chose Abort.
bool Error_FormatDialog(const char* text, bool mayIgnore);
// Runs the modal error dialog on the dialog state; returns its result.
int ErrorDialog_Show();

// Results of ErrorDialog_Show.
constexpr int ERROR_DIALOG_IGNORE = 0;
constexpr int ERROR_DIALOG_ABORT = 3;

// Process-wide error state (main thread).
struct ErrorState {
  bool suppressed = false;     // errors only set `occurred`
  bool occurred = false;       // a suppressed error happened
  bool shown = false;          // error_occurred
  bool endingByError = false;  // an error ends the game; nothing more is shown
  RValue lastText;             // error_last
  // Dialog state.
  char* dialogText = nullptr;
  bool dialogMayIgnore = false;
};
ErrorState& Error_State();

// Scoped suppression of runtime errors (is_nan, the unhandled-error handler,
// debugger evaluation).
class ErrorSuppressGuard {
 public:
  ErrorSuppressGuard() : saved_(Error_State().suppressed) { Error_State().suppressed = true; }
  ~ErrorSuppressGuard() { Error_State().suppressed = saved_; }
  ErrorSuppressGuard(const ErrorSuppressGuard&) = delete;
  ErrorSuppressGuard& operator=(const ErrorSuppressGuard&) = delete;

 private:
  bool saved_;
};

// Builds the "KKTQLException" struct value for a raised error.
void Error_CreateExceptionStruct(RValue* out, KKObjectBase* self, KKObjectBase* other, const char* message,
                                 const char* longMessage, const char* script, int line, char** stackTexts,
                                 int stackCount);
