#include "core/memory/value_slot_pool.h"

#include <new>

#include "core/memory/memory_manager.h"
#include "core/memory/thread.h"

static_assert(sizeof(RValue) == 16, "a value slot is 16 bytes");

VarPool::~VarPool() {
  for (Link* page = pages_; page != nullptr;) {
    Link* previous = page->next;
    ::operator delete(page);
    page = previous;
  }
}

// Called under the lock. The slots are pushed in address order, so the
// first slot of the page ends up deepest.
bool VarPool::AddPage() {
  auto* block = static_cast<char*>(::operator new(kPageBytes, std::nothrow));
  if (block == nullptr) return false;
  auto* page = reinterpret_cast<Link*>(block);
  page->next = pages_;
  pages_ = page;
  ++pageCount_;
  uintptr_t first = (reinterpret_cast<uintptr_t>(block) + 32) & ~uintptr_t{15};
  for (int32_t i = 0; i < kSlotsPerPage; ++i) {
    auto* slot = reinterpret_cast<Link*>(first + static_cast<uintptr_t>(i) * 16);
    slot->next = pageFree_;
    pageFree_ = slot;
  }
  pageFreeCount_ += kSlotsPerPage;
  return true;
}

RValue* VarPool::AllocFromPages() {
  ScopedLock lock(&mutex_);
  if (pageFree_ == nullptr && !AddPage()) return nullptr;
  Link* slot = pageFree_;
  pageFree_ = slot->next;
  --pageFreeCount_;
  ++handedOut_;
  return reinterpret_cast<RValue*>(slot);
}

void VarPool::FreeToPages(RValue* slot) {
  ScopedLock lock(&mutex_);
  auto* link = reinterpret_cast<Link*>(slot);
  link->next = pageFree_;
  pageFree_ = link;
  ++pageFreeCount_;
}

RValue* VarPool::Alloc() {
  if (mainFree_ != nullptr && Thread_IsMainThread()) {
    Link* slot = mainFree_;
    mainFree_ = slot->next;
    mainFreeCount_.fetch_sub(1, std::memory_order_relaxed);
    return reinterpret_cast<RValue*>(slot);
  }
  return AllocFromPages();
}

void VarPool::Free(RValue* slot, VarPoolDeferredSlots* list) {
  auto* link = reinterpret_cast<Link*>(slot);
  if (list != nullptr) {
    link->next = reinterpret_cast<Link*>(list->head);
    if (list->head == nullptr) list->tail = slot;
    list->head = slot;
    mainFreeCount_.fetch_add(1, std::memory_order_relaxed);
  } else if (Thread_IsMainThread()) {
    link->next = mainFree_;
    mainFree_ = link;
    mainFreeCount_.fetch_add(1, std::memory_order_relaxed);
  } else {
    FreeToPages(slot);
  }
}

void VarPool::SpliceDeferred(VarPoolDeferredSlots* list) {
  if (list->head == nullptr) return;
  reinterpret_cast<Link*>(list->tail)->next = mainFree_;
  mainFree_ = reinterpret_cast<Link*>(list->head);
  *list = VarPoolDeferredSlots{};
}

int64_t VarPool::FreeBytes() {
  ScopedLock lock(&mutex_);
  return (pageFreeCount_ + mainFreeCount_.load(std::memory_order_relaxed)) * 16;
}

int64_t VarPool::HandedOut() {
  ScopedLock lock(&mutex_);
  return handedOut_;
}

int32_t VarPool::PageCount() {
  ScopedLock lock(&mutex_);
  return pageCount_;
}

// ---------------------------------------------------------------- the process's pool

namespace {

constinit std::atomic<VarPool*> g_pool{nullptr};

// Made on first use and never destroyed: slots are released up to exit.
[[maybe_unused]] VarPool& Pool() {
  VarPool* pool = g_pool.load(std::memory_order_acquire);
  if (pool != nullptr) return *pool;
  auto* fresh = new VarPool;
  if (g_pool.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel)) return *fresh;
  delete fresh;
  return *pool;
}

}  // namespace

#ifdef KK_SYSTEM_ALLOC

RValue* VarPool_Alloc() {
  return static_cast<RValue*>(KK_MALLOC(sizeof(RValue)));
}
void VarPool_Free(RValue* slot, VarPoolDeferredSlots*) {
  KK_FREE(slot);
}
void VarPool_SpliceDeferred(VarPoolDeferredSlots*) {}
int64_t VarPool_FreeBytes() {
  return 0;
}

#else

RValue* VarPool_Alloc() {
  return Pool().Alloc();
}
void VarPool_Free(RValue* slot, VarPoolDeferredSlots* list) {
  Pool().Free(slot, list);
}
void VarPool_SpliceDeferred(VarPoolDeferredSlots* list) {
  Pool().SpliceDeferred(list);
}
int64_t VarPool_FreeBytes() {
  VarPool* pool = g_pool.load(std::memory_order_acquire);
  return pool != nullptr ? pool->FreeBytes() : 0;
}

#endif
