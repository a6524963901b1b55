#include "core/objects/object_base.h"

#include <cstring>
#include <utility>

#include "core/code/runner_globals.h"
#include "core/code/variable_names.h"
#include "core/gc/collector.h"
#include "core/gc/collector_state.h"
#include "core/gc/collector_thread.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/gc/weak_ref.h"
#include "core/memory/runtime_memory.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"

KKObjectBase::KKObjectBase(int32_t slotHint, int32_t defaultKind)
    : slotCount(static_cast<uint32_t>(slotHint > 0 ? slotHint : 0)), defaultSlotKind(defaultKind) {
  Object_SetDefaultCallbacks(this);
  flags = OBJECT_FLAG_EXTENSIBLE;
  const GCState& s = GC_State();
  generation = s.currentAllocationGeneration;
  creationStamp = s.counter;
}

void KKObjectBase::ForEachHeldValue(void (*)(const RValue*, void*), void*) const {}

// Members are released at once; weak references that still point here are
// not touched (the collector cleared them before deciding to delete).
KKObjectBase::~KKObjectBase() {
  ReleaseMembers(nullptr);
  Runtime_Free(weakRefs);
  weakRefs = nullptr;
  weakRefCount = 0;
  GC_UnregisterObject(this);
}

RValue* KKObjectBase::GetVarSlot(int32_t id) {
  if (slots) return &slots[id];
  return GetOwnVarRef(id);
}

RValue* KKObjectBase::AddOwnVar(int32_t id) {
  if (!variables) variables = MemberMap_Create();
  RValue* slot = MemberMap_TakeSlot(variables);
  slot->i64 = 0;
  slot->flags = 0;
  slot->kind = static_cast<uint32_t>(defaultSlotKind);
  MemberMap_Insert(variables, id, slot);
  return slot;
}

RValue* KKObjectBase_FindInChain(KKObjectBase* object, int32_t id) {
  for (KKObjectBase* o = object; o; o = o->prototype) {
    if (!o->variables) continue;
    if (RValue* slot = MemberMap_Find(o->variables, id)) return slot;
  }
  return nullptr;
}

// A slot found in a prototype is the prototype's own: writing through the
// returned pointer changes the prototype, as scripts expect of shared members.
RValue* KKObjectBase::GetVarRef(int32_t id) {
  if (!variables) variables = MemberMap_Create();
  RValue* slot = KKObjectBase_FindInChain(this, id);
  if (!slot) slot = GetOwnVarRef(id);
  if (RValue_IsObjectOfKind(slot, OBJECT_KIND_PROPERTY) && slot->kind == VALUE_OBJECT) {
    RValue* read = static_cast<RValue*>(ScratchAlloc(sizeof(RValue)));
    RValue_ConstructUnset(read);
    Array_Access(read, slot, this, kNoArrayIndex, false, false);
    return read;
  }
  return slot;
}

bool KKObjectBase::MarkThisOnly(uint32_t* bitmap, int32_t bitCount) {
  if (registrySlot < 0 || registrySlot >= bitCount) return false;
  uint32_t bit = 1u << (registrySlot & 31);
  uint32_t& word = bitmap[registrySlot >> 5];
  if (word & bit) return false;
  word |= bit;
  markStamp = GC_CollectionCounter();
  flags &= ~OBJECT_FLAG_DISPOSED;
  return true;
}

