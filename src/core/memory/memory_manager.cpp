#include "core/memory/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory/memory_pool.h"
#include "core/memory/memory_thread_cache.h"
#include "core/memory/mutex.h"
#include "core/memory/value_slot_pool.h"
#include "platform/console.h"
#include "platform/message_box.h"
#include "platform/system_heap.h"

// A heap block is a system-heap allocation of the size plus this header; the
// caller gets the address just past it and the manager finds the header again
// by position. Both markers present means "a heap block of ours". The size is
// kept whole: its low half where the header has always had it, its high half
// in the spare bytes after the markers.
namespace {

constexpr size_t kHeaderSize = 32;
constexpr uint32_t kHeapMarker1 = 0xDEADC0DE;
constexpr uint32_t kHeapMarker2 = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint32_t kAlignedDistanceFlag = 0x80000000u;

struct HeapHeader {
  uint64_t link;  // always 0
  uint32_t sizeLow;
  uint32_t marker1;
  uint32_t marker2;
  uint32_t sizeHigh;
  uint64_t spare;
};
static_assert(sizeof(HeapHeader) == kHeaderSize);

uint32_t ReadWord(const void* p, ptrdiff_t offset) {
  uint32_t word;
  std::memcpy(&word, static_cast<const char*>(p) + offset, sizeof word);
  return word;
}

void WriteWord(void* p, ptrdiff_t offset, uint32_t word) {
  std::memcpy(static_cast<char*>(p) + offset, &word, sizeof word);
}

HeapHeader* HeaderOf(const void* p) {
  return reinterpret_cast<HeapHeader*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderSize);
}

bool HasHeapHeader(const void* p) {
  return ReadWord(p, -20) == kHeapMarker1 && ReadWord(p, -16) == kHeapMarker2;
}

uint64_t HeapBlockSize(const void* p) {
  const HeapHeader* h = HeaderOf(p);
  return (uint64_t{h->sizeHigh} << 32) | h->sizeLow;
}

// For an aligned block with a marker: the start of the underlying heap
// block, or null when p carries no valid marker.
void* AlignedUnderlying(const void* p) {
  uint32_t distance = ReadWord(p, -4);
  if ((distance & kAlignedDistanceFlag) == 0 || ReadWord(p, -8) != kAlignedMarker) return nullptr;
  const char* start = static_cast<const char*>(p) - (distance & ~kAlignedDistanceFlag);
  return HasHeapHeader(start) ? const_cast<char*>(start) : nullptr;
}

// ---------------------------------------------------------------- locks

constinit std::atomic<Mutex*> g_managerMutex{nullptr};
constinit std::atomic<Mutex*> g_stripes{nullptr};
constexpr int kStripeCount = 32;

Mutex* NewSystemMutex(const char* name) {
  void* memory = std::malloc(sizeof(Mutex));
  if (memory == nullptr) std::abort();
  return new (memory) Mutex(name);
}

Mutex* CreateStripes() {
  ScopedLock lock(MemoryManager_Mutex());
  Mutex* stripes = g_stripes.load(std::memory_order_acquire);
  if (stripes != nullptr) return stripes;
  auto* memory = static_cast<Mutex*>(std::malloc(sizeof(Mutex) * kStripeCount));
  if (memory == nullptr) std::abort();
  for (int i = 0; i < kStripeCount; ++i) new (memory + i) Mutex("MemoryManagerReallocMutex");
  g_stripes.store(memory, std::memory_order_release);
  return memory;
}

// Free and reallocate of one address are serialised by its stripe.
Mutex* StripeFor(const void* p) {
  Mutex* stripes = g_stripes.load(std::memory_order_acquire);
  if (stripes == nullptr) stripes = CreateStripes();
  auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  return &stripes[(((low >> 8) ^ low) * 7) & (kStripeCount - 1)];
}

// ---------------------------------------------------------------- heap blocks

// Totals of heap blocks, changed only under the manager's lock.
constinit int64_t g_bytesInUse = 0;
constinit int64_t g_peakBytes = 0;
constinit int64_t g_heapBlocks = 0;

