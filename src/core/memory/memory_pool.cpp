#include "core/memory/memory_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/memory/memory_manager.h"
#include "core/memory/memory_thread_cache.h"
#include "platform/console.h"

// ---------------------------------------------------------------- pools

void CBucketBase::Init() {
  pages_ = nullptr;
  freeList_ = nullptr;
  parked_ = nullptr;
  parkedCount_ = 0;
  parkedCapacity_ = 0;
  handedOut_ = 0;
  freeCount_ = 0;
  // The lock comes from the system heap: a shared pool is set up from inside
  // the manager.
  void* memory = std::malloc(sizeof(Mutex));
  if (memory == nullptr) std::abort();
  mutex_ = new (memory) Mutex("BucketMutex");
}

CBucketBase::~CBucketBase() = default;

void CBucketBase::ReleaseHeld() {
  std::free(parked_);
  parked_ = nullptr;
  parkedCount_ = parkedCapacity_ = 0;
  if (mutex_ == nullptr) return;
  mutex_->~Mutex();
  std::free(mutex_);
  mutex_ = nullptr;
}

// From the system heap, as the lock: the pools sit inside the manager. The
// room doubles up to its bound, so that parking stays linear in the
// elements parked.
bool CBucketBase::ReserveParked(int32_t n) {
  if (parkedCount_ + int64_t{n} <= parkedCapacity_) return true;
  if (parkedCount_ + int64_t{n} > kMaxParked) return false;
  int64_t room = std::min<int64_t>(
      kMaxParked, std::max<int64_t>({int64_t{parkedCapacity_} * 2, parkedCount_ + int64_t{n}, 1024}));
  void* grown = std::realloc(parked_, sizeof(void*) * static_cast<size_t>(room));
  if (grown == nullptr) return false;
  parked_ = static_cast<void**>(grown);
  parkedCapacity_ = static_cast<int32_t>(room);
  return true;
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

void* MemoryPool_AllocateSharedPage(size_t bytes) {
  // Not cleared: the pool writes every byte of a new page (its two links,
  // then the fill) before anything reads it.
  return MemoryManager_Allocate(bytes, __FILE__, __LINE__, false);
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
  MemoryPool_CreatePageTable();
  ScopedLock lock(MemoryManager_Mutex());
  if (!g_poolsInitialised.load(std::memory_order_relaxed)) {
    for (CBucketBase* bucket : g_sharedBuckets) bucket->Init();
    g_poolsInitialised.store(true, std::memory_order_release);
  }
  return true;
}

}  // namespace

