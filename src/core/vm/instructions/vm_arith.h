#pragma once
// The result slots of the typed binary operators: by the declared pair
// (left type << 4 | right type, bits 16-23 of the word) each operator
// leaves a result of a fixed size, whatever the operands turn out to hold
// at run time, so that the instructions after it find the stack they were
// compiled for. A pair outside an operator's table is not valid for it.
#include <cstdint>

#include "core/values/value.h"

// Bytes of the result (4, 8 or 16) of the operator (opcode number 8 to 20)
// for the declared pair; 0 when the pair is not valid for it.
int32_t VM_ArithResultSlot(uint32_t opcodeNumber, uint32_t pair);
// The operator's "execution error" text.
const char* VM_ArithExecutionError(uint32_t opcodeNumber);
// Writes the result (consumed) into a slot of the given size below top and
// returns the new stack pointer: 16 bytes hold the whole value; 8 bytes a
// string, an int64 or else a real; 4 bytes a bool (0/1) or else an int32.
uint8_t* VM_PushArithResult(uint8_t* top, int32_t slot, RValue* result);

// Modes 1 and 2 of the binary operators (script semantics): both operands
// as whole values (consumed), an unset one raising a ReferenceError with
// the operator's text, conversions to numbers (add mode 1: to primitives
// first, and a string on either side concatenates). out receives the
// result value; false when a report stopped the operation.
bool VM_ScriptBinary(uint32_t opcodeNumber, uint32_t mode, RValue* left, RValue* right, RValue* out);
// Modes 1 and 2 of neg and not (not's mode 1, the logical not, excepted):
// neg 1 the negated number, neg 2 the number, not 2 the complement of its
// 32-bit integer, each a real value in out; false after a report.
bool VM_ScriptUnary(bool negate, uint32_t mode, RValue* value, RValue* out);
