// The script-semantics modes of the binary operators, with the texts each
// operator reports.
#include <cmath>

#include "core/errors/error.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "core/values/js_conversions.h"
#include "core/vm/instructions/vm_arith.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

struct OperatorTexts {
  uint32_t opcodeNumber;
  const char* unsetLeft;
  const char* unsetRight;
  const char* convertLeft;
  const char* convertRight;
};

// Mode 1 texts, in opcode order; add's mode 2 has its own row below.
constexpr OperatorTexts kTexts[] = {
    {0x08, "could not find lhs variable on multiply", "could not find lhs variable on multiply",
     "Could not convert left-hand-side of '*' operator to a number",
     "Could not convert right-hand-side of '*' operator to a number"},
    {0x09, "could not find lhs variable on div", "could not find lhs variable on div",
     "Could not convert left-hand-side of '/' operator to a number",
     "Could not convert right-hand-side of '/' operator to a number"},
    {0x0B, "could not find lhs variable on mod", "could not find lhs variable on mod",
     "Could not convert left-hand-side of '%' operator to a number",
     "Could not convert right-hand-side of '%' operator to a number"},
    {0x0C, "could not find variable before '+' operator", "could not find variable after '+' operator",
     "Could not convert left-hand-side of add operator to a number",
     "Could not convert right-hand-side of add operator to a number"},
    {0x0D, "could not find variable before '-'", "could not find variable after '-'",
     "Could not convert left-hand-side of subtraction operator to a number",
     "Could not convert right-hand-side of subtraction operator to a number"},
    {0x0E, "could not find variable before '&'", "could not find variable after '&'",
     "Could not convert left-hand-side of '&' operator to a number",
     "Could not convert right-hand-side of '&' operator to a number"},
    {0x0F, "could not find variable before '|'", "could not find variable after '|'",
     "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
    {0x10, "could not find variable before '^'", "could not find variable after '^'",
     "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"},
    {0x13, "could not find variable before '<<'", "could not find variable after '<<'",
     "Could not convert left-hand-side of '<<' operator to a number",
     "Could not convert right-hand-side of '<<' operator to a number"},
    {0x14, "could not find variable before '>>'", "could not find variable after '>>'",
     "Could not convert left-hand-side of '>>' operator to a number",
     "Could not convert right-hand-side of '>>' operator to a number"},
};
constexpr OperatorTexts kAddMode2 = {0x0C, "could not find variable before '+'",
                                     "could not find variable after '+'",
                                     "Could not convert left-hand-side of add operator to a number # 2",
                                     "Could not convert right-hand-side of add operator to a number # 2"};

const OperatorTexts& TextsOf(uint32_t opcodeNumber, uint32_t mode) {
  if (opcodeNumber == 0x0C && mode == 2) return kAddMode2;
  for (const OperatorTexts& t : kTexts)
    if (t.opcodeNumber == opcodeNumber) return t;
  return kTexts[0];
}

// The number a value converts to; false after the report (or while a
// handler is being searched).
bool ToNumber(const RValue* v, const char* failure, double* out) {
  RValue n;
  const int32_t status = JS_ToNumber(&n, v, false);
  if (status == JS_UNWINDING) return false;
  if (status != JS_OK) {
    Error_Report("%s", failure);
    return false;
  }
  *out = RValue_AsReal(&n);
  return true;
}

int64_t Truncated(double d) {
  return std::isfinite(d) ? Real_Trunc64(d) : 0;
}

double Apply(uint32_t opcodeNumber, double x, double y) {
  const int64_t a = Truncated(x), b = Truncated(y);
  switch (opcodeNumber) {
    case 0x08:
      return x * y;
    case 0x09:
      return x / y;
    case 0x0B:
      return std::fmod(x, y);
    case 0x0C:
      return x + y;
    case 0x0D:
      return x - y;
    case 0x0E:
      return static_cast<double>(a & b);
    case 0x0F:
      return static_cast<double>(a | b);
    case 0x10:
      return static_cast<double>(a ^ b);
    case 0x13:
      return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63)));
    default:
      return static_cast<double>(a >> (b & 63));
  }
}

// add mode 1: primitives first; a string on either side concatenates.
bool AddPrimitives(const RValue* left, const RValue* right, RValue* out) {
  RValue l, r;
  if (F_JS_ToPrimitive(&l, left, JS_HINT_NUMBER) != JS_OK) {
    Error_Report("Could not convert left-hand-side of add operator to a primitive");
    return false;
  }
  if (F_JS_ToPrimitive(&r, right, JS_HINT_NUMBER) != JS_OK) {
    Error_Report("Could not convert right-hand-side of add operator to a primitive");
    return false;
  }
  if (l.Kind() != VALUE_STRING && r.Kind() != VALUE_STRING) {
    const OperatorTexts& t = TextsOf(0x0C, 1);
    double x, y;
    if (!ToNumber(&l, t.convertLeft, &x) || !ToNumber(&r, t.convertRight, &y)) return false;
    RValue_ConstructFromReal(out, x + y);
    return true;
  }
  char* a = RValue_ToText(&l);
  char* b = RValue_ToText(&r);
  char* joined = String_Concat(a, b);
  RValue text(joined ? joined : "");
  String_Free(a);
  String_Free(b);
  String_Free(joined);
  *out = std::move(text);
  return true;
}

}  // namespace

bool VM_ScriptBinary(uint32_t opcodeNumber, uint32_t mode, RValue* left, RValue* right, RValue* out) {
  const OperatorTexts& t = TextsOf(opcodeNumber, mode);
  if (left->IsUnset()) {
    VM_ReferenceError(t.unsetLeft);
    return false;
  }
  if (right->IsUnset()) {
    VM_ReferenceError(t.unsetRight);
    return false;
  }
  if (opcodeNumber == 0x0C && mode == 1) return AddPrimitives(left, right, out);
  double x, y;
  if (!ToNumber(left, t.convertLeft, &x) || !ToNumber(right, t.convertRight, &y)) return false;
  RValue_ConstructFromReal(out, Apply(opcodeNumber, x, y));
  return true;
}

bool VM_ScriptUnary(bool negate, uint32_t mode, RValue* value, RValue* out) {
  if (value->IsUnset()) {
    VM_ReferenceError(negate ? (mode == 1 ? "could not find lhs variable in unary-"
                                          : "could not find lhs variable in unary - #2")
                             : "could not find lhs variable in binary not");
    return false;
  }
  if (!negate) {
    RValue n;
    const int32_t status = JS_ToInt32(&n, value);
    if (status == JS_UNWINDING) return false;
    if (status != JS_OK) {
      Error_Report("Unary ~ could not convert expr to a number");
      return false;
    }
    RValue_ConstructFromReal(out, static_cast<double>(~static_cast<int32_t>(RValue_AsReal(&n))));
    return true;
  }
  double x;
  if (!ToNumber(value, "Unary - could not convert expr to a number", &x)) return false;
  RValue_ConstructFromReal(out, mode == 1 ? -x : x);
  return true;
}
