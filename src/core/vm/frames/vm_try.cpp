// Script try blocks of byte code: the try records of interpreter frames and
// the search for the nearest handler across the running contexts.
//
// A try record stores its stack and argument positions as distances from the
// end of its context's stack block (like the frame records), so they stay
// valid when the block grows.
#include <vector>

#include "core/errors/exceptions.h"
#include "core/gc/gc_roots.h"
#include "core/vm/exec/vm_exec.h"

namespace {

VMTryRecord* NewestRecord(VMFrameRecord* frame) {
  return frame ? static_cast<VMTryRecord*>(frame->tryInfo) : nullptr;
}

bool HasTarget(const VMTryRecord* record) {
  return record->catchTarget >= 0 || record->finallyTarget >= 0;
}

// Makes the try record's handler the place where ctx continues.
void Activate(VMExecContext* ctx, VMTryRecord* record) {
  ExceptionState& s = Exception_State();
  VM_Jump(ctx, record->catchTarget >= 0 ? record->catchTarget : record->finallyTarget);
  s.handlerContext = ctx;
  s.handlerStack = VM_AtDistance(ctx, record->stackOffset);
  s.handlerArgc = record->argc;
  s.handlerArgs = VM_AtDistance(ctx, record->argsOffset);
  s.handlerRootDepth = record->rootDepth;
}

}  // namespace

// Pops frames up to the nearest one whose try has a handler. What each
// frame passed over held on its stack, and what the handler's frame holds
// above the try's stack, is released once the handler's run resumes (or a
// context left behind ends): builtins of those frames may still be running.
bool VM_ActivateNearestHandler() {
  std::vector<VMUnwoundEntry> unwound;
  for (VMExecContext* ctx = VM_GetState().innermost; ctx; ctx = ctx->outer) {
    uint8_t* top = nullptr;  // the context's innermost frame stopped at its currentPc
    for (;;) {
      VMTryRecord* record = NewestRecord(ctx->frame);
      if (record) {
        if (!HasTarget(record)) break;
        VM_CollectFrameRelease(ctx, top, VM_AtDistance(ctx, record->stackOffset), &unwound);
        Activate(ctx, record);
        VM_DeferUnwound(unwound);
        VM_GetState().thrownArgs = nullptr;
        return true;
      }
      VM_CollectFrameRelease(ctx, top, nullptr, &unwound);
      if (VM_InOutermostFrame(ctx)) break;
      top = VM_PopFrame(top, ctx);
    }
  }
  return false;
}

bool VM_HasActiveTry() {
  for (VMExecContext* ctx = VM_GetState().innermost; ctx; ctx = ctx->outer) {
    for (VMFrameRecord* frame = ctx->frame; frame; frame = frame->callerFrame) {
      if (VMTryRecord* record = NewestRecord(frame)) {
        if (HasTarget(record)) return true;
        break;
      }
    }
  }
  return false;
}

void VM_TryHook(KKObjectBase* self, KKObjectBase* other, int32_t catchTarget, int32_t finallyTarget) {
  VMExecContext* ctx = VM_GetState().innermost;
  if (!ctx || !ctx->frame || ctx->frame->marker != kVMFrameMarker) return;
  auto* record = new VMTryRecord;
  record->previous = NewestRecord(ctx->frame);
  record->self = self;
  record->other = other;
  // The handler's stack starts where the hook call's two arguments began.
  const RValue* hookArgs = VM_GetState().builtinArgs;
  record->stackOffset =
      VM_DistanceFromEnd(ctx, hookArgs ? hookArgs + 2 : reinterpret_cast<RValue*>(ctx->frame));
  record->catchTarget = catchTarget;
  record->finallyTarget = finallyTarget;
  record->argc = ctx->arguments.count;
  record->argsOffset = VM_DistanceFromEnd(ctx, ctx->arguments.values);
  record->rootDepth = GC_RootDepth() - 1;
  ctx->frame->tryInfo = record;
}

void VM_TryUnhook() {
  VMExecContext* ctx = VM_GetState().innermost;
  VMTryRecord* record = ctx ? NewestRecord(ctx->frame) : nullptr;
  if (!record) return;
  ctx->frame->tryInfo = record->previous;
  ctx->self = record->self;
  ctx->other = record->other;
  delete record;
}

void VM_StopContext(void* context) {
  auto* ctx = static_cast<VMExecContext*>(context);
  if (!ctx) return;
  ctx->pc = ctx->buffer->size;
  ctx->stopped = true;
  VM_GetState().errorRaised = true;
}

void VM_FreeTryRecords(VMFrameRecord* frame) {
  for (VMTryRecord* record = NewestRecord(frame); record;) {
    VMTryRecord* previous = record->previous;
    delete record;
    record = previous;
  }
  frame->tryInfo = nullptr;
}
