#include <functional>
#include <new>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/gc/keep_alive.h"
#include "core/objects/id_table.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_registry.h"
#include "ds/collections/ds_stack.h"
#include "ds/collections/ds_values.h"
#include "ds_env.h"

namespace {

using RegistryTest = DsTest;

TEST_F(RegistryTest, FreedSlotsAreReusedLowestFirstPerKind) {
  int32_t first = DsList_Create();
  int32_t second = DsList_Create();
  EXPECT_EQ(second, first + 1);
  DsList_Destroy(first);
  int32_t stack = DsTable_Add(DsTable_Stacks(), new CDS_Stack());
  EXPECT_EQ(DsList_Create(), first);
  EXPECT_EQ(stack, 0);  // kinds count their handles apart
}

TEST_F(RegistryTest, TablesGrowBySixteenAndCountTheirLiveSlots) {
  int32_t maxIndex = 7, length = 7;
  EXPECT_EQ(DsGrid_CountInUse(&maxIndex, &length), 0);
  EXPECT_EQ(maxIndex, -1);
  for (int i = 0; i < 17; ++i) DsTable_Add(DsTable_Grids(), new CDS_Grid(1, 1));
  EXPECT_EQ(DsTable_Grids().capacity, 32);
  EXPECT_EQ(DsTable_Grids().length, 17);
  delete DsTable_Grids().items[16];
  DsTable_Grids().Release(16);
  EXPECT_EQ(DsGrid_CountInUse(&maxIndex, &length), 16);
  EXPECT_EQ(maxIndex, 15);
  EXPECT_EQ(length, 17);
}

// The debugger's game-state reply takes the length of each index table,
// in the reply's order, from the data structures: six uint32 values.
class CountingBuffer : public Buffer_Standard {
 public:
  CountingBuffer() : Buffer_Standard(0, buffer_grow, 1) {}
  int32_t WriteValue(int32_t type, const RValue* value) override {
    written.push_back(RValue_AsReal(value));
    types.push_back(type);
    return Buffer_Standard::WriteValue(type, value);
  }
  std::vector<double> written;
  std::vector<int32_t> types;
};

TEST_F(RegistryTest, TheDebuggerReadsEachTablesLengthInTheReplysOrder) {
  Debug_WriteDSCounts(nullptr);  // no reply buffer: nothing written
  DsList_Create();
  DsList_Create();
  DsTable_Add(DsTable_Stacks(), new CDS_Stack());
  DsTable_Add(DsTable_Grids(), new CDS_Grid(1, 1));
  using Counter = int32_t (*)(int32_t*, int32_t*);
  std::vector<double> expected;
  for (Counter count : {DsList_CountInUse, DsStack_CountInUse, DsMap_CountInUse, DsQueue_CountInUse,
                        DsPriority_CountInUse, DsGrid_CountInUse}) {
    int32_t maxIndex = 0, length = 0;
    count(&maxIndex, &length);
    expected.push_back(length);
  }
  CountingBuffer reply;
  Debug_WriteDSCounts(&reply);
  EXPECT_EQ(reply.written, expected);
  EXPECT_EQ(reply.types, std::vector<int32_t>(6, BUFFER_U32));
  EXPECT_GE(reply.written[0], 2.0);
  EXPECT_GE(reply.written[5], 1.0);
}

TEST_F(RegistryTest, FreeAllEmptiesEveryTable) {
  DsList_Create();
  DsTable_Add(DsTable_Stacks(), new CDS_Stack());
  DsTable_Add(DsTable_Queues(), new CDS_Queue());
  DsTable_Add(DsTable_Grids(), new CDS_Grid(2, 2));
  DsTable_Add(DsTable_Priorities(), new CDS_Priority());
  int32_t lengthBefore = DsTable_Lists().length;
  DS_FreeAll();
  using Counter = int32_t (*)(int32_t*, int32_t*);
  for (Counter count : {DsMap_CountInUse, DsList_CountInUse, DsStack_CountInUse, DsQueue_CountInUse,
                        DsGrid_CountInUse, DsPriority_CountInUse}) {
    int32_t maxIndex = 0, length = 0;
    EXPECT_EQ(count(&maxIndex, &length), 0);
    EXPECT_EQ(maxIndex, -1);
  }
  EXPECT_EQ(DsTable_Lists().length, lengthBefore);
}

TEST_F(RegistryTest, ArrayKeptOnlyByAListLivesUntilTheListIsCleared) {
  CDS_List* list = DsTable_Lists().At(DsList_Create());
  RValue number = Real(1), text = Str("t");
  list->Add(&number);
  list->Add(&text);
  EXPECT_EQ(list->Proxy(), nullptr);  // numbers and strings need none
  CWeakRef* watch;
  {
    RValue array = NewArray(2);
    watch = Watch(ThingOf(array));
    list->Add(&array);
  }
  DS_GCProxy* proxy = list->Proxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->objectKind, 7);
  EXPECT_TRUE(ObjectContainer_Contains(proxy));
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_TRUE(Alive(watch));
  list->Clear();
  EXPECT_EQ(list->Proxy(), nullptr);
  EXPECT_FALSE(ObjectContainer_Contains(proxy));
  EXPECT_EQ(proxy->dsKind, -1);
  GC_CollectAll();
  EXPECT_FALSE(Alive(watch));
}