void MemoryPool_Enable() {
  g_poolsEnabled.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------- thread caches

// See memory_thread_cache.h. The key's destructor gives a thread's cache
// back to the pools when the thread ends.
constinit thread_local ThreadCache t_cache = {};

namespace {

constexpr int kRefill = kCacheSlots / 2;

pthread_key_t g_cacheKey;
pthread_once_t g_cacheKeyOnce = PTHREAD_ONCE_INIT;

template <typename F>
auto WithBucket(int cls, F&& f) {
  switch (cls) {
    case 0:
      return f(g_bucket8.value);
    case 1:
      return f(g_bucket16.value);
    case 2:
      return f(g_bucket32.value);
    case 3:
      return f(g_bucket64.value);
    case 4:
      return f(g_bucket128.value);
    case 5:
      return f(g_bucket256.value);
    case 6:
      return f(g_bucket512.value);
    default:
      return f(g_bucket16384.value);
  }
}

// Gives the n elements on top of the cache back to the pool.
void ReturnCached(ThreadCache& cache, int cls, int n) {
  cache.counts[cls] -= n;
  void** top = cache.slots[cls] + cache.counts[cls];
  WithBucket(cls, [&](auto& bucket) { bucket.FreeBatch(top, n); });
}

void FlushThreadCache(void* data) {
  auto* cache = static_cast<ThreadCache*>(data);
  cache->active = false;
  for (int cls = 0; cls < kCachedClasses; ++cls) {
    if (cache->counts[cls] > 0) ReturnCached(*cache, cls, cache->counts[cls]);
  }
}

void CreateCacheKey() {
  if (pthread_key_create(&g_cacheKey, FlushThreadCache) != 0) std::abort();
}

void RegisterCache(ThreadCache& cache) {
  pthread_once(&g_cacheKeyOnce, CreateCacheKey);
  pthread_setspecific(g_cacheKey, &cache);
  cache.registered = true;
  cache.active = true;
}

[[gnu::noinline]] void* AllocateSlow(int cls, bool clear) {
  if (cls < 0 || cls > 7) return nullptr;
  if (!g_poolsInitialised.load(std::memory_order_acquire) && !InitSharedPools()) return nullptr;
  ThreadCache& cache = t_cache;
  if (!cache.registered) RegisterCache(cache);
  if (cls >= kCachedClasses || !cache.active) {
    return WithBucket(cls, [clear](auto& bucket) { return bucket.Alloc(clear); });
  }
  int& count = cache.counts[cls];
  void** slots = cache.slots[cls];
  if (count == 0) {
    count = WithBucket(cls, [slots](auto& bucket) { return bucket.AllocBatch(slots, kRefill); });
    if (count == 0) return nullptr;
  }
  void* element = slots[--count];
  if (clear) ThreadCache_ClearElement(element, cls);
  return element;
}

[[gnu::noinline]] bool FreeSlow(void* p) {
  uintptr_t first, last;
  CBucketBase* bucket = MemoryPool_FindPage(p, &first, &last);
  if (bucket == nullptr) return false;
  ThreadCache& cache = t_cache;
  int cls = -1;
  for (int i = 0; i < kCachedClasses; ++i) {
    if (bucket == g_sharedBuckets[i]) cls = i;
  }
  cache.memoFirst = first;
  cache.memoLast = last;
  cache.memoClass = cls;
  if (cls < 0 || !cache.active) {
    bucket->Free(p);
  } else {
    if (cache.counts[cls] == kCacheSlots) ReturnCached(cache, cls, kRefill);
    cache.slots[cls][cache.counts[cls]++] = p;
  }
  return true;
}

}  // namespace

void* MemoryManager_AllocateFromBuckets(size_t size, bool clear) {
#ifdef KK_SYSTEM_ALLOC
  (void)size;
  (void)clear;
  (void)&AllocateSlow;
  return nullptr;  // every request goes to the system heap on its own
#else
  if (void* element = ThreadCache_TryAllocate(size, clear)) return element;
  return AllocateSlow(ThreadCache_ClassForSize(size), clear);
#endif
}

int MemoryPool_AllocateMany(size_t size, void** out, int n) {
#ifdef KK_SYSTEM_ALLOC
  (void)size;
  (void)out;
  (void)n;
  return 0;
#else
  const int cls = ThreadCache_ClassForSize(size);
  if (cls < 0 || cls >= kCachedClasses) return 0;
  if (!g_poolsInitialised.load(std::memory_order_acquire) && !InitSharedPools()) return 0;
  ThreadCache& cache = t_cache;
  if (!cache.registered) RegisterCache(cache);
  if (!cache.active) return 0;
  int& count = cache.counts[cls];
  void** slots = cache.slots[cls];
  int taken = 0;
  try {
    while (taken < n) {
      // Refilled as a single request refills it, so the cache is left as
      // a run of single requests would leave it.
      if (count == 0) {
        count = WithBucket(cls, [slots](auto& bucket) { return bucket.AllocBatch(slots, kRefill); });
        if (count == 0) break;
      }
      const int run = std::min(n - taken, count);
      count -= run;
      for (int i = 0; i < run; ++i) out[taken + i] = slots[count + run - 1 - i];
      taken += run;
    }
  } catch (...) {
    // An out-of-memory handler left a page allocation by throwing.
    for (int i = 0; i < taken; ++i) MemoryManager_Free(out[i]);
    throw;
  }
  return taken;
#endif
}

bool MemoryPool_FreeElement(void* p) {
  return ThreadCache_TryFree(p) || FreeSlow(p);
}

namespace {
constinit std::atomic<bool> g_vmStackReady{false};
}

CBucketVMStack& MemoryManager_VMStackBucket() {
  static const bool initialised = (g_bucketVMStack.value.Init(), g_vmStackReady.store(true), true);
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
  if (g_vmStackReady.load(std::memory_order_acquire)) {
    CBucketBase& stack = g_bucketVMStack.value;
    bytes += int64_t{stack.FreeCount()} * static_cast<int64_t>(stack.GetElementSize());
  }
  return bytes;
}
