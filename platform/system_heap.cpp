#include "platform/system_heap.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void SystemHeap_KeepPages() {
#if defined(__GLIBC__)
  // Blocks up to the largest size the heap accepts for this come from its
  // arenas rather than their own mappings, and the top of an arena is never
  // trimmed in practice.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace platform
