#pragma once
// The value-slot pool: the 16-byte slots that objects keep their members in.
//
// Slots come from pages of 1,048,608 bytes (a link to the page made before,
// then 65,535 slots aligned to 16 bytes), never returned to the system. A
// free slot holds only the link to the next free slot. Free slots sit on one
// of two lists:
// - the page list, fed by new pages, under the pool's "BucketMutex";
// - the main-thread list, of slots used and released, touched by the main
//   thread alone and so without a lock.
// Other threads never touch the main-thread list: the collector thread
// releases onto its own deferred list, which the main thread splices in
// whole; any other thread takes and returns slots through the page list.
// The main-thread count is the one field both threads change (the collector
// counts the slots it defers at once), so it is atomic.
#include <atomic>
#include <cstdint>

#include "core/memory/mutex.h"
#include "core/values/value.h"

// Slots released by the collector thread, waiting for the main thread. The
// first slot pushed is the tail, so the list splices in one step.
struct VarPoolDeferredSlots {
  RValue* head = nullptr;
  RValue* tail = nullptr;
};

class VarPool {
 public:
  static constexpr int32_t kSlotsPerPage = 65535;
  static constexpr size_t kPageBytes = 1048608;

  VarPool() = default;
  ~VarPool();  // returns the pages (the process's own pool lives on)
  VarPool(const VarPool&) = delete;
  VarPool& operator=(const VarPool&) = delete;

  // One slot, contents not initialised; null when no page can be had.
  RValue* Alloc();
  // Onto the main-thread list, or onto list when one is given.
  void Free(RValue* slot, VarPoolDeferredSlots* list);
  // Main thread: moves a deferred list onto the main-thread list.
  void SpliceDeferred(VarPoolDeferredSlots* list);
  // (page free count + main-thread free count) x 16.
  int64_t FreeBytes();
  int64_t HandedOut();
  int32_t PageCount();

 private:
  struct Link {
    Link* next;
  };
  bool AddPage();
  RValue* AllocFromPages();
  void FreeToPages(RValue* slot);

  Link* pages_ = nullptr;
  Link* pageFree_ = nullptr;
  int64_t pageFreeCount_ = 0;
  Link* mainFree_ = nullptr;
  std::atomic<int64_t> mainFreeCount_{0};
  int64_t handedOut_ = 0;
  int32_t pageCount_ = 0;
  Mutex mutex_{"BucketMutex"};
};

// The process's pool. With KK_SYSTEM_ALLOC each slot is its own system-heap
// block instead, so that the sanitizers see it.
RValue* VarPool_Alloc();
void VarPool_Free(RValue* slot, VarPoolDeferredSlots* list);
void VarPool_SpliceDeferred(VarPoolDeferredSlots* list);
int64_t VarPool_FreeBytes();
