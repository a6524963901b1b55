// VM_Execute and the plain interpreter loop: setting up a run's stack
// block, its outermost frame and locals, running instructions through the
// dispatch tables, and script exceptions crossing the loop.
#include "core/vm/exec/vm_exec.h"

#include <algorithm>
#include <cstring>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/vm/exec/vm_fast.h"
#include "core/vm/exec/vm_program_check.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "core/vm/frames/vm_disasm.h"

// Constant-initialised, so code run from static construction finds them.
constinit VMState g_VMState;
constinit VMDebugHooks g_vmDebugHooks;

namespace {

// Lays out the outermost frame: n argument slots under a 16-byte gap at the
// top of the block, the outermost record directly below them.
void SetUpOutermostFrame(VMExecContext* ctx, VMCode* code, int32_t argc, RValue* args) {
  const int32_t n = std::max(argc, code->argCount);
  auto* slots = reinterpret_cast<RValue*>(ctx->stackBlock + ctx->stackSize - 16 - 16 * n);
  if (argc > 0) std::memcpy(static_cast<void*>(slots), args, sizeof(RValue) * argc);
  for (int32_t i = argc; i < n; ++i) RValue_ConstructUndefined(&slots[i]);
  auto* frame = reinterpret_cast<VMFrameRecord*>(slots) - 1;
  std::memset(static_cast<void*>(frame), 0, sizeof(VMFrameRecord));
  frame->marker = kVMFrameMarker;
  frame->callerArgCount = n;
  ctx->arguments.values = slots;
  ctx->arguments.count = n;
  ctx->frame = frame;
}

void SetCode(VMExecContext* ctx, VMCode* code) {
  ctx->code = code;
  ctx->buffer = code->buffer;
  VMBuffer::PrepareDispatch(code->buffer);
}

void LinkContext(VMExecContext* ctx) {
  VMState& state = VM_GetState();
  ctx->outer = state.innermost;
  ctx->inner = nullptr;
  if (state.innermost) state.innermost->inner = ctx;
  state.innermost = ctx;
}

void UnlinkContext(VMExecContext* ctx) {
  VMState& state = VM_GetState();
  state.innermost = ctx->outer;
  if (ctx->outer) ctx->outer->inner = nullptr;
}

// The end of a run, on every way out: frames still open (an exception that
// no byte-code try caught) are popped so their arguments and locals are
// released, then the block and a locals object made for the run go.
class RunCleanup {
 public:
  RunCleanup(VMExecContext* ctx, ScriptArgumentBlock* saved) : ctx_(ctx), saved_(saved) {}
  ~RunCleanup() {
    VM_ReleaseDeferred(ctx_);
    uint8_t* sp = reinterpret_cast<uint8_t*>(ctx_->frame);
    while (!VM_InOutermostFrame(ctx_)) sp = VM_PopFrame(sp, ctx_);
    UnlinkContext(ctx_);
    Script_UseArguments(saved_);
    VMStack_FreeBlock(ctx_);
    if (ctx_->localsGiven == 0 && ctx_->locals) VM_FreeLocals(ctx_->locals);
    ctx_->locals = nullptr;
    --VM_GetState().nesting;
  }
  RunCleanup(const RunCleanup&) = delete;
  RunCleanup& operator=(const RunCleanup&) = delete;

 private:
  VMExecContext* ctx_;
  ScriptArgumentBlock* saved_;
};

}  // namespace

uint8_t* VM_ResumeCatch(VMExecContext* ctx) {
  VM_ReleaseDeferred(ctx);
  ExceptionState& ex = Exception_State();
  uint8_t* sp = static_cast<uint8_t*>(ex.handlerStack) - 16;
  RValue_CopyInto(reinterpret_cast<RValue*>(sp), &ex.pendingException);
  ex.unwinding = false;
  // The handler's frame's arguments (the context's block is the current one).
  ctx->arguments = {static_cast<RValue*>(ex.handlerArgs), ex.handlerArgc};
  int32_t extra = GC_RootDepth() - ex.handlerRootDepth;
  if (extra > 0) GC_PopRoots(extra);
  return sp;
}