// Every kind's proxy marks what its structure holds (for the queue only the
// live part, for the priority queue values and priorities).
TEST_F(RegistryTest, EveryKindKeepsItsStoredObjectsAlive) {
  auto* stack = new CDS_Stack();
  auto* queue = new CDS_Queue();
  auto* grid = new CDS_Grid(3, 2);
  auto* priority = new CDS_Priority();
  DsTable_Add(DsTable_Stacks(), stack);
  DsTable_Add(DsTable_Queues(), queue);
  DsTable_Add(DsTable_Grids(), grid);
  DsTable_Add(DsTable_Priorities(), priority);
  std::vector<CWeakRef*> watches;
  auto fresh = [&] {
    RValue array = NewArray(1);
    watches.push_back(Watch(ThingOf(array)));
    return array;
  };
  {
    RValue a = fresh(), b = fresh(), c = fresh(), d = fresh(), e = fresh(), one = Real(1);
    stack->Push(&a);
    queue->Enqueue(&one);
    queue->Enqueue(&b);
    grid->Set(2, 1, &c);
    priority->Add(&d, &one);
    priority->Add(&one, &e);
  }
  RValue dequeued;
  RValue_ConstructUndefined(&dequeued);
  DsValues_TakeOut(queue->Dequeue(), &dequeued);
  GC_CollectAll();
  for (CWeakRef* w : watches) EXPECT_TRUE(Alive(w));
  for (DS_GCProxy* p : {stack->Proxy(), queue->Proxy(), grid->Proxy(), priority->Proxy()})
    ASSERT_NE(p, nullptr);
  DS_FreeAll();
  GC_CollectAll();
  for (CWeakRef* w : watches) EXPECT_FALSE(Alive(w));
}

}  // namespace

