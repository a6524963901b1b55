#pragma once
// Uncaught script errors as the last-chance handler (UnhandledException_Handle)
// sees them: while one of these lives, a script handler of the test's
// counts them, calling `seen` with the thrown value first when given, and the handler's end of the
// game is held back: the test goes on as a runner that reports and goes on
// (the interpreter's errors raise again after each).
#include "core/errors/exceptions.h"
#include "core/objects/method_value.h"

class UnhandledErrors {
 public:
  using Seen = void (*)(const RValue& thrown);
  explicit UnhandledErrors(Seen seen = nullptr) : savedExit_(UnhandledException_ExitHook()) {
    SeenBy() = seen;
    Count() = 0;
    Method_CreateValue(&Exception_State().unhandledHandler, Handler, nullptr);
    UnhandledException_ExitHook() = [](int32_t) { Exception_State().quietErrors = false; };
  }
  ~UnhandledErrors() {
    ExceptionState& s = Exception_State();
    s.unhandledHandler = RValue();
    s.quietErrors = false;
    UnhandledException_ExitHook() = savedExit_;
    SeenBy() = nullptr;
  }
  UnhandledErrors(const UnhandledErrors&) = delete;
  UnhandledErrors& operator=(const UnhandledErrors&) = delete;

  static int& Count() {
    static int count = 0;
    return count;
  }

 private:
  static Seen& SeenBy() {
    static Seen seen = nullptr;
    return seen;
  }
  static RValue& Handler(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    if (SeenBy() && argc > 0) SeenBy()(*args[0]);
    ++Count();
    return result;
  }

  ProcessExitFn savedExit_;
};
