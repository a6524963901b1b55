// The page table of the shared pools: which pool owns the page holding an
// address. Frees look it up without any lock; pages are added rarely, under
// the manager's lock.
//
// The table is a sorted array of {first byte, last byte} of each page block,
// ordered by address (capacity 16 at first, growing by half). Seen as one
// sorted array of 2 x count addresses, an address lies inside a page exactly
// when the first address not below it sits at an odd position.
//
// Readers follow a sequence lock: the writer makes the sequence odd, changes
// the table, and makes it even again; a reader that saw the same even
// sequence before and after its search saw a whole table. Every word is read
// as an acquire load and written as a release store (plain moves on x86): the
// writer's odd sequence cannot pass its word stores, the reader's second
// sequence read cannot pass its word loads, and a reader racing a writer
// reads stale words, never torn ones, and then retries. Arrays outgrown are kept (they
// are few and small), so a reader still searching one never reads freed
// memory; each array records its own capacity, so a reader never runs past
// it. Pages are never released, so an address found stays valid for good.
#include <atomic>
#include <cstdlib>

#include "core/memory/memory_manager.h"
#include "core/memory/memory_pool.h"

namespace {

// Word 0 holds the array's capacity in pages, word 1 is spare; page i
// occupies words 2 + 2i (first byte) and 3 + 2i (last byte).
constexpr int kHeaderWords = 2;

constinit std::atomic<uint32_t> g_sequence{0};
constinit std::atomic<uintptr_t*> g_table{nullptr};
constinit std::atomic<int32_t> g_count{0};
constinit uintptr_t* g_outgrown[64] = {};  // kept reachable on purpose
constinit int g_outgrownCount = 0;

uintptr_t Load(const uintptr_t* words, int i) {
  return std::atomic_ref<uintptr_t>(const_cast<uintptr_t&>(words[i])).load(std::memory_order_acquire);
}

void Store(uintptr_t* words, int i, uintptr_t value) {
  std::atomic_ref<uintptr_t>(words[i]).store(value, std::memory_order_release);
}

uintptr_t* NewArray(int32_t capacity) {
  auto* words = static_cast<uintptr_t*>(
      std::calloc(kHeaderWords + 2 * static_cast<size_t>(capacity), sizeof(uintptr_t)));
  if (words == nullptr) std::abort();
  words[0] = static_cast<uintptr_t>(capacity);
  return words;
}

// The position of the first address not below p among the count pages' 2 x
// count addresses.
int32_t LowerBound(const uintptr_t* words, int32_t count, uintptr_t p) {
  int32_t low = 0, high = 2 * count;
  while (low < high) {
    int32_t mid = (low + high) / 2;
    if (Load(words, kHeaderWords + mid) < p) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// Called with the manager's lock held and the sequence odd.
uintptr_t* GrowIfFull(uintptr_t* words, int32_t count) {
  int32_t capacity = static_cast<int32_t>(words[0]);
  if (count + 1 < capacity) return words;
  uintptr_t* grown = NewArray(capacity * 3 / 2);
  for (int32_t i = 0; i < 2 * count; ++i) Store(grown, kHeaderWords + i, Load(words, kHeaderWords + i));
  if (g_outgrownCount == 64) std::abort();  // 16 x 1.5^64 pages cannot exist
  g_outgrown[g_outgrownCount++] = words;
  g_table.store(grown, std::memory_order_release);
  return grown;
}

}  // namespace

void MemoryPool_CreatePageTable() {
  ScopedLock lock(MemoryManager_Mutex());
  if (g_table.load(std::memory_order_relaxed) == nullptr)
    g_table.store(NewArray(16), std::memory_order_release);
}

void MemoryPool_RegisterPage(void* page, size_t bytes) {
  auto first = reinterpret_cast<uintptr_t>(page);
  ScopedLock lock(MemoryManager_Mutex());
  uintptr_t* words = g_table.load(std::memory_order_relaxed);
  if (words == nullptr) {
    words = NewArray(16);
    g_table.store(words, std::memory_order_release);
  }
  int32_t count = g_count.load(std::memory_order_relaxed);
  uint32_t sequence = g_sequence.load(std::memory_order_relaxed);
  g_sequence.store(sequence + 1, std::memory_order_relaxed);

  words = GrowIfFull(words, count);
  int32_t at = LowerBound(words, count, first) / 2;
  for (int32_t i = 2 * count - 1; i >= 2 * at; --i)
    Store(words, kHeaderWords + i + 2, Load(words, kHeaderWords + i));
  Store(words, kHeaderWords + 2 * at, first);
  Store(words, kHeaderWords + 2 * at + 1, first + bytes - 1);
  g_count.store(count + 1, std::memory_order_release);

  g_sequence.store(sequence + 2, std::memory_order_release);
}

CBucketBase* MemoryPool_FindPage(const void* pointer, uintptr_t* first, uintptr_t* last) {
  const auto p = reinterpret_cast<uintptr_t>(pointer);
  uintptr_t pageStart, pageLast = 0;
  for (;;) {
    uint32_t sequence = g_sequence.load(std::memory_order_acquire);
    if ((sequence & 1) != 0) {
      __builtin_ia32_pause();
      continue;
    }
    const uintptr_t* words = g_table.load(std::memory_order_acquire);
    if (words == nullptr) return nullptr;
    int32_t count = g_count.load(std::memory_order_acquire);
    if (count > static_cast<int32_t>(Load(words, 0))) count = static_cast<int32_t>(Load(words, 0));
    int32_t at = LowerBound(words, count, p);
    pageStart = (at & 1) != 0 ? Load(words, kHeaderWords + at - 1) : 0;
    if (pageStart != 0) pageLast = Load(words, kHeaderWords + at);
    if (g_sequence.load(std::memory_order_relaxed) == sequence) break;
  }
  if (pageStart == 0) return nullptr;
  *first = pageStart;
  *last = pageLast;
  // The owner was written before the page was registered and never changes.
  return *reinterpret_cast<CBucketBase* const*>(pageStart + 8);
}

CBucketBase* MemoryManager_FindBucketForPointer(const void* pointer) {
  uintptr_t first, last;
  return MemoryPool_FindPage(pointer, &first, &last);
}
