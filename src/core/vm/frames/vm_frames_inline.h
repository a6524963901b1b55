#pragma once
// A byte-code call and a frame pop (VM_CallScript, VM_PopFrame), inline for
// the interpreter loop, which makes them without a call of their own.
#include <cstring>

#include "core/code/builtin_table.h"
#include "core/objects/array.h"
#include "core/vm/exec/vm_exec.h"

// How a frame is entered or left: by a handler (the context's pc and
// nextIndex are the position: the return position on entry, the callee's
// start after it, the caller's after the return), or in place by the plain
// loop, which keeps the position in its registers and has made sure of
// kVMCallRoom above the reserve for an entry: the context's pc and
// nextIndex are then written by whatever next needs them (a handler's view,
// the growth, the messages, the end of the code).
enum class VMEntry : uint8_t { kHandler, kInPlace };

namespace vm_frames {

// Points the context at code's byte code (buffer prepared by the caller).
inline void SwitchToCode(VMExecContext* __restrict ctx, VMCode* code, VMBuffer* buffer) {
  ctx->code = code;
  ctx->buffer = buffer;
}

// The instruction number at pc (a valid instruction start).
inline int32_t IndexAt(const int32_t* index, int32_t pc) {
  return index[static_cast<uint32_t>(pc) >> 2];
}

// Pads the arguments on top of sp to the declared count: the passed values
// move down, the missing ones (above them) become undefined.
inline uint8_t* PadArguments(uint8_t* sp, int32_t argc, int32_t declared) {
  if (argc >= declared) return sp;
  const int32_t missing = declared - argc;
  uint8_t* moved = sp - 16 * missing;
  std::memmove(moved, sp, static_cast<size_t>(16) * argc);
  auto* slots = reinterpret_cast<RValue*>(moved);
  for (int32_t i = argc; i < declared; ++i) RValue_ConstructUndefined(&slots[i]);
  return moved;
}

inline void WriteFrameRecord(VMFrameRecord* __restrict record, const VMExecContext* __restrict ctx,
                             int32_t returnPc, int32_t returnIndex) {
  record->marker = kVMFrameMarker;
  record->returnPc = returnPc;
  record->returnIndex = returnIndex;
  record->callerArgCount = ctx->arguments.count;
  // A running context always has a frame (its outermost record at least).
  record->callerFrame = ctx->frame;
  record->callerLocalsGiven = ctx->localsGiven;
  record->callerArgs = ctx->arguments.values;
  record->callerSelf = ctx->self;
  record->callerOther = ctx->other;
  record->callerCode = ctx->code;
  record->tryInfo = nullptr;
  record->callerLocals = ctx->locals;
}

// Called when the call's one test does not pass: reports a call that cannot
// go ahead (the stack unchanged, returned), runs one of a script without
// byte code (compiled: its arguments are released, the call gives
// undefined; the new top returned), or readies what a valid one still lacks
// (dispatch tables, the start's instruction number, the trace line) and
// returns null.
[[gnu::cold]] uint8_t* RefuseCall(VMCode* script, int32_t argc, uint8_t* sp, VMExecContext* ctx);

}  // namespace vm_frames

// The one test of a call's common case: a script whose start an earlier
// call found valid (its byte code present, the tables made), the depth
// within bounds and no trace line due (one compare: VMState::plainCallDepth
// folds both in). Anything else goes through RefuseCall.
inline bool VM_CallIsPlain(const VMCode* script) {
  const VMState& state = VM_GetState();
  return script && script->entryIndex >= 0 && state.totalDepth < state.plainCallDepth;
}

