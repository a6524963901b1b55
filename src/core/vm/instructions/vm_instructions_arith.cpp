// The arithmetic and bitwise instructions (mul, div, rem, mod, add, sub,
// and, or, xor, shl, shr, neg, not). The right operand lies on top (first
// type code), the left one below it (second type code); bits 8-11 hold the
// mode. Numbers of the typed mode are computed here; strings, other kinds
// and the script-semantics modes go through the value operators.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors/error.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "core/values/js_conversions.h"
#include "core/values/operators.h"
#include "core/vm/instructions/vm_arith.h"
#include "core/vm/instructions/vm_operands.h"

namespace {

enum class Op { Mul, Div, Rem, Mod, Add, Sub, And, Or, Xor, Shl, Shr };

const char* HandlerName(Op op) {
  static constexpr const char* kNames[] = {"DoMul", "DoDiv", "DoRem", "DoMod", "DoAdd", "DoSub",
                                           "DoAnd", "DoOr",  "DoXor", "DoShl", "DoShr"};
  return kNames[static_cast<int>(op)];
}

void SetInt32(RValue* out, int64_t v) {
  out->i64 = 0;
  out->i32 = static_cast<int32_t>(static_cast<uint32_t>(v));
  out->flags = 0;
  out->kind = VALUE_INT32;
}

enum class Width { Real, Int, Long, Bool };

Width PairWidth(uint32_t left, uint32_t right) {
  if (left == VM_TYPE_DOUBLE || right == VM_TYPE_DOUBLE) return Width::Real;
  if (left == VM_TYPE_LONG || right == VM_TYPE_LONG) return Width::Long;
  if (left == VM_TYPE_BOOL && right == VM_TYPE_BOOL) return Width::Bool;
  return Width::Int;
}

void SetInteger(RValue* out, Width w, int64_t v) {
  if (w == Width::Long) {
    RValue_ConstructFromInt64(out, v);
  } else {
    SetInt32(out, v);
  }
}

// Wrapping integer arithmetic.
int64_t Wrap(uint64_t v) {
  return static_cast<int64_t>(v);
}

bool DivideByZero(VMExecContext* ctx, Op op, RValue* out) {
  VM_Error(ctx, "%s :: Divide by zero", HandlerName(op));
  RValue_ConstructUndefined(out);
  return false;
}

// Integer quotient (trunc toward zero) of a by b, b not 0.
int64_t Quotient(int64_t a, int64_t b) {
  return (b == -1) ? Wrap(0 - static_cast<uint64_t>(a)) : a / b;
}
int64_t Remainder(int64_t a, int64_t b) {
  return (b == -1) ? 0 : a % b;
}

void Rem(VMExecContext* ctx, const VMOperand& a, const VMOperand& b, RValue* out) {
  const bool leftInt = a.type != VM_TYPE_DOUBLE;
  const bool narrow = a.type != VM_TYPE_LONG && b.type != VM_TYPE_LONG && leftInt;
  int64_t x = VM_AsLong(a), y = VM_AsLong(b);
  if (a.type == VM_TYPE_INT && b.type == VM_TYPE_DOUBLE) y = Real_Trunc32(b.d);
  if (y == 0) {
    DivideByZero(ctx, Op::Rem, out);
    return;
  }
  const int64_t q = narrow && b.type != VM_TYPE_DOUBLE
                        ? Quotient(static_cast<int32_t>(x), static_cast<int32_t>(y))
                        : Quotient(x, y);
  if (b.type == VM_TYPE_DOUBLE || (a.type == VM_TYPE_DOUBLE && b.type != VM_TYPE_LONG)) {
    RValue_ConstructFromReal(out, static_cast<double>(q));
  } else {
    SetInteger(out, a.type == VM_TYPE_LONG || b.type == VM_TYPE_LONG ? Width::Long : Width::Int, q);
  }
}

void Mod(VMExecContext* ctx, const VMOperand& a, const VMOperand& b, RValue* out) {
  if (a.type == VM_TYPE_DOUBLE || b.type == VM_TYPE_DOUBLE) {
    const double y = VM_AsDouble(b);
    if (std::fabs(y) < 1e-10) {
      DivideByZero(ctx, Op::Mod, out);
      return;
    }
    RValue_ConstructFromReal(out, std::fmod(VM_AsDouble(a), y));
    return;
  }
  if (b.l == 0) {
    DivideByZero(ctx, Op::Mod, out);
    return;
  }
  const Width w = PairWidth(a.type, b.type) == Width::Long ? Width::Long : Width::Int;
  SetInteger(out, w,
             w == Width::Long ? Remainder(a.l, b.l)
                              : Remainder(static_cast<int32_t>(a.l), static_cast<int32_t>(b.l)));
}

void Bitwise(Op op, const VMOperand& a, const VMOperand& b, RValue* out) {
  const Width w = PairWidth(a.type, b.type);
  const int64_t x = VM_AsLong(a), y = VM_AsLong(b);
  int64_t v = op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y);
  if (w == Width::Bool) {
    const bool p = x != 0, q = y != 0;
    RValue_ConstructFromBool(out, op == Op::And ? (p && q) : op == Op::Or ? (p || q) : (p != q));
  } else if (w == Width::Real) {
    RValue_ConstructFromReal(out, static_cast<double>(v));
  } else {
    SetInteger(out, w, v);
  }
}

