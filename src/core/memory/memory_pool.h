#pragma once
// Size-class pools of the memory manager.
//
// A pool hands out elements of one size from pages it never returns. Each
// page is one block of pageSize + elementSize + 16 bytes:
//
//   +0   next page of the pool
//   +8   owning pool (shared pools only; 0 for private pools)
//   +16  bytes filled with 0x78 when the page is made; the elements start at
//        (page + 16 + elementSize) rounded down to a multiple of elementSize,
//        so every element is aligned to its own size, and there are
//        pageSize / elementSize - 1 of them.
//
// Invariants, kept under the pool's own lock: a free element's first 8 bytes
// link to the next free element, or the element is parked (below);
// freeCount is the length of that list plus the parked count; handedOut +
// freeCount is the number of elements in all pages.
//
// Parked elements: a shared pool of 64 bytes and up keeps the elements given
// back to it (mostly in batches from threads' caches) as an array of their
// addresses, taken from the system heap, rather than threading them on the
// list; only a fresh page's elements, or any when that array cannot grow, go
// on the list. A cache refill then copies addresses instead of following
// links one by one through memory that has long gone cold, and a freed
// element is not touched again until it is handed out. Parked elements go
// out before the list's, last given back first. For smaller elements the
// array would cost as much as the elements themselves, so they stay on the
// list.
//
// Shared pools serve the manager's size classes: their pages are heap blocks
// of the manager, registered in its page table so that a freed pointer finds
// its pool. Private pools serve one user directly (the interpreter's stack,
// the value slots), take their pages from the global operator new and search
// their own pages on free.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "core/memory/mutex.h"

class CBucketBase {
 public:
  // The parked array grows under the pool's lock, while other threads wait
  // for it: past this many entries (2 MB), what is given back goes on the
  // list instead, so that no growth copies or faults in more than that.
  // Elements on the list come out by a walk that waits for each cold link,
  // so the bound is set well above what reloading a few character models
  // frees and makes again (some 15,000 elements of each of two sizes a model).
  static constexpr int32_t kMaxParked = 1 << 18;
  virtual void Init();
  virtual void Validate() = 0;
  virtual size_t GetElementSize() const = 0;
  virtual bool Free(void* element) = 0;

  // Free elements held by the pool, read under its lock.
  int32_t FreeCount();
  int32_t HandedOutCount();

 protected:
  struct Page {
    Page* next;
    CBucketBase* owner;
  };
  struct FreeElement {
    FreeElement* next;
  };

  constexpr CBucketBase() = default;
  ~CBucketBase();
  // Gives back the lock and the parked array (system heap blocks). Destroyed
  // pools are never touched again; see the destructor.
  void ReleaseHeld();
  [[noreturn]] static void ReportCorruption(const void* element);

  // Room for n more parked elements; false when the system heap refuses or
  // the array would pass kMaxParked.
  bool ReserveParked(int32_t n);

  Page* pages_ = nullptr;
  FreeElement* freeList_ = nullptr;
  void** parked_ = nullptr;
  int32_t parkedCount_ = 0;
  int32_t parkedCapacity_ = 0;
  int32_t handedOut_ = 0;
  int32_t freeCount_ = 0;
  Mutex* mutex_ = nullptr;
};

// The page source of the shared pools: a heap block of the manager, not
// cleared (null after the out-of-memory report), and its entry in the page
// table.
void* MemoryPool_AllocateSharedPage(size_t bytes);
void MemoryPool_RegisterPage(void* page, size_t bytes);

template <size_t kElementSize, size_t kPageSize, bool kShared>
class CBucket final : public CBucketBase {
  static_assert(kElementSize >= sizeof(void*) && (kElementSize & (kElementSize - 1)) == 0);
  static_assert(kPageSize % kElementSize == 0 && kPageSize / kElementSize >= 2);

 public:
  static constexpr size_t kElementsPerPage = kPageSize / kElementSize - 1;
  static constexpr size_t kPageBlockSize = kPageSize + kElementSize + 16;
  static constexpr bool kParks = kShared && kElementSize >= 64;

  constexpr CBucket() = default;
  // Private pools give their pages back; a shared pool's pages stay in the
  // manager's page table and are never returned.
  ~CBucket();

  // One element, zero-filled with the clear flag; null when no page can be had.
  void* Alloc(bool clear);
  // Up to n elements under one hold of the lock, for a thread's cache:
  // out[count - 1] is the element Alloc would have handed out first.
  int AllocBatch(void** out, int n);
  // Returns n elements of a shared pool under one hold of the lock.
  void FreeBatch(void* const* elements, int n);

  void Validate() override;
  size_t GetElementSize() const override { return kElementSize; }
  bool Free(void* element) override;

 private:
  bool AddPage();
  bool OwnsElement(const void* element) const;
  // Pops the parked element on top, else the head of the list (a new page
  // first when both are empty); null when no page can be had.
  void* TakeOne();
};

template <size_t E, size_t P, bool S>
CBucket<E, P, S>::~CBucket() {
  if constexpr (!S) {
    for (Page* page = pages_; page != nullptr;) {
      Page* next = page->next;
      ::operator delete(page);
      page = next;
    }
  }
  ReleaseHeld();
}

template <size_t E, size_t P, bool S>
void* CBucket<E, P, S>::TakeOne() {
  if constexpr (kParks) {
    if (parkedCount_ > 0) return parked_[--parkedCount_];
  }
  if (freeList_ == nullptr && !AddPage()) return nullptr;
  FreeElement* element = freeList_;
  freeList_ = element->next;
  return element;
}