namespace vm_frames {

// Enters script, whose call passed VM_CallIsPlain (or RefuseCall's
// readying): the frame record goes below the argc values on top of sp,
// padded to the declared count. Returns the callee's stack pointer (its
// record). calleeSelf: the self the script runs with (a method call's own);
// the context's self becomes it once the record holds the caller's.
// returnPc: where the caller goes on (an instruction start of its code);
// an entry in place gives its number too, which the loop knows.
template <VMEntry kEntry = VMEntry::kHandler>
[[gnu::always_inline]] inline uint8_t* EnterFrame(VMCode* script, int32_t argc, uint8_t* sp,
                                                  VMExecContext* ctx, KKObjectBase* locals,
                                                  KKObjectBase* calleeSelf, int32_t returnPc,
                                                  int32_t returnIndex = -1) {
  if (kEntry == VMEntry::kHandler) returnIndex = IndexAt(ctx->buffer->instructionIndex, returnPc);
  VMBuffer* buffer = script->buffer;
  // Room for the padding and the record, above the reserve the loop keeps
  // (a call in place without padding has it already).
  const int32_t declared = script->argCount;
  const int32_t missing = declared > argc ? declared - argc : 0;
  if (kEntry == VMEntry::kHandler || missing) [[unlikely]] {
    const int64_t room = 16 * int64_t{missing} + kVMCallRoom + kVMStackReserve;
    while (sp - ctx->stackBlock < room) [[unlikely]] sp = VM_GrowStack(sp, ctx);
    if (missing) [[unlikely]]
      sp = PadArguments(sp, argc, declared);
  }
  const int32_t count = argc + missing;
  auto* record = reinterpret_cast<VMFrameRecord*>(sp) - 1;
  WriteFrameRecord(record, ctx, returnPc, returnIndex);
  ctx->self = calleeSelf;

  SwitchToCode(ctx, script, buffer);
  if (kEntry == VMEntry::kHandler) {
    ctx->pc = script->startOffset;
    ctx->nextIndex = script->entryIndex;
  }
  ctx->frame = record;
  auto* args = reinterpret_cast<RValue*>(sp);
  // The current argument block (the context's own).
  ctx->arguments = {args, count};
  KKObjectBase* self = calleeSelf;
  // The saved prototype is written, and read back by the return, only for
  // a constructor's frame.
  if (script->constructor) [[unlikely]] {
    record->savedPrototype = self ? self->prototype : nullptr;
    if (self) self->prototype = VMCode_StaticObject(script);
  }
  Array_CurrentOwner() = self;
  if (script->flags & VM_CODE_FLAG_NO_LOCALS) {
    ctx->locals = nullptr;
    ctx->localsGiven = 1;
  } else if (locals) {
    ctx->locals = locals;
    ctx->localsGiven = 1;
  } else {
    ctx->locals = VM_NewLocals(script->localsCount);
    ctx->localsGiven = 0;
  }
  ++VM_GetState().totalDepth;
  return reinterpret_cast<uint8_t*>(record);
}

}  // namespace vm_frames

// calleeSelf: as for vm_frames::EnterFrame.
inline uint8_t* VM_CallScriptInline(VMCode* script, int32_t argc, uint8_t* sp, VMExecContext* ctx,
                                    KKObjectBase* locals, KKObjectBase* calleeSelf) {
  if (!VM_CallIsPlain(script)) [[unlikely]] {
    uint8_t* refused = vm_frames::RefuseCall(script, argc, sp, ctx);
    if (refused) return refused;
  }
  return vm_frames::EnterFrame(script, argc, sp, ctx, locals, calleeSelf, ctx->pc);
}

inline uint8_t* VM_CallScriptInline(VMCode* script, int32_t argc, uint8_t* sp, VMExecContext* ctx,
                                    KKObjectBase* locals) {
  return VM_CallScriptInline(script, argc, sp, ctx, locals, ctx->self);
}

// What a nested frame's pop does with the last argument slot: clears it as
// the others, only releases it (the caller writes the call's result there
// at once), or keeps it (it already holds the result: a value that holds no
// count, returned from that very slot).
enum class VMLastArgument : uint8_t { kClear, kRelease, kKeep };

// What the plain loop takes over from a pop made in place: the caller's
// buffer (the context's), the number of its next instruction and its
// locals object.
struct VMCallerView {
  VMBuffer* buffer;
  int32_t index;
  KKObjectBase* locals;
};

