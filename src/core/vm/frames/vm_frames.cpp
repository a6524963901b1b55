// Byte-code calls between byte-code scripts: pushing a frame record below
// the callee's arguments, and popping it again (the bodies are in
// vm_frames_inline.h).
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/errors/exceptions.h"
#include "core/vm/frames/vm_frames_inline.h"

namespace vm_frames {

namespace {

uint8_t* CallWithoutByteCode(uint8_t* sp, int32_t argc) {
  auto* slots = reinterpret_cast<RValue*>(sp);
  for (int32_t i = 0; i < argc; ++i) RValue_Release(&slots[i]);
  sp += 16 * argc - 16;
  RValue_ConstructUndefined(reinterpret_cast<RValue*>(sp));
  return sp;
}

// A refused call's arguments are on top of the caller's stack and on no
// frame's books: an error that unwinds (a thrown one, or one a byte-code try
// takes) leaves them behind, so they are released here first. A quiet error
// leaves them in place for the run that stops or goes on.
template <typename Report>
void ReportReleasingArguments(uint8_t* sp, int32_t argc, Report report) {
  auto* slots = reinterpret_cast<RValue*>(sp);
  try {
    report();
  } catch (...) {
    for (int32_t i = 0; i < argc; ++i) RValue_AssignUndefined(&slots[i]);
    throw;
  }
  if (Exception_State().unwinding)
    for (int32_t i = 0; i < argc; ++i) RValue_AssignUndefined(&slots[i]);
}

}  // namespace

uint8_t* RefuseCall(VMCode* script, int32_t argc, uint8_t* sp, VMExecContext* ctx) {
  if (!script) {
    ReportReleasingArguments(sp, argc, [&] { VM_Error(ctx, "call to non-existent script\n"); });
    return sp;
  }
  if (!script->buffer || script->buffer->size <= 0) return CallWithoutByteCode(sp, argc);
  VMState& state = VM_GetState();
  if (state.totalDepth >= state.maxTotalDepth) {
    ReportReleasingArguments(
        sp, argc, [&] { Error_Report("Stack overflow detected - %s", script->name ? script->name : ""); });
    return sp;
  }
  if (!script->buffer->handlers) VMBuffer::PrepareDispatch(script->buffer);
  if (!VMCode_StartIsValid(script)) {
    ReportReleasingArguments(sp, argc, [&] {
      VM_Error(ctx, "Code %s starts outside its byte code", script->name ? script->name : "");
    });
    return sp;
  }
  script->entryIndex = vm_frames::IndexAt(script->buffer->instructionIndex, script->startOffset);
  if (state.trace) DebugConsole->Output("script call = %s\n", script->name ? script->name : "");
  return nullptr;
}

}  // namespace vm_frames

uint8_t* VM_CallScript(VMCode* script, int32_t argc, uint8_t* sp, VMExecContext* ctx, KKObjectBase* locals) {
  return VM_CallScriptInline(script, argc, sp, ctx, locals);
}

uint8_t* VM_PopFrame(uint8_t* sp, VMExecContext* ctx) {
  (void)sp;
  return VM_PopFrameInline(ctx);
}
