#include "core/memory/memory_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "core/memory/memory_manager.h"

namespace {

// Pools made for a test are private unless the test needs the page table;
// a shared one is kept for the life of the process, like the manager's own,
// because its pages stay registered.
template <typename Bucket>
Bucket* NewSharedBucket() {
  auto* bucket = new Bucket;
  bucket->Init();
  return bucket;
}

TEST(MemoryPool, FreshPoolHandsOutItsHighestElementFirstFromA0x78Page) {
  CBucket<32, 4096, false> pool;
  pool.Init();
  auto* first = static_cast<unsigned char*>(pool.Alloc(false));
  auto* second = static_cast<unsigned char*>(pool.Alloc(false));
  EXPECT_EQ(first - second, 32);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 32, 0u);
  for (int i = 8; i < 32; ++i) EXPECT_EQ(first[i], 0x78) << i;  // past the free-list link
  auto* cleared = static_cast<unsigned char*>(pool.Alloc(true));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(cleared[i], 0);
  EXPECT_EQ(pool.HandedOutCount(), 3);
  EXPECT_EQ(pool.FreeCount(), static_cast<int>(decltype(pool)::kElementsPerPage) - 3);

  // The element just freed is the next one handed out.
  EXPECT_TRUE(pool.Free(second));
  EXPECT_EQ(pool.Alloc(false), second);
}

TEST(MemoryPool, EightBytePoolOfTheManagerShape) {
  auto* pool = NewSharedBucket<CBucket8>();
  std::vector<uintptr_t> got;
  for (size_t i = 0; i < CBucket8::kElementsPerPage; ++i)
    got.push_back(reinterpret_cast<uintptr_t>(pool->Alloc(false)));
  // Descending addresses across the whole first page, all owned by the pool.
  for (size_t i = 1; i < got.size(); ++i) ASSERT_EQ(got[i - 1] - got[i], 8u) << i;
  for (uintptr_t p : {got.front(), got.back()}) {
    EXPECT_EQ(MemoryManager_FindBucketForPointer(reinterpret_cast<void*>(p)), pool);
  }
  EXPECT_EQ(pool->FreeCount(), 0);
  // The next element comes from a second page.
  auto next = reinterpret_cast<uintptr_t>(pool->Alloc(false));
  EXPECT_TRUE(next > got.front() || next < got.back());
  EXPECT_EQ(pool->FreeCount(), static_cast<int>(CBucket8::kElementsPerPage) - 1);
  pool->Validate();
}

// A shared pool's page is taken from the manager uncleared: whatever the
// heap block held before, the page reads as a fresh one.
TEST(MemoryPool, SharedPageReadsFreshOverReusedMemory) {
  using Bucket = CBucket<64, 4096, true>;
  void* dirty = MemoryManager_Allocate(Bucket::kPageBlockSize, __FILE__, __LINE__, false);
  std::memset(dirty, 0xAB, Bucket::kPageBlockSize);
  MemoryManager_Free(dirty);
  auto* pool = NewSharedBucket<Bucket>();
  for (size_t i = 0; i < Bucket::kElementsPerPage; ++i) {
    auto* e = static_cast<unsigned char*>(pool->Alloc(false));
    for (int b = 8; b < 64; ++b) ASSERT_EQ(e[b], 0x78) << "element " << i << " byte " << b;
    EXPECT_EQ(MemoryManager_FindBucketForPointer(e), pool);
  }
  pool->Validate();
}

