#pragma once
// Slots behind the checked handles of the GPU layer. A handle value is the
// slot index + 1 in its low 16 bits and the slot's generation in the high 16.
// Invariant: a live slot's generation is never 0, and destroying a slot bumps
// its generation, so no handle made before the destruction matches again
// (until the 16-bit counter wraps, 65,535 re-uses of the same slot later).
#include <cstdint>
#include <vector>

#include "platform/gpu/types.h"

namespace gpu {

template <typename T, typename H>
class HandlePool {
 public:
  template <typename... Args>
  H Add(Args&&... args) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= 0xFFFF) return H{};
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.live = true;
    s.object = T{static_cast<Args&&>(args)...};
    return H{(static_cast<uint32_t>(s.generation) << 16) | (index + 1)};
  }

  T* Get(H h) {
    uint32_t index = (h.value & 0xFFFF) - 1;
    if (!h.valid() || index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    return s.live && s.generation == (h.value >> 16) ? &s.object : nullptr;
  }
  const T* Get(H h) const { return const_cast<HandlePool*>(this)->Get(h); }

  bool Remove(H h) {
    if (!Get(h)) return false;
    uint32_t index = (h.value & 0xFFFF) - 1;
    Slot& s = slots_[index];
    s.live = false;
    s.object = T{};
    s.generation = static_cast<uint16_t>(s.generation == 0xFFFF ? 1 : s.generation + 1);
    free_.push_back(index);
    return true;
  }

  // Calls fn(handle, object) for every live slot.
  template <typename Fn>
  void ForEach(Fn fn) {
    for (uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].live)
        fn(H{(static_cast<uint32_t>(slots_[i].generation) << 16) | (i + 1)}, slots_[i].object);
  }

  size_t live_count() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    T object{};
    uint16_t generation = 1;
    bool live = false;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace gpu