namespace {

inline uint32_t LoadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

// A debugger program that runs past its budget (a loop that never ends)
// stops as a quiet runtime error does.
void OutOfSteps(VMExecContext* ctx) {
  DebugConsole->Output("a debugger program ran past %lld instructions and was stopped\n",
                       static_cast<long long>(kVMProgramStepBudget));
  ctx->pc = ctx->buffer->size;
  ctx->stopped = true;
  VM_GetState().errorRaised = true;
}

// The debug loop: every word goes to the handler its opcode numbers (no
// specialised handlers). Runs until the outermost code ends or the run is
// left for a handler in an outer context; a nested frame that runs past its
// end returns a real 0 to its caller.
uint8_t* RunNumbered(VMExecContext* ctx, uint8_t* sp) {
  ExceptionState& ex = Exception_State();
  for (;;) {
    ctx->nextIndex = ctx->buffer->instructionIndex[ctx->pc / 4];
    VMHandler handler = ctx->buffer->handlers[ctx->nextIndex++];
    while (ctx->pc < ctx->buffer->size) {
      if (sp - ctx->stackBlock < kVMStackReserve) sp = VM_GrowStack(sp, ctx);
      const int32_t pc = ctx->pc;
      ctx->currentPc = pc;
      if (VM_DebuggerAttached() && ++VM_DebugInstructionCounter() > kVMDebugPollInstructions) {
        VM_DebugInstructionCounter() = 0;
        if (auto poll = VM_DebugHooks().poll) poll(ctx);
      }
      if (ctx->stepsLeft > 0 && --ctx->stepsLeft == 0) {
        OutOfSteps(ctx);
        break;
      }
      if (VM_SteppingRequested()) {
        if (auto step = VM_DebugHooks().step) step(ctx);
      }
      const uint32_t word = LoadWord(ctx->buffer->code + pc);
      ctx->pc = pc + static_cast<int32_t>(VM_InstructionSize(word));
      handler = VM_NumberedHandler(VM_Opcode(word));
      sp = handler(word, sp, ctx->buffer->code + pc + 4, ctx);
      handler = ctx->buffer->handlers[ctx->nextIndex++];
      if (ex.unwinding) {
        if (ex.handlerContext != ctx) return sp;
        sp = VM_ResumeCatch(ctx);
        ctx->nextIndex = ctx->buffer->instructionIndex[ctx->pc / 4];
        handler = ctx->buffer->handlers[ctx->nextIndex++];
      }
    }
    if (VM_InOutermostFrame(ctx) || ctx->stopped) return sp;
    sp = VM_PopFrame(sp, ctx) - 16;
    RValue_ConstructFromReal(reinterpret_cast<RValue*>(sp), 0.0);
  }
}

// Both loops: script exceptions cross them here (see VM_ExecLoop).
template <bool kNumbered>
void RunLoop(VMExecContext* ctx, RValue* result) {
  ExceptionState& ex = Exception_State();
  VM_GetState().innermost = ctx;
  uint8_t* sp = reinterpret_cast<uint8_t*>(ctx->frame);
  for (;;) {
    try {
      sp = kNumbered ? RunNumbered(ctx, sp) : VM_RunFast(ctx, sp);
      ctx->endSp = sp;
      break;
    } catch (const KKTQLException& e) {
      if (!VM_HasActiveTry()) {
        VM_ReleaseThrownFrames(ctx);
        throw;
      }
      VM_ThrowValue(&e.value);
      if (!ex.unwinding) continue;
      if (ex.handlerContext != ctx) break;
      sp = VM_ResumeCatch(ctx);
    }
  }
  if (result && !ctx->stopped && sp < reinterpret_cast<uint8_t*>(ctx->frame) && !ex.unwinding) {
    RValue_Release(result);
    std::memcpy(static_cast<void*>(result), sp, sizeof(RValue));
  }
}

}  // namespace

void VM_ExecLoop(VMExecContext* ctx, RValue* result) {
  RunLoop<false>(ctx, result);
}

void VM_ExecLoopDebug(VMExecContext* ctx, RValue* result, bool releaseLocals) {
  RunLoop<true>(ctx, result);
  if (releaseLocals && ctx->localsGiven > 0 && ctx->locals) {
    VM_FreeLocals(ctx->locals);
    ctx->locals = nullptr;
  }
}

