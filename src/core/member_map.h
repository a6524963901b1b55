#pragma once
// The member map of an object: variable id -> value slot. Objects reach their
// map only through these calls, so the map's implementation can change
// without touching the object model.
#include <cstdint>

#include "core/value.h"

struct MemberMap;

// A new empty map.
MemberMap* MemberMap_Create();
// Frees the map record (not the value slots it points at).
void MemberMap_Destroy(MemberMap* map);
// The slot of id, or null.
RValue* MemberMap_Find(const MemberMap* map, int32_t id);
// Inserts or replaces id's slot.
void MemberMap_Insert(MemberMap* map, int32_t id, RValue* slot);
int32_t MemberMap_Count(const MemberMap* map);
// Entry i (0 <= i < count) in entry order.
int32_t MemberMap_KeyAt(const MemberMap* map, int32_t i);
RValue* MemberMap_ValueAt(const MemberMap* map, int32_t i);

// Value slots of members (16 bytes each, contents not initialised).
RValue* MemberSlot_Alloc();
void MemberSlot_Free(RValue* slot);
