#include "core/runtime_memory.h"

#include <cstdlib>
#include <new>

// These forward to the memory manager; until it exists they go to the C
// allocator. Failure is out of memory, which the manager reports; here it
// raises the standard exception instead of returning null.
void* Runtime_Alloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* Runtime_Realloc(void* pointer, size_t size) {
  void* p = std::realloc(pointer, size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void Runtime_Free(void* pointer) {
  std::free(pointer);
}
