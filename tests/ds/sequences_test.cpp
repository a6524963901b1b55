#include <cmath>
#include <limits>
#include <vector>

#include "ds/collections/ds_list.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_stack.h"
#include "ds/collections/ds_values.h"
#include "ds/language/random.h"
#include "ds_env.h"

namespace {

using ListTest = DsTest;

void AddAll(CDS_List* list, std::initializer_list<RValue> values) {
  for (const RValue& v : values) list->Add(&v);
}

// The items as reals, undefined read as NaN.
std::vector<double> Reals(const CDS_List& list) {
  std::vector<double> out;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const RValue* v = list.GetItem(i);
    out.push_back(v->Kind() == VALUE_UNDEFINED ? std::nan("") : v->real);
  }
  return out;
}

TEST_F(ListTest, CapacityGrowsBySixteenThenByAnEighth) {
  CDS_List list;
  std::vector<int32_t> seen = {list.Capacity()};
  RValue one = Real(1);
  for (int i = 0; i < 182; ++i) {
    list.Add(&one);
    if (list.Capacity() != seen.back()) seen.push_back(list.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182}));
}

TEST_F(ListTest, InsertDeleteAndSetEdges) {
  CDS_List list;
  AddAll(&list, {Real(1), Real(2)});
  RValue nine = Real(9);
  list.Insert(2, &nine);   // at count: appends
  list.Insert(4, &nine);   // past count: nothing
  list.Insert(-1, &nine);  // nothing
  list.Delete(0);
  list.Delete(5);
  EXPECT_EQ(Reals(list), (std::vector<double>{2, 9}));

  CDS_List fresh;
  fresh.Set(5, &nine);
  EXPECT_EQ(Reals(fresh), (std::vector<double>{0, 0, 0, 0, 0, 9}));

  CDS_List cleared;
  for (int i = 0; i < 10; ++i) cleared.Add(&nine);
  cleared.Clear();
  RValue old = Real(-1);
  cleared.Set(5, &nine, &old);
  EXPECT_EQ(cleared.Size(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cleared.GetItem(i)->Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(old.Kind(), VALUE_UNDEFINED);  // what the slot held

  EXPECT_EQ(ErrorOf([&] { list.Set(-2, &nine); }), "DS_LIST index is negative (-2)\n");
  EXPECT_EQ(ErrorOf([&] { list.Replace(2, &nine); }),
            "ds_list_replace :: Trying to access an out-of-bounds index [| 2]");
  list.Replace(1, &old);
  EXPECT_EQ(list.GetItem(1)->Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(list.GetItem(2), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST_F(ListTest, HugeIndexIsRefusedWithoutTouchingMemory) {
  CDS_List list;
  RValue one = Real(1);
  list.Set(std::numeric_limits<int32_t>::max(), &one);
  EXPECT_EQ(list.Size(), 0);
}

TEST_F(ListTest, FindUsesTheStructurePrecision) {
  CDS_List list;
  AddAll(&list, {Str("a"), Real(0.500000001), Real(0.5)});
  RValue half = Real(0.5), missing = Real(3);
  EXPECT_EQ(list.Find(&half), 1);
  EXPECT_EQ(list.Find(&missing), -1);
}

TEST_F(ListTest, SortOrdersNumbersAndConvertibleTexts) {
  CDS_List list;
  AddAll(&list, {Real(3), Str("10"), Real(1)});
  list.Sort(true);
  EXPECT_EQ(list.GetItem(0)->real, 1);
  EXPECT_EQ(list.GetItem(1)->real, 3);
  EXPECT_STREQ(list.GetItem(2)->Text(), "10");
  list.Sort(false);
  EXPECT_STREQ(list.GetItem(0)->Text(), "10");
  EXPECT_EQ(list.GetItem(2)->real, 1);
}

// Answers that are no strict order (texts that are no numbers, undefined,
// NaN) leave every item in the list exactly once.
TEST_F(ListTest, SortKeepsEveryItemWhateverTheAnswers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (bool ascending : {true, false}) {
    CDS_List list;
    for (int i = 0; i < 300; ++i) {
      RValue v = i % 5 == 0 ? Str("x") : i % 5 == 1 ? Undefined() : i % 5 == 2 ? Real(nan) : Real(i);
      list.Add(&v);
    }
    list.Sort(ascending);
    int texts = 0, undefined = 0, nans = 0;
    double sum = 0;
    for (int32_t i = 0; i < list.Size(); ++i) {
      const RValue* v = list.GetItem(i);
      if (v->Kind() == VALUE_STRING) ++texts;
      if (v->Kind() == VALUE_UNDEFINED) ++undefined;
      if (v->Kind() == VALUE_REAL && std::isnan(v->real)) ++nans;
      if (v->Kind() == VALUE_REAL && !std::isnan(v->real)) sum += v->real;
    }
    EXPECT_EQ(list.Size(), 300);
    EXPECT_EQ(texts, 60);
    EXPECT_EQ(undefined, 60);
    EXPECT_EQ(nans, 60);
    double expected = 0;
    for (int i = 0; i < 300; ++i) expected += i % 5 >= 3 ? i : 0;
    EXPECT_EQ(sum, expected);
  }
}

TEST_F(ListTest, ShuffleDrawsTwicePerSwapAndKeepsTheItems) {
  CDS_List list;
  AddAll(&list, {Real(1), Real(2), Real(3), Real(4)});
  Random_SetSeed(1);
  list.Shuffle();
  RandomState after;
  Random_SaveState(&after);
  Random_SetSeed(1);
  for (int i = 0; i < 2 * 8 * 4; ++i) Random_Next32();
  RandomState expected;
  Random_SaveState(&expected);
  EXPECT_TRUE(std::equal(after.words, after.words + 16, expected.words));
  std::vector<double> items = Reals(list);
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(ListTest, AssignCopiesAndCopyOntoItselfChangesNothing) {
  CDS_List source, target;
  AddAll(&source, {Str("a"), Real(2)});
  AddAll(&target, {Real(7), Real(8), Real(9)});
  target.Assign(&source);
  EXPECT_EQ(target.Size(), 2);
  EXPECT_STREQ(target.GetItem(0)->Text(), "a");
  source.Assign(&source);
  EXPECT_EQ(source.Size(), 2);
  EXPECT_STREQ(source.GetItem(0)->Text(), "a");
  target.Assign(nullptr);
  EXPECT_EQ(target.Size(), 0);
}

TEST_F(ListTest, ClearDestroysListsMarkedAsNestedOnceEachEvenInACycle) {
  int32_t a = DsList_Create(), b = DsList_Create();
  RValue toB = Real(b), toA = Real(a);
  toB.kind |= DS_MARK_NESTED_LIST;
  toA.kind |= DS_MARK_NESTED_LIST;
  DsTable_Lists().At(a)->Add(&toB);
  DsTable_Lists().At(a)->Add(&toB);  // marked twice
  DsTable_Lists().At(b)->Add(&toA);  // and back
  DsList_Destroy(a);
  EXPECT_EQ(DsTable_Lists().At(a), nullptr);
  EXPECT_EQ(DsTable_Lists().At(b), nullptr);

  // Deleting a marked item only releases the value: the list lives on.
  int32_t holder = DsList_Create(), kept = DsList_Create();
  RValue toKept = Real(kept);
  toKept.kind |= DS_MARK_NESTED_LIST;
  DsTable_Lists().At(holder)->Add(&toKept);
  DsTable_Lists().At(holder)->Delete(0);
  DsList_Destroy(holder);
  EXPECT_NE(DsTable_Lists().At(kept), nullptr);
}

using StackQueueTest = DsTest;

TEST_F(StackQueueTest, StackPopsFromTheTopAndClearDropsCapacity) {
  CDS_Stack stack;
  for (double d : {1.0, 2.0, 3.0}) {
    RValue v = Real(d);
    stack.Push(&v);
  }
  EXPECT_EQ(stack.Top()->real, 3);
  RValue out;
  DsValues_TakeOut(stack.Pop(), &out);
  EXPECT_EQ(out.real, 3);
  EXPECT_EQ(stack.Size(), 2);
  stack.Clear();
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.Top(), nullptr);
  EXPECT_EQ(stack.Capacity(), 0);
}

TEST_F(StackQueueTest, QueueCompactsOnceMoreThanHalfIsSpent) {
  CDS_Queue queue;
  for (int i = 0; i < 30; ++i) {
    RValue v = Str(std::to_string(i).c_str());
    queue.Enqueue(&v);
  }
  RValue out;
  for (int i = 0; i < 17; ++i) {
    DsValues_TakeOut(queue.Dequeue(), &out);
    EXPECT_STREQ(out.Text(), std::to_string(i).c_str());  // the taken slot survives the compaction
  }
  EXPECT_EQ(queue.Front(), 0);
  EXPECT_EQ(queue.End(), 13);
  EXPECT_STREQ(queue.Head()->Text(), "17");
  EXPECT_STREQ(queue.Tail()->Text(), "29");
  CDS_Queue copy;
  copy.Assign(&queue);
  queue.Assign(&queue);
  EXPECT_EQ(queue.Size(), 13);
  EXPECT_STREQ(copy.Head()->Text(), "17");
  queue.Clear();
  EXPECT_EQ(queue.Dequeue(), nullptr);
  EXPECT_EQ(queue.Head(), nullptr);
  RValue v = Real(5);
  queue.Enqueue(&v);
  EXPECT_EQ(queue.Tail()->real, 5);
}

using PriorityTest = DsTest;

struct Pair {
  RValue value, priority;
};

void AddPairs(CDS_Priority* p, std::initializer_list<Pair> pairs) {
  for (const Pair& pair : pairs) p->Add(&pair.value, &pair.priority);
}

TEST_F(PriorityTest, MaxAndMinRules) {
  struct Case {
    std::initializer_list<Pair> pairs;
    const char* max;
    const char* min;
  };
  const Case cases[] = {
      {{{Str("a"), Real(2)}, {Str("b"), Real(5)}, {Str("c"), Real(5)}}, "b", "a"},
      // An incomparable priority never becomes the maximum but does become
      // the minimum, and a number after it takes the minimum back.
      {{{Str("a"), Real(1)}, {Str("u"), Undefined()}, {Str("c"), Real(3)}}, "c", "c"},
      {{{Str("u"), Undefined()}, {Str("a"), Real(1)}}, "u", "a"},
      {{{Str("a"), Real(1)}, {Str("u"), Undefined()}}, "a", "u"},
  };
  for (const Case& c : cases) {
    CDS_Priority p;
    AddPairs(&p, c.pairs);
    EXPECT_STREQ(p.FindMax()->Text(), c.max);
    EXPECT_STREQ(p.FindMin()->Text(), c.min);
  }
}

TEST_F(PriorityTest, DeletionMovesTheLastPairIntoThePlace) {
  CDS_Priority p;
  AddPairs(&p, {{Str("a"), Real(1)}, {Str("b"), Real(2)}, {Str("c"), Real(3)}});
  RValue out;
  p.DeleteMin(&out);
  EXPECT_STREQ(out.Text(), "a");
  EXPECT_STREQ(p.ValueAt(0)->Text(), "c");
  EXPECT_STREQ(p.ValueAt(1)->Text(), "b");
  RValue b = Str("b"), nine = Real(9), missing = Str("zz");
  p.ChangePriority(&b, &nine);
  EXPECT_EQ(p.FindPriority(&b)->real, 9);
  EXPECT_EQ(p.FindPriority(&missing), nullptr);
  p.DeleteValue(&b);
  p.DeleteValue(&missing);
  EXPECT_EQ(p.Size(), 1);
  p.Assign(&p);
  EXPECT_EQ(p.Size(), 1);

  CDS_Priority empty;
  out = Str("x");
  empty.DeleteMin(&out);
  EXPECT_EQ(out.Kind(), VALUE_REAL);
  EXPECT_EQ(out.real, 0);
  empty.DeleteMax(&out);
  EXPECT_EQ(out.real, 0);
  EXPECT_EQ(empty.FindMin(), nullptr);
}

}  // namespace
