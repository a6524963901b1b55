#include "core/runtime_memory.h"

#include <new>

#include "core/memory_manager.h"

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

void Runtime_Free(void* pointer) {
  KK_FREE(pointer);
}
