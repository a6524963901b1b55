#pragma once
// Uncaught script errors as the last-chance handler (UnhandledException_Handle)
// sees them: while one of these lives, a script handler of the test's
// counts them, calling `seen` with the thrown value first when given. As in
// the runner, the handler asks for the end of the run (which no frame loop
// takes here) and the interpreter's later errors stop their code quietly;
// both are undone when this goes.
#include "core/errors/exceptions.h"
#include "core/errors/process_end.h"
#include "core/objects/method_value.h"

class UnhandledErrors {
 public:
  using Seen = void (*)(const RValue& thrown);
  explicit UnhandledErrors(Seen seen = nullptr) {
    SeenBy() = seen;
    Count() = 0;
    Method_CreateValue(&Exception_State().unhandledHandler, Handler, nullptr);
  }
  ~UnhandledErrors() {
    ExceptionState& s = Exception_State();
    s.unhandledHandler = RValue();
    s.quietErrors = false;
    Runner_ClearEndRequest();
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
};
