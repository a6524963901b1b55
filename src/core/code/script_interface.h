#pragma once
// The contract between compiled scripts and the runtime: the compiled
// function signature, the stack-trace frame, argument copies, with
// statements, builtin and method calls, and method and struct creation.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/values/value.h"

// Every compiled script, object event and room creation code.
using TQL_CompiledFunction = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc,
                                         RValue** args);

// ---- Stack trace ----------------------------------------------------------

// Invariant: the head is the innermost running compiled function's frame;
// each function pops its own frame on return and on unwinding, so the head is
// null whenever no compiled code runs.
struct StackTraceFrame {
  StackTraceFrame* prev;
  const char* name;
  int32_t line;
};
extern StackTraceFrame* g_StackTraceHead;

inline StackTraceFrame* StackTraceFrame_Push(StackTraceFrame* frame, const char* name, int32_t line) {
  frame->prev = g_StackTraceHead;
  frame->name = name;
  frame->line = line;
  g_StackTraceHead = frame;
  return frame;
}
inline void StackTraceFrame_Pop(StackTraceFrame* frame) {
  g_StackTraceHead = frame->prev;
}

// A compiled function's frame for its whole body; pops on every exit.
class ScriptFrame {
 public:
  explicit ScriptFrame(const char* name) { StackTraceFrame_Push(&frame_, name, 0); }
  ~ScriptFrame() { StackTraceFrame_Pop(&frame_); }
  ScriptFrame(const ScriptFrame&) = delete;
  ScriptFrame& operator=(const ScriptFrame&) = delete;
  void Line(int32_t line) { frame_.line = line; }

 private:
  StackTraceFrame frame_;
};

// ---- Arguments ------------------------------------------------------------

// Argument i of a compiled function: the shared undefined value when the
// caller passed fewer.
inline const RValue& Script_Arg(int argc, RValue** args, int i) {
  return i < argc ? *args[i] : RValue_Undefined;
}

// A compiled function's own, writable copy of its arguments. One block holds
// count pointers followed by count values; slot i points at value i.
struct ScriptArgs {
  int32_t count = 0;
  RValue** slots = nullptr;
};
// count = max(argc, declared); counted copies of the passed values, the rest undefined.
void ScriptArgs_Construct(ScriptArgs* args, int argc, int declared, RValue** argv);
void ScriptArgs_Destroy(ScriptArgs* args);

class ScriptArgsCopy {
 public:
  ScriptArgsCopy(int argc, int declared, RValue** argv) {
    ScriptArgs_Construct(&args_, argc, declared, argv);
  }
  ~ScriptArgsCopy() { ScriptArgs_Destroy(&args_); }
  ScriptArgsCopy(const ScriptArgsCopy&) = delete;
  ScriptArgsCopy& operator=(const ScriptArgsCopy&) = delete;
  RValue& operator[](int i) { return *args_.slots[i]; }
  int Count() const { return args_.count; }
  RValue** Slots() { return args_.slots; }

 private:
  ScriptArgs args_;
};

// ---- With statements ------------------------------------------------------

struct WithIterator {
  KKObjectBase* savedSelf = nullptr;
  KKObjectBase* savedOther = nullptr;
  KKObjectBase** list = nullptr;    // element 0 is a null end mark
  KKObjectBase** cursor = nullptr;  // one past the next target
};

// Returns the number of targets; the body runs only when it is above 0.
int32_t WithIterator_Begin(WithIterator* it, CInstance** selfRef, CInstance** otherRef, const RValue* target);
// Next target (from the last to the first); false at the end.
bool WithIterator_Next(WithIterator* it, CInstance** selfRef);
void WithIterator_End(WithIterator* it, CInstance** selfRef, CInstance** otherRef);
void WithIterator_FreeList(WithIterator* it);

// A with statement: restores self and other and frees the list on every exit.
//   for (WithScope with(self, other, target); with.Next();) { ... }
class WithScope {
 public:
  WithScope(CInstance*& self, CInstance*& other, const RValue& target) : self_(self), other_(other) {
    remaining_ = WithIterator_Begin(&it_, &self_, &other_, &target);
  }
  ~WithScope() { WithIterator_End(&it_, &self_, &other_); }
  WithScope(const WithScope&) = delete;
  WithScope& operator=(const WithScope&) = delete;
  // True once for each target, with self set to it.
  bool Next() {
    if (first_) {
      first_ = false;
      return remaining_ > 0;
    }
    return remaining_ > 0 && WithIterator_Next(&it_, &self_);
  }

 private:
  WithIterator it_;
  CInstance*& self_;
  CInstance*& other_;
  int32_t remaining_ = 0;
  bool first_ = true;
};

// ---- Calls ----------------------------------------------------------------

// Calls builtin index with bitwise copies of the argument values; result is
// released and undefined before the builtin runs.
RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int index, RValue** args);
// Calls a method value, or a number or script ref naming a builtin or script.
RValue& Method_Call(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& method,
                    RValue** args);

// The body shared by every empty event and the builtins that do nothing here.
RValue& TQL_EmptyEvent(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
void TQL_EmptyBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// ---- Objects --------------------------------------------------------------

// The static-variable object of a script id; null below 100000. Answers
// are kept until the script table is freed.
KKObjectBase* Script_GetStaticObject(int32_t scriptId);
void Script_ClearStaticObjectCache();
// These overwrite out without releasing it: pass a value holding no reference.
void Method_Create(RValue* out, TQL_CompiledFunction function, KKObjectBase* boundSelf);
void RValue_NewStruct(RValue* out);
void RValue_NewMethodObject(RValue* out);
