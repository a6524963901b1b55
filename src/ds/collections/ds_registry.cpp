#include "ds/collections/ds_registry.h"

#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"

namespace {

DsTable<CDS_Map> g_maps;
DsTable<CDS_List> g_lists;
DsTable<CDS_Stack> g_stacks;
DsTable<CDS_Queue> g_queues;
DsTable<CDS_Grid> g_grids;
DsTable<CDS_Priority> g_priorities;

template <typename T>
int32_t CountInUse(const DsTable<T>& table, int32_t* maxIndex, int32_t* length) {
  int32_t count = 0, last = -1;
  for (int32_t i = 0; i < table.length; ++i) {
    if (table.items[i]) {
      ++count;
      last = i;
    }
  }
  if (maxIndex) *maxIndex = last;
  if (length) *length = table.length;
  return count;
}

// Deletes every structure of a table whose destructor does all the work.
template <typename T>
void DeleteAll(DsTable<T>& table) {
  for (int32_t i = 0; i < table.length; ++i) {
    delete table.items[i];
    table.Release(i);
  }
}

double g_precision = 1e-08;

}  // namespace

double Ds_Precision() {
  return g_precision;
}

void Ds_SetPrecision(double precision) {
  g_precision = precision < 0 ? -precision : precision;
}

uint32_t DsKind_RefType(DsKind kind) {
  static constexpr uint32_t kRefTypes[] = {
      0, REF_DS_MAP, REF_DS_LIST, REF_DS_STACK, REF_DS_QUEUE, REF_DS_GRID, REF_DS_PRIORITY};
  return kind >= DS_KIND_MAP && kind <= DS_KIND_PRIORITY ? kRefTypes[kind] : 0;
}

DsTable<CDS_Map>& DsTable_Maps() {
  return g_maps;
}
DsTable<CDS_List>& DsTable_Lists() {
  return g_lists;
}
DsTable<CDS_Stack>& DsTable_Stacks() {
  return g_stacks;
}
DsTable<CDS_Queue>& DsTable_Queues() {
  return g_queues;
}
DsTable<CDS_Grid>& DsTable_Grids() {
  return g_grids;
}
DsTable<CDS_Priority>& DsTable_Priorities() {
  return g_priorities;
}

void** DsTable_Grow(void** items, int32_t capacity, int32_t newCapacity) {
  auto* grown = static_cast<void**>(KK_REALLOC(items, sizeof(void*) * static_cast<size_t>(newCapacity)));
  std::memset(grown + capacity, 0, sizeof(void*) * static_cast<size_t>(newCapacity - capacity));
  return grown;
}

Mutex* DsMutex_Get() {
  static Mutex* mutex = new Mutex("DsMutex");
  return mutex;
}

void* DsMutex_Lock(void* any) {
  DsMutex_Get()->Lock();
  return any;
}

void DsMutex_Unlock() {
  DsMutex_Get()->Unlock();
}

// The proxy.

DS_GCProxy::DS_GCProxy(int32_t kind, void* structure)
    : KKObjectBase(0, VALUE_UNSET), dsKind(kind), ds(structure) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_CONTAINER;
  ObjectContainer_Add(this);
}

void DS_GCProxy::ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const {
  switch (dsKind) {
    case DS_KIND_MAP:
      static_cast<const CDS_Map*>(ds)->ForEachValue(fn, user);
      break;
    case DS_KIND_LIST:
      static_cast<const CDS_List*>(ds)->ForEachValue(fn, user);
      break;
    case DS_KIND_STACK:
      static_cast<const CDS_Stack*>(ds)->ForEachValue(fn, user);
      break;
    case DS_KIND_QUEUE:
      static_cast<const CDS_Queue*>(ds)->ForEachValue(fn, user);
      break;
    case DS_KIND_GRID:
      static_cast<const CDS_Grid*>(ds)->ForEachValue(fn, user);
      break;
    case DS_KIND_PRIORITY:
      static_cast<const CDS_Priority*>(ds)->ForEachValue(fn, user);
      break;
    default:
      break;  // detached
  }
}

bool DS_GCProxy::MarkContents(uint32_t* bitmap, int32_t bitCount) {
  if (!KKObjectBase::Mark(bitmap, bitCount)) return false;
  ForEachValue([](const RValue* v, void*) { RValue_MarkGrey(v); }, nullptr);
  return true;
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
  return MarkContents(bitmap, bitCount);
}

