// The conversion instruction (conv): source = first type code, target =
// second; mode bit 0x100 asks for a truth value, 0x200 for a number.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "core/errors/error.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "core/values/js_conversions.h"
#include "core/vm/instructions/vm_operands.h"

namespace {

uint8_t* PushString(uint8_t* p, const char* text) {
  p -= 8;
  VM_Store<CountedString*>(p, CountedString_Create(text));
  return p;
}

// The source of a .v entry as the typed type it stands for; false (after
// the report) when its kind converts to nothing.
bool EffectiveSource(VMExecContext* ctx, VMOperand* op, uint32_t target) {
  if (op->declared != VM_TYPE_VAR) return true;
  switch (op->value.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
      return true;
    case VALUE_PTR:
    case VALUE_OBJECT:
      op->type = VM_TYPE_LONG;
      op->l = op->value.i64;
      return true;
    case VALUE_REF:
      op->type = VM_TYPE_INT;
      op->l = static_cast<int32_t>(op->value.i64);
      return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      if (target == VM_TYPE_BOOL) {
        op->type = VM_TYPE_BOOL;
        op->l = 0;
        return true;
      }
      VM_Error(ctx, "DoConv :1: illegal undefined/null use");
      return false;
    case VALUE_ARRAY:
      VM_Error(ctx, "DoConv :1: illegal array use");
      return false;
    case VALUE_UNSET:
      VM_Error(ctx, "DoConv :1: Could not find variable");
      return false;
    default:
      VM_Error(ctx, "DoConv :1: Malformed variable");
      return false;
  }
}

bool StringToBool(const char* text) {
  double d;
  if (String_ToNumber(text, &d)) return d > 0.5;
  bool b;
  if (String_ToBool(text, &b)) return b;
  Error_Report("unable to convert string \"%s\" to bool", text);
  return false;
}

uint8_t* ToText(const VMOperand& op, uint8_t* p) {
  char text[64];
  switch (op.type) {
    case VM_TYPE_DOUBLE:
      std::snprintf(text, sizeof(text), "%g", op.d);
      break;
    case VM_TYPE_INT:
      std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(op.l));
      break;
    case VM_TYPE_LONG:
      std::snprintf(text, sizeof(text), "%" PRId64, op.l);
      break;
    case VM_TYPE_BOOL:
      return PushString(p, op.l ? "true" : "false");
    default: {
      char* t = RValue_ToText(&op.value);
      p = PushString(p, t);
      String_Free(t);
      return p;
    }
  }
  return PushString(p, text);
}

// A string source read as the target's number.
bool ReadString(const VMOperand& op, uint32_t target, double* d, int64_t* l) {
  const char* text = op.value.Text();
  if (target == VM_TYPE_INT || target == VM_TYPE_LONG) {
    if (String_ToInt64(text, l)) return true;
    Error_Report("unable to convert string \"%s\" to int64", text);
    return false;
  }
  if (String_ToNumber(text, d)) return true;
  Error_Report("unable to convert string \"%s\" to float", text);
  return false;
}

uint8_t* Convert(VMExecContext* ctx, VMOperand& op, uint32_t target, uint8_t* p) {
  if (target == VM_TYPE_STRING) {
    if (op.type == VM_TYPE_STRING) {
      p -= 8;
      VM_Store<CountedString*>(p, op.value.str);
      CountedString_AddRef(op.value.str);
      return p;
    }
    if (op.declared == VM_TYPE_VAR) {  // a whole value converts to its text form
      char* text = RValue_ToText(&op.value);
      p = PushString(p, text);
      String_Free(text);
      return p;
    }
    return ToText(op, p);
  }
  if (target == VM_TYPE_VAR) {
    RValue v;
    if (op.type == VM_TYPE_DOUBLE) {
      RValue_ConstructFromReal(&v, op.d);
    } else if (op.type == VM_TYPE_INT) {
      RValue_ConstructFromReal(&v, static_cast<double>(op.l));
    } else {
      VM_OperandValue(op, &v);
    }
    p -= 16;
    std::memcpy(p, static_cast<void*>(&v), sizeof(RValue));
    RValue_ConstructUnset(&v);
    return p;
  }
  double d = VM_AsDouble(op);
  int64_t l = VM_AsLong(op);
  if (op.type == VM_TYPE_STRING) {
    if (target == VM_TYPE_BOOL) {
      l = StringToBool(op.value.Text());
    } else if (!ReadString(op, target, &d, &l)) {
      d = 0;
      l = 0;
    } else if (target == VM_TYPE_INT || target == VM_TYPE_LONG) {
      d = static_cast<double>(l);
    } else {
      l = Real_Trunc64(d);
    }
  } else if (op.type == VM_EFF_OTHER) {
    VM_Error(ctx, "DoConv :: Execution Error");
  }
  const bool fromReal = op.type == VM_TYPE_DOUBLE;
  switch (target) {
    case VM_TYPE_DOUBLE:
      p -= 8;
      VM_Store<double>(p, op.declared == VM_TYPE_FLOAT ? std::trunc(d) : d);
      return p;
    case VM_TYPE_FLOAT:
      p -= 4;
      VM_Store<float>(p, static_cast<float>(d));
      return p;
    case VM_TYPE_INT:
      p -= 4;
      VM_Store<int32_t>(p, fromReal ? Real_Trunc32(d) : static_cast<int32_t>(static_cast<uint32_t>(l)));
      return p;
    case VM_TYPE_LONG:
      p -= 8;
      VM_Store<int64_t>(p, l);
      return p;
    case VM_TYPE_BOOL:
      p -= 4;
      VM_Store<int32_t>(p, op.type == VM_TYPE_STRING || op.type == VM_TYPE_BOOL ? (l != 0)
                           : fromReal                                           ? (d > 0.5)
                                                                                : (l > 0));
      return p;
    default:
      VM_Error(ctx, "DoConv :: Execution Error");
      return p;
  }
}

}  // namespace

VM_HANDLER(DoConv) {
  (void)extra;
  const uint32_t source = VM_Type1(word), target = VM_Type2(word);
  VMOperand op;
  uint8_t* p = VM_TakeOperand(source, sp, &op);
  const uint32_t mode = word & 0x300;
  if (mode != 0) {
    RValue v;
    VM_OperandValue(op, &v);
    if (v.IsUnset()) {
      VM_ReferenceError("could not find lhs variable on conv");
      return sp;
    }
    if (mode & 0x100) {
      p -= 4;
      VM_Store<int32_t>(p, JS_ToBoolean(&v) ? 1 : 0);
      return p;
    }
    RValue n;
    if (JS_ToNumber(&n, &v, false) != JS_OK) Error_Report("DoConv - could not convert expr to a number");
    p -= 16;
    RValue_ConstructFromReal(VM_Value(p), RValue_AsReal(&n));
    return p;
  }
  if (!EffectiveSource(ctx, &op, target)) return sp;
  return Convert(ctx, op, target, p);
}

VM_HANDLER(DoConvIntToVar) {
  (void)extra;
  (void)word;
  (void)ctx;
  const int32_t v = VM_Load<int32_t>(sp);
  sp -= 12;
  RValue_ConstructFromReal(VM_Value(sp), v);
  return sp;
}
