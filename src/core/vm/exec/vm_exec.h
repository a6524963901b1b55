#pragma once
// The byte-code interpreter: running a code object's byte code, byte-code
// calls and returns, runtime errors, and the process-wide interpreter state.
#include <cstdint>
#include <vector>

#include "core/errors/exceptions.h"
#include "core/values/value.h"
#include "core/vm/exec/vm_buffer.h"
#include "core/vm/frames/vm_stack.h"

struct KKObjectBase;

// Code flag bits (the top 3 bits of a CODE entry's argument word).
constexpr int32_t VM_CODE_FLAG_KEEP_LOCALS = 2;  // a method call's locals object stays the caller's
constexpr int32_t VM_CODE_FLAG_NO_LOCALS = 4;    // the code needs no locals object

// The byte-code side of a code object: what the interpreter reads of it.
// The code object of a byte-code entry holds one of these.
struct VMCode {
  const char* name = nullptr;
  VMBuffer* buffer = nullptr;     // null for compiled code
  VMBuffer* debugInfo = nullptr;  // position table, or null
  const char* sourceText = nullptr;
  int32_t startOffset = 0;  // where this code starts in its (shared) block
  // The start's instruction number once a call found the start valid and the
  // dispatch tables made (neither changes afterwards); -1 before.
  int32_t entryIndex = -1;
  int32_t argCount = 0;  // declared argument count
  int32_t flags = 0;     // VM_CODE_FLAG_*
  bool constructor = false;
  int32_t localsCount = 0;
  KKObjectBase* staticObject = nullptr;  // created on first use
  // Where the owning code object keeps its static object (null: the field
  // above is the code's own).
  KKObjectBase** staticObjectSlot = nullptr;
};

// Fills code from a CODE entry's fields; the buffer is made over the block.
void VMCode_Init(VMCode* code, const char* name, const uint8_t* block, int32_t blockSize, int32_t startOffset,
                 int32_t localsCount, int32_t argumentWord);
void VMCode_Free(VMCode* code);
// Points code at a buffer its code object owns (VMCode_Free is not called).
void VMCode_Bind(VMCode* code, const char* name, VMBuffer* buffer, int32_t argumentWord, bool constructor,
                 KKObjectBase** staticObjectSlot);

// The current argument block that argument0 ... argument15, argument_count
// and the argument instructions read: the innermost running context's own
// (its frames' calls and returns keep it, with no copy), a compiled
// script's while one runs, else one of the process's.
extern constinit ScriptArgumentBlock* g_scriptArguments;
inline ScriptArgumentBlock& Script_CurrentArguments() {
  return *g_scriptArguments;
}
// Makes block the current one; returns the one it replaces, which the
// caller makes current again on every way out.
inline ScriptArgumentBlock* Script_UseArguments(ScriptArgumentBlock* block) {
  ScriptArgumentBlock* replaced = g_scriptArguments;
  g_scriptArguments = block;
  return replaced;
}
using VMArguments = ScriptArgumentBlock;
inline VMArguments& VM_CurrentArguments() {
  return Script_CurrentArguments();
}

// Process-wide state of the interpreter (main thread only).
struct VMState {
  VMExecContext* innermost = nullptr;
  bool trace = false;        // "-trace"; set through VM_SetTrace
  bool dump = false;         // no setting turns it on
  bool errorRaised = false;  // set by every VM_Error, read and cleared by its readers
  bool badRefsTolerated = false;
  uint32_t branchCounter = 0;
  int32_t maxLocals = 0;   // the variable table's largest local count
  int32_t nesting = 0;     // VM_Execute runs nested on the native stack
  int32_t totalDepth = 0;  // byte-code frames over all contexts
  // Depth guard: past these a run reports a script error instead of letting
  // the native stack or the stack block grow without end.
  int32_t maxNesting = 256;
  int32_t maxTotalDepth = 20000;  // set through VM_SetMaxTotalDepth
  // maxTotalDepth, or 0 while tracing: a call's one test compares the depth
  // with this alone, and below it neither the guard nor a trace line is due.
  int32_t plainCallDepth = 20000;
  // The arguments of the builtin being called from byte code (the try hook
  // places its record by them).
  const RValue* builtinArgs = nullptr;
  // The arguments of the builtin call an exception last left (an unwinding
  // error finds the throwing frame's stack by them).
  const RValue* thrownArgs = nullptr;
};
extern VMState g_VMState;
inline VMState& VM_GetState() {
  return g_VMState;
}

