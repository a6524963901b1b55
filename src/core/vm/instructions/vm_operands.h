#pragma once
// Operands of the typed operators: an entry popped by its declared type and
// mapped to the type it stands for (a whole value of kind real stands for
// .d, int32 for .i, ...). Internal to the operator instructions.
#include <cstdint>

#include "core/vm/instructions/vm_instructions.h"

// Effective types beyond the stack type codes.
constexpr uint32_t VM_EFF_OTHER = 16;  // a value of a kind the typed mode cannot use

struct VMOperand {
  uint32_t declared = 0;
  uint32_t type = 0;  // effective: VM_TYPE_DOUBLE, _INT, _LONG, _BOOL, _STRING or VM_EFF_OTHER
  double d = 0;
  int64_t l = 0;  // .i, .l and .b values
  RValue value;   // the whole value (owned) for .v, .s and other kinds
};

// Reads the entry of declared type at p into op; returns p past it.
uint8_t* VM_TakeOperand(uint32_t declared, uint8_t* p, VMOperand* op);
// A whole value for op (a counted copy of strings and values).
void VM_OperandValue(const VMOperand& op, RValue* out);
inline bool VM_IsNumeric(uint32_t type) {
  return type <= VM_TYPE_BOOL;
}
inline double VM_AsDouble(const VMOperand& op) {
  return op.type == VM_TYPE_DOUBLE || op.type == VM_TYPE_FLOAT ? op.d : static_cast<double>(op.l);
}
int64_t VM_AsLong(const VMOperand& op);

// The text of a typed-mode operand error ("DoAdd :1: illegal array use").
// Returns false when the operand kind is usable.
bool VM_OperandKindError(const VMOperand& op, const char* handler, const char* marker, char* text,
                         int32_t size);
// Writes a result value into the slot the declared types give: 16 bytes
// when either declared type is .v, else the typed entry of the value's
// kind. Returns the new stack pointer (the slot's address).
uint8_t* VM_PushResult(uint8_t* top, uint32_t declaredLeft, uint32_t declaredRight, RValue* result);
