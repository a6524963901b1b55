#pragma once
// The maps of the object model: an object's members by variable id
// (VarHashMap), and sets and caches keyed by pointer (PointerHashMap). Both
// are the Robin Hood map of hash.h; only their keys and hashes differ.
#include <cstdint>

#include "core/values/hash.h"
#include "core/values/value.h"

// Objects hash by address: ((p >> 6) x 7 + 1) in 32-bit arithmetic, the
// shift taken on the whole (signed) pointer.
inline uint32_t Hash_ObjectPointer(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<intptr_t>(p) >> 6) * 7u + 1u;
}
// Compiled functions hash as (p >> 8) + 1, cut to 32 bits.
inline uint32_t Hash_Pointer(const void* p) {
  return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(p) >> 8) + 1);
}

struct ObjectPointerKeyTraits {
  static uint32_t Hash(const void* p) { return Hash_ObjectPointer(p); }
  static bool Equal(const void* a, const void* b) { return a == b; }
};
struct FunctionPointerKeyTraits {
  static uint32_t Hash(const void* p) { return Hash_Pointer(p); }
  static bool Equal(const void* a, const void* b) { return a == b; }
};

// Variable id -> value slot (a slot of the value-slot pool). New maps hold 8
// entries and grow on the sixth insertion.
struct VarHashMap : RobinHoodMap<int32_t, RValue*, Int32KeyTraits> {
  VarHashMap() : RobinHoodMap(8) {}
  // Slots an emptied map keeps for its next members (member_map.h), linked
  // through their first word: only a pooled struct's map has any, and those
  // its next use does not take stay with it.
  RValue* spareSlots = nullptr;
};

// Pointer -> pointer. The collector's remembered sets and the keep-alive
// container store each object under itself and hash with Hash_ObjectPointer;
// the compiled-function cache uses Hash_Pointer. Pointer keys are compared,
// never just their hashes, since neither hash is one-to-one.
template <typename Traits>
struct PointerHashMap : RobinHoodMap<const void*, void*, Traits> {
  PointerHashMap() : RobinHoodMap<const void*, void*, Traits>(8) {}
};
using ObjectPointerHashMap = PointerHashMap<ObjectPointerKeyTraits>;
using FunctionPointerHashMap = PointerHashMap<FunctionPointerKeyTraits>;