void Shift(Op op, const VMOperand& a, const VMOperand& b, RValue* out) {
  const Width w = PairWidth(a.type, b.type);
  if (w == Width::Real) {
    const int64_t x = a.type == VM_TYPE_INT ? static_cast<int32_t>(a.l) : VM_AsLong(a);
    const int64_t n = VM_AsLong(b) & 63;
    const int64_t v = op == Op::Shl ? Wrap(static_cast<uint64_t>(x) << n) : (x >> n);
    RValue_ConstructFromReal(out, static_cast<double>(v));
  } else if (w == Width::Long) {
    const int64_t n = b.l & 63;
    SetInteger(out, w, op == Op::Shl ? Wrap(static_cast<uint64_t>(a.l) << n) : (a.l >> n));
  } else {
    const int32_t x = static_cast<int32_t>(a.l);
    const int32_t n = static_cast<int32_t>(b.l & 31);
    SetInt32(out, op == Op::Shl ? static_cast<int32_t>(static_cast<uint32_t>(x) << n) : (x >> n));
  }
}

// Typed mode on two numbers (.d, .i, .l, .b).
void Numeric(VMExecContext* ctx, Op op, const VMOperand& a, const VMOperand& b, RValue* out) {
  const Width w = PairWidth(a.type, b.type);
  switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
      if (w == Width::Real) {
        const double x = VM_AsDouble(a), y = VM_AsDouble(b);
        RValue_ConstructFromReal(out, op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
      } else {
        const uint64_t x = static_cast<uint64_t>(a.l), y = static_cast<uint64_t>(b.l);
        SetInteger(out, w == Width::Long ? w : Width::Int,
                   Wrap(op == Op::Add   ? x + y
                        : op == Op::Sub ? x - y
                                        : x * y));
      }
      return;
    case Op::Div:
      if (w == Width::Real) {
        RValue_ConstructFromReal(out, VM_AsDouble(a) / VM_AsDouble(b));
      } else if (b.l == 0) {
        DivideByZero(ctx, op, out);
      } else if (w == Width::Long) {
        SetInteger(out, w, Quotient(a.l, b.l));
      } else {
        SetInt32(out, Quotient(static_cast<int32_t>(a.l), static_cast<int32_t>(b.l)));
      }
      return;
    case Op::Rem:
      Rem(ctx, a, b, out);
      return;
    case Op::Mod:
      Mod(ctx, a, b, out);
      return;
    case Op::And:
    case Op::Or:
    case Op::Xor:
      Bitwise(op, a, b, out);
      return;
    case Op::Shl:
    case Op::Shr:
      Shift(op, a, b, out);
      return;
  }
}

// A string operand read as a real; false (after the reports) when it does
// not read as one.
bool StringAsReal(VMExecContext* ctx, const char* handler, VMOperand* s) {
  const char* text = s->value.Text();
  double d;
  if (!String_ToNumber(text, &d)) {
    Error_Report("unable to convert string \"%s\" to float", text);
    VM_Error(ctx, "%s :: Execution Engine - Cannot operate on string type", handler);
    return false;
  }
  RValue_Release(&s->value);
  RValue_ConstructUndefined(&s->value);
  s->type = VM_TYPE_DOUBLE;
  s->d = d;
  return true;
}

// add of a number (left) and a string (right) in the typed mode.
bool AddNumberAndString(VMExecContext* ctx, VMOperand* a, VMOperand* b, RValue* out) {
  const char* text = b->value.Text();
  if (a->type == VM_TYPE_DOUBLE) {
    double d;
    if (!String_ToNumber(text, &d)) {
      Error_Report("unable to convert string \"%s\" to float", text);
      return false;
    }
    RValue_ConstructFromReal(out, a->d + Real_Trunc32(d));
    return true;
  }
  int64_t v;
  if (!String_ToInt64(text, &v)) {
    Error_Report("unable to convert string \"%s\" to int64", text);
    return false;
  }
  (void)ctx;
  SetInteger(out, a->type == VM_TYPE_LONG ? Width::Long : Width::Int, Wrap(static_cast<uint64_t>(a->l) + v));
  return true;
}

