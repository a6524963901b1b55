#include <string>
#include <vector>

#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds_env.h"

namespace {

using MapTest = DsTest;

// The keys in iteration order as texts (numbers without decimals).
std::vector<std::string> Keys(const CDS_Map& map) {
  std::vector<std::string> out;
  map.ForEach([&](DsMapEntry* e) {
    out.push_back(e->key.Kind() == VALUE_STRING ? e->key.Text()
                                                : std::to_string(static_cast<int>(e->key.real)));
    return true;
  });
  return out;
}

double ValueOf(const CDS_Map& map, const RValue& key) {
  DsMapEntry* e = map.Find(&key);
  return e ? e->value.real : -999;
}

TEST_F(MapTest, AddSetReplaceAndDelete) {
  CDS_Map map;
  RValue k = Str("k"), one = Real(1), two = Real(2), three = Real(3);
  EXPECT_TRUE(map.Add(&k, &one));
  EXPECT_FALSE(map.Add(&k, &two));
  EXPECT_EQ(ValueOf(map, k), 1);

  RValue old = Undefined();
  map.Set(&k, &two, &old);
  EXPECT_EQ(old.real, 1);
  EXPECT_EQ(ValueOf(map, k), 2);
  RValue fresh = Str("fresh"), got = Undefined();
  map.Set(&fresh, &three, &got);  // absent: out receives the new value
  EXPECT_EQ(got.real, 3);

  RValue missing = Str("missing");
  EXPECT_FALSE(map.Replace(&missing, &one));  // adds
  EXPECT_TRUE(map.Replace(&missing, &two));
  EXPECT_EQ(ValueOf(map, missing), 2);
  map.Delete(&missing);
  map.Delete(&missing);
  EXPECT_FALSE(map.Exists(&missing));
  EXPECT_EQ(map.Size(), 2);

  // An int32 key equal to a stored real key replaces the key as well.
  RValue realKey = Real(1), intKey = I32(1);
  map.Set(&realKey, &one, nullptr);
  map.Set(&intKey, &two, nullptr);
  EXPECT_EQ(map.Find(&realKey)->key.Kind(), VALUE_INT32);
  EXPECT_EQ(map.Size(), 3);

  // Undefined is a key (hash 0); null is not.
  RValue undefinedKey = Undefined(), nullKey = Null();
  map.Set(&undefinedKey, &one, nullptr);
  EXPECT_TRUE(map.Exists(&undefinedKey));
  EXPECT_EQ(ErrorOf([&] { map.Set(&nullKey, &one, nullptr); }), "Illegal key type for ds_map");
  EXPECT_EQ(map.Size(), 4);
}

TEST_F(MapTest, IterationFollowsBucketsThenInsertionAndFindsNeighbours) {
  // In a one-bucket map the order is the insertion order; re-adding a key
  // moves it to the end.
  CDS_Map map(1);
  for (const char* k : {"a", "b", "c"}) {
    RValue key = Str(k), v = Real(0);
    map.Add(&key, &v);
  }
  RValue a = Str("a"), b = Str("b"), c = Str("c"), zero = Real(0), absent = Str("zz");
  map.Delete(&a);
  map.Add(&a, &zero);
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(map.FindFirst()->key.Text(), std::string("b"));
  EXPECT_EQ(map.FindLast()->key.Text(), std::string("a"));
  EXPECT_EQ(map.FindNext(&b)->key.Text(), std::string("c"));
  EXPECT_EQ(map.FindNext(&a), nullptr);
  EXPECT_EQ(map.FindNext(&absent), nullptr);
  EXPECT_EQ(map.FindPrevious(&a)->key.Text(), std::string("c"));
  EXPECT_EQ(map.FindPrevious(&b), nullptr);

  // A copy keeps the target's bucket count and so orders the keys as a
  // map of that count would.
  CDS_Map narrow(1), wide, reference;
  for (int i = 0; i < 40; ++i) {
    RValue key = Real(i);
    narrow.Add(&key, &zero);
    reference.Add(&key, &zero);
  }
  wide.Assign(&narrow);
  EXPECT_EQ(wide.BucketCount(), 256);
  EXPECT_EQ(Keys(wide), Keys(reference));
  EXPECT_NE(Keys(wide), Keys(narrow));

  narrow.Assign(&narrow);  // the same map twice: nothing
  EXPECT_EQ(narrow.Size(), 40);
}

TEST_F(MapTest, BucketCountsAreKeptUpToTheCap) {
  const struct {
    int32_t requested, buckets;
  } cases[] = {{0, 256},
               {-5, 256},
               {1, 1},
               {3, 3},
               {256, 256},
               {257, 257},
               {CDS_Map::kMaxBuckets + 1, CDS_Map::kMaxBuckets},
               {0x7FFFFFFF, CDS_Map::kMaxBuckets}};
  for (const auto& c : cases) EXPECT_EQ(CDS_Map::BucketCountFor(c.requested), c.buckets) << c.requested;
}

RValue MarkedIndex(int32_t index, uint32_t mark) {
  RValue v = Real(index);
  v.kind |= mark;
  return v;
}

TEST_F(MapTest, OneDestroyFreesEachMarkedStructureOnceThroughChainsAndCycles) {
  // B marks A, A marks the list L and B again (a cycle), and B marks L a
  // second time.
  int32_t a = DsMap_Create(), b = DsMap_Create();
  int32_t l = DsList_Create();
  RValue k1 = Str("k1"), k2 = Str("k2"), k3 = Str("k3");
  RValue toA = MarkedIndex(a, DS_MARK_NESTED_MAP), toB = MarkedIndex(b, DS_MARK_NESTED_MAP);
  RValue toL = MarkedIndex(l, DS_MARK_NESTED_LIST);
  DsMap_Get(a)->Add(&k1, &toL);
  DsMap_Get(a)->Add(&k2, &toB);
  DsMap_Get(b)->Add(&k1, &toA);
  DsMap_Get(b)->Add(&k3, &toL);
  DsMap_Destroy(b);
  EXPECT_EQ(DsMap_Get(a), nullptr);
  EXPECT_EQ(DsMap_Get(b), nullptr);
  EXPECT_EQ(DsTable_Lists().At(l), nullptr);
  // The freed slots are taken again by new structures, lowest first.
  EXPECT_EQ(DsMap_Create(), a);
}

TEST_F(MapTest, DeleteAndReplaceOnlyReleaseWhileClearDestroys) {
  int32_t m = DsMap_Create();
  int32_t kept = DsList_Create(), replaced = DsList_Create(), cleared = DsList_Create();
  CDS_Map* map = DsMap_Get(m);
  RValue k = Str("k"), r = Str("r"), c = Str("c"), one = Real(1);
  RValue v1 = MarkedIndex(kept, DS_MARK_NESTED_LIST), v2 = MarkedIndex(replaced, DS_MARK_NESTED_LIST);
  RValue v3 = MarkedIndex(cleared, DS_MARK_NESTED_LIST);
  map->Add(&k, &v1);
  map->Add(&r, &v2);
  map->Add(&c, &v3);
  map->Delete(&k);
  map->Replace(&r, &one);
  EXPECT_NE(DsTable_Lists().At(kept), nullptr);
  EXPECT_NE(DsTable_Lists().At(replaced), nullptr);

  // Copies keep the marks; clearing the copy destroys what they mark.
  CDS_Map copy;
  copy.Assign(map);
  copy.Clear();
  EXPECT_EQ(DsTable_Lists().At(cleared), nullptr);
  EXPECT_EQ(copy.Size(), 0);
  map->Clear();  // its mark now leads to a free slot: skipped
  EXPECT_EQ(map->Size(), 0);

  // A list's clear destroys the maps its items mark.
  int32_t inner = DsMap_Create();
  CDS_List* list = DsTable_Lists().At(kept);
  RValue toInner = MarkedIndex(inner, DS_MARK_NESTED_MAP);
  list->Add(&toInner);
  list->Clear();
  EXPECT_EQ(DsMap_Get(inner), nullptr);
}

TEST_F(MapTest, FunctionsForOtherSubsystems) {
  int32_t m = DsMap_CreateWithValues(3, "id", 4.0, static_cast<const char*>(nullptr), "id", 5.0,
                                     static_cast<const char*>(nullptr), "url", 0.0, "http://x");
  CDS_Map* map = DsMap_Get(m);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 2);
  EXPECT_EQ(ValueOf(*map, Str("id")), 4);  // the first of duplicate keys stays
  EXPECT_STREQ(map->Find(&static_cast<const RValue&>(Str("url")))->value.Text(), "http://x");

  EXPECT_TRUE(DsMap_AddBool(m, "flag", true));
  EXPECT_TRUE(DsMap_AddReal(m, "id", 9));  // present: true, value kept
  EXPECT_EQ(ValueOf(*map, Str("id")), 4);
  EXPECT_EQ(map->Find(&static_cast<const RValue&>(Str("flag")))->value.Kind(), VALUE_BOOL);
  EXPECT_FALSE(DsMap_AddReal(m, nullptr, 1));
  EXPECT_FALSE(DsMap_AddReal(-1, "x", 1));
  EXPECT_FALSE(DsMap_AddBool(m + 100, "x", true));

  DsMap_DestroyIfExists(m);
  DsMap_DestroyIfExists(m);  // free: nothing
  DsMap_DestroyIfExists(1000);
  EXPECT_EQ(DsMap_Get(m), nullptr);
}

}  // namespace
