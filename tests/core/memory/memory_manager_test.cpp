#include "core/memory/memory_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/memory_pool.h"
#include "core/memory/runtime_memory.h"
#include "core/values/counted_string.h"

extern void* g_blockMadeBeforeInit;

namespace {

#ifdef KK_SYSTEM_ALLOC
constexpr bool kPools = false;
#else
constexpr bool kPools = true;
#endif

// Serves 'size' and reports which pool did (0 for the heap).
size_t ServingElementSize(size_t size) {
  void* p = KK_MALLOC(size);
  EXPECT_NE(p, nullptr);
  CBucketBase* bucket = MemoryManager_FindBucketForPointer(p);
  size_t element = bucket != nullptr ? bucket->GetElementSize() : 0;
  EXPECT_EQ(MemoryManager_IsManagedBlock(p), bucket == nullptr) << size;
  KK_FREE(p);
  return element;
}

TEST(MemoryManager, RequestsGoToTheirSizeClassOrTheHeap) {
  struct Case {
    size_t size;
    size_t pool;  // 0: a heap block
  } cases[] = {{1, 8},     {8, 8},   {9, 16},    {33, 64},       {257, 512},
               {512, 512}, {513, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
  for (const Case& c : cases) EXPECT_EQ(ServingElementSize(c.size), kPools ? c.pool : 0) << c.size;
}

TEST(MemoryManager, ZeroSizesAndNullAreNothing) {
  EXPECT_EQ(MemoryManager_Allocate(0, __FILE__, __LINE__, true), nullptr);
  EXPECT_EQ(MemoryManager_AllocateAligned(0, 16, __FILE__, __LINE__, true), nullptr);
  MemoryManager_Free(nullptr);
  EXPECT_FALSE(MemoryManager_IsManagedBlock(nullptr));
}

TEST(MemoryManager, BlockMadeBeforeInitIsFreedThroughItsHeader) {
  // There is one such block a process, made before main: a repeated run
  // has freed it in its first round.
  static bool freed = false;
  if (freed) GTEST_SKIP() << "the block was freed in an earlier round";
  ASSERT_NE(g_blockMadeBeforeInit, nullptr);
  EXPECT_TRUE(MemoryManager_IsManagedBlock(g_blockMadeBeforeInit));
  EXPECT_EQ(MemoryManager_FindBucketForPointer(g_blockMadeBeforeInit), nullptr);
  KK_FREE(g_blockMadeBeforeInit);
  g_blockMadeBeforeInit = nullptr;
  freed = true;
}

TEST(MemoryManager, ClearFlagZeroFillsAndNewStartsZeroed) {
  for (size_t size : {24, 700, 16384}) {
    auto* dirty = static_cast<unsigned char*>(KK_MALLOC(size));
    std::memset(dirty, 0xAB, size);
    KK_FREE(dirty);
    auto* p = static_cast<unsigned char*>(KK_CALLOC(size));
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
    KK_FREE(p);
  }
  struct Plain {
    int a;
    double b;
    char c[40];
  };
  auto* object = new Plain;  // no initialiser: the manager clears it
  EXPECT_EQ(object->a, 0);
  EXPECT_EQ(object->b, 0.0);
  EXPECT_EQ(object->c[39], 0);
  delete object;
}

TEST(MemoryManager, ReallocateKeepsContentsAndFollowsTheSizeRules) {
  auto* p = static_cast<char*>(KK_MALLOC(12));
  std::memcpy(p, "abcdefghijk", 12);
  if (kPools) {
    EXPECT_EQ(KK_REALLOC(p, 16), p);  // the whole 16-byte element is the old size
    char* moved = static_cast<char*>(KK_REALLOC(p, 10));
    EXPECT_NE(moved, p);
    EXPECT_EQ(MemoryManager_FindBucketForPointer(moved)->GetElementSize(), 16u);
    p = moved;
  } else {
    p = static_cast<char*>(KK_REALLOC(p, 10));
  }
  EXPECT_EQ(std::string(p, 10), "abcdefghij");

  // Growing copies the old bytes and clears the rest.
  p = static_cast<char*>(KK_REALLOC(p, 2000));
  EXPECT_EQ(std::string(p, 10), "abcdefghij");
  for (int i = 16; i < 2000; ++i) ASSERT_EQ(p[i], 0) << i;
  p = static_cast<char*>(KK_REALLOC(p, 3000));
  EXPECT_EQ(std::string(p, 10), "abcdefghij");

  EXPECT_EQ(KK_REALLOC(p, 0), nullptr);  // frees
  auto* fresh = static_cast<unsigned char*>(KK_REALLOC(nullptr, 40));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(fresh[i], 0);
  void* held = fresh;
  MemoryManager_ReallocateHeld(&held, 900, __FILE__, __LINE__);
  EXPECT_TRUE(MemoryManager_IsManagedBlock(held));
  KK_FREE(held);
}

// A heap block that stays one is resized where the system heap can: the
// contents stay, a grown tail is cleared, and the totals follow the sizes.
TEST(MemoryManager, HeapBlocksResizeInPlaceWithClearedTailsAndTrueTotals) {
  int64_t before, freeBytes, peak;
  MemoryManager_GetStats(&before, &freeBytes, &peak);
  auto* p = static_cast<unsigned char*>(KK_MALLOC(4000));
  for (int i = 0; i < 4000; ++i) p[i] = static_cast<unsigned char>(i % 251 + 1);
  p = static_cast<unsigned char*>(KK_REALLOC(p, 1 << 20));
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(p[i], i % 251 + 1) << i;
  for (int i = 4000; i < (1 << 20); ++i) ASSERT_EQ(p[i], 0) << i;
  int64_t used;
  MemoryManager_GetStats(&used, &freeBytes, &peak);
  EXPECT_EQ(used - before, 1 << 20);
  p = static_cast<unsigned char*>(KK_REALLOC(p, 3000));
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(p[i], i % 251 + 1) << i;
  MemoryManager_GetStats(&used, &freeBytes, &peak);
  EXPECT_EQ(used - before, 3000);
  KK_FREE(p);
  MemoryManager_GetStats(&used, &freeBytes, &peak);
  EXPECT_EQ(used, before);
}

// A growth left uncleared (for a caller that writes the tail next) still
// moves the old bytes on every route: a pool element into a heap block, a
// heap block resized, and a null block made fresh.
TEST(MemoryManager, UnclearedGrowthKeepsTheOldBytes) {
  auto* p = static_cast<unsigned char*>(KK_MALLOC(24));
  for (int i = 0; i < 24; ++i) p[i] = static_cast<unsigned char>(i + 1);
  for (size_t size : {size_t{3000}, size_t{1} << 20, size_t{5} << 20}) {
    p = static_cast<unsigned char*>(MemoryManager_Reallocate(p, size, __FILE__, __LINE__, false));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(p[i], i + 1) << size << " " << i;
    p[size - 1] = 7;  // the tail is writable
  }
  KK_FREE(p);
  void* fresh = MemoryManager_Reallocate(nullptr, 64, __FILE__, __LINE__, false);
  EXPECT_TRUE(fresh != nullptr);
  KK_FREE(fresh);
}

TEST(MemoryManagerDeathTest, ReallocatingAForeignBlockHalts) {
  auto* big = static_cast<char*>(KK_CALLOC(4096));
  EXPECT_DEATH(KK_REALLOC(big + 1024, 64), "Why are we reallocing a block that we didn't alloc");
  KK_FREE(big);
}

TEST(MemoryManager, AlignedBlocks) {
  void* small = MemoryManager_AllocateAligned(100, 16, __FILE__, __LINE__, true);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
  if (kPools) {
    ASSERT_NE(MemoryManager_FindBucketForPointer(small), nullptr);
    EXPECT_EQ(MemoryManager_FindBucketForPointer(small)->GetElementSize(), 128u);
  }
  KK_FREE(small);

  std::vector<void*> blocks;
  blocks.reserve(3);
  int64_t usedBefore, freeBefore, peak;
  MemoryManager_GetStats(&usedBefore, &freeBefore, &peak);
  for (size_t alignment : {32, 256, 4096}) {
    auto* p =
        static_cast<unsigned char*>(MemoryManager_AllocateAligned(1000, alignment, __FILE__, __LINE__, true));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    EXPECT_TRUE(MemoryManager_IsManagedBlock(p));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
    blocks.push_back(p);
  }
  for (void* p : blocks) KK_FREE(p);
  int64_t usedAfter, freeAfter;
  MemoryManager_GetStats(&usedAfter, &freeAfter, &peak);
  EXPECT_EQ(usedAfter - usedBefore, freeBefore - freeAfter);  // every byte went back

  auto* over = new (std::align_val_t{64}) char[3];
  EXPECT_EQ(reinterpret_cast<uintptr_t>(over) % 64, 0u);
  ::operator delete[](over, std::align_val_t{64});
}

TEST(MemoryManager, IsManagedBlockKnowsHeapBlocksOnly) {
  void* heap = KK_MALLOC(1000);
  EXPECT_TRUE(MemoryManager_IsManagedBlock(heap));
  void* element = KK_MALLOC(40);
  EXPECT_EQ(MemoryManager_IsManagedBlock(element), !kPools);
  KK_FREE(heap);
  KK_FREE(element);
}

TEST(MemoryManager, StatsFollowHeapBlocksAndDumpReportsOnlyNonZeroFigures) {
  int64_t used0, free0, peak0;
  MemoryManager_GetStats(&used0, &free0, &peak0);
  void* block = KK_MALLOC(100000);
  int64_t used1, free1, peak1;
  MemoryManager_GetStats(&used1, &free1, &peak1);
  EXPECT_EQ(used1 - used0, 100000 - (free1 - free0));
  EXPECT_GE(peak1, used1);
  KK_FREE(block);

  std::vector<std::pair<std::string, int64_t>> seen;
  auto record = [](void* user, const char* name, int64_t value) {
    static_cast<decltype(seen)*>(user)->emplace_back(name, value);
  };
  testing::internal::CaptureStdout();
  MemoryManager_DumpStats(record, &seen, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front().first, "totalUsed");
  EXPECT_EQ(seen.back().first, "peakUsage");
  for (const auto& [name, value] : seen) EXPECT_NE(value, 0) << name;
  EXPECT_EQ(seen.size() == 3, kPools || free1 != 0);

  testing::internal::CaptureStdout();
  MemoryManager_DumpStats(nullptr, nullptr, false);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("Total memory used = ", 0), 0u) << printed;
  EXPECT_NE(printed.find("Peak memory used = "), std::string::npos);
  EXPECT_NE(printed.find("MB\n"), std::string::npos);
}

// Swaps in a handler that records the out-of-memory report.
class OutOfMemory : public testing::Test {
 protected:
  static inline std::vector<std::string> reports;
  static inline bool throwFromHandler = false;
  static void Record(const char* text, int flag) {
    reports.push_back(text + std::string(flag == 1 ? "|1" : "|?"));
    if (throwFromHandler) throw std::runtime_error("script error");
  }
  void SetUp() override {
    reports.clear();
    throwFromHandler = false;
    previous_ = MemoryManager_SetOutOfMemoryHandler(Record);
  }
  void TearDown() override {
    MemoryManager_FailNextAllocation(-1);
    MemoryManager_SetOutOfMemoryHandler(previous_);
  }
  MemoryManager_OutOfMemoryHandler previous_ = nullptr;
};

TEST_F(OutOfMemory, FailedAllocationReportsAndReturnsNull) {
  MemoryManager_FailNextAllocation(1);  // one success first
  void* ok = KK_MALLOC(600);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(KK_MALLOC(600), nullptr);
  void* after = KK_MALLOC(600);
  EXPECT_NE(after, nullptr) << "the hook fails one allocation only";
  KK_FREE(after);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Memory allocation failed: Attempting to allocate 600 bytes\n|1");
  KK_FREE(ok);
}

// The allocation functions are called directly: a new-expression whose
// result goes unused may be optimised away.
TEST_F(OutOfMemory, PlainNewThrowsBadAllocAndNothrowNewReturnsNull) {
  void* p = nullptr;
  MemoryManager_FailNextAllocation();
  EXPECT_THROW(p = ::operator new(16), std::bad_alloc);
  MemoryManager_FailNextAllocation();
  EXPECT_THROW(p = ::operator new[](16, std::align_val_t{64}), std::bad_alloc);
  EXPECT_EQ(p, nullptr);
  MemoryManager_FailNextAllocation();
  EXPECT_EQ(::operator new(16, std::nothrow), nullptr);
  EXPECT_EQ(reports.size(), 2u) << "aligned blocks report nothing of their own";
  // A zero-byte request is still a real, distinct block.
  void* a = ::operator new(0);
  void* b = ::operator new[](0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  ::operator delete(a);
  ::operator delete[](b);
}

TEST_F(OutOfMemory, HandlerMayLeaveByThrowing) {
  throwFromHandler = true;
  MemoryManager_FailNextAllocation();
  EXPECT_THROW(KK_MALLOC(32), std::runtime_error);
  // Failed reallocation leaves the old block alone.
  throwFromHandler = false;
  auto* p = static_cast<char*>(KK_MALLOC(20));
  std::memcpy(p, "kept", 5);
  MemoryManager_FailNextAllocation();
  EXPECT_EQ(KK_REALLOC(p, 5000), nullptr);
  EXPECT_STREQ(p, "kept");
  KK_FREE(p);
}

TEST_F(OutOfMemory, AFailureInsideTheReportIsNotReportedAgain) {
  MemoryManager_SetOutOfMemoryHandler([](const char* text, int flag) {
    Record(text, flag);
    MemoryManager_FailNextAllocation();
    EXPECT_EQ(KK_MALLOC(64), nullptr);
  });
  MemoryManager_FailNextAllocation();
  EXPECT_EQ(KK_MALLOC(48), nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Memory allocation failed: Attempting to allocate 48 bytes\n|1");
  MemoryManager_FailNextAllocation();
  EXPECT_EQ(KK_MALLOC(48), nullptr);
  EXPECT_EQ(reports.size(), 2u) << "the next failure outside a report is reported";
}

// A run of blocks comes from the pool of its size at once, or not at all
// where the caller must make single requests: no pools, a size the pools do
// not serve, an armed fail hook (which then fails the next single request).
TEST_F(OutOfMemory, RunsOfBlocksComeFromTheirPoolOrOneByOne) {
  constexpr int kRun = 300;  // more than a thread's cache holds of one size
  void* run[kRun];
  ASSERT_EQ(MemoryManager_AllocateMany(128, run, kRun), kPools ? kRun : 0);
  if (kPools) {
    std::set<void*> distinct(run, run + kRun);
    EXPECT_EQ(distinct.size(), size_t{kRun});
    for (void* p : run) {
      CBucketBase* bucket = MemoryManager_FindBucketForPointer(p);
      ASSERT_NE(bucket, nullptr);
      EXPECT_EQ(bucket->GetElementSize(), 128u);
      std::memset(p, 0x3C, 128);
    }
    for (void* p : run) KK_FREE(p);
  }
  struct Case {
    size_t size;
    int n;
  };
  for (const Case c : {Case{600, 4}, Case{0, 4}, Case{64, 0}, Case{64, -1}}) {
    EXPECT_EQ(MemoryManager_AllocateMany(c.size, run, c.n), 0) << c.size << " x " << c.n;
  }
  MemoryManager_FailNextAllocation();
  EXPECT_EQ(MemoryManager_AllocateMany(64, run, 4), 0);
  EXPECT_EQ(KK_MALLOC(64), nullptr);
  EXPECT_EQ(reports.size(), 1u);
}

// Runtime_AllocMany gives every block asked for, or fails as Runtime_Alloc
// does with what it took given back (the sanitizer build's leak check sees
// any block kept).
TEST_F(OutOfMemory, RunOfRuntimeBlocksIsWholeOrNothing) {
  void* run[6];
  Runtime_AllocMany(48, run, 6);
  std::set<void*> distinct(run, run + 6);
  EXPECT_EQ(distinct.size(), 6u);
  for (void* p : run) Runtime_Free(p);
  MemoryManager_FailNextAllocation(3);
  EXPECT_THROW(Runtime_AllocMany(48, run, 6), std::bad_alloc);
  throwFromHandler = true;
  MemoryManager_FailNextAllocation(2);
  EXPECT_THROW(Runtime_AllocMany(48, run, 6), std::runtime_error);
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(OutOfMemory, CallocRefusesAnOverflowingProduct) {
  EXPECT_EQ(MemoryManager_Calloc(SIZE_MAX / 2 + 1, 2), nullptr);
  EXPECT_EQ(MemoryManager_Calloc(size_t{1} << 33, size_t{1} << 33), nullptr);
  auto* ok = static_cast<int*>(MemoryManager_Calloc(10, sizeof(int)));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok[9], 0);
  MemoryManager_Free(ok);
  char* copy = MemoryManager_StrDup("json");
  EXPECT_STREQ(copy, "json");
  MemoryManager_Free(copy);
}

// A block of 4 GiB and more keeps its whole size: shrinking it copies the
// bytes asked for, not the length's low 32 bits. Untouched pages of such a
// block cost nothing, so only a few bytes are ever written.
TEST(MemoryManager, BlocksOfFourGibibytesKeepTheirLength) {
#ifdef KK_SANITIZE_BUILD
  GTEST_SKIP() << "the sanitizers' shadow of a 4 GiB block is too large for a unit test";
#endif
  const size_t size = (size_t{1} << 32) + 16;
  MemoryManager_OutOfMemoryHandler previous = MemoryManager_SetOutOfMemoryHandler(nullptr);
  auto* big = static_cast<unsigned char*>(KK_MALLOC(size));
  MemoryManager_SetOutOfMemoryHandler(previous);
  if (big == nullptr) GTEST_SKIP() << "no 4 GiB of address space here";
  for (int i = 0; i < 48; ++i) big[i] = static_cast<unsigned char>(i + 1);
  auto* small = static_cast<unsigned char*>(KK_REALLOC(big, 48));
  ASSERT_NE(small, nullptr);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(small[i], i + 1) << i;
  KK_FREE(small);
}

TEST(MemoryManager, ManyThreadsAllocateAndFreeTogether) {
  std::atomic<int> bad{0};
  auto work = [&bad](int seed) {
    std::vector<std::pair<unsigned char*, size_t>> live;
    for (int i = 0; i < 4000; ++i) {
      size_t size = 1 + static_cast<size_t>((seed * 131 + i * 977) % 700);
      auto* p = static_cast<unsigned char*>(KK_MALLOC(size));
      std::memset(p, seed, size);
      live.emplace_back(p, size);
      if (i % 3 == 2) {
        auto [q, n] = live[live.size() / 2];
        live.erase(live.begin() + static_cast<ptrdiff_t>(live.size() / 2));
        for (size_t k = 0; k < n; ++k) bad += q[k] != seed;
        KK_FREE(q);
      }
    }
    for (auto [q, n] : live) {
      for (size_t k = 0; k < n; ++k) bad += q[k] != seed;
      KK_FREE(q);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t) threads.emplace_back(work, t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// A string's last release frees its blocks while other threads free and
// resize heap blocks (a block's stripe, then the manager's lock): the two
// must never wait for each other's lock. Texts this long are heap blocks.
TEST(MemoryManager, StringReleasesAndHeapFreesOnOtherThreadsNeverDeadlock) {
  std::atomic<int> running{3};
  auto strings = [&running] {
    const std::string text(600, 's');
    for (int i = 0; i < 20000; ++i) CountedString_Release(CountedString_Create(text.c_str()));
    --running;
  };
  auto blocks = [&running] {
    for (int i = 0; i < 20000; ++i) {
      void* p = KK_MALLOC(600);
      p = KK_REALLOC(p, 700);
      KK_FREE(p);
    }
    --running;
  };
  std::vector<std::thread> threads;
  threads.emplace_back(strings);
  threads.emplace_back(blocks);
  threads.emplace_back(blocks);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (running.load() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (running.load() > 0) {
    // The threads are stuck on each other's locks and cannot be joined.
    std::fprintf(stderr, "deadlock: string releases and heap frees wait for each other\n");
    std::_Exit(1);
  }
  for (auto& t : threads) t.join();
}

}  // namespace

namespace {

// A thread keeps a few free elements to itself while it runs and gives them
// all back to the pools when it ends.
TEST(MemoryManager, EndingThreadGivesItsCachedElementsBack) {
  if (!kPools) GTEST_SKIP() << "no pools in this build";
  std::vector<void*> warm;
  for (int i = 0; i < 300; ++i) warm.push_back(KK_MALLOC(400));
  for (void* p : warm) KK_FREE(p);
  int64_t before = MemoryManager_GetBucketFreeBytes();
  std::thread worker([] {
    std::vector<void*> blocks(100);
    for (void*& p : blocks) p = KK_MALLOC(400);
    for (void* p : blocks) KK_FREE(p);
  });
  worker.join();
  EXPECT_GE(MemoryManager_GetBucketFreeBytes(), before);
}

}  // namespace
