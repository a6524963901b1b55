// Operands and results of the typed operators.
#include "core/vm/instructions/vm_operands.h"

#include <cstdio>

#include "core/values/conversions.h"
#include "core/values/counted_string.h"

uint8_t* VM_TakeOperand(uint32_t declared, uint8_t* p, VMOperand* op) {
  op->declared = declared;
  op->type = declared;
  switch (declared) {
    case VM_TYPE_DOUBLE:
      op->d = VM_Load<double>(p);
      return p + 8;
    case VM_TYPE_FLOAT:
      op->d = VM_Load<float>(p);
      op->type = VM_TYPE_DOUBLE;
      return p + 4;
    case VM_TYPE_INT:
      op->l = VM_Load<int32_t>(p);
      return p + 4;
    case VM_TYPE_BOOL:
      op->l = VM_Load<int32_t>(p) != 0;
      return p + 4;
    case VM_TYPE_LONG:
      op->l = VM_Load<int64_t>(p);
      return p + 8;
    case VM_TYPE_STRING:
    case VM_TYPE_DEBUG_STRING:
      VM_TypedToValue(VM_TYPE_STRING, p, &op->value, false);
      op->type = VM_TYPE_STRING;
      return p + 8;
    case VM_TYPE_VAR:
      break;
    default:
      op->type = VM_EFF_OTHER;
      return p;
  }
  std::memcpy(static_cast<void*>(&op->value), p, sizeof(RValue));
  switch (op->value.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
      op->type = VM_TYPE_DOUBLE;
      op->d = op->value.real;
      break;
    case VALUE_INT32:
      op->type = VM_TYPE_INT;
      op->l = op->value.i32;
      break;
    case VALUE_INT64:
      op->type = VM_TYPE_LONG;
      op->l = op->value.i64;
      break;
    case VALUE_STRING:
      op->type = VM_TYPE_STRING;
      break;
    default:
      op->type = VM_EFF_OTHER;
      break;
  }
  return p + 16;
}

void VM_OperandValue(const VMOperand& op, RValue* out) {
  switch (op.declared) {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_FLOAT:
      RValue_ConstructFromReal(out, op.d);
      return;
    case VM_TYPE_INT:
      out->i64 = 0;
      out->i32 = static_cast<int32_t>(op.l);
      out->flags = 0;
      out->kind = VALUE_INT32;
      return;
    case VM_TYPE_LONG:
      RValue_ConstructFromInt64(out, op.l);
      return;
    case VM_TYPE_BOOL:
      RValue_ConstructFromBool(out, op.l != 0);
      return;
    default:
      RValue_CopyInto(out, &op.value);
      return;
  }
}

int64_t VM_AsLong(const VMOperand& op) {
  return op.type == VM_TYPE_DOUBLE ? Real_Trunc64(op.d) : op.l;
}

bool VM_OperandKindError(const VMOperand& op, const char* handler, const char* marker, char* text,
                         int32_t size) {
  if (op.type != VM_EFF_OTHER) return false;
  const char* condition;
  switch (op.value.Kind()) {
    case VALUE_ARRAY:
      condition = "illegal array use";
      break;
    case VALUE_PTR:
      condition = "illegal pointer use";
      break;
    case VALUE_UNDEFINED:
      condition = "undefined value";
      break;
    default:
      condition = "Malformed variable";
      break;
  }
  std::snprintf(text, static_cast<size_t>(size), "%s %s %s", handler, marker, condition);
  return true;
}

uint8_t* VM_PushResult(uint8_t* top, uint32_t declaredLeft, uint32_t declaredRight, RValue* result) {
  if (declaredLeft == VM_TYPE_VAR || declaredRight == VM_TYPE_VAR) {
    top -= 16;
    std::memcpy(top, static_cast<void*>(result), sizeof(RValue));
    RValue_ConstructUndefined(result);
    return top;
  }
  uint32_t type;
  switch (result->Kind()) {
    case VALUE_INT32:
      type = VM_TYPE_INT;
      break;
    case VALUE_INT64:
      type = VM_TYPE_LONG;
      break;
    case VALUE_BOOL:
      type = VM_TYPE_BOOL;
      break;
    case VALUE_STRING:
      type = VM_TYPE_STRING;
      break;
    default:
      type = VM_TYPE_DOUBLE;
      break;
  }
  top -= VM_StackSize(type);
  VM_ValueToTyped(type, result, top);
  return top;
}