void Concatenate(const VMOperand& a, const VMOperand& b, RValue* out) {
  auto string = [](const RValue& v) { return v.Kind() == VALUE_STRING ? v.str : nullptr; };
  out->str = CountedString_Join(string(a.value), string(b.value));
  out->flags = 0;
  out->kind = VALUE_STRING;
}

// The typed mode with a string or an unusable kind on either side.
void TypedNonNumeric(VMExecContext* ctx, Op op, VMOperand* a, VMOperand* b, RValue* out) {
  char text[128];
  const bool bare = op == Op::Mul;
  const char* rightMarker = op == Op::Shl ? "::" : ":1:";
  if (VM_OperandKindError(*b, bare ? "" : HandlerName(op), bare ? "" : rightMarker, text, sizeof(text)) ||
      VM_OperandKindError(*a, bare ? "" : HandlerName(op), bare ? "" : ":2:", text, sizeof(text))) {
    // mul alone words the malformed case the other way round.
    const char* message = bare ? text + 2 : text;
    VM_Error(ctx, "%s",
             bare && std::strcmp(message, "Malformed variable") == 0 ? "Variable is malformed" : message);
    return;
  }
  if (op == Op::Add) {
    if (a->type == VM_TYPE_STRING && b->type == VM_TYPE_STRING) {
      Concatenate(*a, *b, out);
    } else if (b->type == VM_TYPE_STRING && VM_IsNumeric(a->type) && a->type != VM_TYPE_BOOL) {
      AddNumberAndString(ctx, a, b, out);
    } else {
      VM_Error(ctx, "DoAdd :: Execution Error");
    }
    return;
  }
  if (op == Op::Mul && b->type == VM_TYPE_STRING && (a->type == VM_TYPE_DOUBLE || a->type == VM_TYPE_INT)) {
    RValue count;
    RValue_ConstructFromReal(&count, a->type == VM_TYPE_INT ? static_cast<double>(a->l) : std::trunc(a->d));
    RValue_RepeatString(&count, &b->value);
    *out = std::move(count);
    return;
  }
  if (a->type == VM_TYPE_STRING && !StringAsReal(ctx, HandlerName(op), a)) return;
  if (b->type == VM_TYPE_STRING && !StringAsReal(ctx, HandlerName(op), b)) return;
  Numeric(ctx, op, *a, *b, out);
}

uint8_t* Binary(Op op, uint32_t word, uint8_t* sp, VMExecContext* ctx) {
  VMOperand right, left;
  uint8_t* p = VM_TakeOperand(VM_Type1(word), sp, &right);
  p = VM_TakeOperand(VM_Type2(word), p, &left);
  const uint32_t mode = (word >> 8) & 0xF;
  RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
  if (mode != 0 && op != Op::Rem) {  // rem has no script-semantics mode
    RValue x, y;
    VM_OperandValue(left, &x);
    VM_OperandValue(right, &y);
    // A report that returns (errors suppressed) leaves undefined in the slot.
    if (!VM_ScriptBinary(VM_Opcode(word) & 0x1F, mode, &x, &y, &result)) RValue_AssignUndefined(&result);
    return VM_PushArithResult(p, 16, &result);
  }
  // The typed mode leaves the slot its declared pair gives.
  const int32_t slot = VM_ArithResultSlot(VM_Opcode(word) & 0x1F, (word >> 16) & 0xFF);
  if (slot == 0) {
    VM_Error(ctx, "%s", VM_ArithExecutionError(VM_Opcode(word) & 0x1F));
    return p;
  }
  if (VM_IsNumeric(left.type) && VM_IsNumeric(right.type)) {
    Numeric(ctx, op, left, right, &result);
  } else {
    TypedNonNumeric(ctx, op, &left, &right, &result);
  }
  return VM_PushArithResult(p, slot, &result);
}

}  // namespace

VM_HANDLER(DoMul) {
  (void)extra;
  return Binary(Op::Mul, word, sp, ctx);
}
VM_HANDLER(DoDiv) {
  (void)extra;
  return Binary(Op::Div, word, sp, ctx);
}
VM_HANDLER(DoRem) {
  (void)extra;
  return Binary(Op::Rem, word, sp, ctx);
}
VM_HANDLER(DoMod) {
  (void)extra;
  return Binary(Op::Mod, word, sp, ctx);
}
VM_HANDLER(DoAdd) {
  (void)extra;
  return Binary(Op::Add, word, sp, ctx);
}
VM_HANDLER(DoSub) {
  (void)extra;
  return Binary(Op::Sub, word, sp, ctx);
}
VM_HANDLER(DoAnd) {
  (void)extra;
  return Binary(Op::And, word, sp, ctx);
}
VM_HANDLER(DoOr) {
  (void)extra;
  return Binary(Op::Or, word, sp, ctx);
}
VM_HANDLER(DoXor) {
  (void)extra;
  return Binary(Op::Xor, word, sp, ctx);
}
VM_HANDLER(DoShl) {
  (void)extra;
  return Binary(Op::Shl, word, sp, ctx);
}
VM_HANDLER(DoShr) {
  (void)extra;
  return Binary(Op::Shr, word, sp, ctx);
}