inline void VM_UpdatePlainCallDepth() {
  g_VMState.plainCallDepth = g_VMState.trace ? 0 : g_VMState.maxTotalDepth;
}
inline void VM_SetTrace(bool on) {
  g_VMState.trace = on;
  VM_UpdatePlainCallDepth();
}
inline void VM_SetMaxTotalDepth(int32_t depth) {
  g_VMState.maxTotalDepth = depth;
  VM_UpdatePlainCallDepth();
}

// What the interpreter reads of the rest of the runtime (vm_runtime.cpp).
// The byte-code side of script index (id - 100000), and of a method value's
// script; null when there is none.
VMCode* VM_ScriptCode(int32_t scriptIndex);
VMCode* VM_MethodCode(KKObjectBase* method);
// Moves on (VM_CodeLookupChanged) whenever the answer of VM_ScriptCode or
// VM_MethodCode can change: a script table, script or code object made,
// changed or freed. Call records keep the last answer with the generation
// it was given at, so every such change calls VM_CodeLookupChanged. Never 0
// (a cleared cache).
extern constinit uint32_t g_VMCodeGeneration;
inline uint32_t VM_CodeGeneration() {
  return g_VMCodeGeneration;
}
inline void VM_CodeLookupChanged() {
  if (++g_VMCodeGeneration == 0) g_VMCodeGeneration = 1;
}
// A builtin variable written from byte code (false after a report or for a
// read-only or unknown id).
bool VM_SetBuiltinVariable(KKObjectBase* self, int32_t id, int32_t index, const RValue* value);
// The self of the innermost running context, and the static object of the
// code it runs (read, never made); null when none.
KKObjectBase* VM_ContextSelf();
KKObjectBase* VM_ContextStaticObject();
// Runs a code object's byte code (Code_Execute's road) with argc values.
struct CCode;
void VM_RunCode(CCode* code, CInstance* self, CInstance* other, RValue* result, RValue* args, int32_t argc);
// Runs a byte-code method with argc values, already extended to its
// declared count: a locals object whose enclosing scope is the method's.
struct CScriptRef;
void VM_RunMethod(KKObjectBase* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                  RValue* args);

// The byte-code frame being interpreted, for an error's texts: the innermost
// running context's code at its current instruction, with its line, the
// line's text and the name the debug data gives it when the code has debug
// data; null when no byte code runs. Overwritten by the next call.
struct ErrorByteCodeFrame;
const ErrorByteCodeFrame* VM_ErrorFrame();

// The game data's string table that string constants index (handed over by
// the loader, which keeps the texts); null for an index with no entry.
struct VMStringTable {
  const char* const* texts = nullptr;
  int32_t count = 0;
};
extern constinit VMStringTable g_VMGameStrings;
inline void VM_SetGameStrings(const char* const* texts, int32_t count) {
  g_VMGameStrings = {texts, count};
}
inline const char* VM_GameString(int32_t index) {
  const VMStringTable& t = g_VMGameStrings;
  return index >= 0 && index < t.count ? t.texts[index] : nullptr;
}

// Runs code's byte code with self and other; argc values of args are moved
// in bit for bit and moved back when the run ends. The value left on top of
// the stack is moved into result.
void VM_Execute(VMCode* code, KKObjectBase* self, KKObjectBase* other, RValue* result, KKObjectBase* locals,
                int32_t argc, RValue* args);
void VM_ExecLoop(VMExecContext* ctx, RValue* result);
// The loop used while the debugger is attached and for debugger programs:
// every word goes to the handler its opcode numbers.
void VM_ExecLoopDebug(VMExecContext* ctx, RValue* result, bool releaseLocals);

// Runs a debugger program (a watch expression or a breakpoint condition) in
// a context of its own: a 16 KB stack, the name "watch", errors quiet.
// result receives the value left on top; false when an error stopped it.
// locals: the local-variable object of the frame being debugged, which the
// program reads and keeps; null gives it a new one of its own. A program
// (with the scripts it calls) stops after kVMProgramStepBudget instructions.
constexpr int32_t kVMWatchStackSize = 16384;
constexpr int64_t kVMProgramStepBudget = 1000000;
bool VM_EvaluateProgram(VMBuffer* program, KKObjectBase* self, KKObjectBase* other, RValue* result,
                        KKObjectBase* locals = nullptr);
