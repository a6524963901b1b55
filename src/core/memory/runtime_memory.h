#pragma once
// The runtime's memory entry points, handed to compiled scripts and native
// extensions; everything in the value layer allocates through them.
#include <cstddef>

void* Runtime_Alloc(size_t size);  // not zero-filled
void* Runtime_Realloc(void* pointer, size_t size);
// The same with the added tail left uncleared (the caller writes it before
// reading it).
void* Runtime_ReallocUncleared(void* pointer, size_t size);
void Runtime_Free(void* pointer);
// n blocks of size bytes into out, uncleared (a run of objects made
// together). When they cannot all be had, what was taken is freed again and
// the failure leaves as Runtime_Alloc's does.
void Runtime_AllocMany(size_t size, void** out, int n);
