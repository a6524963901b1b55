#pragma once
// The runner's one allocator. Every allocation of the engine, the compiled
// scripts and the global operator new and delete goes through it; it is safe
// to call from any thread.
//
// Requests of up to 512 bytes, and of exactly 16384 bytes, come from the
// size-class pools once MemoryManager_Init has enabled them; everything else
// (and everything before that) is a heap block: a system-heap allocation of
// the size plus a 32-byte header in front of the returned address.
//
// With KK_SYSTEM_ALLOC defined the pools step aside and every request is its
// own system-heap block, so that the sanitizers see each one.
#include <cstddef>
#include <cstdint>

class CBucketBase;
class Mutex;

void* MemoryManager_Allocate(size_t size, const char* file, int line, bool clear);
void MemoryManager_Free(void* p);
// The added tail is cleared unless clear is false (a caller that writes it
// next, such as an array growing its room).
void* MemoryManager_Reallocate(void* p, size_t size, const char* file, int line, bool clear = true);
// Reallocates the block held in *p and stores the result back.
void* MemoryManager_ReallocateHeld(void** p, size_t size, const char* file, int line);
// alignment must be a power of two.
void* MemoryManager_AllocateAligned(size_t size, size_t alignment, const char* file, int line, bool clear);
// True for heap blocks, directly or through an aligned-block marker; pool
// elements are not recognised.
bool MemoryManager_IsManagedBlock(const void* p);

void MemoryManager_GetStats(int64_t* totalUsed, int64_t* freeBytes, int64_t* peak);
using MemoryManager_StatsCallback = void (*)(void* user, const char* name, int64_t value);
void MemoryManager_DumpStats(MemoryManager_StatsCallback callback, void* user, bool quiet);
int64_t MemoryManager_GetBucketFreeBytes();

// Enables the pools; start-up calls it once before the window exists.
void MemoryManager_Init();

// The handler that hears of an exhausted heap, with the finished message and
// the flag 1. It may leave by throwing (start-up installs the runtime error
// report); when it returns, the allocation returns null. Returns the handler
// it replaces. By default a message box shows the text.
using MemoryManager_OutOfMemoryHandler = void (*)(const char* text, int flag);
MemoryManager_OutOfMemoryHandler MemoryManager_SetOutOfMemoryHandler(
    MemoryManager_OutOfMemoryHandler handler);
void MemoryManager_ShowOutOfMemory(const char* text, int flag);

// Test hook: on the calling thread, let `skip` allocations succeed and fail
// the next one as an exhausted heap would (with its report). A negative
// value switches the hook off.
void MemoryManager_FailNextAllocation(int skip = 0);

// Writes a trace record when a trace writer is installed (see memory_trace.h).
void MemoryManager_LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Hooks for the JSON library.
void* MemoryManager_Malloc(size_t size);
void* MemoryManager_Calloc(size_t count, size_t size);
void* MemoryManager_Realloc(void* p, size_t size);
char* MemoryManager_StrDup(const char* text);

// The pool that owns the page holding p, or null.
CBucketBase* MemoryManager_FindBucketForPointer(const void* p);

// The manager's own lock, created on first use from the system heap. Lock
// order: a realloc stripe, then a pool, then this lock.
Mutex* MemoryManager_Mutex();

// Up to n blocks of one size, uncleared, into out; returns how many it
// took. A run of small blocks made together (arrays made in a row) is taken
// from the calling thread's pool cache at once, refilled in whole batches as
// it empties. Sizes the pools do not serve, builds without pools and an armed
// fail hook take none: the caller makes the rest one by one with
// MemoryManager_Allocate, which then reports as usual. Each block is freed
// on its own.
int MemoryManager_AllocateMany(size_t size, void** out, int n);

// Pool side of the manager (memory_pool.cpp).
void* MemoryManager_AllocateFromBuckets(size_t size, bool clear);
int MemoryPool_AllocateMany(size_t size, void** out, int n);
// Takes back a pool element; false when p is not one.
bool MemoryPool_FreeElement(void* p);
// The pool owning the page that holds p, with the page's first and last byte.
CBucketBase* MemoryPool_FindPage(const void* p, uintptr_t* first, uintptr_t* last);
void MemoryPool_Enable();
void MemoryPool_CreatePageTable();

#define KK_MALLOC(size) MemoryManager_Allocate((size), __FILE__, __LINE__, false)
#define KK_CALLOC(size) MemoryManager_Allocate((size), __FILE__, __LINE__, true)
#define KK_REALLOC(p, size) MemoryManager_Reallocate((p), (size), __FILE__, __LINE__)
#define KK_FREE(p) MemoryManager_Free(p)