template <size_t E, size_t P, bool S>
void* CBucket<E, P, S>::Alloc(bool clear) {
  void* element;
  {
    // Scoped: an out-of-memory handler may leave a failed page allocation by throwing.
    ScopedLock lock(mutex_);
    element = TakeOne();
    if (element == nullptr) return nullptr;
    --freeCount_;
    ++handedOut_;
  }
  if (clear) std::memset(element, 0, E);
  return element;
}

template <size_t E, size_t P, bool S>
int CBucket<E, P, S>::AllocBatch(void** out, int n) {
  int taken = 0;
  {
    ScopedLock lock(mutex_);
    if constexpr (kParks) {
      // The parked top, in the order TakeOne would pop it.
      taken = std::min(n, parkedCount_);
      parkedCount_ -= taken;
      for (int i = 0; i < taken; ++i) out[i] = parked_[parkedCount_ + taken - 1 - i];
    }
    for (; taken < n; ++taken) {
      void* element = TakeOne();
      if (element == nullptr) break;
      out[taken] = element;
      // Elements on the list are often cold: the walk waits for each link
      // in turn, but the rest of a larger element, which its taker fills,
      // can be on its way meanwhile.
      for (size_t line = 64; line < E && line < 256; line += 64) {
        __builtin_prefetch(static_cast<char*>(element) + line, 1);
      }
    }
    freeCount_ -= taken;
    handedOut_ += taken;
  }
  for (int i = 0, j = taken - 1; i < j; ++i, --j) std::swap(out[i], out[j]);
  return taken;
}

template <size_t E, size_t P, bool S>
void CBucket<E, P, S>::FreeBatch(void* const* elements, int n) {
  static_assert(S, "a private pool checks each element it takes back");
  ScopedLock lock(mutex_);
  if (kParks && ReserveParked(n)) {
    std::memcpy(parked_ + parkedCount_, elements, sizeof(void*) * static_cast<size_t>(n));
    parkedCount_ += n;
  } else {
    for (int i = 0; i < n; ++i) {
      auto* e = static_cast<FreeElement*>(elements[i]);
      e->next = freeList_;
      freeList_ = e;
    }
  }
  freeCount_ += n;
  handedOut_ -= n;
}

template <size_t E, size_t P, bool S>
bool CBucket<E, P, S>::Free(void* element) {
  ScopedLock lock(mutex_);
  // A shared pool's caller has already found the element's page.
  if (!S && !OwnsElement(element)) return false;
  if (kParks && ReserveParked(1)) {
    parked_[parkedCount_++] = element;
  } else {
    auto* e = static_cast<FreeElement*>(element);
    e->next = freeList_;
    freeList_ = e;
  }
  ++freeCount_;
  --handedOut_;
  return true;
}

// Called with the pool's lock held; the page table is then updated under the
// manager's lock (pool before manager).
template <size_t E, size_t P, bool S>
bool CBucket<E, P, S>::AddPage() {
  char* block;
  if constexpr (S) {
    block = static_cast<char*>(MemoryPool_AllocateSharedPage(kPageBlockSize));
  } else {
    block = static_cast<char*>(::operator new(kPageBlockSize, std::nothrow));
  }
  if (block == nullptr) return false;
  std::memset(block + 16, 0x78, kPageBlockSize - 16);
  auto* page = reinterpret_cast<Page*>(block);
  page->next = pages_;
  page->owner = S ? this : nullptr;
  pages_ = page;

  // Thread the elements so that the highest-addressed one is handed out
  // first and the lowest links to what was free before.
  uintptr_t first = (reinterpret_cast<uintptr_t>(block) + 16 + E) & ~uintptr_t{E - 1};
  FreeElement* below = freeList_;
  for (size_t i = 0; i < kElementsPerPage; ++i) {
    auto* e = reinterpret_cast<FreeElement*>(first + i * E);
    e->next = below;
    below = e;
  }
  freeList_ = below;
  freeCount_ += static_cast<int32_t>(kElementsPerPage);
  if constexpr (S) MemoryPool_RegisterPage(block, kPageBlockSize);
  return true;
}

template <size_t E, size_t P, bool S>
bool CBucket<E, P, S>::OwnsElement(const void* element) const {
  auto p = reinterpret_cast<uintptr_t>(element);
  for (const Page* page = pages_; page != nullptr; page = page->next) {
    auto start = reinterpret_cast<uintptr_t>(page) + 16;
    if (p >= start && p < start + P) return true;
  }
  return false;
}

template <size_t E, size_t P, bool S>
void CBucket<E, P, S>::Validate() {
  ScopedLock lock(mutex_);
  for (const FreeElement* e = freeList_; e != nullptr; e = e->next) {
    if (!OwnsElement(e)) ReportCorruption(e);
  }
  for (int32_t i = 0; i < parkedCount_; ++i) {
    if (!OwnsElement(parked_[i])) ReportCorruption(parked_[i]);
  }
}

// The manager's size classes and the two private pools.
using CBucket8 = CBucket<8, 131072, true>;
using CBucket16 = CBucket<16, 262144, true>;
using CBucket32 = CBucket<32, 262144, true>;
using CBucket64 = CBucket<64, 524288, true>;
using CBucket128 = CBucket<128, 524288, true>;
using CBucket256 = CBucket<256, 1048576, true>;
using CBucket512 = CBucket<512, 2097152, true>;
using CBucket16384 = CBucket<16384, 262144, true>;
using CBucketVMStack = CBucket<32768, 1048576, false>;

// The interpreter's stack pool, allocated from and freed to directly by it.
CBucketVMStack& MemoryManager_VMStackBucket();
