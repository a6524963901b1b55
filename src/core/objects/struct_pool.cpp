#include "core/objects/struct_pool.h"

#include "core/gc/gc_roots.h"

namespace {

// Invariant: a pooled object is unregistered, has no members, no prototype
// and no class name; poolNext links the kind's free list. Its member map,
// when of the first size, stays empty with its slots spare (member_map.h).
KKObjectBase* g_pools[kObjectKindCount];

void ResetFromPool(KKObjectBase* o, int32_t slotHint, int32_t defaultSlotKind, int32_t kind) {
  if (static_cast<int32_t>(o->slotCapacity) < slotHint) o->slotCapacity = static_cast<uint32_t>(slotHint);
  o->slotCount = static_cast<uint32_t>(slotHint);
  o->defaultSlotKind = defaultSlotKind;
  o->objectKind = kind;
  o->poolNext = nullptr;
  o->poolPrev = nullptr;
  o->prototype = nullptr;
  if (o->slots && defaultSlotKind != VALUE_UNDEFINED) {
    for (uint32_t i = 0; i < o->slotCount; ++i) o->slots[i].kind = static_cast<uint32_t>(defaultSlotKind);
  }
}

}  // namespace

KKObjectBase* GC_AllocObject(int32_t slotHint, int32_t defaultSlotKind, int32_t kind) {
  KKObjectBase* o = (kind >= 0 && kind < kObjectKindCount) ? g_pools[kind] : nullptr;
  if (o) {
    g_pools[kind] = o->poolNext;
    ResetFromPool(o, slotHint, defaultSlotKind, kind);
  } else {
    o = new KKObjectBase(slotHint, defaultSlotKind);
    o->objectKind = kind;
  }
  GC_RegisterObject(o);
  o->generation = GC_AllocationGeneration();
  o->creationStamp = GC_CollectionCounter();
  o->flags = OBJECT_FLAG_EXTENSIBLE;
  return o;
}

void ObjectPool_Return(KKObjectBase* object) {
  int32_t kind = object->objectKind;
  if (kind < 0 || kind >= kObjectKindCount) {
    delete object;
    return;
  }
  object->ClearWeakRefs();
  object->EmptyForPool(nullptr);
  GC_UnregisterObject(object);
  object->className = nullptr;
  object->prototype = nullptr;
  object->flags = OBJECT_FLAG_EXTENSIBLE;
  object->poolPrev = nullptr;
  object->poolNext = g_pools[kind];
  g_pools[kind] = object;
}

void ObjectPool_Splice(int32_t kind, KKObjectBase* head, KKObjectBase* tail) {
  tail->poolNext = g_pools[kind];
  if (g_pools[kind]) g_pools[kind]->poolPrev = tail;
  g_pools[kind] = head;
}

void ObjectPool_FreeAll() {
  for (KKObjectBase*& head : g_pools) {
    while (head) {
      KKObjectBase* next = head->poolNext;
      delete head;
      head = next;
    }
  }
}

int32_t ObjectPool_Count(int32_t kind) {
  int32_t n = 0;
  for (KKObjectBase* o = g_pools[kind]; o; o = o->poolNext) ++n;
  return n;
}

int32_t& Object_InstanceVariableCountHint() {
  static int32_t hint = 0;
  return hint;
}

KKObjectBase* Struct_New(RValue* v) {
  KKObjectBase* o = GC_AllocObject(Object_InstanceVariableCountHint(), VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue_SetObject(v, o);
  return o;
}
