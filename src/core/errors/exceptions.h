#pragma once
// Script exceptions: throw, try, catch and finally for compiled scripts and
// byte code, the exception state the interpreter shares, and the
// unhandled-exception handler.
//
// A thrown value travels through compiled code as a native KKTQLException
// (core/errors/error.h). Through byte code it is the pending exception, which the
// dispatcher hands to the nearest interpreter try record.
#include <cstdint>
#include <utility>

#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/values/value.h"

// One active try block of an interpreter frame (the frame points at the
// newest; each points at the enclosing one).
struct VMTryRecord {
  VMTryRecord* previous;
  KKObjectBase* self;
  KKObjectBase* other;
  int32_t stackOffset;  // the hook call's arguments within the stack block, plus 32
  int32_t catchTarget;  // -1: none
  int32_t finallyTarget;
  int32_t argc;
  int32_t argsOffset;
  int32_t rootDepth;  // barrier-target stack depth minus 1
};

struct ExceptionState {
  RValue pendingException;
  bool exceptionPending = false;
  bool unwinding = false;  // a handler was found: interpreter loops transfer to it
  void* handlerContext = nullptr;
  void* handlerStack = nullptr;
  int32_t handlerArgc = 0;
  void* handlerArgs = nullptr;
  int32_t handlerRootDepth = 0;
  RValue unhandledHandler;   // "exception_unhandled_handler"
  bool quietErrors = false;  // interpreter errors stop the running code instead of raising
};
ExceptionState& Exception_State();

// What the exceptions ask of the interpreter (core/vm/frames/vm_try.cpp). Step 2
// of the dispatch: unwinds interpreter frames to the nearest try record with
// a catch or finally target and activates it (filling the handler fields of
// the state); false when no context has one.
bool VM_ActivateNearestHandler();
// "@@try_hook@@" and "@@try_unhook@@" on the current interpreter frame.
void VM_TryHook(KKObjectBase* self, KKObjectBase* other, int32_t catchTarget, int32_t finallyTarget);
void VM_TryUnhook();
// Stops an interpreter context (code position to its end, depth 0).
void VM_StopContext(void* context);

// Byte-code throwing.
void VM_ThrowValue(const RValue* value);
void VM_DispatchException();
bool VM_HasActiveTry();
[[gnu::format(printf, 2, 3)]] void VM_Error(void* context, const char* format, ...);
// Builds a "ReferenceError" Error object and throws it.
void JS_ThrowReferenceError(const char* message);
// The memory manager's out-of-memory callback.
void OutOfMemory_Report(const char* text);

// The last-chance handler: the script's handler, or the error dialog; then
// it asks for the end of the process with the exit code (Runner_RequestEnd:
// the frame loop ends the run once the frame is done).
void UnhandledException_Handle(const RValue* thrown);

// ---- Compiled scripts ------------------------------------------------------
//
//   RValue e;
//   Script_TryCatch([&] { ... }, e, [&] { ... uses e ... });
//   Script_TryCatchFinally([&] { ... }, e, [&] { ... }, [&] { ... });
//   Script_TryFinally([&] { ... }, [&] { ... });
//   Script_Throw(value);

// The barrier-target stack as it was when a try block was entered; the catch
// handler puts it back (frames the exception left may have pushed entries).
class ScriptTryState {
 public:
  ScriptTryState();
  ~ScriptTryState();
  ScriptTryState(const ScriptTryState&) = delete;
  ScriptTryState& operator=(const ScriptTryState&) = delete;
  void Restore();

 private:
  int32_t depth_;
  KKObjectBase** entries_;
};

// Throws value as a script exception.
[[noreturn]] void Script_Throw(const RValue& value);
// The catch variable receives a counted copy of the thrown value.
void Script_CatchValue(RValue& caught, const KKTQLException& e);

template <typename Body, typename Catch>
void Script_TryCatch(Body&& body, RValue& caught, Catch&& handler) {
  ScriptTryState state;
  try {
    std::forward<Body>(body)();
    return;
  } catch (const KKTQLException& e) {
    state.Restore();
    Script_CatchValue(caught, e);
  }
  std::forward<Catch>(handler)();
}

// The finally block runs on every way out; an exception that the block does
// not catch passes on after it.
template <typename Body, typename Finally>
void Script_TryFinally(Body&& body, Finally&& finally) {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    std::forward<Finally>(finally)();
    throw;
  }
  std::forward<Finally>(finally)();
}

template <typename Body, typename Catch, typename Finally>
void Script_TryCatchFinally(Body&& body, RValue& caught, Catch&& handler, Finally&& finally) {
  Script_TryFinally([&] { Script_TryCatch(std::forward<Body>(body), caught, std::forward<Catch>(handler)); },
                    std::forward<Finally>(finally));
}

// ---- Internal builtins -----------------------------------------------------

// Registers "@@NewTQLObject@@" ... "@@CopyStatic@@" in their fixed order.
void InternalBuiltins_Register();
