#pragma once
// The per-thread front of the shared pools (memory_pool.cpp holds the rest).
//
// Each thread keeps a few free elements of each small size class, so that
// most requests and frees touch no lock at all (the system allocator does the
// same). A cache refills from its pool, and gives half back when full, in
// batches under one hold of the pool's lock. Elements in a cache count as
// handed out by their pool. A thread's cache goes back to the pools when the
// thread ends; afterwards that thread uses the pools directly.
//
// The cache also remembers the page its thread freed into last, with the
// page's size class (-1 for a pool without a cache): frees tend to come in
// runs from one page, and a page once registered stays so for good.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int kCachedClasses = 7;  // 8 to 512 bytes; a 16384-byte block is not hoarded
constexpr int kCacheSlots = 128;

struct ThreadCache {
  void* slots[kCachedClasses][kCacheSlots];
  int counts[kCachedClasses];
  uintptr_t memoFirst;
  uintptr_t memoLast;
  int memoClass;
  bool active;  // registered for the flush at thread end, pools set up, not yet flushed
  bool registered;
};

extern constinit thread_local ThreadCache t_cache;

// 0 for 1 to 8 bytes up to 6 for 257 to 512, 7 for exactly 16384, else -1.
inline int ThreadCache_ClassForSize(size_t size) {
  if (size <= 8) return 0;
  if (size <= 512) return std::bit_width(size - 1) - 3;
  return size == 16384 ? 7 : -1;
}

// Zero-fills a whole element of a cached class. The size is a constant in
// each branch, so the clear is a few vector stores rather than a string
// instruction, whose start-up cost dominates blocks this small.
inline void ThreadCache_ClearElement(void* element, int cls) {
  switch (cls) {
    case 0:
      std::memset(element, 0, 8);
      break;
    case 1:
      std::memset(element, 0, 16);
      break;
    case 2:
      std::memset(element, 0, 32);
      break;
    case 3:
      std::memset(element, 0, 64);
      break;
    case 4:
      std::memset(element, 0, 128);
      break;
    case 5:
      std::memset(element, 0, 256);
      break;
    default:
      std::memset(element, 0, size_t{8} << cls);
      break;
  }
}

inline void* ThreadCache_TryAllocate(size_t size, bool clear) {
#ifdef KK_SYSTEM_ALLOC
  (void)size;
  (void)clear;
  return nullptr;
#else
  ThreadCache& cache = t_cache;
  const int cls = ThreadCache_ClassForSize(size);
  if (cls < 0 || cls >= kCachedClasses || !cache.active || cache.counts[cls] == 0) return nullptr;
  const int left = --cache.counts[cls];
  void* element = cache.slots[cls][left];
  // The next element of this size is most likely cold (freed long ago):
  // its first line can be on its way while the caller fills this one.
  if (left > 0) __builtin_prefetch(cache.slots[cls][left - 1], 1);
  if (clear) ThreadCache_ClearElement(element, cls);
  return element;
#endif
}

inline bool ThreadCache_TryFree(void* p) {
  ThreadCache& cache = t_cache;
  const auto address = reinterpret_cast<uintptr_t>(p);
  if (!cache.active || cache.memoClass < 0 || address - cache.memoFirst > cache.memoLast - cache.memoFirst) {
    return false;
  }
  int& count = cache.counts[cache.memoClass];
  if (count == kCacheSlots) return false;
  cache.slots[cache.memoClass][count++] = p;
  return true;
}
