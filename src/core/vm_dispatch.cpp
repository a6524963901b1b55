// The handler table: one handler per opcode number (the opcode byte's low 5
// bits), and the specialised handlers that dispatch preparation picks for
// the hottest patterns.
#include "core/vm_instructions.h"

namespace {

constexpr int32_t kScopeLocal = -7;
constexpr uint32_t kOpcodePop = 5, kOpcodeConv = 7, kOpcodeCall = 25;

constexpr VMHandler kHandlers[32] = {
    DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,  DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,           DoExit, DoPopNull, DoPopNull,
};

}  // namespace

VMHandler VM_NumberedHandler(uint32_t opcodeNumber) {
  return kHandlers[opcodeNumber & 0x1F];
}

VMHandler VM_SelectHandler(uint32_t word, const uint8_t* extra) {
  const uint32_t opcode = VM_Opcode(word);
  const uint32_t number = opcode & 0x1F;
  const bool hasExtra = (opcode & VM_OPCODE_EXTRA) != 0;
  if (number == kOpcodePop && hasExtra && VM_Type1(word) == VM_TYPE_VAR && VM_Type2(word) == VM_TYPE_VAR &&
      VM_Operand(word) == kScopeLocal) {
    return DoPopLocal;
  }
  if (number == kOpcodeConv && (word & 0xF00) == 0 && ((word >> 16) & 0xFF) == 0x52) return DoConvIntToVar;
  if (number == kOpcodeCall && hasExtra && VM_Type1(word) == VM_TYPE_INT) {
    const int32_t m = VM_Load<int32_t>(extra);
    if (m >= 0 && m < 100000) return DoCallBuiltin;
    if (m >= 100000 && m <= 500000 && m != 499999) return DoCallScript;
  }
  return kHandlers[number];
}

// An instruction whose extra data runs past the end of the code.
VM_HANDLER(DoMalformed) {
  (void)extra;
  VM_Error(ctx, "Malformed instruction %08x at %d in %s", static_cast<unsigned>(word), ctx->currentPc,
           ctx->name ? ctx->name : "");
  return sp;
}
