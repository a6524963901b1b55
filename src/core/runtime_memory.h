#pragma once
// The runtime's memory entry points, handed to compiled scripts and native
// extensions; everything in the value layer allocates through them.
#include <cstddef>

void* Runtime_Alloc(size_t size);  // not zero-filled
void* Runtime_Realloc(void* pointer, size_t size);
void Runtime_Free(void* pointer);
