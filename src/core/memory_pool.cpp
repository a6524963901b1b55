#include "core/memory_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/memory_manager.h"
#include "platform/console.h"

// ---------------------------------------------------------------- pools

void CBucketBase::Init() {
  pages_ = nullptr;
  freeList_ = nullptr;
  handedOut_ = 0;
  freeCount_ = 0;
  // The lock comes from the system heap: a shared pool is set up from inside
  // the manager.
  void* memory = std::malloc(sizeof(Mutex));
  if (memory == nullptr) std::abort();
  mutex_ = new (memory) Mutex("BucketMutex");
}

CBucketBase::~CBucketBase() = default;

void CBucketBase::ReleaseMutex() {
  if (mutex_ == nullptr) return;
  mutex_->~Mutex();
  std::free(mutex_);
  mutex_ = nullptr;
}

int32_t CBucketBase::FreeCount() {
  if (mutex_ == nullptr) return 0;
  ScopedLock lock(mutex_);
  return freeCount_;
}

int32_t CBucketBase::HandedOutCount() {
  if (mutex_ == nullptr) return 0;
  ScopedLock lock(mutex_);
  return handedOut_;
}

void CBucketBase::ReportCorruption(const void* element) {
  char text[128];
  std::snprintf(text, sizeof text, "Memory corruption: free element %p lies outside its pool's pages\n",
                element);
  platform::Console_WriteError(text);
  std::abort();
}

// ---------------------------------------------------------------- page table

// The pages of the shared pools, as a sorted array of {first byte, last byte}
// of each page block. Seen as one sorted array of 2 x count addresses, an
// address lies inside a page exactly when the first address not below it
// sits at an odd position. The table lives in system-heap memory so that
// growing it never re-enters the manager. Guarded by the manager's lock.
namespace {

struct PageRange {
  uintptr_t first;
  uintptr_t last;
};

constinit PageRange* g_pageTable = nullptr;
constinit int32_t g_pageCount = 0;
constinit int32_t g_pageCapacity = 0;
// Read without the lock only to skip the search while no page exists.
constinit std::atomic<int32_t> g_pageCountSeen{0};

void PageTable_Create() {
  g_pageCapacity = 16;
  g_pageTable = static_cast<PageRange*>(std::calloc(g_pageCapacity, sizeof(PageRange)));
  if (g_pageTable == nullptr) std::abort();
}

void PageTable_Insert(uintptr_t first, uintptr_t last) {
  if (g_pageTable == nullptr) PageTable_Create();
  if (g_pageCount + 1 >= g_pageCapacity) {
    int32_t capacity = g_pageCapacity * 3 / 2;
    auto* grown = static_cast<PageRange*>(std::realloc(g_pageTable, capacity * sizeof(PageRange)));
    if (grown == nullptr) std::abort();
    g_pageTable = grown;
    g_pageCapacity = capacity;
  }
  PageRange* end = g_pageTable + g_pageCount;
  PageRange* at =
      std::lower_bound(g_pageTable, end, first, [](const PageRange& r, uintptr_t a) { return r.first < a; });
  std::move_backward(at, end, end + 1);
  *at = {first, last};
  ++g_pageCount;
  g_pageCountSeen.store(g_pageCount, std::memory_order_release);
}

CBucketBase* PageTable_Find(uintptr_t p) {
  const uintptr_t* addresses = &g_pageTable[0].first;
  const uintptr_t* end = addresses + 2 * g_pageCount;
  const uintptr_t* at = std::lower_bound(addresses, end, p);
  if (at == end || ((at - addresses) & 1) == 0) return nullptr;
  const PageRange& page = g_pageTable[(at - addresses) / 2];
  return *reinterpret_cast<CBucketBase* const*>(page.first + 8);
}

}  // namespace

void* MemoryPool_AllocateSharedPage(size_t bytes) {
  return MemoryManager_Allocate(bytes, __FILE__, __LINE__, true);
}

