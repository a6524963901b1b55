// The change stamps: construction and MarkDirty move the counter, IsDirty
// compares strictly, and a parent's update takes its child's newer stamp at
// most once per move of the counter.
#include "sequence/sequence_base.h"

#include <gtest/gtest.h>

#include "core/gc/gc_roots.h"

namespace {

// A parent of one child that counts its updates.
class Parent : public CSequenceBaseClass {
 public:
  void UpdateDirtyState() override {
    ++updates;
    TakeNewerStamp(child, changeStamp);
  }
  CSequenceBaseClass* child = nullptr;
  int updates = 0;
};

TEST(SequenceStamps, ConstructionTakesTheCounterAsBothStampsAndMovesIt) {
  const int32_t before = SequenceChangeCounter();
  auto* a = new CSequenceBaseClass();
  auto* b = new CSequenceBaseClass();
  EXPECT_EQ(a->changeStamp, before);
  EXPECT_EQ(a->checkedStamp, before);
  EXPECT_EQ(b->changeStamp, a->changeStamp + 1);
  EXPECT_EQ(SequenceChangeCounter(), before + 2);
  EXPECT_EQ(a->objectKind, 0);
  delete a;
  delete b;
}

TEST(SequenceStamps, IsDirtyIsStrictlyAfterTheStamp) {
  auto* a = new CSequenceBaseClass();
  EXPECT_FALSE(a->IsDirty(a->changeStamp));
  EXPECT_TRUE(a->IsDirty(a->changeStamp - 1));
  const int32_t old = a->changeStamp;
  a->MarkDirty();
  EXPECT_EQ(a->changeStamp, SequenceChangeCounter() - 1);
  EXPECT_TRUE(a->IsDirty(old));
  delete a;
}

TEST(SequenceStamps, AChildsChangeReachesItsParentOncePerCounterMove) {
  auto* parent = new Parent();
  auto* child = new CSequenceBaseClass();
  parent->child = child;
  const int32_t old = parent->changeStamp;
  parent->IsDirty(old);
  const int updates = parent->updates;
  child->MarkDirty();
  EXPECT_TRUE(parent->IsDirty(old));
  EXPECT_EQ(parent->changeStamp, child->changeStamp);
  EXPECT_EQ(parent->updates, updates + 1);
  // The counter has not moved: no second walk.
  EXPECT_TRUE(parent->IsDirty(old));
  EXPECT_EQ(parent->updates, updates + 1);
  delete child;
  delete parent;
}

TEST(SequenceStamps, TheCollectorSlotIsTakenAndGivenBack) {
  const int32_t registered = GC_RegisteredCount();
  auto* a = new CSequenceBaseClass();
  EXPECT_GE(a->registrySlot, 0);
  EXPECT_EQ(GC_RegisteredCount(), registered + 1);
  delete a;
  EXPECT_EQ(GC_RegisteredCount(), registered);
}

}  // namespace
