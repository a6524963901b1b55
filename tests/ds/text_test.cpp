#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/values/value_compare.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"
#include "ds_env.h"

namespace {

using TextTest = DsTest;

template <typename T>
std::string Write(const T& ds) {
  char* text = nullptr;
  ds.WriteText(&text);
  std::string out = text ? text : "";
  KK_FREE(text);
  return out;
}

// Little-endian hex of the fields, as the writers produce them.
std::string I32Hex(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24);
  return buf;
}
std::string RealHex(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return I32Hex(static_cast<uint32_t>(bits)) + I32Hex(static_cast<uint32_t>(bits >> 32));
}

TEST_F(TextTest, WritersGiveTheExactTexts) {
  CDS_List empty;
  EXPECT_EQ(Write(empty), "2F01000000000000");
  CDS_Stack stack;
  RValue one = Real(1);
  stack.Push(&one);
  EXPECT_EQ(Write(stack), "670000000100000000000000000000000000F03F");

  // A grid is written column by column.
  CDS_Grid grid(2, 3);
  for (int x = 0; x < 2; ++x) {
    for (int y = 0; y < 3; ++y) {
      RValue v = Real(x * 10 + y);
      grid.Set(x, y, &v);
    }
  }
  std::string cells;
  for (double v : {0, 1, 2, 10, 11, 12}) cells += I32Hex(0) + RealHex(v);
  EXPECT_EQ(Write(grid), I32Hex(603) + I32Hex(2) + I32Hex(3) + cells);
}

TEST_F(TextTest, EveryKindReadsBackWhatItWrote) {
  RValue a = Str("text"), b = I64(-5), c = I32(7), d = Bool(true), e = Undefined(), arr = NewArray(2);
  RValue_SetString(&arr.array->items[1], "inside");
  CDS_List list;
  for (const RValue* v : {&a, &b, &c, &d, &e, &arr}) list.Add(v);
  CDS_List back;
  ASSERT_TRUE(back.ReadText(Write(list).c_str(), false));
  EXPECT_EQ(Write(back), Write(list));
  EXPECT_EQ(back.GetItem(1)->Kind(), VALUE_INT64);
  EXPECT_STREQ(back.GetItem(5)->array->items[1].Text(), "inside");

  CDS_Queue queue;
  for (const RValue* v : {&a, &b, &c}) queue.Enqueue(v);
  RValue out = Undefined();
  RValue_CopyAssign(&out, queue.Dequeue());
  CDS_Queue queueBack;
  ASSERT_TRUE(queueBack.ReadText(Write(queue).c_str(), false));
  EXPECT_EQ(Write(queueBack), Write(queue));
  EXPECT_EQ(queueBack.Size(), 2);

  CDS_Priority priority;
  priority.Add(&a, &c);
  priority.Add(&b, &d);
  CDS_Priority priorityBack;
  ASSERT_TRUE(priorityBack.ReadText(Write(priority).c_str(), false));
  EXPECT_EQ(Write(priorityBack), Write(priority));

  CDS_Map map;
  map.Add(&a, &arr);
  map.Add(&c, &b);
  CDS_Map mapBack;
  ASSERT_TRUE(mapBack.ReadText(Write(map).c_str(), false));
  EXPECT_EQ(Write(mapBack), Write(map));
}

TEST_F(TextTest, UnsupportedKindsAndMarksAreNotWritten) {
  // A struct writes kind 6 alone and comes back undefined; the items after
  // it stay in step.
  CDS_List list;
  RValue s;
  RValue_SetObject(&s, NewStruct());
  RValue after = Str("after");
  list.Add(&s);
  list.Add(&after);
  std::string text = Write(list);
  EXPECT_EQ(text.substr(16, 8), I32Hex(6));
  CDS_List back;
  ASSERT_TRUE(back.ReadText(text.c_str(), false));
  EXPECT_EQ(back.GetItem(0)->Kind(), VALUE_UNDEFINED);
  EXPECT_STREQ(back.GetItem(1)->Text(), "after");

  // A marked list index is written as the plain number.
  int32_t inner = DsList_Create();
  CDS_Map map;
  RValue key = Str("l"), marked = Real(inner);
  marked.kind |= DS_MARK_NESTED_LIST;
  map.Add(&key, &marked);
  CDS_Map mapBack;
  ASSERT_TRUE(mapBack.ReadText(Write(map).c_str(), false));
  const RValue& v = mapBack.Find(&key)->value;
  EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(v.real, inner);
}