[[gnu::noinline]] void* AllocateHeapBlock(size_t size, bool clear) {
  if (size > SIZE_MAX - kHeaderSize) return nullptr;
  void* raw = clear ? std::calloc(1, size + kHeaderSize) : std::malloc(size + kHeaderSize);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<HeapHeader*>(raw);
  *header = {
      0, static_cast<uint32_t>(size), kHeapMarker1, kHeapMarker2, static_cast<uint32_t>(uint64_t{size} >> 32),
      0};
  {
    ScopedLock lock(MemoryManager_Mutex());
    g_bytesInUse += static_cast<int64_t>(size);
    g_peakBytes = std::max(g_peakBytes, g_bytesInUse);
    ++g_heapBlocks;
  }
  return header + 1;
}

// Returns a heap block (given by its user address) to the system heap.
void ReleaseHeapBlock(void* p) {
  HeapHeader* header = HeaderOf(p);
  {
    ScopedLock lock(MemoryManager_Mutex());
    g_bytesInUse -= static_cast<int64_t>(HeapBlockSize(p));
    --g_heapBlocks;
  }
  header->marker1 = 0;  // a second free of the same block is then foreign, not a double count
  std::free(header);
}

thread_local int t_failCountdown = -1;

bool ShouldFailThisAllocation() {
  if (t_failCountdown < 0) return false;
  return t_failCountdown-- == 0;
}

// A heap block that stays a heap block is resized by the system heap, which
// can often grow it where it is (large blocks are remapped, not copied); the
// added tail is cleared as a fresh block's would be. Null when this does
// not apply or the system heap refuses: the caller then moves the block.
// The caller holds the block's stripe.
[[gnu::noinline]] void* ResizeHeapBlock(void* p, size_t oldSize, size_t size, bool clear) {
  if (t_failCountdown >= 0 || ThreadCache_ClassForSize(size) >= 0 || size > SIZE_MAX - kHeaderSize)
    return nullptr;
  if (MemoryManager_FindBucketForPointer(p) != nullptr || !HasHeapHeader(p)) return nullptr;
  void* raw = std::realloc(HeaderOf(p), size + kHeaderSize);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<HeapHeader*>(raw);
  header->sizeLow = static_cast<uint32_t>(size);
  header->sizeHigh = static_cast<uint32_t>(uint64_t{size} >> 32);
  {
    ScopedLock lock(MemoryManager_Mutex());
    g_bytesInUse += static_cast<int64_t>(size) - static_cast<int64_t>(oldSize);
    g_peakBytes = std::max(g_peakBytes, g_bytesInUse);
  }
  auto* user = reinterpret_cast<char*>(header + 1);
  if (clear && size > oldSize) std::memset(user + oldSize, 0, size - oldSize);
  return user;
}

[[gnu::noinline]] void* AllocateBlockSlow(size_t size, bool clear) {
  void* p = MemoryManager_AllocateFromBuckets(size, clear);
  return p != nullptr ? p : AllocateHeapBlock(size, clear);
}

void* MemoryManager_AllocateBlock(size_t size, bool clear) {
  if (ShouldFailThisAllocation()) return nullptr;
  if (void* element = ThreadCache_TryAllocate(size, clear)) return element;
  return AllocateBlockSlow(size, clear);
}

// ---------------------------------------------------------------- out of memory

constinit std::atomic<MemoryManager_OutOfMemoryHandler> g_outOfMemoryHandler{MemoryManager_ShowOutOfMemory};

void PrintFigure(const char* label, int64_t bytes) {
  if (bytes == 0) return;
  float megabytes = static_cast<float>(bytes) * (1.0f / 1024) * (1.0f / 1024);
  char line[160];
  std::snprintf(line, sizeof line, "%s = %lld (0x%08llx) bytes %.2fMB\n", label,
                static_cast<long long>(bytes), static_cast<unsigned long long>(bytes),
                static_cast<double>(megabytes));
  platform::Console_Write(line);
}

void PrintStats(int64_t used, int64_t freeBytes, int64_t peak) {
  PrintFigure("Total memory used", used);
  PrintFigure("Free memory", freeBytes);
  PrintFigure("Peak memory used", peak);
}