// A thread's cache gives elements back and takes them again in batches;
// whether one at a time or in a batch, the pool hands the last given back
// out first. A pool of 64 bytes and up parks what it is given: the elements
// themselves are not written until they are handed out again.
template <typename Bucket>
void BatchRoundTrip(bool parks) {
  auto* pool = NewSharedBucket<Bucket>();
  void* taken[8];
  ASSERT_EQ(pool->AllocBatch(taken, 8), 8);
  for (int i = 0; i < 8; ++i) std::memset(taken[i], 0x5A, 8);
  const int32_t freeBefore = pool->FreeCount();
  pool->FreeBatch(taken, 8);
  EXPECT_EQ(pool->FreeCount(), freeBefore + 8);
  EXPECT_EQ(pool->HandedOutCount(), 0);
  pool->Validate();
  const auto* head = static_cast<const unsigned char*>(taken[7]);
  EXPECT_EQ(head[0] == 0x5A && head[7] == 0x5A, parks);
  EXPECT_EQ(pool->Alloc(false), taken[7]);
  EXPECT_TRUE(pool->Free(taken[7]));
  void* again[8];
  ASSERT_EQ(pool->AllocBatch(again, 8), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(again[i], taken[i]) << i;
  EXPECT_EQ(pool->HandedOutCount(), 8);
  EXPECT_EQ(pool->FreeCount(), freeBefore);
  // Past what was given back, a batch goes on with the pool's list.
  void* more[4];
  ASSERT_EQ(pool->AllocBatch(more, 4), 4);
  for (void* m : more) {
    for (void* t : taken) EXPECT_NE(m, t);
  }
  pool->FreeBatch(more, 4);
  pool->FreeBatch(again, 8);
  EXPECT_EQ(pool->HandedOutCount(), 0);
  pool->Validate();
}

// Past its bound the parked array stops growing: what is given back beyond
// it goes on the list, and every element still comes out again once.
TEST(MemoryPool, GivingBackPastTheParkingBoundUsesTheList) {
  auto* pool = NewSharedBucket<CBucket64>();
  constexpr int kBatch = 64;  // divides the bound: the parked array fills exactly
  constexpr int kCount = CBucketBase::kMaxParked + 1000;
  std::vector<void*> taken(kCount);
  for (int i = 0; i < kCount; i += kBatch) {
    const int n = std::min(kBatch, kCount - i);
    ASSERT_EQ(pool->AllocBatch(&taken[i], n), n);
  }
  for (void* t : taken) std::memset(t, 0x5A, 8);
  const int32_t freeBefore = pool->FreeCount();
  for (int i = 0; i < kCount; i += kBatch) pool->FreeBatch(&taken[i], std::min(kBatch, kCount - i));
  EXPECT_EQ(pool->FreeCount(), freeBefore + kCount);
  // Parked elements are not written; the list links those past the bound.
  int linked = 0;
  for (void* t : taken) linked += static_cast<const unsigned char*>(t)[0] != 0x5A ? 1 : 0;
  EXPECT_EQ(linked, kCount - CBucketBase::kMaxParked);
  EXPECT_EQ(pool->HandedOutCount(), 0);
  pool->Validate();
  std::vector<void*> again(kCount);
  for (int i = 0; i < kCount; i += kBatch) {
    const int n = std::min(kBatch, kCount - i);
    ASSERT_EQ(pool->AllocBatch(&again[i], n), n);
  }
  std::sort(taken.begin(), taken.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, taken);
  pool->FreeBatch(again.data(), kCount);
  pool->Validate();
}

TEST(MemoryPool, BatchesGivenBackComeOutAgainLastFirst) {
  BatchRoundTrip<CBucket32>(false);
  BatchRoundTrip<CBucket128>(true);
  BatchRoundTrip<CBucket256>(true);
}

TEST(MemoryPool, PageTableFindsEveryPageAsItGrows) {
  auto* pool = NewSharedBucket<CBucket16384>();
  std::set<uintptr_t> pages;
  std::vector<void*> elements;
  for (int i = 0; i < 15 * 24; ++i) {  // 24 pages: the table grows past 16 entries
    void* e = pool->Alloc(false);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(e) % 16384, 0u);
    elements.push_back(e);
  }
  for (void* e : elements) ASSERT_EQ(MemoryManager_FindBucketForPointer(e), pool);
  int x = 0;
  EXPECT_EQ(MemoryManager_FindBucketForPointer(&x), nullptr);
  for (void* e : elements) EXPECT_TRUE(pool->Free(e));
  EXPECT_EQ(pool->HandedOutCount(), 0);
}

TEST(MemoryPool, PrivatePoolRefusesForeignElements) {
  CBucket<64, 1024, false> pool;
  pool.Init();
  void* mine = pool.Alloc(false);
  int outside[16] = {};
  EXPECT_FALSE(pool.Free(outside));
  EXPECT_EQ(pool.HandedOutCount(), 1);
  EXPECT_TRUE(pool.Free(mine));
  EXPECT_EQ(pool.HandedOutCount(), 0);
}

TEST(MemoryPoolDeathTest, ValidateStopsOnAFreeListLeavingThePages) {
  CBucket<64, 1024, false> pool;
  pool.Init();
  auto** head = static_cast<void**>(pool.Alloc(false));
  void* next = pool.Alloc(false);
  pool.Free(next);
  pool.Free(head);
  static int elsewhere[16];
  *head = elsewhere;  // a stray write over the link
  EXPECT_DEATH(pool.Validate(), "Memory corruption");
  *head = next;
}

TEST(MemoryPool, InterpreterStackPoolServesWholeBlocks) {
  CBucketVMStack& stack = MemoryManager_VMStackBucket();
  void* block = stack.Alloc(true);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32768, 0u);
  EXPECT_EQ(static_cast<unsigned char*>(block)[32767], 0);
  EXPECT_GE(MemoryManager_GetBucketFreeBytes(), 30 * 32768);
  EXPECT_TRUE(stack.Free(block));
}

}  // namespace
