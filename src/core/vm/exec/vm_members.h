#pragma once
// Plain member reads and writes of a struct or instance (push.v and pop.v.v
// of the stack-target scope -9 or of self, -1, without an index): the cases
// the general variable push and pop would finish with a bare copy, done
// without decoding the reference again. Anything else (an array, a property
// accessor, an unset member, a member only a prototype has, a target that is
// not an object) is left to the general instruction, which reports it.
#include <cstdint>

#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/object_base.h"
#include "core/values/counted_string.h"
#include "core/values/value.h"

struct VMCode;

constexpr int32_t kVMScopeSelf = -1, kVMScopeStackTarget = -9;

// The member's own slot in object's member map, or null. Objects with a slot
// array keep their slots there (where the general path looks first).
inline RValue* VM_OwnMemberSlot(KKObjectBase* object, int32_t id) {
  if (object->slots || !object->variables) return nullptr;
  return MemberMap_Find(object->variables, id);
}

// The slot the general read takes: the slot array's, else the first along the
// prototype chain.
inline RValue* VM_ReadMemberSlot(KKObjectBase* object, int32_t id) {
  if (object->slots && static_cast<uint32_t>(id) < object->slotCount) return &object->slots[id];
  return KKObjectBase_FindInChain(object, id);
}

// The slot the general write takes when the member exists: the slot array's,
// else the object's own (null: the general write makes it).
inline RValue* VM_WriteMemberSlot(KKObjectBase* object, int32_t id) {
  if (object->slots && static_cast<uint32_t>(id) < object->slotCount) return &object->slots[id];
  return object->variables ? MemberMap_Find(object->variables, id) : nullptr;
}

// A slot whose value a plain write replaces: not an array (the general write
// may copy it or mark its owner), not a property accessor (written through
// its setter).
inline bool VM_AssignableMemberSlot(const RValue* slot) {
  const uint32_t kind = slot->Kind();
  if (kind == VALUE_ARRAY) return false;
  return kind != VALUE_OBJECT || !slot->obj || slot->obj->objectKind != OBJECT_KIND_PROPERTY;
}

// A slot whose value a plain read copies: assignable and set (the general read
// reports an unset member).
inline bool VM_ReadableMemberSlot(const RValue* slot) {
  return slot->Kind() != VALUE_UNSET && VM_AssignableMemberSlot(slot);
}

// A value a plain write stores with a bitwise copy: it holds no reference,
// so there is no count to take and nothing for the collector to record.
inline bool VM_BitwiseValue(const RValue* v) {
  return !RValue_NeedsRelease(v->kind);
}

// value into a plain slot, as the general pop's assignment makes it.
inline void VM_StoreMemberPlain(RValue* slot, const RValue* value) {
  ArrayIndexError.flag = false;
  RValue_Release(slot);
  slot->i64 = value->i64;
  slot->flags = value->flags;
  slot->kind = value->kind;
}

// One member instruction's last object and slot. The slot stays the member's
// while the object holds it: member slots are freed only with a count taken
// (MemberMap_SlotReleases), and the object (then still without a slot
// array) keeps its own slot ahead of any prototype's.
struct VMMemberCache {
  KKObjectBase* object;
  RValue* slot;
  uint32_t releases;
  uint32_t unused;
};

// A game-string record's last text and the string made of it, which the
// cache holds a count of: the game's texts live as long as its code, whose
// records these are, so the same address is the same text.
struct VMStringCache {
  const char* text;
  CountedString* string;
  uint64_t unused;
};
static_assert(sizeof(VMStringCache) == sizeof(VMMemberCache), "the caches share one area");

// A script call record's last answer of the script lookup hook, kept only
// once that code's start was found valid (entryIndex set: only VMCode_Init,
// _Bind and _Free clear it, and each moves the generation), and the hooks'
// generation it was given at (0: none kept).
struct VMCallCache {
  VMCode* code;
  uint32_t generation;
  uint32_t unused;
  uint64_t unused2;
};
static_assert(sizeof(VMCallCache) == sizeof(VMMemberCache), "the caches share one area");

// object's own slot for id through the cache, filled on a miss.
inline RValue* VM_CachedMemberSlot(VMMemberCache* cache, KKObjectBase* object, int32_t id) {
  const uint32_t releases = MemberMap_SlotReleases();
  if (cache->object == object && cache->releases == releases && !object->slots) return cache->slot;
  RValue* slot = VM_OwnMemberSlot(object, id);
  if (slot) *cache = {object, slot, releases, 0};
  return slot;
}

// The object a member instruction of scope -9 or -1 works on, or null.
inline KKObjectBase* VM_MemberObject(int32_t scope, const RValue* target, KKObjectBase* self) {
  if (scope == kVMScopeSelf) return self;
  return target->Kind() == VALUE_OBJECT ? target->obj : nullptr;
}
