#pragma once
// Hash functions and the open-addressing hash map with Robin Hood probing
// that the runner uses for integer-, text- and pointer-keyed maps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/memory/memory_manager.h"

// MurmurHash3, x86 32-bit variant.
uint32_t MurmurHash3_x86_32(const void* data, size_t length, uint32_t seed);

inline uint32_t Hash_Int32(int32_t key) {
  return 1u - static_cast<uint32_t>(key) * 0x61C8864Fu;
}
inline bool Hash_Int32Equal(int32_t a, int32_t b) {
  return a == b;
}

struct Int32KeyTraits {
  static uint32_t Hash(int32_t key) { return Hash_Int32(key); }
  static bool Equal(int32_t a, int32_t b) { return Hash_Int32Equal(a, b); }
};

// Text keys hash their bytes without the terminator, seed 0. The map keeps
// the caller's pointer: the text must outlive its entry.
struct TextKeyTraits {
  static uint32_t Hash(const char* key) { return MurmurHash3_x86_32(key, std::strlen(key), 0); }
  static bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
};

// Robin Hood map. The capacity is a power of two; the map grows (doubles)
// on the insertion made while it holds more than 0.6 x capacity entries.
//
// Invariants:
// - An element's stored hash is 0 when its slot is empty; a live element
//   stores the key's hash with bit 31 cleared, and a hash that comes out as
//   0 is stored as 1, so no live key is ever taken for an empty slot. Two
//   keys can therefore share a stored hash: every match compares the keys.
// - The probe distance of a live element in slot s is
//   (capacity + s - (hash & mask)) & mask. Walking from any key's home slot,
//   the residents' distances never fall below the walk's own distance until
//   the key is passed, so a lookup stops at an empty slot or at a resident
//   closer to home than the walk is.
// - No tombstones: a removal shifts the following displaced elements back.
//
// The slot order is the iteration order, which scripts can observe (printed
// struct members), so it follows these rules exactly.
template <typename Key, typename Value, typename Traits>
class RobinHoodMap {
 public:
  struct Element {
    Value value;
    Key key;
    uint32_t hash;
  };
  // Called with an element's key and value when it is replaced or removed.
  using ReleaseFn = void (*)(Key key, Value* value);

  explicit RobinHoodMap(int32_t initialCapacity = 8) : capacity(initialCapacity) { Init(); }
  // An empty map on a cleared block of `cleared` elements (a power of two),
  // which it takes over.
  RobinHoodMap(Element* block, int32_t cleared)
      : capacity(cleared), mask(cleared - 1), growThreshold(ThresholdFor(cleared)), elements(block) {}
  ~RobinHoodMap() { MemoryManager_Free(elements); }
  RobinHoodMap(const RobinHoodMap&) = delete;
  RobinHoodMap& operator=(const RobinHoodMap&) = delete;

  // Allocates capacity cleared elements; the caller sets capacity first.
  void Init() {
    elements = static_cast<Element*>(
        MemoryManager_Allocate(sizeof(Element) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    count = 0;
    mask = capacity - 1;
    growThreshold = ThresholdFor(capacity);
  }

  static uint32_t StoredHash(const Key& key) {
    uint32_t h = Traits::Hash(key) & 0x7FFFFFFFu;
    return h == 0 ? 1 : h;
  }
  int32_t Distance(int32_t slot, uint32_t hash) const {
    return (capacity + slot - static_cast<int32_t>(hash & static_cast<uint32_t>(mask))) & mask;
  }

  void Insert(Key key, Value value) {
    if (count > growThreshold) Rehash(capacity * 2);
    ++count;
    Element carried{value, key, StoredHash(key)};
    int32_t slot = static_cast<int32_t>(carried.hash & static_cast<uint32_t>(mask));
    for (int32_t distance = 0;; slot = (slot + 1) & mask, ++distance) {
      Element& resident = elements[slot];
      if (resident.hash == 0) {
        resident = carried;
        return;
      }
      int32_t residentDistance = Distance(slot, resident.hash);
      if (residentDistance < distance) {
        std::swap(resident, carried);
        distance = residentDistance;
      } else if (residentDistance == distance && resident.hash == carried.hash &&
                 Traits::Equal(resident.key, carried.key)) {
        if (release != nullptr) release(resident.key, &resident.value);
        resident = carried;
        --count;
        return;
      }
    }
  }

  // The slot holding key, or -1.
  int32_t FindIndex(const Key& key) const {
    const uint32_t hash = StoredHash(key);
    int32_t slot = static_cast<int32_t>(hash & static_cast<uint32_t>(mask));
    for (int32_t distance = 0;; slot = (slot + 1) & mask, ++distance) {
      const Element& resident = elements[slot];
      if (resident.hash == hash && Traits::Equal(resident.key, key)) return slot;
      if (resident.hash == 0 || Distance(slot, resident.hash) < distance) return -1;
    }
  }

  Element* Find(const Key& key) {
    int32_t slot = FindIndex(key);
    return slot < 0 ? nullptr : &elements[slot];
  }
  Value* FindValue(const Key& key) {
    Element* e = Find(key);
    return e == nullptr ? nullptr : &e->value;
  }

  bool Remove(const Key& key) {
    int32_t hole = FindIndex(key);
    if (hole < 0) return false;
    if (release != nullptr) release(elements[hole].key, &elements[hole].value);
    for (int32_t next = (hole + 1) & mask;
         elements[next].hash != 0 && Distance(next, elements[next].hash) > 0; next = (next + 1) & mask) {
      elements[hole] = elements[next];
      hole = next;
    }
    elements[hole] = Element{};
    --count;
    return true;
  }

  // Rehashes into the smallest power of two that holds count at the load
  // limit and is at least minimum; a map already that small is left alone.
  void Shrink(int32_t minimum) {
    int32_t wanted = static_cast<int32_t>(count * 1.6666666);
    if (wanted < minimum) wanted = minimum;
    int32_t target = 1;
    while (target < wanted) target *= 2;
    if (capacity <= target) return;
    Rehash(target);
  }

  // Empties the map, keeping its capacity.
  // Empty at the same capacity: the block is zeroed in place, as a fresh one
  // comes, so a map cleared every frame allocates nothing.
  void Clear() {
    std::memset(static_cast<void*>(elements), 0, sizeof(Element) * static_cast<size_t>(capacity));
    count = 0;
  }

  template <typename F>
  void ForEach(F&& f) {
    for (int32_t i = 0; i < capacity; ++i) {
      if (elements[i].hash != 0) f(elements[i]);
    }
  }

  int32_t capacity;
  int32_t count = 0;
  int32_t mask = 0;
  int32_t growThreshold = 0;
  Element* elements = nullptr;
  ReleaseFn release = nullptr;

 private:
  static int32_t ThresholdFor(int32_t capacity) {
    return static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
  }

  // Reinserts the live elements in slot order into a fresh array.
  void Rehash(int32_t newCapacity) {
    Element* old = elements;
    int32_t oldCapacity = capacity;
    capacity = newCapacity;
    Init();
    ReleaseFn keep = release;
    release = nullptr;
    for (int32_t i = 0; i < oldCapacity; ++i) {
      if (static_cast<int32_t>(old[i].hash) > 0) Insert(old[i].key, old[i].value);
    }
    release = keep;
    MemoryManager_Free(old);
  }
};

using IntHashMap = RobinHoodMap<int32_t, int32_t, Int32KeyTraits>;
using NameHashMap = RobinHoodMap<const char*, int32_t, TextKeyTraits>;
