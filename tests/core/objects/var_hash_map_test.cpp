#include "core/objects/var_hash_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/memory/thread.h"
#include "core/memory/value_slot_pool.h"

namespace {

void* FakePointer(uintptr_t address) {
  return reinterpret_cast<void*>(address);
}

TEST(VarHashMap, HoldsFiveThenGrowsOnTheSixthInsertion) {
  VarHashMap map;
  RValue slots[6];
  for (int32_t i = 0; i < 5; ++i) map.Insert(100000 + i, &slots[i]);
  EXPECT_EQ(map.capacity, 8);
  EXPECT_EQ(map.growThreshold, 4);
  map.Insert(100005, &slots[5]);
  EXPECT_EQ(map.capacity, 16);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(*map.FindValue(100000 + i), &slots[i]);
  RValue other;
  map.Insert(100003, &other);
  EXPECT_EQ(map.count, 6);
  EXPECT_EQ(*map.FindValue(100003), &other);
  EXPECT_EQ(map.Find(99999), nullptr);
}

TEST(PointerHashMap, HashesFollowTheirFormulas) {
  EXPECT_EQ(Hash_ObjectPointer(FakePointer(0x1000)), (0x1000u >> 6) * 7 + 1);
  EXPECT_EQ(Hash_ObjectPointer(FakePointer(0x7F0012345680)),
            static_cast<uint32_t>(0x7F0012345680 >> 6) * 7u + 1u);
  EXPECT_EQ(Hash_Pointer(FakePointer(0x7F0012345680)), static_cast<uint32_t>((0x7F0012345680 >> 8) + 1));
  // A pointer whose hash masks to 0 is still a key like any other.
  ObjectPointerHashMap map;
  const uintptr_t zeroHash = 0x1249249240;  // (p >> 6) x 7 + 1 == 2^31 x k
  ASSERT_EQ(Hash_ObjectPointer(FakePointer(zeroHash)) & 0x7FFFFFFF, 0u);
  map.Insert(FakePointer(0x1249249240 + 0x80000000ull * 64), nullptr);  // same hash, another key
  map.Insert(FakePointer(zeroHash), FakePointer(zeroHash));
  EXPECT_NE(map.Find(FakePointer(zeroHash)), nullptr);
  EXPECT_TRUE(map.Remove(FakePointer(zeroHash)));
  EXPECT_EQ(map.Find(FakePointer(zeroHash)), nullptr);
  EXPECT_EQ(map.count, 1);
}

// Addresses 512 bytes apart share a home slot in a map of 8.
TEST(PointerHashMap, RemovingFromACollidingRunKeepsTheRestFindable) {
  ObjectPointerHashMap map;
  std::vector<void*> run;
  for (int i = 0; i < 4; ++i) run.push_back(FakePointer(0x10000 + 512 * i));
  for (void* p : run) map.Insert(p, p);
  const uint32_t home = ObjectPointerHashMap::StoredHash(run[0]) & 7;
  for (void* p : run) ASSERT_EQ(ObjectPointerHashMap::StoredHash(p) & 7, home);
  EXPECT_FALSE(map.Remove(FakePointer(0x10000 + 512 * 9))) << "absent: nothing changes";
  EXPECT_EQ(map.count, 4);
  EXPECT_TRUE(map.Remove(run[1]));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map.Find(run[i]) != nullptr, i != 1) << i;
  EXPECT_EQ(map.Find(FakePointer(0x10000 + 512 * 5)), nullptr);
}

