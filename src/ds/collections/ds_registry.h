#pragma once
// What the six data-structure kinds share: the per-kind handle tables, the
// "DsMutex" lock, the collector proxy through which the collector sees the
// arrays, structs, methods and accessors stored in a structure, the store
// protocol, shutdown and the usage counters.
#include <cstdint>

#include "core/objects/object_base.h"
#include "core/values/value.h"

class IBuffer;

class Mutex;
class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

enum DsKind : int32_t {
  DS_KIND_MAP = 1,
  DS_KIND_LIST = 2,
  DS_KIND_STACK = 3,
  DS_KIND_QUEUE = 4,
  DS_KIND_GRID = 5,
  DS_KIND_PRIORITY = 6,
};

// The epsilon of every data-structure comparison (1e-08 at start;
// ds_set_precision stores the absolute value of its argument).
double Ds_Precision();
void Ds_SetPrecision(double precision);

// The reference type of a kind's handles (REF_DS_LIST ...).
uint32_t DsKind_RefType(DsKind kind);

// One kind's slots. A null item is a free slot; length counts the slots
// handed out so far and never shrinks.
template <typename T>
struct DsTable {
  T** items = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;

  // No slot below this one is free: the search for the first free slot
  // starts here, so that making many structures in a row costs no walk.
  int32_t firstFree = 0;

  T* At(int32_t i) const { return i >= 0 && i < length ? items[i] : nullptr; }
  // Empties a slot (the caller deletes what it held).
  void Release(int32_t i) {
    if (i < 0 || i >= length) return;
    items[i] = nullptr;
    if (i < firstFree) firstFree = i;
  }
};
DsTable<CDS_Map>& DsTable_Maps();
DsTable<CDS_List>& DsTable_Lists();
DsTable<CDS_Stack>& DsTable_Stacks();
DsTable<CDS_Queue>& DsTable_Queues();
DsTable<CDS_Grid>& DsTable_Grids();
DsTable<CDS_Priority>& DsTable_Priorities();

// Grows an item array of capacity entries to newCapacity, the new entries
// null; the new array.
void** DsTable_Grow(void** items, int32_t capacity, int32_t newCapacity);
// The first free slot; else a new one at the end, the capacity doubling
// (16 at first) when full. The caller stores the new structure in it.
template <typename T>
int32_t DsTable_AllocSlot(DsTable<T>& table) {
  for (int32_t i = table.firstFree > 0 ? table.firstFree : 0; i < table.length; ++i) {
    if (!table.items[i]) {
      table.firstFree = i + 1;
      return i;
    }
  }
  int32_t slot = table.length;
  if (slot >= table.capacity) {
    const int32_t capacity = table.capacity < 8 ? 16 : table.capacity * 2;
    void** grown = DsTable_Grow(reinterpret_cast<void**>(table.items), table.capacity, capacity);
    table.items = reinterpret_cast<T**>(grown);
    table.capacity = capacity;
  }
  table.length = slot + 1;
  table.firstFree = slot + 1;
  return slot;
}
// Picks the slot and stores item in it.
template <typename T>
int32_t DsTable_Add(DsTable<T>& table, T* item) {
  int32_t slot = DsTable_AllocSlot(table);
  table.items[slot] = item;
  return slot;
}

// "DsMutex", recursive, created on first use and never destroyed.
Mutex* DsMutex_Get();
void* DsMutex_Lock(void* any);
void DsMutex_Unlock();

// Kinds 2 (array), 6 (struct, method) and 11 (accessor) refer to collected
// objects; only they need a proxy.
inline bool DS_IsCollectedKind(uint32_t kind) {
  uint32_t k = kind & RVALUE_KIND_MASK;
  return k < 12 && ((0x844u >> k) & 1) != 0;
}

// Stands for one structure before the collector: kept alive by the
// keep-alive container while attached, it marks every value of its
// structure. Object kind 7.
struct DsProxyHolder;
struct DS_GCProxy : KKObjectBase {
  DS_GCProxy(int32_t dsKind, void* ds);
  // A proxy freed while still attached (its keep-alive container dropped
  // without DS_FreeAll) tells its structure, which would otherwise point at
  // freed memory.
  ~DS_GCProxy() override;
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  bool MarkChildren(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  // The proxy's own mark, then every value of the structure greyed.
  bool MarkContents(uint32_t* bitmap, int32_t bitCount);
  // Calls fn for every value of the structure, in marking order.
  void ForEachValue(void (*fn)(const RValue* value, void* user), void* user) const;
  void ForEachHeldValue(void (*fn)(const RValue* value, void* user), void* user) const override {
    ForEachValue(fn, user);
  }

  int32_t dsKind;  // -1 once detached
  void* ds;
  DsProxyHolder* holder = nullptr;  // the structure's proxy slot while attached
};

// The proxy slot of one structure.
struct DsProxyHolder {
  DS_GCProxy* proxy = nullptr;

  // Creates the proxy when there is none.
  DS_GCProxy* Ensure(DsKind kind, void* ds);
  // dsKind -1, out of the keep-alive container, forgotten; the collector
  // frees it later.
  void Detach();
};

// The store protocol: dst (raw storage holding nothing) receives a copy of
// value, the proxy created first when value is of a collected kind and
// pushed as the barrier target while the copy is made.
void DS_StoreCopy(DsProxyHolder* holder, DsKind kind, void* ds, RValue* dst, const RValue* value);
// The same over a slot that holds a value: it is released first.
void DS_StoreAssign(DsProxyHolder* holder, DsKind kind, void* ds, RValue* dst, const RValue* value);

// Destroys every structure of every kind (shutdown, game change); the
// tables keep their lengths and capacities.
void DS_FreeAll();

// Live structures of a kind; *maxIndex the highest live slot (-1 when none),
// *length the table's length.
int32_t DsMap_CountInUse(int32_t* maxIndex, int32_t* length);
int32_t DsList_CountInUse(int32_t* maxIndex, int32_t* length);
int32_t DsStack_CountInUse(int32_t* maxIndex, int32_t* length);
int32_t DsQueue_CountInUse(int32_t* maxIndex, int32_t* length);
int32_t DsGrid_CountInUse(int32_t* maxIndex, int32_t* length);
int32_t DsPriority_CountInUse(int32_t* maxIndex, int32_t* length);
// The debugger's game-state reply: the lengths of the six index tables
// (lists, stacks, maps, queues, priorities, grids), each as a type-5
// (uint32) value at the buffer's position.
void Debug_WriteDSCounts(IBuffer* buffer);