bool DS_GCProxy::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  KKObjectBase::MarkChildren(bitmap, bitCount);
  struct Bits {
    uint32_t* bitmap;
    int32_t count;
  } bits{bitmap, bitCount};
  ForEachValue(
      [](const RValue* v, void* user) {
        auto* b = static_cast<Bits*>(user);
        uint32_t kind = v->kind & RVALUE_KIND_MASK;
        KKObjectBase* o = kind == VALUE_ARRAY        ? (v->array ? v->array->thing : nullptr)
                          : DS_IsCollectedKind(kind) ? v->obj
                                                     : nullptr;
        if (o) o->MarkThisOnly(b->bitmap, b->count);
      },
      &bits);
  return true;
}

void DS_GCProxy::Free() {
  KKObjectBase::Free();
  delete this;
}

void DS_GCProxy::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

DS_GCProxy::~DS_GCProxy() {
  if (dsKind != -1 && holder && holder->proxy == this) holder->proxy = nullptr;
}

DS_GCProxy* DsProxyHolder::Ensure(DsKind kind, void* ds) {
  if (!proxy) {
    proxy = new DS_GCProxy(kind, ds);
    proxy->holder = this;
  }
  return proxy;
}

void DsProxyHolder::Detach() {
  if (!proxy) return;
  proxy->dsKind = -1;
  proxy->holder = nullptr;
  ObjectContainer_Remove(proxy);
  proxy = nullptr;
}

void DS_StoreCopy(DsProxyHolder* holder, DsKind kind, void* ds, RValue* dst, const RValue* value) {
  if (DS_IsCollectedKind(value->kind)) holder->Ensure(kind, ds);
  if (!holder->proxy) {
    RValue_CopyInto(dst, value);
    return;
  }
  GC_PushRoot(holder->proxy);
  RValue_CopyInto(dst, value);
  // Accessors are copied bitwise; their barrier is taken here.
  if ((value->kind & RVALUE_KIND_MASK) == VALUE_ACCESSOR) GC_WriteBarrier(holder->proxy, value->obj);
  GC_PopRoots(1);
}

void DS_StoreAssign(DsProxyHolder* holder, DsKind kind, void* ds, RValue* dst, const RValue* value) {
  // A copy first: releasing dst may drop the last reference to value itself.
  RValue keep;
  RValue_CopyInto(&keep, value);
  RValue_Release(dst);
  DS_StoreCopy(holder, kind, ds, dst, &keep);
}

// Shutdown.

void DS_FreeAll() {
  ScopedLock lock(DsMutex_Get());
  for (int32_t i = 0; i < g_maps.length; ++i) {
    if (g_maps.items[i]) DsMap_Destroy(i);
  }
  for (int32_t i = 0; i < g_lists.length; ++i) DsList_Destroy(i);
  DeleteAll(g_stacks);
  DeleteAll(g_queues);
  DeleteAll(g_grids);
  DeleteAll(g_priorities);
}

int32_t DsMap_CountInUse(int32_t* maxIndex, int32_t* length) {
  return CountInUse(g_maps, maxIndex, length);
}
int32_t DsList_CountInUse(int32_t* maxIndex, int32_t* length) {
  return CountInUse(g_lists, maxIndex, length);
}
int32_t DsStack_CountInUse(int32_t* maxIndex, int32_t* length) {
  return CountInUse(g_stacks, maxIndex, length);
}
int32_t DsQueue_CountInUse(int32_t* maxIndex, int32_t* length) {
  return CountInUse(g_queues, maxIndex, length);
}
int32_t DsGrid_CountInUse(int32_t* maxIndex, int32_t* length) {
  return CountInUse(g_grids, maxIndex, length);
}
int32_t DsPriority_CountInUse(int32_t* maxIndex, int32_t* length) {
  return CountInUse(g_priorities, maxIndex, length);
}

// The lengths are read as they stand, without the lock.
void Debug_WriteDSCounts(IBuffer* buffer) {
  if (!buffer) return;
  for (int32_t length : {g_lists.length, g_stacks.length, g_maps.length, g_queues.length, g_priorities.length,
                         g_grids.length}) {
    RValue value(static_cast<double>(length < 0 ? 0 : length));
    buffer->WriteValue(BUFFER_U32, &value);
  }
}
