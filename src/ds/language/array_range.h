#pragma once
// What the array builtins share: the offset-and-length rule, length changes
// of a record, the comparison of array_equals, equality under the script
// epsilon, new result arrays, and writing under an array's own owner.
#include <cstdint>

#include "core/objects/array.h"
#include "core/values/value.h"

// The elements a builtin visits: start, start + step, ... count of them.
// A negative offset counts from the end; a negative length walks backwards
// and includes the element at the offset. Every start lies inside the array
// (a backward range from at or past the end begins at the last element), and
// count never reaches outside it.
struct ArrayRange {
  int32_t start = 0;
  int32_t count = 0;
  int32_t step = 1;

  int32_t At(int32_t k) const { return start + k * step; }
  // The lowest index the range covers.
  int32_t Lowest() const { return step > 0 ? start : start - count + 1; }
};
ArrayRange ArrayRange_Make(int32_t length, double offset, double n);
// The start of an offset alone (also array_delete's first step).
int32_t ArrayRange_Start(int32_t length, double offset);
// Offset at args[offsetArg] and length at the next argument, each only when
// the call passed it (defaults 0 and the whole length).
ArrayRange ArrayRange_FromArgs(int32_t length, int argc, const RValue* args, int offsetArg);

// Sets the length: dropped values are released and become undefined first;
// new slots hold the number 0; a negative length counts as 0. False when the
// array cannot grow that far (reported).
bool ArrayRecord_SetLength(RValueArray* r, int32_t length);
// 0 when equal: the length difference (b's less a's), else the first
// non-zero comparison of elements, nested arrays compared the same way.
int32_t ArrayRecord_Compare(RValueArray* a, RValueArray* b);
// RValue_Compare under the script epsilon, without reports, gives 0.
bool Array_ValuesEqual(const RValue* a, const RValue* b);

// Makes result a new array of length elements (the number 0), owned by the
// current array owner.
RValueArray* ArrayResult_New(RValue* result, int32_t length);
// Copies value into slot i of r, recording r as the holder.
void ArrayRecord_Put(RValueArray* r, int32_t i, const RValue* value);

// The pointer-kind value an array argument may be is followed once.
RValue* Array_FollowPointer(RValue* v);
inline bool Array_HoldsRecord(const RValue* v) {
  return (v->kind & RVALUE_KIND_MASK) == VALUE_ARRAY && v->array;
}

// For its lifetime the current array owner is the array's own owner, so a
// write through Array_SetValue or Array_Access lands in that record.
class ArrayOwnerScope {
 public:
  explicit ArrayOwnerScope(const RValueArray* r) : saved_(Array_CurrentOwner()) {
    Array_CurrentOwner() = r->owner;
  }
  ~ArrayOwnerScope() { Array_CurrentOwner() = saved_; }
  ArrayOwnerScope(const ArrayOwnerScope&) = delete;
  ArrayOwnerScope& operator=(const ArrayOwnerScope&) = delete;

 private:
  KKObjectBase* saved_;
};

// Owner tokens that compiled code may pass to @@array_set_owner@@; any other
// value is ignored there.
int64_t ArrayOwner_Register(KKObjectBase* owner);
bool ArrayOwner_IsRegistered(int64_t token);
void ArrayOwner_Forget(KKObjectBase* owner);
