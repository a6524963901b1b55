#pragma once
// Weak references: objects that point at another object without keeping it
// alive. While target is set the weak reference is listed in the target's
// weakRefs, and the target clears it when it is freed.
#include "core/objects/object_base.h"

struct CWeakRef : KKObjectBase {
  CWeakRef();
  void ClearWeakRefs() override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;
  // Detaches from the old target (when different) and points at object; the
  // caller registers with the new target (KKObjectBase::AddWeakRef).
  void SetTarget(KKObjectBase* object);

  KKObjectBase* target = nullptr;
};

// A weak reference to object, registered with it (what weak_ref_create does).
CWeakRef* WeakRef_Create(KKObjectBase* object);
// Called by a target that is being freed: the weak reference forgets it.
void WeakRef_ForgetTarget(KKObjectBase* weakRef);
// The "ref" getter: the target as an object value, or undefined.
RValue& WeakRef_GetRef(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