TEST_F(TextTest, OlderGenerationsAndTheLegacyLayout) {
  // Version 301: an array record is a row count, then each row's count and
  // records: an array of arrays.
  std::string v301 = I32Hex(301) + I32Hex(1) + I32Hex(2) + I32Hex(2) + I32Hex(1) + I32Hex(0) + RealHex(4) +
                     I32Hex(1) + I32Hex(1) + I32Hex(2) + "6869";
  CDS_List list;
  ASSERT_TRUE(list.ReadText(v301.c_str(), false));
  const RValue* rows = list.GetItem(0);
  ASSERT_EQ(rows->Kind(), VALUE_ARRAY);
  ASSERT_EQ(rows->array->length, 2);
  EXPECT_EQ(rows->array->items[0].array->items[0].real, 4);
  EXPECT_STREQ(rows->array->items[1].array->items[0].Text(), "hi");

  // Version 302: a = 1 gives a flat array.
  std::string v302 = I32Hex(302) + I32Hex(1) + I32Hex(2) + I32Hex(1) + I32Hex(1) + I32Hex(0) + RealHex(9);
  ASSERT_TRUE(list.ReadText(v302.c_str(), false));
  EXPECT_EQ(list.GetItem(0)->array->items[0].real, 9);

  // Legacy: kind, double, string, whatever the version.
  std::string legacy = I32Hex(303) + I32Hex(1) + I32Hex(0) + RealHex(3) + I32Hex(2) + "6F6B";
  ASSERT_TRUE(list.ReadText(legacy.c_str(), true));
  EXPECT_STREQ(list.GetItem(0)->Text(), "ok");
}

TEST_F(TextTest, OldColonMapText) {
  const struct {
    const char* text;
    RValue key, value;
  } cases[] = {
      {"0:3FF0000000000000:4000000000000000", Real(1), Real(2)},
      {"3:6B6579:76616C", Str("key"), Str("val")},
      {"1:6B:4", Str("k"), Real(2)},  // missing low bytes are 0
  };
  for (const auto& c : cases) {
    CDS_Map map;
    ASSERT_TRUE(map.ReadText(c.text, false)) << c.text;
    ASSERT_EQ(map.Size(), 1) << c.text;
    DsMapEntry* e = map.FindFirst();
    EXPECT_EQ(RValue_Compare(&e->key, &c.key, 0, false), 0) << c.text;
    EXPECT_EQ(RValue_Compare(&e->value, &c.value, 0, false), 0) << c.text;
  }
  CDS_Map two;
  ASSERT_TRUE(two.ReadText("2:3FF0000000000000:6F6E65,2:4000000000000000:74776F", false));
  EXPECT_EQ(two.Size(), 2);
}

