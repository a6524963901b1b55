// The collector thread and the hand-over between it and the main thread.
//
// Invariant of the hand-over: the thread owns a job while done < requested.
// The main thread publishes the job's batch and the deferred list and then
// increments requested (release); the thread reads requested (acquire),
// works, finishes every write and then increments done (release); the main
// thread reads done (acquire) before it touches the job's batch, the
// deferred list or the deferred pool lists again. So each side sees the other's writes.
#include "core/gc/collector_thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "core/errors/console.h"
#include "core/gc/collector_state.h"
#include "core/memory/thread.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"

namespace {

// The sweep fills `batch` while the thread frees `jobBatch`, the last one
// handed over: a sweep need not wait for the thread until its own hand-over.
struct HandOver {
  GCChunkedVector<KKObjectBase*, 14> batch;
  GCChunkedVector<KKObjectBase*, 14> jobBatch;
  GCVector<KKObjectBase*> jobOrder;  // the thread's: jobBatch sorted
  GCVector<void*> blocks;            // GC_ThreadFreeAdd, until the next hand-over
  GCVector<void*> jobBlocks;
  std::atomic<int32_t> requested{0};
  std::atomic<int32_t> done{0};
  std::atomic<int32_t> collectionTime{0};
  GCDeferredList list;
  KKObjectBase* poolHead[kObjectKindCount] = {};
  KKObjectBase* poolTail[kObjectKindCount] = {};
  // wake: a job arrived or the thread must stop; finished: a job is done
  // (a waiting main thread). Both under wakeMutex.
  std::mutex wakeMutex;
  std::condition_variable wake;
  std::condition_variable finished;
  Thread* thread = nullptr;
  std::atomic<bool> quit{false};
};

HandOver& H() {
  static HandOver* h = new HandOver();
  return *h;
}

template <typename T>
void Append(T*& data, int32_t& count, int32_t& capacity, const T& v) {
  if (count == capacity) {
    capacity = capacity ? capacity * 2 : 1;
    data = static_cast<T*>(Runtime_Realloc(data, sizeof(T) * static_cast<size_t>(capacity)));
  }
  data[count++] = v;
}

void DeleteQueuedThings(GCDeferredList& list) {
  for (int32_t i = list.thingCount - 1; i >= 0; --i) {
    GCArrayThing* thing = list.things[i];
    if (!thing) {
      DebugConsole->Output("NULL array found in free list\n");
      continue;
    }
    if (!thing->array) DebugConsole->Output("Array in free list is malformed\n");
    delete thing;
  }
  list.thingCount = 0;
}

void RunJob(HandOver& h) {
  for (int32_t i = 0; i < h.jobBlocks.count; ++i) Runtime_Free(h.jobBlocks.data[i]);
  h.jobBlocks.count = 0;
  DeleteQueuedThings(h.list);
  // Freed in order of address, the objects go back to their pools (and their
  // members' blocks to the memory manager) in that order, so the objects
  // made next lie close together rather than wherever the sweep found them.
  GCVector<KKObjectBase*>& order = h.jobOrder;
  order.count = 0;
  order.Reserve(h.jobBatch.count);
  for (int32_t i = 0; i < h.jobBatch.count; ++i) order.data[order.count++] = h.jobBatch.At(i);
  std::sort(order.data, order.data + order.count, std::greater<KKObjectBase*>());
  for (int32_t i = 0; i < order.count; ++i) GC_FreeObjectDeferred(order.data[i], &h.list);
  h.done.fetch_add(1, std::memory_order_release);
}

bool HasJob(HandOver& h) {
  return h.done.load(std::memory_order_relaxed) < h.requested.load(std::memory_order_acquire);
}

// Sleeps until a job arrives or it must stop: an idle runner leaves the
// thread asleep between frames.
int GC_ThreadMain(Thread* thread) {
  HandOver& h = H();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(h.wakeMutex);
      h.wake.wait(lock, [&] { return HasJob(h) || h.quit.load(std::memory_order_acquire); });
    }
    if (h.quit.load(std::memory_order_acquire) || thread->StopRequested()) break;
    int64_t start = GC_Now();
    RunJob(h);
    h.collectionTime.store(static_cast<int32_t>(GC_Now() - start), std::memory_order_relaxed);
    // Under the mutex, so a main thread about to wait cannot miss it.
    std::lock_guard<std::mutex> lock(h.wakeMutex);
    h.finished.notify_all();
  }
  return 0;
}

void Notify(HandOver& h) {
  std::lock_guard<std::mutex> lock(h.wakeMutex);
  h.wake.notify_one();
}

}  // namespace

void GC_StartThread() {
  HandOver& h = H();
  if (h.thread) return;
  h.quit.store(false, std::memory_order_release);
  h.thread = new Thread();
  if (!h.thread->Start(GC_ThreadMain, nullptr, "GC Thread", THREAD_PRIORITY_NORMAL)) {
    delete h.thread;
    h.thread = nullptr;
    return;
  }
  // Shutdown stops it explicitly; this covers every other way out, and runs
  // before the static destructors of everything made before the thread.
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    atExitRegistered = true;
    std::atexit(GC_StopThread);
  }
}

