// Curves that have an id but no hold of the table (copies read back from a
// saved state): found by their id while something keeps them, collected
// like any object once nothing does, their id free again.
#include <gtest/gtest.h>

#include "core/collector_env.h"
#include "core/gc/keep_alive.h"
#include "sequence/anim_curve.h"

namespace {

class UnheldCurves : public CollectorTest {
 protected:
  void TearDown() override {
    AnimCurve_FreeAll();
    CollectorTest::TearDown();
  }
  bool UseThread() const override { return false; }
  static void Collect() {
    GC_CollectAll();
    GC_DrainDeferred();
  }
};

TEST_F(UnheldCurves, KeepTheirIdWhileHeldAndGiveItBackWhenCollected) {
  CAnimCurveManager& table = CAnimCurveManager::Get();
  const int32_t before = table.count;
  KKObjectBase* holder = NewStruct();
  ObjectContainer_Add(holder);
  CAnimCurve* own = table.CreateCurve();
  // A state loaded frame after frame: each copy replaces the one before.
  for (int load = 0; load < 4; ++load) {
    SCOPED_TRACE(load);
    CAnimCurve* copy = table.CreateUnheldCurve();
    holder->AddObject("c", copy, 0);
    Collect();
    EXPECT_EQ(table.GetCurveFromID(copy->id), copy);
    EXPECT_TRUE(AnimCurve_Exists(copy->id));
    EXPECT_EQ(table.count, before + 2);
  }
  const RValue none(0.0);
  KKObjectBase_AddValue(holder, "c", &none, RVALUE_FLAG_ALL_ATTRIBUTES);
  Collect();
  EXPECT_EQ(table.count, before + 1);
  EXPECT_TRUE(table.ContainsCurve(own));
  // Destroying an unheld curve takes its id and leaves it to its holders.
  CAnimCurve* copy = table.CreateUnheldCurve();
  holder->AddObject("c", copy, 0);
  table.DestroyCurve(copy);
  Collect();
  EXPECT_FALSE(table.ContainsCurve(copy));
  EXPECT_EQ(RValue_GetObject(KKObjectBase_FindVarRefByName(holder, "c")), copy);
  ObjectContainer_Remove(holder);
}

}  // namespace
