// The hot paths' scratch storage: stack buffers that spill to the heap, and
// per-thread gather lists that nested walks never share.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/gc/gather_list.h"
#include "core/memory/small_buffer.h"

namespace {

KKObjectBase* Fake(uintptr_t n) {
  return reinterpret_cast<KKObjectBase*>(n * 16);
}

TEST(SmallBuffer, CopiesOwnedValuesOnBothSidesOfItsCapacity) {
  for (size_t size : {0u, 1u, 4u, 5u, 40u}) {
    SCOPED_TRACE(size);
    std::vector<std::string> source;
    for (size_t i = 0; i < size; ++i) source.emplace_back(32, static_cast<char>('a' + i % 26));
    SmallBuffer<std::string, 4> copies(source.data(), size);
    EXPECT_EQ(copies.OnHeap(), size > 4);
    ASSERT_EQ(copies.size(), size);
    for (size_t i = 0; i < size; ++i) {
      EXPECT_EQ(copies[i], source[i]);
      EXPECT_NE(copies[i].data(), source[i].data());  // a copy, not a view
    }
    SmallBuffer<int*, 4> pointers(size);
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(pointers[i], nullptr);
  }
}

TEST(GatherList, NestedLeasesHoldSeparateListsAndReturnThemEmpty) {
  std::vector<KKObjectBase*>* outerList = nullptr;
  {
    GatherList outer;
    outerList = &outer.items();
    outer.items() = {Fake(1), Fake(2)};
    {
      GatherList inner;
      EXPECT_NE(&inner.items(), outerList);
      EXPECT_TRUE(inner.items().empty());
      inner.items().push_back(Fake(3));
    }
    EXPECT_EQ(outer.items(), (std::vector<KKObjectBase*>{Fake(1), Fake(2)}));
  }
  GatherList again;  // the list given back last is reused, cleared
  EXPECT_EQ(&again.items(), outerList);
  EXPECT_TRUE(again.items().empty());
  std::vector<KKObjectBase*>* otherThreads = nullptr;
  std::thread([&] {
    GatherList elsewhere;
    otherThreads = &elsewhere.items();
    elsewhere.items().push_back(Fake(4));
  }).join();
  EXPECT_NE(otherThreads, outerList);
}

}  // namespace
