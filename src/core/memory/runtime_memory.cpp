#include "core/memory/runtime_memory.h"

#include <new>

#include "core/memory/memory_manager.h"

// The manager has already reported a failed allocation (out-of-memory
// callback); callers here are never handed null.
void* Runtime_Alloc(size_t size) {
  void* p = KK_MALLOC(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void* Runtime_Realloc(void* pointer, size_t size) {
  void* p = KK_REALLOC(pointer, size);
  if (!p && size) throw std::bad_alloc();
  return p;
}

void* Runtime_ReallocUncleared(void* pointer, size_t size) {
  void* p = MemoryManager_Reallocate(pointer, size, __FILE__, __LINE__, false);
  if (!p && size) throw std::bad_alloc();
  return p;
}

void Runtime_Free(void* pointer) {
  KK_FREE(pointer);
}

void Runtime_AllocMany(size_t size, void** out, int n) {
  int taken = MemoryManager_AllocateMany(size, out, n);
  try {
    for (; taken < n; ++taken) out[taken] = Runtime_Alloc(size);
  } catch (...) {
    for (int i = 0; i < taken; ++i) Runtime_Free(out[i]);
    throw;
  }
}