// Enters a byte-code script from byte code: the argc values on top of sp are
// its arguments. Returns the new stack pointer.
uint8_t* VM_CallScript(VMCode* script, int32_t argc, uint8_t* sp, VMExecContext* ctx, KKObjectBase* locals);
// Leaves the innermost frame; returns the address just above the popped
// frame's argument area.
uint8_t* VM_PopFrame(uint8_t* sp, VMExecContext* ctx);

// The code's static-variable object, created on first use.
KKObjectBase* VMCode_StaticObject(VMCode* code);
// A new locals object of count slots.
KKObjectBase* VM_NewLocals(int32_t count);
void VM_FreeLocals(KKObjectBase* locals);

// Whether code's start offset names an instruction of its buffer (the
// buffer's dispatch tables prepared).
inline bool VMCode_StartIsValid(const VMCode* code) {
  const int32_t start = code->startOffset;
  return start >= 0 && start < code->buffer->size && (start & 3) == 0 &&
         code->buffer->instructionIndex[start / 4] >= 0;
}

// The name of the code a context runs, for messages ("" for none).
inline const char* VM_ContextName(const VMExecContext* ctx) {
  return ctx->code && ctx->code->name ? ctx->code->name : "";
}

// Sets the context's next instruction: pc and nextIndex.
inline void VM_Jump(VMExecContext* ctx, int32_t pc) {
  ctx->pc = pc;
  ctx->nextIndex = ctx->buffer->instructionIndex[pc / 4];
}

// Continues a byte-code catch or finally block in ctx, whose pc the
// unwinder has set: the thrown value goes on top of the handler's stack.
uint8_t* VM_ResumeCatch(VMExecContext* ctx);

// A string or value an unwinding error leaves on a context's stack: its
// distance from the block's end (growth keeps distances) and its kind
// (kVMStackKindString or kVMStackKindValue).
struct VMUnwoundEntry {
  VMExecContext* ctx;
  int32_t distance;
  uint8_t kind;
};
// Adds to out the strings and values that the context's current frame holds
// between top and limit (null: its record, the whole frame). top: the
// address just above the arguments of the script call the frame stopped
// at; null for the innermost frame of the context, stopped at the builtin
// call at ctx->currentPc. Adds nothing when the frame stopped elsewhere or
// the walk of its code cannot tell its stack (see vm_unwind.cpp).
void VM_CollectFrameRelease(VMExecContext* ctx, const uint8_t* top, const uint8_t* limit,
                            std::vector<VMUnwoundEntry>* out);
void VM_ReleaseUnwound(const std::vector<VMUnwoundEntry>& entries);
// Keeps entries until VM_ReleaseDeferred of their context: the handler
// search runs while builtins of the frames it pops may still be running.
void VM_DeferUnwound(const std::vector<VMUnwoundEntry>& entries);
// Entries kept (every run's end asks; almost always none).
extern constinit int32_t g_VMDeferredUnwound;
void VM_ReleaseDeferredEntries(VMExecContext* ctx);
inline void VM_ReleaseDeferred(VMExecContext* ctx) {
  if (g_VMDeferredUnwound > 0) [[unlikely]]
    VM_ReleaseDeferredEntries(ctx);
}
// An exception no byte-code try takes leaves the context: releases what each
// frame held on its stack and pops the frames down to the outermost one.
void VM_ReleaseThrownFrames(VMExecContext* ctx);

// Frees a frame's try records (a popped frame owns them).
void VM_FreeTryRecords(VMFrameRecord* frame);

// Registers debug_get_callstack.
void VM_RegisterBuiltins();

// The last-resort guard: a handler on an alternate signal stack that ends
// the process with a fixed message on a native stack overflow during a run.
void VM_InstallOverflowGuard();
// Ends the process as above when a fault at the address is a native stack
// overflow during a run; returns otherwise. Other fault handlers call it
// first, whichever of them was installed last. Async-signal-safe.
void VM_CheckNativeStackOverflow(const void* faultAddress);
