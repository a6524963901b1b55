// The handler table: one handler per opcode number (the opcode byte's low 5
// bits), and the specialised handlers that dispatch preparation picks for
// the hottest patterns.
#include "core/vm/exec/vm_members.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

constexpr int32_t kScopeLocal = -7, kScopeArgument = -13;
constexpr uint32_t kOpcodePush = 0, kOpcodePop = 5, kOpcodeConv = 7, kOpcodeMul = 8, kOpcodeAdd = 12,
                   kOpcodeSub = 13, kOpcodeSet = 21, kOpcodeCall = 25;
// Reference bits 28-31 of a plain variable: scope from the operand, no index.
constexpr uint32_t kPlainReference = 0xA, kIndexedReference = 0x2;

// A plain member of the stack target or of self (vm_members.h).
bool IsMemberScope(int32_t scope) {
  return scope == kVMScopeStackTarget || scope == kVMScopeSelf;
}

bool PlainNumberType(uint32_t type) {
  return type == VM_TYPE_DOUBLE || type == VM_TYPE_INT || type == VM_TYPE_VAR;
}

// The specialised handler of a push or an operator word, or null.
VMHandler SelectSpecialised(uint32_t word, uint32_t number, bool hasExtra, const uint8_t* extra) {
  if (number == kOpcodePush && hasExtra && VM_Type1(word) == VM_TYPE_VAR) {
    const uint32_t reference = VM_Load<uint32_t>(extra);
    // Scope from the operand and an index from the stack (bits 29 set, 28, 30, 31 clear).
    if ((reference >> 28) == kIndexedReference && VM_Operand(word) == kScopeLocal) return DoPushLocalElement;
    if ((reference >> 28) != kPlainReference) return nullptr;
    if (VM_Operand(word) == kScopeArgument && (reference & 0xFF00) == 0) return DoPushArgument;
    if (VM_Operand(word) == kScopeLocal) return DoPushLocalVariable;
    if (IsMemberScope(VM_Operand(word))) return DoPushMember;
    return nullptr;
  }
  if (number == kOpcodeConv && (word & 0xF00) == 0 && ((word >> 16) & 0xFF) == 0x25) return DoConvVarToInt;
  const bool plainPair = PlainNumberType(VM_Type1(word)) && PlainNumberType(VM_Type2(word));
  if (!plainPair || (VM_Opcode(word) & 0xE0) != 0) return nullptr;
  const uint32_t mode = (word >> 8) & 0xF;
  if (number == kOpcodeAdd && mode == 0) return DoAddNumbers;
  if (number == kOpcodeSub && mode == 0) return DoSubNumbers;
  if (number == kOpcodeMul && mode == 0) return DoMulNumbers;
  const uint32_t kind = (word >> 8) & 0xFF;
  if (number == kOpcodeSet && kind >= 1 && kind <= 6) return DoSetNumbers;
  return nullptr;
}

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

VMHandler VM_SelectHandler(uint32_t word, const uint8_t* extra, const uint8_t* next) {
  const uint32_t opcode = VM_Opcode(word);
  const uint32_t number = opcode & 0x1F;
  const bool hasExtra = (opcode & VM_OPCODE_EXTRA) != 0;
  if (number == kOpcodePop && hasExtra && VM_Type1(word) == VM_TYPE_VAR && VM_Type2(word) == VM_TYPE_VAR &&
      VM_Operand(word) == kScopeLocal) {
    return (VM_Load<uint32_t>(extra) >> 28) == kIndexedReference ? DoPopLocalElement : DoPopLocal;
  }
  if (number == kOpcodePop && hasExtra && VM_Type1(word) == VM_TYPE_VAR && VM_Type2(word) == VM_TYPE_VAR &&
      IsMemberScope(VM_Operand(word)) && (VM_Load<uint32_t>(extra) >> 28) == kPlainReference)
    return DoPopMember;
  if (number == kOpcodeConv && (word & 0xF00) == 0 && ((word >> 16) & 0xFF) == 0x52) return DoConvIntToVar;
  if (VMHandler specialised = SelectSpecialised(word, number, hasExtra, extra)) {
    if (specialised == DoSetNumbers && next) {
      const uint32_t branch = VM_Load<uint32_t>(next);
      if (VM_Opcode(branch) == 0xB7 || VM_Opcode(branch) == 0xB8) return DoSetNumbersBranch;
    }
    return specialised;
  }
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
           VM_ContextName(ctx));
  return sp;
}
