#include "core/gc/weak_ref.h"

#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"

namespace {

// The index argument of a property read without an index: 0x80000000
// sign-extended.
constexpr int64_t kNoIndexArgument = static_cast<int32_t>(0x80000000u);

// Removes weakRef from target's list: the last entry takes its place.
void Unlist(KKObjectBase* target, KKObjectBase* weakRef) {
  for (uint32_t i = 0; i < target->weakRefCount; ++i) {
    if (target->weakRefs[i] != weakRef) continue;
    target->weakRefs[i] = target->weakRefs[--target->weakRefCount];
    return;
  }
}

}  // namespace

CWeakRef::CWeakRef() : KKObjectBase(0, VALUE_UNSET) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_WEAKREF;
  KKObjectBase_InitAsStruct(this);
  className = "WeakRef";
  KKObjectBase* ref = Property_Create(this, WeakRef_GetRef, nullptr);
  if (IsExtensible()) {
    RValue_SetObject(GetVarSlot(Code_Variable_FindAllocSlot("ref")), ref);
    GC_WriteBarrier(this, ref);
  }
}

void CWeakRef::SetTarget(KKObjectBase* object) {
  if (target && target != object) Unlist(target, this);
  target = object;
}

void CWeakRef::ClearWeakRefs() {
  if (target) Unlist(target, this);
  target = nullptr;
  KKObjectBase::ClearWeakRefs();
}

void CWeakRef::Free() {
  KKObjectBase::Free();
  delete this;
}

void CWeakRef::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

CWeakRef* WeakRef_Create(KKObjectBase* object) {
  CWeakRef* ref = new CWeakRef();
  ref->SetTarget(object);
  if (object) object->AddWeakRef(ref);
  return ref;
}

void WeakRef_ForgetTarget(KKObjectBase* weakRef) {
  if (weakRef && weakRef->objectKind == OBJECT_KIND_WEAKREF)
    static_cast<CWeakRef*>(weakRef)->target = nullptr;
}

RValue& WeakRef_GetRef(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  int64_t index = argc > 0 && args && args[0] ? args[0]->i64 : kNoIndexArgument;
  if (index != kNoIndexArgument) {
    Error_Report("trying to index a property which is not an array");
    return result;
  }
  KKObjectBase* weak = AsObject(self);
  KKObjectBase* target =
      weak && weak->objectKind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(weak)->target : nullptr;
  if (target && !GC_IsCondemned(target)) {
    RValue_SetObject(&result, target);
  } else {
    RValue_AssignUndefined(&result);
  }
  return result;
}