namespace {

KKObjectBase* HeldObject(const RValue* v) {
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_OBJECT:
      return v->obj;
    case VALUE_ARRAY:
      return v->array ? v->array->thing : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

bool KKObjectBase::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  if (prototype) prototype->MarkThisOnly(bitmap, bitCount);
  if (slots) {
    for (uint32_t i = 0; i < slotCount; ++i) {
      if (KKObjectBase* o = HeldObject(&slots[i])) o->MarkThisOnly(bitmap, bitCount);
    }
  }
  if (variables) {
    MemberMap_ForEach(variables, [&](int32_t, RValue* slot) {
      if (KKObjectBase* o = HeldObject(slot)) o->MarkThisOnly(bitmap, bitCount);
    });
  }
  return true;
}

// Marks this object for the current collection and greys what it refers
// to: a method value's scope, bound self and static object, the prototype,
// every member and direct slot, and the weak references that target it
// (they live as long as their target). The collector skips an object of a
// generation it does not collect unless a forced root led here.
bool KKObjectBase::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!GC_MarkSelf(this, bitmap, bitCount)) return false;
  if (IsMethod()) {
    CScriptRef* method = static_cast<CScriptRef*>(this);
    RValue_MarkGrey(&method->scope);
    RValue_MarkGrey(&method->boundSelf);
    GC_MarkGrey(method->staticObject, false);
  }
  GC_MarkGrey(prototype, false);
  if (variables) MemberMap_ForEach(variables, [](int32_t, RValue* slot) { RValue_MarkGrey(slot); });
  for (uint32_t i = 0; slots && i < slotCount; ++i) RValue_MarkGrey(&slots[i]);
  for (uint32_t i = 0; i < weakRefCount; ++i) GC_MarkGrey(weakRefs[i], false);
  return true;
}

void KKObjectBase::Free() {
  ClearWeakRefs();
  ReleaseMembers(nullptr);
}

void KKObjectBase::FreeDeferred(GCDeferredList* list) {
  ReleaseMembers(list);
}

void KKObjectBase::ClearWeakRefs() {
  for (uint32_t i = 0; i < weakRefCount; ++i) WeakRef_ForgetTarget(weakRefs[i]);
  Runtime_Free(weakRefs);
  weakRefs = nullptr;
  weakRefCount = 0;
}

// Looks only: a dying object gets no member made for the question.
RValue* KKObjectBase::GetDisposeMethod() {
  if (!Runner_Running()) return nullptr;
  // The collector keeps the id: it names one variable for the whole run.
  int32_t& id = GC_State().disposeId;
  if (id < 0) id = Code_Variable_FindSlot("@@Dispose@@");
  RValue* slot = id < 0 ? nullptr : KKObjectBase_FindVarRef(this, id);
  return slot && (slot->kind & RVALUE_KIND_MASK) == VALUE_OBJECT ? slot : nullptr;
}

namespace {

bool HoldsStringOrArray(const RValue* v) {
  uint32_t kind = v->kind & RVALUE_KIND_MASK;
  return kind == VALUE_STRING || kind == VALUE_ARRAY;
}

// On the collector thread (list given) strings and arrays are queued for the
// main thread, whose counts they change; a direct slot's value moves into a
// slot of its own first, since the slot array is freed here.
void ReleaseValue(RValue* v, GCDeferredList* list) {
  if (list && HoldsStringOrArray(v)) {
    RValue* moved = MemberSlot_Alloc();
    *moved = std::move(*v);
    DecrefList_Push(list, moved, 1);
  } else {
    RValue_Release(v);
  }
}

}  // namespace

void KKObjectBase::ReleaseMembers(GCDeferredList* list) {
  ReleaseMembersKeeping(list, false);
}

void KKObjectBase::EmptyForPool(GCDeferredList* list) {
  ReleaseMembersKeeping(list, variables && MemberMap_KeptForPool(variables));
}

void KKObjectBase::ReleaseMembersKeeping(GCDeferredList* list, bool keepMap) {
  if (slots) {
    for (uint32_t i = 0; i < slotCount; ++i) {
      ReleaseValue(&slots[i], list);
      RValue_ConstructUndefined(&slots[i]);
    }
    Runtime_Free(slots);
    slots = nullptr;
    slotCapacity = 0;
    slotCount = 0;
  }
  if (variables) {
    MemberMap_NoteSlotsReleased();
    MemberMap* map = variables;
    MemberMap_ForEach(map, [list, map, keepMap](int32_t, RValue* slot) {
      // A string or array the collector thread meets is the main thread's
      // to release, slot and all.
      if (list && HoldsStringOrArray(slot)) {
        DecrefList_Push(list, slot, 1);
        return;
      }
      RValue_Release(slot);
      if (keepMap) {
        MemberMap_KeepSpare(map, slot);
      } else if (list) {
        DecrefList_PushSlot(list, slot);
      } else {
        MemberSlot_Free(slot);
      }
    });
    if (keepMap) {
      map->Clear();
    } else {
      MemberMap_Destroy(map, list);
      variables = nullptr;
    }
  }
  prototype = nullptr;
}

