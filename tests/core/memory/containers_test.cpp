#include "core/memory/containers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/objects/id_table.h"
#include "core/values/text_buffer.h"

namespace {

TEST(List, UniqueAddDoublesAFullListEvenForAPresentPointer) {
  List<void*> list(32);
  int things[33];
  for (int i = 0; i < 32; ++i) EXPECT_EQ(list.Add(&things[i]), i);
  EXPECT_EQ(list.capacity, 32);
  EXPECT_EQ(list.Add(&things[5]), 5);
  EXPECT_EQ(list.capacity, 64);
  EXPECT_EQ(list.count, 32);
  EXPECT_EQ(list.Add(&things[32]), 32);
  List<int32_t> numbers;
  EXPECT_EQ(numbers.Add(7), 0);
  EXPECT_EQ(numbers.Add(7), 0);
  EXPECT_EQ(numbers.Add(8), 1);
}

TEST(cArray, OwningArrayFreeReleasesItsTextsAndStorage) {
  cOwningArrayFree<char*> texts;
  texts.SetLength(3);
  for (int i = 0; i < 3; ++i) texts[i] = MemoryManager_StrDup(("text" + std::to_string(i)).c_str());
  EXPECT_STREQ(texts[2], "text2");
  EXPECT_FALSE(texts.ReleaseElement(3));
  EXPECT_FALSE(texts.ReleaseElement(-1));
  texts.Clear();  // the sanitizer build proves the three texts were freed
  EXPECT_EQ(texts.count, 0);
  EXPECT_EQ(texts.items, nullptr);
  EXPECT_FALSE(texts.ReleaseElement(0));
}

struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};

TEST(cArray, OwningArrayDeleteDestroysElementsAndPlainArrayOnlyForgets) {
  Counted* kept = new Counted;
  {
    cArray<Counted*> plain;
    plain.SetLength(1);
    plain[0] = kept;
    cOwningArrayDelete<Counted> owning;
    owning.SetLength(2);
    owning[0] = new Counted;
    owning[1] = new Counted;
    EXPECT_EQ(Counted::alive, 3);
    owning.SetLength(1);  // cutting releases what falls off
    EXPECT_EQ(Counted::alive, 2);
  }
  EXPECT_EQ(Counted::alive, 1);
  delete kept;
}

TEST(NameArray, ReusesEmptySlotsThenGrowsByItsStep) {
  NameArray<const char*> names(2, 8);
  EXPECT_EQ(names.Add("a"), 0);
  EXPECT_EQ(names.Add("b"), 1);
  EXPECT_EQ(names.Add("c"), 2);
  EXPECT_EQ(names.capacity, 10);
  names.items[1] = nullptr;
  EXPECT_EQ(names.Add("d"), 1);
  NameArray<const char*> fixed(1, 0);
  EXPECT_EQ(fixed.Add("x"), 0);
  EXPECT_EQ(fixed.Add("y"), -1) << "a full array with no growth step refuses, never overruns";
}

TEST(CHash, FindsTheEarliestOfEqualKeysAndUnlinksCleanly) {
  CHash<int> table(8);
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(table.Insert(100003, &a)->value, &a) << "an empty bucket answers with the new element";
  EXPECT_EQ(table.Insert(100003, &b)->value, &a) << "else with the bucket's previous last";
  table.Insert(11, &c);  // same bucket (11 & 7 == 3)
  EXPECT_EQ(table.Find(100003), &a);
  int* removed = nullptr;
  EXPECT_TRUE(table.Remove(100003, &removed));
  EXPECT_EQ(removed, &a);
  EXPECT_EQ(table.Find(100003), &b);
  EXPECT_EQ(table.Find(11), &c);
  EXPECT_FALSE(table.Remove(42));
  std::string seen;
  table.ForEach(
      [&](int32_t key, int* value) { seen += std::to_string(key) + "=" + std::to_string(*value) + " "; });
  EXPECT_EQ(seen, "100003=2 11=3 ");
  EXPECT_EQ(table.count, 2);
}

TEST(TextBuffer, GrowsByHalfAndAppends) {
  TextBuffer buffer;
  std::string hundred(100, 'x');
  EXPECT_EQ(TextBuffer_Printf(&buffer, "%s", hundred.c_str()), 100);
  EXPECT_EQ(buffer.capacity, 151);
  EXPECT_EQ(TextBuffer_Printf(&buffer, "-%d", 42), 3);
  EXPECT_EQ(std::string(buffer.text), hundred + "-42");
  EXPECT_EQ(buffer.length, 103);
  std::string huge(5000, 'y');  // longer than one formatting: cut, never overrun
  EXPECT_EQ(TextBuffer_Printf(&buffer, "%s", huge.c_str()), 4095);
  EXPECT_EQ(buffer.length, 103 + 4095);
  EXPECT_EQ(std::strlen(buffer.text), 103u + 4095u);
  TextBuffer_Free(&buffer);
}

}  // namespace