// Damaged texts: the reader refuses them (a map is emptied first, as every
// map read does) and reads nothing beyond the text; a text cut short reads
// what it lacks as zeros, up to a bound.
TEST_F(TextTest, DamagedTextsLeaveTheStructureAsItWas) {
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += I32Hex(2) + I32Hex(1);
  const struct {
    const char* name;
    std::string text;
  } lists[] = {
      {"a map's version", I32Hex(403) + I32Hex(0)},
      {"version 304", I32Hex(304) + I32Hex(0)},
      {"negative count", I32Hex(303) + I32Hex(0xFFFFFFFF)},
      {"count of two billion", I32Hex(303) + I32Hex(0x7FFFFFFF) + I32Hex(0) + RealHex(1)},
      {"array longer than its bytes", I32Hex(303) + I32Hex(1) + I32Hex(2) + I32Hex(0x7FFFFFFF)},
      {"arrays 10,000 deep", I32Hex(303) + I32Hex(1) + nested},
      {"rows beyond the bound", I32Hex(301) + I32Hex(1) + I32Hex(2) + I32Hex(0x7FFFFFFF)},
      {"not hex", "hello"},
  };
  RValue keep = Str("keep");
  for (const auto& c : lists) {
    CDS_List list;
    list.Add(&keep);
    EXPECT_FALSE(list.ReadText(c.text.c_str(), false)) << c.name;
    ASSERT_EQ(list.Size(), 1) << c.name;
    EXPECT_STREQ(list.GetItem(0)->Text(), "keep") << c.name;
  }

  const struct {
    const char* name;
    std::string text;
  } queues[] = {
      {"front past end", I32Hex(203) + I32Hex(1) + I32Hex(2) + I32Hex(2) + I32Hex(5) + I32Hex(5)},
      {"end past capacity", I32Hex(203) + I32Hex(3) + I32Hex(0) + I32Hex(2) + I32Hex(5) + I32Hex(5)},
      {"negative front", I32Hex(203) + I32Hex(1) + I32Hex(0xFFFFFFFF) + I32Hex(2) + I32Hex(5) + I32Hex(5)},
  };
  for (const auto& c : queues) {
    CDS_Queue queue;
    queue.Enqueue(&keep);
    EXPECT_FALSE(queue.ReadText(c.text.c_str(), false)) << c.name;
    EXPECT_EQ(queue.Size(), 1) << c.name;
  }

  CDS_Grid grid(1, 1);
  EXPECT_FALSE(grid.ReadText((I32Hex(603) + I32Hex(60000) + I32Hex(60000)).c_str(), false));
  EXPECT_EQ(grid.Width(), 1);

  CDS_Map map;
  map.Add(&keep, &keep);
  EXPECT_FALSE(map.ReadText((I32Hex(303) + I32Hex(0)).c_str(), false));
  EXPECT_EQ(map.Size(), 0);

  // A text cut short inside its records: the missing ones read as 0.
  CDS_List cut;
  ASSERT_TRUE(cut.ReadText((I32Hex(303) + I32Hex(3) + I32Hex(1) + I32Hex(1) + "41").c_str(), false));
  ASSERT_EQ(cut.Size(), 3);
  EXPECT_STREQ(cut.GetItem(0)->Text(), "A");
  EXPECT_EQ(cut.GetItem(2)->real, 0);
  // A count beyond what the bytes could hold, within the bound, likewise.
  CDS_List longer;
  ASSERT_TRUE(longer.ReadText((I32Hex(303) + I32Hex(1000) + I32Hex(0) + RealHex(1)).c_str(), false));
  ASSERT_EQ(longer.Size(), 1000);
  EXPECT_EQ(longer.GetItem(0)->real, 1.0);
  EXPECT_EQ(longer.GetItem(999)->Kind(), VALUE_REAL);
  EXPECT_EQ(longer.GetItem(999)->real, 0.0);
  // Hex that stops inside the count: what is there counts.
  ASSERT_TRUE(longer.ReadText("2F01000001", false));
  ASSERT_EQ(longer.Size(), 1);
  EXPECT_EQ(longer.GetItem(0)->real, 0.0);

  // Kinds above 15, a pointer and a truncated record read as far as they go.
  CDS_List list;
  std::string odd =
      I32Hex(303) + I32Hex(3) + I32Hex(99) + I32Hex(3) + "EFBEADDE00000000" + I32Hex(0) + "0000";
  ASSERT_TRUE(list.ReadText(odd.c_str(), false));
  EXPECT_EQ(list.GetItem(0)->Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(list.GetItem(1)->Kind(), VALUE_PTR);
  EXPECT_EQ(list.GetItem(1)->ptr, nullptr);  // never an address from the text
  EXPECT_EQ(list.GetItem(2)->real, 0);
}

}  // namespace
