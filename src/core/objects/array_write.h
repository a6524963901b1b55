#pragma once
// Steps the array sources share on their write paths.
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"

// The holder a write barrier names when the writer is not known: the
// innermost root, else the global object.
inline KKObjectBase* Array_BarrierHolder() {
  KKObjectBase* top = GC_TopRoot();
  return top ? top : Object_GlobalObject();
}

// Makes v (released first) an array value holding r, recorded against
// holder.
inline void Array_SetValue(RValue* v, RValueArray* r, KKObjectBase* holder) {
  RValue_Release(v);
  v->array = r;
  v->flags = 0;
  v->kind = VALUE_ARRAY;
  GC_WriteBarrier(holder, r->thing);
}

// The same with a new empty record with no owner.
inline RValueArray* Array_MakeUnownedValue(RValue* v, KKObjectBase* holder) {
  RValueArray* r = Array_Create();
  Array_SetValue(v, r, holder);
  return r;
}

// The same record owned by the current array owner.
inline RValueArray* Array_MakeValue(RValue* v, KKObjectBase* holder) {
  RValueArray* r = Array_MakeUnownedValue(v, holder);
  r->owner = Array_CurrentOwner();
  return r;
}

// A write from another owner to an array that others share goes to a copy.
inline void Array_CopySharedIfNeeded(RValue* value, KKObjectBase* holder) {
  RValueArray* old = value->array;
  if (!ArrayCopyOnWrite || Array_CurrentOwner() == old->owner || old->refCount == 1) return;
  RValueArray* r = Array_Clone(old, Array_CurrentOwner(), 0, 0x7FFFFFFF);
  value->array = r;
  GC_WriteBarrier(holder, r->thing);
}