bool KKObjectBase::HasVariable(const char* name) {
  if (!variables) return false;
  int32_t id = Code_Variable_FindSlot(name);
  if (id < 0) return false;
  RValue* slot = MemberMap_Find(variables, id);
  return slot && (slot->kind & RVALUE_KIND_MASK) != VALUE_UNSET;
}

RValue* KKObjectBase::AddSlot(const char* name) {
  if (!IsExtensible()) return nullptr;
  RValue* slot = GetVarSlot(Code_Variable_FindAllocSlot(name));
  RValue_Release(slot);
  return slot;
}

void KKObjectBase::AddString(const char* name, const char* text, uint32_t attributes) {
  if (RValue* slot = AddSlot(name)) {
    RValue_InitString(slot, text);
    slot->flags = attributes;
  }
}

void KKObjectBase::AddReal(const char* name, double value, uint32_t attributes) {
  if (RValue* slot = AddSlot(name)) {
    RValue_ConstructFromReal(slot, value);
    slot->flags = attributes;
  }
}

void KKObjectBase::AddObject(const char* name, KKObjectBase* object, uint32_t attributes) {
  if (RValue* slot = AddSlot(name)) {
    slot->obj = object;
    slot->kind = VALUE_OBJECT;
    slot->flags = attributes;
    GC_WriteBarrier(this, object);
  }
}

void KKObjectBase::AddPtr(const char* name, void* pointer, uint32_t attributes) {
  if (RValue* slot = AddSlot(name)) {
    slot->ptr = pointer;
    slot->kind = VALUE_PTR;
    slot->flags = attributes;
  }
}

void KKObjectBase::AddInt64(const char* name, int64_t value, uint32_t attributes) {
  if (RValue* slot = AddSlot(name)) {
    RValue_ConstructFromInt64(slot, value);
    slot->flags = attributes;
  }
}

void KKObjectBase::AddBool(const char* name, bool value, uint32_t attributes) {
  if (RValue* slot = AddSlot(name)) {
    RValue_ConstructFromBool(slot, value);
    slot->flags = attributes;
  }
}

void KKObjectBase_AddValue(KKObjectBase* object, const char* name, const RValue* value, uint32_t attributes) {
  RValue* slot = object->AddSlot(name);
  if (!slot) return;
  GC_PushRoot(object);
  RValue_CopyInto(slot, value);
  GC_PopRoots(1);
  slot->flags = attributes;
}

void KKObjectBase_AddInt(KKObjectBase* object, const char* name, int32_t value, uint32_t attributes) {
  object->AddReal(name, value, attributes);
}

// The array grows by exactly one entry: objects rarely have more than a few
// weak references.
void KKObjectBase::AddWeakRef(KKObjectBase* weakRef) {
  weakRefs =
      static_cast<KKObjectBase**>(Runtime_Realloc(weakRefs, (weakRefCount + 1) * sizeof(KKObjectBase*)));
  weakRefs[weakRefCount++] = weakRef;
  GC_WriteBarrier(this, weakRef);
}

RValue* KKObjectBase_FindVarRef(KKObjectBase* object, int32_t id) {
  return object->variables ? MemberMap_Find(object->variables, id) : nullptr;
}

RValue* KKObjectBase_GetVarRefByName(KKObjectBase* object, const char* name) {
  return object->GetVarSlot(Code_Variable_FindAllocSlot(name));
}

RValue* KKObjectBase_FindVarRefByName(KKObjectBase* object, const char* name) {
  int32_t id = Code_Variable_FindSlot(name);
  return id < 0 ? nullptr : object->GetVarSlot(id);
}

void RValue_SetObject(RValue* v, KKObjectBase* object) {
  RValue_Release(v);
  v->obj = object;
  v->flags = 0;
  v->kind = VALUE_OBJECT;
}

bool RValue_IsObjectOfKind(const RValue* v, int32_t objectKind) {
  return (v->kind & RVALUE_KIND_MASK) == VALUE_OBJECT && v->obj && v->obj->objectKind == objectKind;
}

void KKObjectBase::SetPrototype(KKObjectBase* next) {
  prototype = next;
  if (next) GC_WriteBarrier(this, next);
}