namespace {

// CHash, as the maps use it: user-side lookup, unlinking and the three
// ways of clearing.
struct Counted {
  static int destroyed;
  ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

TEST(CHashTest, UnlinkKeepsTheBucketChainAndClearModesDisposeValues) {
  CHash<Counted> hash(4);
  Counted* values[5];
  for (int i = 0; i < 5; ++i) values[i] = new Counted();
  for (int i = 0; i < 5; ++i) hash.Insert(i * 4 + 1, values[i]);  // one bucket
  auto* middle = hash.FindElement(9);
  EXPECT_EQ(hash.Unlink(middle), values[2]);
  delete values[2];
  EXPECT_EQ(hash.count, 4);
  int order[4], n = 0;
  for (auto* e = hash.buckets[1].first; e; e = e->next) order[n++] = e->key;
  EXPECT_EQ(std::vector<int>(order, order + n), (std::vector<int>{1, 5, 13, 17}));
  EXPECT_EQ(hash.buckets[1].last->key, 17);
  hash.Unlink(hash.FindElement(17));
  delete values[4];
  EXPECT_EQ(hash.buckets[1].last->key, 13);

  Counted::destroyed = 0;
  hash.Clear(CHash<Counted>::CLEAR_DELETE);
  EXPECT_EQ(Counted::destroyed, 3);
  EXPECT_EQ(hash.count, 0);
  EXPECT_EQ(hash.buckets[1].first, nullptr);

  // Mode 1 only destroys (the storage is the user's); mode 2 only frees.
  alignas(Counted) unsigned char storage[2][sizeof(Counted)];
  hash.Insert(0, new (storage[0]) Counted());
  hash.Insert(1, new (storage[1]) Counted());
  Counted::destroyed = 0;
  hash.Clear(CHash<Counted>::CLEAR_DESTROY);
  EXPECT_EQ(Counted::destroyed, 2);
  hash.Insert(2, static_cast<Counted*>(KK_MALLOC(sizeof(Counted))));
  Counted::destroyed = 0;
  hash.Clear(CHash<Counted>::CLEAR_FREE);
  EXPECT_EQ(Counted::destroyed, 0);
  EXPECT_EQ(hash.count, 0);
}

}  // namespace

namespace {

// A structure whose proxy is old (made while the game data loads) gets a
// young array through each storing operation; a collection of the young
// generation alone must find it through the barrier that the store
// recorded against the proxy.
TEST_F(RegistryTest, EveryStoreRecordsTheStoredObjectAgainstAnOldProxy) {
  struct Store {
    const char* name;
    std::function<void(const RValue* young)> store;
  };
  RValue one = Real(1), seed;
  auto* list = new CDS_List();
  auto* copy = new CDS_List();
  auto* stack = new CDS_Stack();
  auto* queue = new CDS_Queue();
  auto* grid = new CDS_Grid(4, 4);
  auto* gridCopy = new CDS_Grid(1, 1);
  auto* priority = new CDS_Priority();
  DsTable_Add(DsTable_Lists(), list);
  DsTable_Add(DsTable_Lists(), copy);
  DsTable_Add(DsTable_Stacks(), stack);
  DsTable_Add(DsTable_Queues(), queue);
  DsTable_Add(DsTable_Grids(), grid);
  DsTable_Add(DsTable_Grids(), gridCopy);
  DsTable_Add(DsTable_Priorities(), priority);
  GC_SetLoading(true);
  {
    RValue old = NewArray(1);
    list->Add(&old);
    copy->Add(&old);
    stack->Push(&old);
    queue->Enqueue(&old);
    grid->Set(0, 0, &old);
    gridCopy->Set(0, 0, &old);
    priority->Add(&old, &one);
  }
  GC_SetLoading(false);
  ASSERT_EQ(list->Proxy()->generation, 4);
  const Store stores[] = {
      {"list add", [&](const RValue* v) { list->Add(v); }},
      {"list set", [&](const RValue* v) { list->Set(20, v); }},
      {"list insert", [&](const RValue* v) { list->Insert(0, v); }},
      {"list replace", [&](const RValue* v) { list->Replace(1, v); }},
      {"list copy",
       [&](const RValue* v) {
         CDS_List source;
         source.Add(v);
         copy->Assign(&source);
       }},
      {"stack push", [&](const RValue* v) { stack->Push(v); }},
      {"queue enqueue", [&](const RValue* v) { queue->Enqueue(v); }},
      {"grid set", [&](const RValue* v) { grid->Set(3, 3, v); }},
      {"grid region", [&](const RValue* v) { grid->OpRegion(GRID_OP_SET, 1, 1, 2, 1, v); }},
      {"grid from grid",
       [&](const RValue* v) {
         CDS_Grid source(1, 1);
         source.Set(0, 0, v);
         grid->OpGridRegion(GRID_OP_SET, &source, 0, 0, 0, 0, 2, 2);
       }},
      {"grid disk", [&](const RValue* v) { grid->OpDisk(GRID_OP_SET, 0, 3, 0, v); }},
      {"grid resize",
       [&](const RValue* v) {
         gridCopy->Set(0, 0, v);
         gridCopy->Resize(2, 2);
       }},
      {"priority add", [&](const RValue* v) { priority->Add(&one, v); }},
      {"priority change", [&](const RValue* v) { priority->ChangePriority(&one, v); }},
  };
  for (const Store& s : stores) {
    CWeakRef* watch;
    {
      RValue young;
      {
        // Made for a young holder, so that nothing old remembers it yet.
        GCRootGuard holder(NewStruct());
        young = NewArray(1);
      }
      watch = Watch(ThingOf(young));
      s.store(&young);
    }
    CollectTo(0);
    EXPECT_TRUE(Alive(watch)) << s.name;
  }
}

}  // namespace

namespace {

// Should the keep-alive container let an attached proxy go, the structure
// forgets it instead of pointing at freed memory.
TEST_F(RegistryTest, ProxyFreedWhileAttachedIsForgottenByItsStructure) {
  CDS_List list;
  RValue array = NewArray(1);
  list.Add(&array);
  ASSERT_NE(list.Proxy(), nullptr);
  ObjectContainer_Remove(list.Proxy());
  GC_CollectAll();
  EXPECT_EQ(list.Proxy(), nullptr);
  list.Clear();
}

}  // namespace
