#pragma once
// The collector thread ("GC Thread") and the deferred list. A collection on
// the main thread hands its unreachable objects over as a batch; the thread
// releases their members and deletes them. What only the main thread may
// touch (string counts, array share counts, value slots, object pools) the
// thread queues on the deferred list, which the main thread drains before it
// hands the next batch over.
#include <cstdint>

#include "core/memory/value_slot_pool.h"
#include "core/values/value.h"

struct KKObjectBase;
struct GCArrayThing;

struct GCDeferredList {
  VarPoolDeferredSlots slots;  // released value slots, spliced into the pool at the drain
  RValue** values = nullptr;   // slots or elements whose string or array the main thread releases
  uint8_t* recycle = nullptr;  // per value: 1 when the slot itself is freed afterwards
  int32_t valueCapacity = 0;
  int32_t valueCount = 0;
  GCArrayThing** things = nullptr;  // deleted by the thread at the start of its next job
  int32_t thingCapacity = 0;
  int32_t thingCount = 0;
};

// Starts the thread once (the game data loader calls it).
void GC_StartThread();
// Stops and joins the thread (shutdown); a job in flight is finished first.
void GC_StopThread();
bool GC_ThreadRunning();

// Main thread: appends an unregistered, unreachable object to the batch.
void GC_ThreadBatchAdd(KKObjectBase* object);
// A block the collector no longer needs (a large remembered-set table):
// freed with the next job, as giving back tens of megabytes is slow.
void GC_ThreadFreeAdd(void* block);
// Main thread, end of a sweep, once the thread has finished its last job and
// that job was drained: hands a non-empty batch to the thread.
void GC_ThreadHandOver();
// True while the thread has not finished the last job handed over.
bool GC_ThreadBusy();
// Waits until the thread has finished the last job (runs it here when no
// thread is running).
void GC_WaitForThread();
// Main thread, only once the thread is idle: releases what the thread
// queued and returns freed structs to their pools.
void GC_DrainDeferred();
// Microseconds the thread's last iteration spent ("collection_time").
int32_t GC_ThreadCollectionTime();

// The deferred list's operations (the thread's side).
void DecrefList_Push(GCDeferredList* list, RValue* slot, uint8_t recycle);
void DecrefList_PushSlot(GCDeferredList* list, RValue* slot);
void DecrefList_PushThing(GCDeferredList* list, GCArrayThing* thing);
void GC_FreeObjectDeferred(KKObjectBase* object, GCDeferredList* list);