void MemoryPool_RegisterPage(void* page, size_t bytes) {
  auto first = reinterpret_cast<uintptr_t>(page);
  ScopedLock lock(MemoryManager_Mutex());
  PageTable_Insert(first, first + bytes - 1);
}

CBucketBase* MemoryManager_FindBucketForPointer(const void* p) {
  if (p == nullptr || g_pageCountSeen.load(std::memory_order_acquire) == 0) return nullptr;
  ScopedLock lock(MemoryManager_Mutex());
  return PageTable_Find(reinterpret_cast<uintptr_t>(p));
}

// ---------------------------------------------------------------- shared pools

namespace {

// Global pools are never destroyed: other static destructors still free
// through them at exit.
template <typename T>
union NoDestroy {
  constexpr NoDestroy() : value() {}
  ~NoDestroy() {}
  T value;
};

constinit NoDestroy<CBucket8> g_bucket8;
constinit NoDestroy<CBucket16> g_bucket16;
constinit NoDestroy<CBucket32> g_bucket32;
constinit NoDestroy<CBucket64> g_bucket64;
constinit NoDestroy<CBucket128> g_bucket128;
constinit NoDestroy<CBucket256> g_bucket256;
constinit NoDestroy<CBucket512> g_bucket512;
constinit NoDestroy<CBucket16384> g_bucket16384;
constinit NoDestroy<CBucketVMStack> g_bucketVMStack;

constinit CBucketBase* const g_sharedBuckets[] = {
    &g_bucket8.value,   &g_bucket16.value,  &g_bucket32.value,  &g_bucket64.value,
    &g_bucket128.value, &g_bucket256.value, &g_bucket512.value, &g_bucket16384.value,
};

constinit std::atomic<bool> g_poolsEnabled{false};
constinit std::atomic<bool> g_poolsInitialised{false};

[[maybe_unused]] bool InitSharedPools() {
  if (!g_poolsEnabled.load(std::memory_order_acquire)) return false;
  ScopedLock lock(MemoryManager_Mutex());
  if (!g_poolsInitialised.load(std::memory_order_relaxed)) {
    if (g_pageTable == nullptr) PageTable_Create();
    for (CBucketBase* bucket : g_sharedBuckets) bucket->Init();
    g_poolsInitialised.store(true, std::memory_order_release);
  }
  return true;
}

}  // namespace

void MemoryPool_Enable() {
  g_poolsEnabled.store(true, std::memory_order_release);
}

void* MemoryManager_AllocateFromBuckets(size_t size, bool clear) {
#ifdef KK_SYSTEM_ALLOC
  (void)size;
  (void)clear;
  return nullptr;  // every request goes to the system heap on its own
#else
  if (!g_poolsInitialised.load(std::memory_order_acquire) && !InitSharedPools()) return nullptr;
  if (size <= 8) return g_bucket8.value.Alloc(clear);
  if (size <= 16) return g_bucket16.value.Alloc(clear);
  if (size <= 32) return g_bucket32.value.Alloc(clear);
  if (size <= 64) return g_bucket64.value.Alloc(clear);
  if (size <= 128) return g_bucket128.value.Alloc(clear);
  if (size <= 256) return g_bucket256.value.Alloc(clear);
  if (size <= 512) return g_bucket512.value.Alloc(clear);
  if (size == 16384) return g_bucket16384.value.Alloc(clear);
  return nullptr;
#endif
}

CBucketVMStack& MemoryManager_VMStackBucket() {
  static const bool initialised = (g_bucketVMStack.value.Init(), true);
  (void)initialised;
  return g_bucketVMStack.value;
}

int64_t MemoryManager_GetBucketFreeBytes() {
  int64_t bytes = 0;
  if (g_poolsInitialised.load(std::memory_order_acquire)) {
    for (CBucketBase* bucket : g_sharedBuckets) {
      bytes += int64_t{bucket->FreeCount()} * static_cast<int64_t>(bucket->GetElementSize());
    }
  }
  CBucketBase& stack = g_bucketVMStack.value;
  bytes += int64_t{stack.FreeCount()} * static_cast<int64_t>(stack.GetElementSize());
  return bytes;
}
