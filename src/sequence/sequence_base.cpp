#include "sequence/sequence_base.h"

#include "core/gc/gc_roots.h"

int32_t& SequenceChangeCounter() {
  static int32_t counter = 1;
  return counter;
}

CSequenceBaseClass::CSequenceBaseClass() : KKObjectBase(0, VALUE_UNSET) {
  GC_RegisterObject(this);
  objectKind = 0;
  int32_t& counter = SequenceChangeCounter();
  changeStamp = checkedStamp = counter;
  ++counter;
}

CSequenceBaseClass::~CSequenceBaseClass() {
  GC_UnregisterObject(this);
}

void CSequenceBaseClass::Free() {
  KKObjectBase::Free();
  delete this;
}

void CSequenceBaseClass::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

bool CSequenceBaseClass::IsDirty(int32_t since) {
  const int32_t counter = SequenceChangeCounter();
  if (checkedStamp < counter) {
    UpdateDirtyState();
    checkedStamp = SequenceChangeCounter();
  }
  return since < changeStamp;
}

void CSequenceBaseClass::MarkDirty() {
  int32_t& counter = SequenceChangeCounter();
  changeStamp = counter;
  ++counter;
}

void CSequenceBaseClass::TakeNewerStamp(CSequenceBaseClass* child, int32_t old) {
  if (child && child->IsDirty(old) && child->changeStamp > changeStamp) changeStamp = child->changeStamp;
}
