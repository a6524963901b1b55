#include "core/values/hash.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(MurmurHash3, KnownValues) {
  struct Case {
    const char* text;
    uint32_t seed, hash;
  } cases[] = {
      {"", 0, 0},
      {"", 1, 0x514E28B7},
      {"hello", 0, 0x248BFA47},
      {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723},
      {"abc", 0, 0xB3DD93FA},  // a three-byte tail
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MurmurHash3_x86_32(c.text, std::strlen(c.text), c.seed), c.hash) << '"' << c.text << '"';
  }
}

std::vector<int32_t> SlotKeys(IntHashMap& map) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < map.capacity; ++i)
    keys.push_back(map.elements[i].hash == 0 ? -1 : map.elements[i].key);
  return keys;
}

// Where each key lands is visible to scripts (member order), so the layout
// is checked slot by slot against the probing rules worked out by hand.
TEST(IntHashMap, LaysEntriesOutByRobinHoodProbing) {
  IntHashMap map(8);
  for (int32_t key : {5, 3, 17, 42, 0, 1, 2, 9, 1000, 77}) map.Insert(key, key * 10);
  EXPECT_EQ(map.capacity, 16);
  EXPECT_EQ(SlotKeys(map),
            (std::vector<int32_t>{-1, 0, 17, 1, 2, 3, 5, -1, -1, 1000, 9, 42, -1, -1, 77, -1}));
  EXPECT_EQ(*map.FindValue(1000), 10000);
}

TEST(IntHashMap, GrowsOnTheInsertionMadePastTheLoadLimit) {
  IntHashMap map(128);
  EXPECT_EQ(map.growThreshold, 76);
  for (int32_t i = 0; i < 77; ++i) map.Insert(i * 7, i);
  EXPECT_EQ(map.capacity, 128) << "reaching 77 entries does not grow";
  map.Insert(-5, -5);
  EXPECT_EQ(map.capacity, 256);
  EXPECT_EQ(map.growThreshold, 153);
  for (int32_t i = 0; i < 77; ++i) ASSERT_EQ(*map.FindValue(i * 7), i);
  EXPECT_EQ(map.count, 78);
}

TEST(IntHashMap, ReplacingAKeyReleasesTheOldEntryOnce) {
  static std::vector<std::pair<int32_t, int32_t>> released;
  released.clear();
  IntHashMap map(8);
  map.release = [](int32_t key, int32_t* value) { released.emplace_back(key, *value); };
  map.Insert(4, 40);
  map.Insert(12, 120);
  map.Insert(4, 41);
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(*map.FindValue(4), 41);
  EXPECT_EQ(released, (std::vector<std::pair<int32_t, int32_t>>{{4, 40}}));
  EXPECT_TRUE(map.Remove(12));
  EXPECT_FALSE(map.Remove(12));
  EXPECT_EQ(released.back(), (std::pair<int32_t, int32_t>{12, 120}));
}

// A key whose hash masks to 0 would look like an empty slot; it is stored
// under 1, which key 0 also hashes to, so lookups must compare keys.
TEST(IntHashMap, KeyHashingToZeroIsStillFound) {
  const int32_t zeroHashKey = 1903481007;
  ASSERT_EQ(Hash_Int32(zeroHashKey) & 0x7FFFFFFF, 0u);
  ASSERT_EQ(Hash_Int32(0) & 0x7FFFFFFF, 1u);
  IntHashMap map(8);
  map.Insert(zeroHashKey, 1);
  map.Insert(0, 2);
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(*map.FindValue(zeroHashKey), 1);
  EXPECT_EQ(*map.FindValue(0), 2);
  EXPECT_TRUE(map.Remove(zeroHashKey));
  EXPECT_EQ(map.FindValue(zeroHashKey), nullptr);
  EXPECT_EQ(*map.FindValue(0), 2);
}

// Keys sharing one home slot, removed from the middle of their run: the
// keys displaced past the hole shift back and stay findable.
TEST(IntHashMap, RemovalShiftsDisplacedKeysBack) {
  IntHashMap map(64);
  std::vector<int32_t> run;
  for (int32_t key = 0; run.size() < 6; ++key) {
    if ((IntHashMap::StoredHash(key) & 63) == 10) run.push_back(key);
  }
  for (int32_t key : run) map.Insert(key, key);
  map.Remove(run[2]);
  for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(map.FindIndex(run[i]) >= 0, i != 2) << i;
  for (int32_t s = 10; s < 15; ++s) EXPECT_NE(map.elements[s].hash, 0u) << "no hole left in the run";
  EXPECT_EQ(map.elements[15].hash, 0u);
  int32_t absentInRun = run.back() + 1;
  while ((IntHashMap::StoredHash(absentInRun) & 63) != 10) ++absentInRun;
  EXPECT_EQ(map.FindIndex(absentInRun), -1);
}

TEST(IntHashMap, AgreesWithAReferenceMapOverRandomWork) {
  std::mt19937 random(7);
  IntHashMap map(8);
  std::map<int32_t, int32_t> reference;
  for (int step = 0; step < 20000; ++step) {
    int32_t key = static_cast<int32_t>(random() % 500) - 100;
    if (random() % 3 == 0) {
      EXPECT_EQ(map.Remove(key), reference.erase(key) == 1);
    } else {
      map.Insert(key, step);
      reference[key] = step;
    }
  }
  EXPECT_EQ(map.count, static_cast<int32_t>(reference.size()));
  for (auto [key, value] : reference) ASSERT_EQ(*map.FindValue(key), value) << key;
  for (int32_t key = -100; key < 400; ++key) ASSERT_EQ(map.FindIndex(key) >= 0, reference.count(key) == 1);
}

TEST(NameHashMap, KeysByTextWithoutCopying) {
  NameHashMap map(8);
  std::string a = "image_index", b = "x", c = "image_index";
  map.Insert(a.c_str(), 1);
  map.Insert(b.c_str(), 2);
  EXPECT_EQ(*map.FindValue("image_index"), 1);
  EXPECT_EQ(*map.FindValue("x"), 2);
  EXPECT_EQ(map.FindValue("y"), nullptr);
  map.Insert(c.c_str(), 3);  // same text, another pointer: replaces
  EXPECT_EQ(map.count, 2);
  EXPECT_EQ(map.Find("image_index")->key, c.c_str());
}

}  // namespace