void GC_StopThread() {
  HandOver& h = H();
  if (!h.thread) return;
  h.quit.store(true, std::memory_order_release);
  h.thread->RequestStop();
  Notify(h);
  h.thread->Join();
  delete h.thread;
  h.thread = nullptr;
  // A job handed over but never started runs here, so nothing leaks.
  if (HasJob(h)) RunJob(h);
  for (int32_t i = 0; i < h.blocks.count; ++i) Runtime_Free(h.blocks.data[i]);
  h.blocks.count = 0;
}

bool GC_ThreadRunning() {
  return H().thread != nullptr;
}

void GC_ThreadBatchAdd(KKObjectBase* object) {
  H().batch.Push(object);
}

void GC_ThreadFreeAdd(void* block) {
  H().blocks.Push(block);
}

void GC_ThreadHandOver() {
  HandOver& h = H();
  if (h.batch.count == 0 && h.blocks.count == 0) {
    h.collectionTime.store(0, std::memory_order_relaxed);
    return;
  }
  std::swap(h.blocks, h.jobBlocks);
  std::swap(h.batch, h.jobBatch);
  h.batch.count = 0;
  h.requested.fetch_add(1, std::memory_order_release);
  if (h.thread) Notify(h);
}

bool GC_ThreadBusy() {
  HandOver& h = H();
  return h.done.load(std::memory_order_acquire) < h.requested.load(std::memory_order_relaxed);
}

void GC_WaitForThread() {
  HandOver& h = H();
  if (!h.thread) {
    if (GC_ThreadBusy()) RunJob(h);
    return;
  }
  std::unique_lock<std::mutex> lock(h.wakeMutex);
  h.finished.wait(lock, [] { return !GC_ThreadBusy(); });
}

int32_t GC_ThreadCollectionTime() {
  return H().collectionTime.load(std::memory_order_relaxed);
}

void DecrefList_Push(GCDeferredList* list, RValue* slot, uint8_t recycle) {
  int32_t capacity = list->valueCapacity;
  Append(list->values, list->valueCount, list->valueCapacity, slot);
  if (capacity != list->valueCapacity) {
    list->recycle = static_cast<uint8_t*>(Runtime_Realloc(list->recycle, list->valueCapacity));
  }
  list->recycle[list->valueCount - 1] = recycle;
}

void DecrefList_PushSlot(GCDeferredList* list, RValue* slot) {
  VarPool_Free(slot, &list->slots);
}

void DecrefList_PushThing(GCDeferredList* list, GCArrayThing* thing) {
  Append(list->things, list->thingCount, list->thingCapacity, thing);
}

// Plain structs, accessor pairs and property accessors are not deleted: they
// wait on the deferred pool lists until the main thread drains them.
void GC_FreeObjectDeferred(KKObjectBase* object, GCDeferredList* list) {
  int32_t kind = object->objectKind;
  bool pooled =
      kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_PROPERTY;
  bool plain = !pooled && GC_IsPlainObject(object);
  if (!pooled) {
    object->FreeDeferred(list);
    if (plain) delete object;
    return;
  }
  // Pooled kinds are plain objects, whose FreeDeferred is ReleaseMembers.
  object->EmptyForPool(list);
  HandOver& h = H();
  object->className = nullptr;
  object->prototype = nullptr;
  object->generation = 0;
  object->flags = OBJECT_FLAG_EXTENSIBLE;
  object->poolPrev = nullptr;
  object->poolNext = h.poolHead[kind];
  if (!h.poolHead[kind]) h.poolTail[kind] = object;
  h.poolHead[kind] = object;
}

namespace {

void ReleaseQueuedValue(RValue* v) {
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_ARRAY:
      if (ArrayCopyOnWrite && v->array) --v->array->refCount;
      break;
    case VALUE_STRING:
      RValue_Free(v);
      break;
    default:
      DebugConsole->Output("Invalid rval found in decref list\n");
      break;
  }
  RValue_ConstructUnset(v);
}

}  // namespace

void GC_DrainDeferred() {
  HandOver& h = H();
  for (int32_t kind = 0; kind < kObjectKindCount; ++kind) {
    if (!h.poolHead[kind]) continue;
    ObjectPool_Splice(kind, h.poolHead[kind], h.poolTail[kind]);
    h.poolHead[kind] = h.poolTail[kind] = nullptr;
  }
  GCDeferredList& list = h.list;
  for (int32_t i = list.valueCount - 1; i >= 0; --i) {
    RValue* v = list.values[i];
    ReleaseQueuedValue(v);
    if (list.recycle[i]) VarPool_Free(v, &list.slots);
  }
  if (list.slots.head) VarPool_SpliceDeferred(&list.slots);
  list.slots = VarPoolDeferredSlots{};
  list.valueCount = 0;
}
