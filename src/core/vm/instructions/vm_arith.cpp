// Result slots of the typed binary operators.
#include "core/vm/instructions/vm_arith.h"

#include <algorithm>
#include <initializer_list>

#include "core/vm/instructions/vm_instructions.h"

namespace {

struct SlotTable {
  uint32_t opcodeNumber;
  std::initializer_list<uint8_t> eight, sixteen, four;
};

// In opcode order; div, rem and mod share one row, as do and and or, and
// shl and shr.
const SlotTable kSlots[] = {
    {0x08,
     {0x00, 0x02, 0x03, 0x20, 0x23, 0x30, 0x32, 0x33},
     {0x05, 0x25, 0x35, 0x50, 0x52, 0x53, 0x55, 0x56, 0x65},
     {0x22, 0x66}},
    {0x09,
     {0x00, 0x02, 0x03, 0x20, 0x23, 0x30, 0x32, 0x33},
     {0x05, 0x25, 0x35, 0x50, 0x52, 0x53, 0x55},
     {0x22}},
    {0x0C,
     {0x00, 0x02, 0x03, 0x06, 0x20, 0x23, 0x30, 0x32, 0x33, 0x36, 0x66},
     {0x05, 0x25, 0x35, 0x50, 0x52, 0x53, 0x55, 0x56, 0x65},
     {0x22, 0x26}},
    {0x0D,
     {0x00, 0x02, 0x03, 0x20, 0x23, 0x30, 0x32, 0x33},
     {0x05, 0x25, 0x35, 0x50, 0x52, 0x53, 0x55, 0x56, 0x65},
     {0x22}},
    {0x0E,
     {0x00, 0x02, 0x03, 0x20, 0x23, 0x30, 0x32, 0x33},
     {0x05, 0x25, 0x35, 0x45, 0x50, 0x52, 0x53, 0x54, 0x55},
     {0x22, 0x44}},
    {0x10,
     {0x00, 0x02, 0x03, 0x20, 0x23, 0x30, 0x32, 0x33},
     {0x05, 0x25, 0x35, 0x50, 0x52, 0x53, 0x55},
     {0x22, 0x44}},
    {0x13, {0x00, 0x02, 0x03, 0x20, 0x23, 0x30, 0x32, 0x33}, {0x05, 0x25, 0x50, 0x52, 0x55}, {0x22, 0x44}},
};

uint32_t TableRow(uint32_t opcodeNumber) {
  switch (opcodeNumber) {
    case 0x0A:
    case 0x0B:
      return 0x09;
    case 0x0F:
      return 0x0E;
    case 0x14:
      return 0x13;
    default:
      return opcodeNumber;
  }
}

bool Holds(std::initializer_list<uint8_t> pairs, uint32_t pair) {
  return std::find(pairs.begin(), pairs.end(), static_cast<uint8_t>(pair)) != pairs.end();
}

}  // namespace

int32_t VM_ArithResultSlot(uint32_t opcodeNumber, uint32_t pair) {
  const uint32_t row = TableRow(opcodeNumber);
  for (const SlotTable& t : kSlots) {
    if (t.opcodeNumber != row) continue;
    if (Holds(t.eight, pair)) return 8;
    if (Holds(t.sixteen, pair)) return 16;
    if (Holds(t.four, pair)) return 4;
    return 0;
  }
  return 0;
}

const char* VM_ArithExecutionError(uint32_t opcodeNumber) {
  switch (opcodeNumber) {
    case 0x08:
      return "DoMul :: Execution Error";
    case 0x09:
      return "DoDiv :: Execution Error";
    case 0x0A:
      return "DoRem :: Execution Error";
    case 0x0B:
      return "DoMod :: Execution Error";
    case 0x0C:
      return "DoAdd :: Execution Error";
    case 0x0D:
      return "DoSub:: Execution Error";
    case 0x0E:
      return "DoAnd :: Execution Error";
    case 0x0F:
      return "DoOr :: Execution Error";
    case 0x10:
      return "DoXor :: Execution Error";
    case 0x13:
      return "DoShl :: Execution Error";
    default:
      return "DoShr :: Execution Error";
  }
}

uint8_t* VM_PushArithResult(uint8_t* top, int32_t slot, RValue* result) {
  uint32_t type;
  const uint32_t kind = result->Kind();
  if (slot == 16) {
    type = VM_TYPE_VAR;
  } else if (slot == 8) {
    type = kind == VALUE_STRING ? VM_TYPE_STRING : kind == VALUE_INT64 ? VM_TYPE_LONG : VM_TYPE_DOUBLE;
  } else {
    type = kind == VALUE_BOOL ? VM_TYPE_BOOL : VM_TYPE_INT;
  }
  top -= VM_StackSize(type);
  VM_ValueToTyped(type, result, top);
  return top;
}
