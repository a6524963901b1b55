#pragma once
// A growable array of plain entries (doubling from 1), memory-manager backed:
// the collector's lists, and the barrier target stack that every new array
// reaches. It needs no constructor or destructor, so a global one is
// constant-initialised.
#include <cstddef>
#include <cstdint>

#include "core/memory/runtime_memory.h"

template <typename T>
struct GCVector {
  T* data = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  void Push(const T& v) {
    if (count == capacity) Reserve(capacity ? capacity * 2 : 1);
    data[count++] = v;
  }
  void Reserve(int32_t n) {
    if (n <= capacity) return;
    data = static_cast<T*>(Runtime_Realloc(data, sizeof(T) * static_cast<size_t>(n)));
    capacity = n;
  }
  void Free() {
    Runtime_Free(data);
    data = nullptr;
    count = capacity = 0;
  }
};
