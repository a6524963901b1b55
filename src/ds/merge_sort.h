#pragma once
// A stable merge sort that stays inside its buffers whatever its comparison
// answers: a script comparator may be inconsistent, throw, or answer
// differently for the same pair, and the loops below are bounded by the
// buffer lengths alone. Elements are moved as raw bytes (T is trivially
// copyable), never compared through pointers the sort does not own.
#include <cstddef>
#include <cstring>
#include <type_traits>

// cmp(a, b) < 0 puts a first; a right element moves ahead of a left one only
// when it compares below it, which keeps equal elements in order.
template <typename T, typename Compare>
void MergeSort(T* items, T* scratch, size_t n, Compare cmp) {
  static_assert(std::is_trivially_copyable_v<T>);
  constexpr size_t kRun = 24;
  for (size_t lo = 0; lo < n; lo += kRun) {
    size_t hi = lo + kRun < n ? lo + kRun : n;
    for (size_t i = lo + 1; i < hi; ++i) {
      T moving = items[i];
      size_t j = i;
      for (; j > lo && cmp(moving, items[j - 1]) < 0; --j) items[j] = items[j - 1];
      items[j] = moving;
    }
  }
  T* from = items;
  T* to = scratch;
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t a = lo, b = mid, k = lo;
      if (mid < hi && a < mid && !(cmp(from[mid], from[mid - 1]) < 0)) {
        // Already in order across the seam.
        std::memcpy(static_cast<void*>(to + lo), from + lo, (hi - lo) * sizeof(T));
        continue;
      }
      while (a < mid && b < hi) to[k++] = cmp(from[b], from[a]) < 0 ? from[b++] : from[a++];
      while (a < mid) to[k++] = from[a++];
      while (b < hi) to[k++] = from[b++];
    }
    T* t = from;
    from = to;
    to = t;
  }
  if (from != items) std::memcpy(static_cast<void*>(items), from, n * sizeof(T));
}
