#pragma once
// Plain structs, accessor pairs and property accessors are recycled through
// one free list per object kind, because scripts make and drop them every
// frame.
#include <cstdint>

#include "core/objects/object_base.h"

// A plain object of the given kind, from that kind's pool when one is free,
// registered with the collector, flags 0x1.
KKObjectBase* GC_AllocObject(int32_t slotHint, int32_t defaultSlotKind, int32_t kind);
// Returns a freed object (kinds 0, 2 and 4) to its kind's pool: members
// released, class name and prototype cleared, flags 0x1.
void ObjectPool_Return(KKObjectBase* object);
// Puts a linked run of freed objects (head .. tail through poolNext) in
// front of the kind's pool (the collector's deferred pool lists).
void ObjectPool_Splice(int32_t kind, KKObjectBase* head, KKObjectBase* tail);
// Deletes every pooled object (game restart).
void ObjectPool_FreeAll();
int32_t ObjectPool_Count(int32_t kind);

// The instance-variable count of the game data: only a hint for new structs.
int32_t& Object_InstanceVariableCountHint();
// A new plain struct stored into v as an object value (v is released first).
KKObjectBase* Struct_New(RValue* v);
