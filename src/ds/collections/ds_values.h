#pragma once
// Value arrays of the data structures (memory-manager blocks; a new slot
// reads as the number 0) and the one sort they all use.
#include <cstdint>
#include <cstring>

#include "core/memory/memory_manager.h"
#include "core/values/value.h"

// Resizes a value array from oldCount to newCount slots. Slots past
// newCount are released; new slots are the number 0. False (items and the
// old count unchanged) when the memory cannot be had.
bool DsValues_Resize(RValue** items, int32_t oldCount, int32_t newCount);
// Makes *items (of *capacity slots) a copy of every one of the source's
// sourceCapacity slots under the store protocol, the proxy made first when
// the source has one. False, changing nothing, when memory cannot be had.
struct DsProxyHolder;
bool DsValues_CopyAll(DsProxyHolder* holder, int32_t kind, void* ds, RValue** items, int32_t* capacity,
                      const RValue* source, int32_t sourceCapacity, bool sourceHasProxy);
// Releases count slots and frees the array.
void DsValues_Free(RValue** items, int32_t count);
// Releases count slots, leaving them undefined.
void DsValues_ReleaseToUndefined(RValue* items, int32_t count);
// Moves count values bitwise (no reference changes); the ranges may overlap.
inline void DsValues_Move(RValue* dst, const RValue* src, int32_t count) {
  if (count > 0) std::memmove(static_cast<void*>(dst), src, sizeof(RValue) * static_cast<size_t>(count));
}

// A stable merge sort of n elements that only moves them bitwise. order(a,
// b) > 0 puts b before a. Any answers are safe, even ones that are no
// strict order (incomparable pairs, NaN): every read stays inside the
// items. Sorts on a copy and writes the result back, so an order that
// throws leaves the items as they were.
template <typename T, typename Order>
void Ds_MergeSort(T* items, int32_t n, Order order) {
  if (n < 2) return;
  const size_t bytes = sizeof(T) * static_cast<size_t>(n);
  auto* a = static_cast<T*>(KK_MALLOC(bytes * 2));
  if (!a) return;  // out of memory was reported; the items stay as they were
  // A script comparator may throw: the copy goes on every way out.
  struct FreeOnExit {
    void* block;
    ~FreeOnExit() { KK_FREE(block); }
  } freeOnExit{a};
  T* b = a + n;
  std::memcpy(static_cast<void*>(a), items, bytes);
  // Runs of 8 by insertion, then merges of doubling width between a and b.
  constexpr int32_t kRun = 8;
  alignas(T) unsigned char held[sizeof(T)];
  for (int32_t lo = 0; lo < n; lo += kRun) {
    int32_t hi = lo + kRun < n ? lo + kRun : n;
    for (int32_t i = lo + 1; i < hi; ++i) {
      std::memcpy(held, static_cast<void*>(&a[i]), sizeof(T));
      int32_t j = i;
      while (j > lo && order(a[j - 1], *reinterpret_cast<const T*>(held)) > 0) {
        std::memcpy(static_cast<void*>(&a[j]), &a[j - 1], sizeof(T));
        --j;
      }
      std::memcpy(static_cast<void*>(&a[j]), held, sizeof(T));
    }
  }
  T* src = a;
  T* dst = b;
  for (int32_t width = kRun; width < n; width *= 2) {
    for (int32_t lo = 0; lo < n; lo += 2 * width) {
      int32_t mid = lo + width < n ? lo + width : n;
      int32_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      int32_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        const T& next = order(src[i], src[j]) > 0 ? src[j++] : src[i++];
        std::memcpy(static_cast<void*>(&dst[k++]), &next, sizeof(T));
      }
      if (i < mid)
        std::memcpy(static_cast<void*>(&dst[k]), &src[i], sizeof(T) * static_cast<size_t>(mid - i));
      if (j < hi) std::memcpy(static_cast<void*>(&dst[k]), &src[j], sizeof(T) * static_cast<size_t>(hi - j));
    }
    T* t = src;
    src = dst;
    dst = t;
  }
  std::memcpy(static_cast<void*>(items), src, bytes);
}

// Sorts values by RValue_Compare under the data-structure precision,
// ascending or descending; an incomparable pair (-2) counts as less when
// ascending and as greater when descending.
void DsValues_Sort(RValue* items, int32_t n, bool ascending);

// Hands a slot's value over to out (released first) and leaves the slot
// the number 0: what a pop, dequeue or removal does with the slot it gets.
inline void DsValues_TakeOut(RValue* slot, RValue* out) {
  RValue_Release(out);
  DsValues_Move(out, slot, 1);
  RValue_ConstructFromReal(slot, 0);
}