// Set while this thread reports: an allocation that fails inside the report
// (the handler's own, say) returns null quietly instead of reporting again
// and again.
thread_local bool t_reporting = false;

struct ReportingScope {
  ReportingScope() { t_reporting = true; }
  ~ReportingScope() { t_reporting = false; }
};

[[gnu::noinline]] void ReportOutOfMemory(size_t size) {
  MemoryManager_OutOfMemoryHandler handler = g_outOfMemoryHandler.load(std::memory_order_acquire);
  if (handler == nullptr || t_reporting) return;
  ReportingScope scope;
  int64_t used, freeBytes, peak;
  MemoryManager_GetStats(&used, &freeBytes, &peak);
  PrintStats(used, freeBytes, peak);
  char text[1024];
  std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(size));
  handler(text, 1);
}

}  // namespace

// ---------------------------------------------------------------- interface

Mutex* MemoryManager_Mutex() {
  Mutex* mutex = g_managerMutex.load(std::memory_order_acquire);
  if (mutex != nullptr) return mutex;
  Mutex* fresh = NewSystemMutex("MemoryManagerMutex");
  if (g_managerMutex.compare_exchange_strong(mutex, fresh, std::memory_order_acq_rel)) return fresh;
  fresh->~Mutex();
  std::free(fresh);
  return mutex;
}

void MemoryManager_Init() {
  MemoryManager_Mutex();
  platform::SystemHeap_KeepPages();
  MemoryPool_Enable();
}

void* MemoryManager_Allocate(size_t size, const char* /*file*/, int /*line*/, bool clear) {
  if (size == 0) return nullptr;
  void* p = MemoryManager_AllocateBlock(size, clear);
  if (p == nullptr) ReportOutOfMemory(size);  // the handler may leave by throwing
  return p;
}

int MemoryManager_AllocateMany(size_t size, void** out, int n) {
  // An armed fail hook counts single requests: those come one by one.
  if (size == 0 || n <= 0 || t_failCountdown >= 0) return 0;
  return MemoryPool_AllocateMany(size, out, n);
}

namespace {
void FreeHeapBlock(void* p);
}

void MemoryManager_Free(void* p) {
  if (p == nullptr) return;
  // A pool element goes back to its thread's cache or its pool; only heap
  // blocks need their stripe.
  if (ThreadCache_TryFree(p) || MemoryPool_FreeElement(p)) return;
  FreeHeapBlock(p);
}

namespace {

[[gnu::noinline]] void FreeHeapBlock(void* p) {
  ScopedLock stripe(StripeFor(p));
  if (HasHeapHeader(p)) {
    ReleaseHeapBlock(p);
  } else if (void* underlying = AlignedUnderlying(p)) {
    ReleaseHeapBlock(underlying);
  } else {
    std::free(p);  // not ours: the system heap's own block
  }
}

// The usable size of a block of ours, or false for a foreign pointer.
bool BlockSize(const void* p, size_t* size) {
  ScopedLock lock(MemoryManager_Mutex());
  if (CBucketBase* bucket = MemoryManager_FindBucketForPointer(p)) {
    *size = bucket->GetElementSize();
  } else if (HasHeapHeader(p)) {
    *size = HeapBlockSize(p);
  } else if (const void* underlying = AlignedUnderlying(p)) {
    *size = HeapBlockSize(underlying) -
            static_cast<size_t>(static_cast<const char*>(p) - static_cast<const char*>(underlying));
  } else {
    return false;
  }
  return true;
}

}  // namespace

void* MemoryManager_Reallocate(void* p, size_t size, const char* file, int line, bool clear) {
  if (p == nullptr) return MemoryManager_Allocate(size, file, line, clear);
  ScopedLock stripe(StripeFor(p));
  size_t oldSize;
  if (!BlockSize(p, &oldSize)) {
    platform::Console_DebugOutput("Why are we reallocing a block that we didn't alloc?!\n");
    std::abort();
  }
  if (size == oldSize) return p;
  if (size == 0) {
    MemoryManager_Free(p);
    return nullptr;
  }
  if (void* resized = ResizeHeapBlock(p, oldSize, size, clear)) return resized;
  // Only the tail past the old bytes needs clearing: the rest is copied over.
  void* fresh = MemoryManager_Allocate(size, file, line, false);
  if (fresh == nullptr) return nullptr;
  std::memcpy(fresh, p, std::min(oldSize, size));
  if (clear && size > oldSize) std::memset(static_cast<char*>(fresh) + oldSize, 0, size - oldSize);
  MemoryManager_Free(p);
  return fresh;
}