TEST(PointerHashMap, ShrinkFitsTheCountAboveAMinimum) {
  for (int32_t minimum : {8, 16}) {
    ObjectPointerHashMap map;
    for (int i = 0; i < 30; ++i) map.Insert(FakePointer(0x1000 + 64 * i), nullptr);
    for (int i = 3; i < 30; ++i) map.Remove(FakePointer(0x1000 + 64 * i));
    ASSERT_EQ(map.capacity, 64);
    map.Shrink(minimum);
    EXPECT_EQ(map.capacity, minimum);
    for (int i = 0; i < 3; ++i) EXPECT_NE(map.Find(FakePointer(0x1000 + 64 * i)), nullptr);
    auto* elements = map.elements;
    map.Shrink(minimum);
    EXPECT_EQ(map.elements, elements) << "a map already at that capacity is left alone";
  }
  FunctionPointerHashMap functions;
  functions.Insert(FakePointer(0x401000), FakePointer(7));
  functions.Clear();
  EXPECT_EQ(functions.count, 0);
  EXPECT_EQ(functions.capacity, 8);
}

class ValueSlots : public testing::Test {
 protected:
  void SetUp() override { Thread_MarkMainThread(); }
  VarPool pool;
};

TEST_F(ValueSlots, TheSlotAfterAFullPageComesFromASecondPage) {
  std::vector<RValue*> slots;
  for (int i = 0; i < VarPool::kSlotsPerPage; ++i) slots.push_back(pool.Alloc());
  EXPECT_EQ(pool.PageCount(), 1);
  for (RValue* s : slots) ASSERT_EQ(reinterpret_cast<uintptr_t>(s) % 16, 0u);
  EXPECT_EQ(slots.front() - slots.back(), VarPool::kSlotsPerPage - 1) << "the page's last slot comes first";
  RValue* next = pool.Alloc();
  EXPECT_EQ(pool.PageCount(), 2);
  EXPECT_TRUE(next > slots.front() || next < slots.back());
  EXPECT_EQ(pool.HandedOut(), VarPool::kSlotsPerPage + 1);
}

TEST_F(ValueSlots, FreedSlotsAreReusedAndCounted) {
  RValue* a = pool.Alloc();
  RValue* b = pool.Alloc();
  int64_t free0 = pool.FreeBytes();
  pool.Free(a, nullptr);
  pool.Free(b, nullptr);
  EXPECT_EQ(pool.FreeBytes(), free0 + 32);
  EXPECT_EQ(pool.Alloc(), b);
  EXPECT_EQ(pool.Alloc(), a);
}

TEST_F(ValueSlots, DeferredSlotsCountAtOnceAndSpliceWhole) {
  RValue* slots[3] = {pool.Alloc(), pool.Alloc(), pool.Alloc()};
  int64_t free0 = pool.FreeBytes();
  VarPoolDeferredSlots deferred;
  std::thread collector([&] {
    for (RValue* s : slots) pool.Free(s, &deferred);
  });
  collector.join();
  EXPECT_EQ(pool.FreeBytes(), free0 + 48) << "counted while still waiting";
  EXPECT_EQ(deferred.tail, slots[0]);
  pool.SpliceDeferred(&deferred);
  EXPECT_EQ(deferred.head, nullptr);
  EXPECT_EQ(pool.FreeBytes(), free0 + 48) << "the splice adds nothing";
  EXPECT_EQ(pool.Alloc(), slots[2]);
  EXPECT_EQ(pool.Alloc(), slots[1]);
  EXPECT_EQ(pool.Alloc(), slots[0]);
}

TEST_F(ValueSlots, OtherThreadsUseThePageListUnderTheLock) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 1000; ++i) {
        RValue* s = pool.Alloc();
        new (s) RValue(static_cast<double>(i));
        pool.Free(s, nullptr);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(pool.FreeBytes(), int64_t{VarPool::kSlotsPerPage} * 16);
}

TEST(VarPool, ProcessPoolSlotsHoldValues) {
  Thread_MarkMainThread();
  RValue* slot = VarPool_Alloc();
  ASSERT_NE(slot, nullptr);
  new (slot) RValue(2.5);
  EXPECT_EQ(slot->real, 2.5);
  VarPool_Free(slot, nullptr);
  VarPoolDeferredSlots none;
  VarPool_SpliceDeferred(&none);
  EXPECT_GE(VarPool_FreeBytes(), 0);
}

}  // namespace
