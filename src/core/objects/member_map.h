#pragma once
// The member map of an object: variable id -> value slot, an open-addressing
// map with Robin Hood probing whose slot order is the members' entry order
// (printed structs show it). Objects reach their map only through these
// calls.
#include <atomic>
#include <cstdint>

#include "core/objects/var_hash_map.h"
#include "core/values/value.h"

struct GCDeferredList;

using MemberMap = VarHashMap;

inline MemberMap* MemberMap_Create() {
  return new MemberMap();
}
// Frees the map record and the slots it keeps spare (not the value slots its
// entries point at): onto list when one is given (the collector thread).
void MemberMap_Destroy(MemberMap* map, GCDeferredList* list = nullptr);
// The slot of id, or null.
inline RValue* MemberMap_Find(MemberMap* map, int32_t id) {
  RValue** slot = map->FindValue(id);
  return slot ? *slot : nullptr;
}
// Inserts or replaces id's slot.
inline void MemberMap_Insert(MemberMap* map, int32_t id, RValue* slot) {
  map->Insert(id, slot);
}
inline int32_t MemberMap_Count(const MemberMap* map) {
  return map->count;
}

// A count that grows whenever member slots may be freed or replaced (a
// member removed, an object's members released): a cache of slot pointers taken while it held the same
// value still points at live slots of the same members.
inline std::atomic<uint32_t> g_MemberSlotReleases{0};
inline void MemberMap_NoteSlotsReleased() {
  g_MemberSlotReleases.fetch_add(1, std::memory_order_relaxed);
}
inline uint32_t MemberMap_SlotReleases() {
  return g_MemberSlotReleases.load(std::memory_order_relaxed);
}

// Calls f(id, slot) for each member in entry order.
template <typename F>
void MemberMap_ForEach(MemberMap* map, F&& f) {
  map->ForEach([&](MemberMap::Element& e) { f(e.key, e.value); });
}

// Value slots of members (16 bytes each, contents not initialised), from the
// value-slot pool.
RValue* MemberSlot_Alloc();
void MemberSlot_Free(RValue* slot);

// A pooled struct keeps its member map when it is of the first size: a
// script that makes and drops small structs every frame then finds the map
// and its slots waiting, instead of allocating the record, the entries and
// a slot a member, and the collector thread freeing them all again. Its
// emptied entries are cleared; the slots that held a value needing no
// release on the main thread stay on the map's spare list (at most the five
// entries a first-size map holds), the others go back as before.
constexpr int32_t kMemberMapKeptCapacity = 8;
inline bool MemberMap_KeptForPool(const MemberMap* map) {
  return map->capacity == kMemberMapKeptCapacity;
}
inline void MemberMap_KeepSpare(MemberMap* map, RValue* slot) {
  *reinterpret_cast<RValue**>(slot) = map->spareSlots;
  map->spareSlots = slot;
}
// A slot for a new member: one of the map's spares, else from the pool.
inline RValue* MemberMap_TakeSlot(MemberMap* map) {
  RValue* slot = map->spareSlots;
  if (!slot) return MemberSlot_Alloc();
  map->spareSlots = *reinterpret_cast<RValue**>(slot);
  return slot;
}
