// Byte-code calls between byte-code scripts: pushing a frame record below
// the callee's arguments, and popping it again.
#include <cstring>

#include "core/array.h"
#include "core/console.h"
#include "core/error.h"
#include "core/vm_exec.h"

namespace {

// The process-wide current argument block and array owner, looked up once:
// calls and returns set them every time.
VMArguments& g_currentArguments = VM_CurrentArguments();
KKObjectBase*& g_arrayOwner = Array_CurrentOwner();

// Points the context at code's byte code (buffer prepared by the caller).
void SwitchToCode(VMExecContext* __restrict ctx, VMCode* code, VMBuffer* buffer) {
  ctx->code = code;
  ctx->buffer = buffer;
  ctx->codeBytes = buffer->code;
  ctx->codeSize = buffer->size;
  ctx->name = code->name;
  ctx->debugInfo = code->debugInfo;
  ctx->sourceText = code->sourceText;
  ctx->handlers = buffer->handlers;
  ctx->instructionIndex = buffer->instructionIndex;
  ctx->fast = buffer->fast;
}

// The instruction number at pc (a valid instruction start).
inline int32_t IndexAt(const int32_t* index, int32_t pc) {
  return index[static_cast<uint32_t>(pc) >> 2];
}

// Pads the arguments on top of sp to the declared count: the passed values
// move down, the missing ones (above them) become undefined.
uint8_t* PadArguments(uint8_t* sp, int32_t argc, int32_t declared) {
  if (argc >= declared) return sp;
  const int32_t missing = declared - argc;
  uint8_t* moved = sp - 16 * missing;
  std::memmove(moved, sp, static_cast<size_t>(16) * argc);
  auto* slots = reinterpret_cast<RValue*>(moved);
  for (int32_t i = argc; i < declared; ++i) RValue_ConstructUndefined(&slots[i]);
  return moved;
}

void WriteFrameRecord(VMFrameRecord* __restrict record, const VMExecContext* __restrict ctx) {
  record->marker = kVMFrameMarker;
  record->returnPc = ctx->pc;
  record->callerArgCount = ctx->argCount;
  record->callerFrame = ctx->frame ? VM_DistanceFromEnd(ctx, ctx->frame) : -1;
  record->callerLocalsGiven = ctx->localsGiven;
  record->callerArgs = VM_DistanceFromEnd(ctx, ctx->args);
  record->callerSelf = ctx->self;
  record->callerOther = ctx->other;
  record->callerCode = ctx->code;
  record->callerBuffer = ctx->buffer;
  record->callerDebugInfo = ctx->debugInfo;
  record->callerSourceText = ctx->sourceText;
  record->callerName = ctx->name;
  record->tryInfo = nullptr;
  record->callerLocals = ctx->locals;
  record->savedPrototype = ctx->self ? ctx->self->prototype : nullptr;
}

// A script with no byte code (compiled) cannot run from the interpreter: its
// arguments are released and the call gives undefined.
uint8_t* CallWithoutByteCode(uint8_t* sp, int32_t argc) {
  auto* slots = reinterpret_cast<RValue*>(sp);
  for (int32_t i = 0; i < argc; ++i) RValue_Release(&slots[i]);
  sp += 16 * argc - 16;
  RValue_ConstructUndefined(reinterpret_cast<RValue*>(sp));
  return sp;
}

}  // namespace

