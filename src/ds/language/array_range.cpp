#include "ds/language/array_range.h"

#include <cmath>
#include <unordered_set>

#include "core/code/builtin_args.h"
#include "core/gc/gc_roots.h"
#include "core/values/operators.h"
#include "core/values/value_compare.h"

namespace {

// NaN offsets and lengths count as 0.
double Sane(double d) {
  return std::isnan(d) ? 0 : d;
}

std::unordered_set<int64_t>& OwnerTokens() {
  static std::unordered_set<int64_t> tokens;
  return tokens;
}

}  // namespace

int32_t ArrayRange_Start(int32_t length, double offset) {
  offset = Sane(offset);
  double start = offset >= 0 ? std::min(offset, static_cast<double>(length)) : std::max(offset + length, 0.0);
  return static_cast<int32_t>(start);
}

ArrayRange ArrayRange_Make(int32_t length, double offset, double n) {
  ArrayRange range;
  range.start = ArrayRange_Start(length, offset);
  n = Sane(n);
  double available = length - range.start;
  if (n < 0) {
    range.step = -1;
    n = -n;
    // From at or past the end a backward walk begins at the last element.
    if (range.start >= length) range.start = length > 0 ? length - 1 : 0;
    available = length > 0 ? range.start + 1 : 0;
  }
  range.count = static_cast<int32_t>(std::min(n, available));
  return range;
}

ArrayRange ArrayRange_FromArgs(int32_t length, int argc, const RValue* args, int offsetArg) {
  double offset = argc > offsetArg ? Arg_GetReal(args, offsetArg) : 0;
  double n = argc > offsetArg + 1 ? Arg_GetReal(args, offsetArg + 1) : length;
  return ArrayRange_Make(length, offset, n);
}

bool ArrayRecord_SetLength(RValueArray* r, int32_t length) {
  if (length < 0) length = 0;
  if (length > r->length) return Array_Grow(r, length);
  for (int32_t i = length; i < r->length; ++i) {
    RValue_Release(&r->items[i]);
    RValue_ConstructUndefined(&r->items[i]);
  }
  r->length = length;
  return true;
}

bool Array_ValuesEqual(const RValue* a, const RValue* b) {
  return RValue_Compare(a, b, Math_Epsilon(), false) == 0;
}

int32_t ArrayRecord_Compare(RValueArray* a, RValueArray* b) {
  if (a == b) return 0;  // also ends arrays that hold themselves
  int32_t la = a ? a->length : 0, lb = b ? b->length : 0;
  if (la != lb) return lb - la;
  for (int32_t i = 0; i < la; ++i) {
    const RValue* x = &a->items[i];
    const RValue* y = &b->items[i];
    bool arrays = (x->kind & RVALUE_KIND_MASK) == VALUE_ARRAY && (y->kind & RVALUE_KIND_MASK) == VALUE_ARRAY;
    int32_t c =
        arrays ? ArrayRecord_Compare(x->array, y->array) : RValue_Compare(y, x, Math_Epsilon(), false);
    if (c != 0) return c;
  }
  return 0;
}

RValueArray* ArrayResult_New(RValue* result, int32_t length) {
  return RValue_NewArray(result, length);
}

void ArrayRecord_Put(RValueArray* r, int32_t i, const RValue* value) {
  GCRootGuard root(r->thing);
  RValue_CopyAssign(&r->items[i], value);
}

RValue* Array_FollowPointer(RValue* v) {
  if ((v->kind & RVALUE_KIND_MASK) == VALUE_PTR && v->ptr) return static_cast<RValue*>(v->ptr);
  return v;
}

int64_t ArrayOwner_Register(KKObjectBase* owner) {
  int64_t token = reinterpret_cast<intptr_t>(owner);
  OwnerTokens().insert(token);
  return token;
}

bool ArrayOwner_IsRegistered(int64_t token) {
  return OwnerTokens().count(token) != 0;
}

void ArrayOwner_Forget(KKObjectBase* owner) {
  OwnerTokens().erase(reinterpret_cast<intptr_t>(owner));
}
