#pragma once
// The member map of an object: variable id -> value slot, an open-addressing
// map with Robin Hood probing whose slot order is the members' entry order
// (printed structs show it). Objects reach their map only through these
// calls.
#include <atomic>
#include <cstdint>

#include "core/values/value.h"
#include "core/objects/var_hash_map.h"

using MemberMap = VarHashMap;

inline MemberMap* MemberMap_Create() {
  return new MemberMap();
}
// Frees the map record (not the value slots it points at).
inline void MemberMap_Destroy(MemberMap* map) {
  delete map;
}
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
// member removed, an object's members released, members copied over an
// object's own): a cache of slot pointers taken while it held the same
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