// ---- unary ----------------------------------------------------------------

namespace {

uint8_t* Unary(bool negate, uint32_t word, uint8_t* sp, VMExecContext* ctx) {
  const uint32_t t = VM_Type1(word);
  const uint32_t mode = (word >> 8) & 0xF;
  const char* name = negate ? "DoNeg" : "DoNot";
  if (mode == 0 && t != VM_TYPE_VAR && t != VM_TYPE_STRING) {
    switch (t) {
      case VM_TYPE_DOUBLE: {
        double d = VM_Load<double>(sp);
        VM_Store<double>(sp, negate ? -d : static_cast<double>(~Real_Trunc64(d)));
        return sp;
      }
      case VM_TYPE_FLOAT: {
        float f = VM_Load<float>(sp);
        VM_Store<float>(sp, negate ? -f : static_cast<float>(~Real_Trunc32(f)));
        return sp;
      }
      case VM_TYPE_INT:
        VM_Store<int32_t>(sp,
                          negate ? static_cast<int32_t>(0u - VM_Load<uint32_t>(sp)) : ~VM_Load<int32_t>(sp));
        return sp;
      case VM_TYPE_LONG:
        VM_Store<int64_t>(sp, negate ? Wrap(0 - VM_Load<uint64_t>(sp)) : ~VM_Load<int64_t>(sp));
        return sp;
      case VM_TYPE_BOOL:
        VM_Store<int32_t>(sp, negate ? -VM_Load<int32_t>(sp) : (VM_Load<int32_t>(sp) == 0));
        return sp;
      default:
        return sp;
    }
  }
  VMOperand op;
  uint8_t* p = VM_TakeOperand(t, sp, &op);
  RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
  if (mode != 0) {
    RValue v;
    VM_OperandValue(op, &v);
    if (mode == 1 && !negate) {  // logical not: a 32-bit bool
      if (v.IsUnset()) VM_ReferenceError("could not find lhs variable in logical not");
      p -= 4;
      VM_Store<int32_t>(p, !v.IsUnset() && !JS_ToBoolean(&v) ? 1 : 0);
      return p;
    }
    // A report that returns (errors suppressed) leaves undefined in the slot.
    if (!VM_ScriptUnary(negate, mode, &v, &result)) RValue_AssignUndefined(&result);
    return VM_PushArithResult(p, 16, &result);
  }
  if (op.type == VM_TYPE_STRING && !StringAsReal(ctx, name, &op)) op.type = VM_TYPE_DOUBLE;
  char text[128];
  if (VM_OperandKindError(op, name, negate ? ":1:" : "::", text, sizeof(text))) {
    // not knows only arrays; neg names references apart.
    const uint32_t kind = op.value.Kind();
    if (!negate && kind != VALUE_ARRAY) std::snprintf(text, sizeof(text), "DoNot :: Malformed variable");
    if (negate && kind == VALUE_REF) std::snprintf(text, sizeof(text), "DoNeg :1: illegal reference use");
    VM_Error(ctx, "%s", text);
  } else if (op.type == VM_TYPE_DOUBLE) {
    const uint32_t kind = op.value.Kind() == VALUE_BOOL ? VALUE_BOOL : VALUE_REAL;
    RValue_ConstructFromReal(&result, negate ? -op.d : static_cast<double>(~Real_Trunc64(op.d)));
    result.kind = kind;
  } else if (op.type == VM_TYPE_INT) {
    SetInt32(&result, negate ? Wrap(0 - static_cast<uint64_t>(op.l)) : ~op.l);
  } else {
    RValue_ConstructFromInt64(&result, negate ? Wrap(0 - static_cast<uint64_t>(op.l)) : ~op.l);
  }
  p -= 16;
  std::memcpy(p, static_cast<void*>(&result), sizeof(RValue));
  RValue_ConstructUnset(&result);
  return p;
}

}  // namespace

VM_HANDLER(DoNeg) {
  (void)extra;
  return Unary(true, word, sp, ctx);
}
VM_HANDLER(DoNot) {
  (void)extra;
  return Unary(false, word, sp, ctx);
}