void* MemoryManager_ReallocateHeld(void** p, size_t size, const char* file, int line) {
  *p = MemoryManager_Reallocate(*p, size, file, line);
  return *p;
}

void* MemoryManager_AllocateAligned(size_t size, size_t alignment, const char* /*file*/, int /*line*/,
                                    bool clear) {
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  if (size > SIZE_MAX - alignment || alignment > kAlignedDistanceFlag) return nullptr;
  void* block = MemoryManager_AllocateBlock(size + alignment - 1, false);
  if (block == nullptr) return nullptr;
  auto start = reinterpret_cast<uintptr_t>(block);
  uintptr_t aligned = (start + alignment - 1) & ~uintptr_t{alignment - 1};
  auto* p = reinterpret_cast<char*>(aligned);
  if (clear) std::memset(p, 0, size);
  // Heap blocks are 16-byte aligned, so a marker never reaches back into the
  // header; pool elements are aligned to their size and never need one.
  if (aligned != start) {
    WriteWord(p, -8, kAlignedMarker);
    WriteWord(p, -4, static_cast<uint32_t>(aligned - start) | kAlignedDistanceFlag);
  }
  return p;
}

bool MemoryManager_IsManagedBlock(const void* p) {
  if (p == nullptr || MemoryManager_FindBucketForPointer(p) != nullptr) return false;
  return HasHeapHeader(p) || AlignedUnderlying(p) != nullptr;
}

void MemoryManager_GetStats(int64_t* totalUsed, int64_t* freeBytes, int64_t* peak) {
  int64_t inUse;
  {
    ScopedLock lock(MemoryManager_Mutex());
    inUse = g_bytesInUse;
    *peak = g_peakBytes;
  }
  // Each pool's count is read under that pool's lock alone.
  int64_t poolFree = MemoryManager_GetBucketFreeBytes() + VarPool_FreeBytes();
  *freeBytes = poolFree;
  *totalUsed = inUse - poolFree;
}

void MemoryManager_DumpStats(MemoryManager_StatsCallback callback, void* user, bool quiet) {
  int64_t used, freeBytes, peak;
  MemoryManager_GetStats(&used, &freeBytes, &peak);
  if (callback != nullptr) {
    if (used != 0) callback(user, "totalUsed", used);
    if (freeBytes != 0) callback(user, "free", freeBytes);
    if (peak != 0) callback(user, "peakUsage", peak);
  }
  if (!quiet) PrintStats(used, freeBytes, peak);
}

MemoryManager_OutOfMemoryHandler MemoryManager_SetOutOfMemoryHandler(
    MemoryManager_OutOfMemoryHandler handler) {
  return g_outOfMemoryHandler.exchange(handler, std::memory_order_acq_rel);
}

void MemoryManager_ShowOutOfMemory(const char* text, int /*flag*/) {
  platform::MessageBox_Show("Out of memory", text, {"OK"});
}

void MemoryManager_FailNextAllocation(int skip) {
  t_failCountdown = skip < 0 ? -1 : skip;
}

// ---------------------------------------------------------------- JSON library hooks

void* MemoryManager_Malloc(size_t size) {
  return MemoryManager_Allocate(size, __FILE__, __LINE__, false);
}

void* MemoryManager_Calloc(size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  return MemoryManager_Allocate(bytes, __FILE__, __LINE__, true);
}

void* MemoryManager_Realloc(void* p, size_t size) {
  return MemoryManager_Reallocate(p, size, __FILE__, __LINE__);
}

char* MemoryManager_StrDup(const char* text) {
  if (text == nullptr) return nullptr;
  size_t bytes = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, true));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}