void VM_Execute(VMCode* code, KKObjectBase* self, KKObjectBase* other, RValue* result, KKObjectBase* locals,
                int32_t argc, RValue* args) {
  if (!code || !code->buffer || code->buffer->size <= 0) return;
  VMState& state = VM_GetState();
  if (state.nesting >= state.maxNesting) {
    Error_Report("Stack overflow detected - %s", code->name ? code->name : "");
    return;
  }
  VM_InstallOverflowGuard();
  if (state.trace) DebugConsole->Output("script = %s\n", code->name ? code->name : "");
  if (state.dump) Code_Disassemble(code->name, code->buffer, DebugConsole);

  VMBuffer::PrepareDispatch(code->buffer);
  if (!VMCode_StartIsValid(code)) {
    Error_Report("Code %s starts outside its byte code", code->name ? code->name : "");
    return;
  }
  VMExecContext ctx{};
  // A code declaring thousands of arguments needs more than one pool block
  // for its outermost frame.
  const int64_t needed = 16 + 16 * int64_t{std::max(argc, code->argCount)} + int64_t{sizeof(VMFrameRecord)} +
                         2 * kVMStackReserve;
  if (needed <= kVMStackBlockSize) {
    ctx.stackBlock = VMStack_AllocBlock();
    ctx.stackSize = kVMStackBlockSize;
  } else {
    ctx.stackSize = static_cast<int32_t>((needed + kVMStackGrowth) / kVMStackGrowth * kVMStackGrowth);
    ctx.stackBlock = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(ctx.stackSize)));
    ctx.blockGrown = true;
  }
  if (!ctx.stackBlock) return;
  ctx.self = self;
  ctx.other = other;
  SetUpOutermostFrame(&ctx, code, argc, args);
  SetCode(&ctx, code);
  ctx.pc = code->startOffset;
  ScriptArgumentBlock* saved = Script_UseArguments(&ctx.arguments);
  Array_CurrentOwner() = self;
  LinkContext(&ctx);
  ++state.nesting;
  RunCleanup cleanup(&ctx, saved);
  if (locals) {
    ctx.locals = locals;
    ctx.localsGiven = 1;
  } else {
    ctx.locals = VM_NewLocals(state.maxLocals);
    ctx.localsGiven = 0;
  }
  // The plain loop's prepared handlers would run a break word as the
  // instruction it replaced; only the numbered dispatch knows break words
  // and steps.
  if (Debug_BreakWordsApplied() || VM_SteppingRequested() || VM_DebuggerAttached()) {
    VM_ExecLoopDebug(&ctx, result, false);
  } else {
    VM_ExecLoop(&ctx, result);
  }
  if (!Exception_State().unwinding && argc > 0) {
    std::memcpy(static_cast<void*>(args), ctx.arguments.values, sizeof(RValue) * argc);
  }
}

// A debugger program runs with errors quiet: a runtime error stops it
// instead of raising, and an error raised by anything it calls ends it too.
bool VM_EvaluateProgram(VMBuffer* program, KKObjectBase* self, KKObjectBase* other, RValue* result,
                        KKObjectBase* locals) {
  if (!program || program->size <= 0) return false;
  // Watch and condition programs come from the debugger's peer.
  VMProgramProof proof;
  if (!VM_CheckProgram(program->code, program->size, nullptr, 0, &proof)) return false;
  VMState& state = VM_GetState();
  if (state.nesting >= state.maxNesting) return false;
  VMCode code;
  code.name = "watch";
  code.buffer = program;
  VMBuffer::PrepareDispatch(program);  // the branches need the word index
  VMExecContext ctx{};
  ctx.stackSize = kVMWatchStackSize;
  ctx.stackBlock = static_cast<uint8_t*>(KK_CALLOC(kVMWatchStackSize));
  ctx.blockGrown = true;  // freed to the general allocator
  ctx.stepsLeft = kVMProgramStepBudget + 1;
  ctx.self = self;
  ctx.other = other;
  SetUpOutermostFrame(&ctx, &code, 0, nullptr);
  SetCode(&ctx, &code);
  ScriptArgumentBlock* saved = Script_UseArguments(&ctx.arguments);
  LinkContext(&ctx);
  ++state.nesting;
  RunCleanup cleanup(&ctx, saved);
  if (locals) {
    ctx.locals = locals;
    ctx.localsGiven = 1;  // the debugged frame's: not freed here
  } else {
    ctx.locals = VM_NewLocals(state.maxLocals);
  }
  ExceptionState& ex = Exception_State();
  struct QuietScope {
    bool saved;
    ~QuietScope() { Exception_State().quietErrors = saved; }
  } quiet{ex.quietErrors};
  ex.quietErrors = true;
  // A debugger program is not stepped through, nor does it poll the link
  // that asked for it.
  struct StepAside {
    bool saved = VM_SteppingRequested();
    bool attached = VM_DebuggerAttached();
    StepAside() { VM_SteppingRequested() = VM_DebuggerAttached() = false; }
    ~StepAside() {
      VM_SteppingRequested() = saved;
      VM_DebuggerAttached() = attached;
    }
  } stepAside;
  state.errorRaised = false;
  try {
    VM_ExecLoopDebug(&ctx, result, false);
    // A quiet error stopped it: what it left on its stack is released as
    // the proof says, so no string or value of a failed watch is lost.
    if (ctx.stopped && VM_InOutermostFrame(&ctx) && ctx.endSp)
      VM_ReleaseStoppedStack(proof, program->code, ctx.currentPc, ctx.stepsLeft == 0, ctx.endSp,
                             reinterpret_cast<const uint8_t*>(ctx.frame));
  } catch (const KKTQLException&) {
    // The loop released what the thrown frames held on their stacks.
    state.errorRaised = true;
  }
  return !state.errorRaised;
}