// Leaves a frame that is not the context's outermost (its record has a
// caller); returns the address just above its argument area. kInPlace: the
// plain loop goes on at the view's position, and the context's pc and
// nextIndex are left for whatever next needs them (as after EnterFrame's
// entry in place).
template <VMLastArgument kLast, VMEntry kExit = VMEntry::kHandler>
[[gnu::always_inline]] inline uint8_t* VM_PopNestedFrameInline(VMExecContext* ctx, VMCallerView* view) {
  const VMFrameRecord* record = ctx->frame;
  --VM_GetState().totalDepth;
  VMCode* callerCode = record->callerCode;
  KKObjectBase* self = ctx->self;
  // A nested frame always runs code (the one EnterFrame was given).
  if (ctx->code->constructor && self) [[unlikely]]
    self->prototype = record->savedPrototype;

  RValue* calleeArgs = ctx->arguments.values;
  const int32_t calleeCount = ctx->arguments.count;
  if (ctx->localsGiven == 0 && ctx->locals) VM_FreeLocals(ctx->locals);
  self = record->callerSelf;
  const int32_t pc = record->returnPc;
  VMBuffer* buffer = callerCode->buffer;
  KKObjectBase* locals = record->callerLocals;
  ctx->self = self;
  ctx->other = record->callerOther;
  ctx->code = callerCode;
  if (kExit == VMEntry::kHandler) ctx->pc = pc;
  ctx->buffer = buffer;
  ctx->frame = record->callerFrame;
  ctx->locals = locals;
  ctx->localsGiven = record->callerLocalsGiven;
  if (!buffer->handlers) VMBuffer::PrepareDispatch(buffer);
  const int32_t next = record->returnIndex;
  if (kExit == VMEntry::kHandler) ctx->nextIndex = next;

  if (record->tryInfo) VM_FreeTryRecords(const_cast<VMFrameRecord*>(record));
  const int32_t cleared = kLast != VMLastArgument::kClear && calleeCount > 0 ? calleeCount - 1 : calleeCount;
  for (int32_t i = 0; i < cleared; ++i) RValue_AssignUndefined(&calleeArgs[i]);
  if (kLast == VMLastArgument::kRelease && cleared < calleeCount) RValue_Release(&calleeArgs[cleared]);

  ctx->arguments = {record->callerArgs, record->callerArgCount};
  Array_CurrentOwner() = self;
  *view = {buffer, next, locals};
  return reinterpret_cast<uint8_t*>(calleeArgs + calleeCount);
}

// kResultFollows: the caller writes the call's result into the slot just
// below the returned address at once (the last argument's), so that slot is
// only released.
template <bool kResultFollows = false>
[[gnu::always_inline]] inline uint8_t* VM_PopFrameInline(VMExecContext* ctx) {
  const VMFrameRecord* record = ctx->frame;
  if (!record->callerCode) {
    --VM_GetState().totalDepth;
    return reinterpret_cast<uint8_t*>(const_cast<VMFrameRecord*>(record) + 1);
  }
  VMCallerView view;
  return VM_PopNestedFrameInline < kResultFollows ? VMLastArgument::kRelease
                                                  : VMLastArgument::kClear > (ctx, &view);
}

// ret.v from a nested frame: the 16-byte value on top of sp becomes the
// call's result on the caller's stack. Returns the caller's stack pointer.
inline uint8_t* VM_ReturnFromFrame(uint8_t* sp, VMExecContext* ctx) {
  alignas(16) unsigned char value[sizeof(RValue)];
  VM_MoveValueBits(value, sp);
  uint8_t* top = VM_PopFrameInline<true>(ctx) - 16;
  VM_MoveValueBits(top, value);
  return top;
}

// call.i of script id (the script function ids' range) with n arguments.
inline uint8_t* VM_CallScriptById(int32_t id, int32_t n, uint8_t* sp, VMExecContext* ctx) {
  return VM_CallScriptInline(VM_ScriptCode(id - FUNCTION_ID_SCRIPT_BASE), n, sp, ctx, nullptr);
}
