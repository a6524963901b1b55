// Brings the memory manager up the way start-up does, before any test runs.
// A block made here before the pools are enabled stays a heap block and is
// freed through its header later (see memory_manager_test.cpp).
#include "core/memory/memory_manager.h"

void* g_blockMadeBeforeInit = MemoryManager_Allocate(24, __FILE__, __LINE__, true);

namespace {
const bool kManagerStarted = (MemoryManager_Init(), true);
}
