// The comparison instruction (set): kinds 1-6 compare in the typed mode with
// the math epsilon; 7-15 follow script semantics. The result, a 32-bit bool,
// replaces both operands.
#include <cmath>
#include <cstring>

#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/values/js_conversions.h"
#include "core/values/operators.h"
#include "core/vm/instructions/vm_operands.h"

namespace {

enum Cmp { kLess = 1, kLessEqual, kEqual, kNotEqual, kGreaterEqual, kGreater };

// Ordering of a difference e with epsilon.
bool FromDifference(int kind, double e, double eps) {
  switch (kind) {
    case kLess:
      return e < -eps;
    case kLessEqual:
      return e <= eps;
    case kEqual:
      return e >= -eps && e <= eps;
    case kNotEqual:
      return e < -eps || e > eps;
    case kGreaterEqual:
      return e >= -eps;
    default:
      return e > eps;
  }
}

bool CompareNumbers(int kind, const VMOperand& a, const VMOperand& b) {
  const double eps = Math_Epsilon();
  if (a.type != VM_TYPE_DOUBLE && b.type != VM_TYPE_DOUBLE) {
    __int128 diff = static_cast<__int128>(a.l) - static_cast<__int128>(b.l);
    return FromDifference(kind, static_cast<double>(diff), eps);
  }
  const double x = VM_AsDouble(a), y = VM_AsDouble(b);
  double e = x - y;
  if (std::isnan(e)) {
    if (std::isinf(x) && std::isinf(y)) {
      e = 0;
    } else if (std::isnan(x) && std::isnan(y)) {
      e = 2 * eps;
    } else {
      return false;
    }
  }
  return FromDifference(kind, e, eps);
}

int CompareTexts(const char* a, const char* b) {
  const bool emptyA = !a || !*a, emptyB = !b || !*b;
  if (emptyA && emptyB) return 0;
  if (!a || !b) return 1;  // a null text against a non-empty one is "greater" either way
  return std::strcmp(a, b) < 0 ? -1 : (std::strcmp(a, b) > 0 ? 1 : 0);
}

bool FromOrder(int kind, int order) {
  return FromDifference(kind, static_cast<double>(order), 0.0);
}

// A number against a string: the string read by the reader of the number's
// type (boolean text against a bool, integer text against an integer).
bool CompareNumberAndString(int kind, VMOperand a, VMOperand b) {
  VMOperand* s = a.type == VM_TYPE_STRING ? &a : &b;
  const uint32_t numberType = (s == &a ? b : a).type;
  const char* text = s->value.Text();
  bool read;
  if (numberType == VM_TYPE_BOOL) {
    bool flag = false;
    read = String_ToBool(text, &flag);
    s->type = VM_TYPE_BOOL;
    s->l = flag ? 1 : 0;
  } else if (numberType == VM_TYPE_INT || numberType == VM_TYPE_LONG) {
    int64_t whole = 0;
    read = String_ToInt64(text, &whole);
    s->type = VM_TYPE_LONG;
    s->l = whole;
  } else {
    double d = 0;
    read = String_ToNumber(text, &d);
    s->type = VM_TYPE_DOUBLE;
    s->d = d;
  }
  if (!read) {
    if (kind == kEqual || kind == kNotEqual) return kind == kNotEqual;
    Error_Report("unable to convert string \"%s\" to float", text);
    return false;
  }
  return CompareNumbers(kind, a, b);
}

bool IsPointerKind(const VMOperand& op) {
  if (op.type != VM_EFF_OTHER) return false;
  uint32_t k = op.value.Kind();
  return k == VALUE_ARRAY || k == VALUE_PTR || k == VALUE_OBJECT;
}

// A whole value of a kind the typed comparison knows: references count as
// .i; arrays, pointers and structs compare as pointers and undefined as
// itself. Any other kind is malformed (reported with the operand's marker).
bool ComparableKind(VMExecContext* ctx, VMOperand& op, const char* marker) {
  if (op.type != VM_EFF_OTHER) return true;
  switch (op.value.Kind()) {
    case VALUE_REF:
      op.type = VM_TYPE_INT;
      op.l = op.value.i32;
      return true;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_UNDEFINED:
      return true;
    default:
      VM_Error(ctx, "DoSet %s Malformed variable", marker);
      return false;
  }
}

bool CompareTyped(VMExecContext* ctx, int kind, VMOperand& a, VMOperand& b) {
  if (!ComparableKind(ctx, b, ":1:") || !ComparableKind(ctx, a, ":2:")) return false;
  if (VM_IsNumeric(a.type) && VM_IsNumeric(b.type)) return CompareNumbers(kind, a, b);
  if (a.type == VM_TYPE_STRING && b.type == VM_TYPE_STRING)
    return FromOrder(kind, CompareTexts(a.value.str ? a.value.str->text : nullptr,
                                        b.value.str ? b.value.str->text : nullptr));
  if ((a.type == VM_TYPE_STRING && VM_IsNumeric(b.type)) ||
      (b.type == VM_TYPE_STRING && VM_IsNumeric(a.type)))
    return CompareNumberAndString(kind, a, b);
  const bool ordered = kind != kEqual && kind != kNotEqual;
  const bool arrayA = a.type == VM_EFF_OTHER && a.value.Kind() == VALUE_ARRAY;
  const bool arrayB = b.type == VM_EFF_OTHER && b.value.Kind() == VALUE_ARRAY;
  const bool undefinedB = b.type == VM_EFF_OTHER && b.value.Kind() == VALUE_UNDEFINED;
  if (ordered && (arrayA || arrayB) && !(arrayA && arrayB) && !undefinedB) {
    VM_Error(ctx, "illegal array use");
    return false;
  }
  if (IsPointerKind(a) && IsPointerKind(b)) {
    const int64_t x = a.value.i64, y = b.value.i64;
    return FromOrder(kind, x < y ? -1 : (x > y ? 1 : 0));
  }
  const bool undefinedA = a.type == VM_EFF_OTHER && a.value.Kind() == VALUE_UNDEFINED;
  if (undefinedA && undefinedB) return kind == kEqual || kind == kLessEqual || kind == kGreaterEqual;
  return kind == kNotEqual;
}

bool CompareScript(int kind, VMOperand& a, VMOperand& b) {
  RValue x, y;
  VM_OperandValue(a, &x);
  VM_OperandValue(b, &y);
  if (x.IsUnset() || y.IsUnset()) {
    const bool left = x.IsUnset();
    if (kind >= 7 && kind <= 10) {
      VM_ReferenceError("could not find lhs variable on assignment");
    } else if (kind == 11) {
      VM_ReferenceError(left ? "could not find variable before 'in'" : "could not find variable after 'in'");
    } else if (kind == 12 || kind == 13) {
      VM_ReferenceError(left ? "could not find variable before comparison"
                             : "could not find variable after comparison");
    } else {
      VM_ReferenceError(left ? "could not find variable before '==='/'!=='"
                             : "could not find variable after '==='/'!=='");
    }
    return false;
  }
  RValue r;
  double eq = 0;
  switch (kind) {
    case 7:
    case 10:
      JS_AbstractRelational(&r, &x, &y, true);
      return r.Kind() == VALUE_UNDEFINED ? false : (kind == 7 ? RValue_AsBool(&r) : !RValue_AsBool(&r));
    case 8:
    case 9:
      JS_AbstractRelational(&r, &y, &x, false);
      return r.Kind() == VALUE_UNDEFINED ? false : (kind == 8 ? RValue_AsBool(&r) : !RValue_AsBool(&r));
    case 12:
    case 13:
      JS_AbstractEquals(&eq, &x, &y);
      return (eq != 0) == (kind == 12);
    case 14:
      return JS_StrictEquals(&x, &y);
    case 15:
      return !JS_StrictEquals(&x, &y);
    default:
      return false;
  }
}

// "in": whether the left value names a set member of the right struct or
// of its prototype chain.
bool MemberIn(VMOperand& left, VMOperand& right) {
  RValue name, target;
  VM_OperandValue(left, &name);
  VM_OperandValue(right, &target);
  if (name.IsUnset() || target.IsUnset()) {
    VM_ReferenceError(name.IsUnset() ? "could not find variable before 'in'"
                                     : "could not find variable after 'in'");
    return false;
  }
  KKObjectBase* object = RValue_GetObject(&target);
  if (!object) {
    Error_Report("right-hand side of in operator must be an object");
    return false;
  }
  char* text = RValue_ToText(&name);
  if (!text) {
    Error_Report("could not convert left-hand side of in operator to a string");
    return false;
  }
  bool found = false;
  // The chain is bounded: a prototype loop would otherwise never end.
  for (int32_t depth = 0; object && !found && depth < 1000; ++depth, object = object->prototype) {
    RValue* member = KKObjectBase_FindVarRefByName(object, text);
    found = member && !member->IsUnset();
  }
  String_Free(text);
  return found;
}

}  // namespace

VM_HANDLER(DoSet) {
  (void)extra;
  VMOperand right, left;
  uint8_t* p = VM_TakeOperand(VM_Type1(word), sp, &right);
  p = VM_TakeOperand(VM_Type2(word), p, &left);
  const int kind = static_cast<int>((word >> 8) & 0xFF);
  bool result;
  if (kind >= 1 && kind <= 6) {
    result = CompareTyped(ctx, kind, left, right);
  } else if (kind == 11) {
    result = MemberIn(left, right);
  } else {
    result = CompareScript(kind, left, right);
  }
  p -= 4;
  VM_Store<int32_t>(p, result ? 1 : 0);
  return p;
}