uint8_t* VM_CallScript(VMCode* script, int32_t argc, uint8_t* sp, VMExecContext* ctx, KKObjectBase* locals) {
  if (!script) {
    VM_Error(ctx, "call to non-existent script\n");
    return sp;
  }
  VMBuffer* buffer = script->buffer;
  if (!buffer || buffer->size <= 0) return CallWithoutByteCode(sp, argc);
  VMState& state = VM_GetState();
  if (state.totalDepth >= state.maxTotalDepth) {
    Error_Report("Stack overflow detected - %s", script->name ? script->name : "");
    return sp;
  }
  if (!buffer->handlers) VMBuffer::PrepareDispatch(buffer);
  if (!VMCode_StartIsValid(script)) {
    VM_Error(ctx, "Code %s starts outside its byte code", script->name ? script->name : "");
    return sp;
  }
  if (state.trace) DebugConsole->Output("script call = %s\n", script->name ? script->name : "");
  // Room for the padding and the record, above the reserve the loop keeps.
  const int32_t declared = script->argCount;
  const int64_t room =
      16 * int64_t{declared > argc ? declared - argc : 0} + int64_t{sizeof(VMFrameRecord)} + kVMStackReserve;
  while (sp - ctx->stackBlock < room) sp = VM_GrowStack(sp, ctx);
  sp = PadArguments(sp, argc, declared);
  const int32_t count = argc > declared ? argc : declared;
  auto* record = reinterpret_cast<VMFrameRecord*>(sp) - 1;
  WriteFrameRecord(record, ctx);

  SwitchToCode(ctx, script, buffer);
  const int32_t start = script->startOffset;
  ctx->pc = start;
  ctx->nextIndex = IndexAt(buffer->instructionIndex, start);
  ctx->frame = record;
  auto* args = reinterpret_cast<RValue*>(sp);
  ctx->args = args;
  ctx->argCount = count;
  KKObjectBase* self = ctx->self;
  if (script->constructor && self) self->prototype = VMCode_StaticObject(script);
  g_currentArguments = {args, count};
  g_arrayOwner = self;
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
  ++ctx->depth;
  ++state.totalDepth;
  return reinterpret_cast<uint8_t*>(record);
}

uint8_t* VM_PopFrame(uint8_t* sp, VMExecContext* ctx) {
  (void)sp;
  const VMFrameRecord* record = ctx->frame;
  --ctx->depth;
  --VM_GetState().totalDepth;
  VMBuffer* buffer = record->callerBuffer;
  if (!buffer) return reinterpret_cast<uint8_t*>(const_cast<VMFrameRecord*>(record) + 1);
  KKObjectBase* self = ctx->self;
  if (ctx->code && ctx->code->constructor && self) self->prototype = record->savedPrototype;

  RValue* calleeArgs = ctx->args;
  const int32_t calleeCount = ctx->argCount;
  if (ctx->localsGiven == 0 && ctx->locals) VM_FreeLocals(ctx->locals);

  self = record->callerSelf;
  const int32_t pc = record->returnPc;
  ctx->self = self;
  ctx->other = record->callerOther;
  ctx->code = record->callerCode;
  ctx->pc = pc;
  ctx->buffer = buffer;
  ctx->debugInfo = record->callerDebugInfo;
  ctx->sourceText = record->callerSourceText;
  ctx->name = record->callerName;
  ctx->frame = record->callerFrame < 0
                   ? nullptr
                   : reinterpret_cast<VMFrameRecord*>(VM_AtDistance(ctx, record->callerFrame));
  ctx->codeBytes = buffer->code;
  ctx->codeSize = buffer->size;
  ctx->locals = record->callerLocals;
  ctx->localsGiven = record->callerLocalsGiven;
  if (!buffer->handlers) VMBuffer::PrepareDispatch(buffer);
  ctx->handlers = buffer->handlers;
  ctx->instructionIndex = buffer->instructionIndex;
  ctx->fast = buffer->fast;
  ctx->nextIndex = IndexAt(buffer->instructionIndex, pc);

  if (record->tryInfo) VM_FreeTryRecords(const_cast<VMFrameRecord*>(record));
  for (int32_t i = 0; i < calleeCount; ++i) RValue_AssignUndefined(&calleeArgs[i]);

  auto* args = reinterpret_cast<RValue*>(VM_AtDistance(ctx, record->callerArgs));
  const int32_t argCount = record->callerArgCount;
  ctx->args = args;
  ctx->argCount = argCount;
  g_currentArguments = {args, argCount};
  g_arrayOwner = self;
  return reinterpret_cast<uint8_t*>(calleeArgs + calleeCount);
}
