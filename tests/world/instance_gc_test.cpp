// Instances and the collector across a shutdown or a game change: the
// hidden instances that run engine scripts (camera and layer scripts) are
// roots while held, left to the collector when let go, and the collection may come after the
// object table has been freed; the instances' prototype goes with the
// engine-wide objects and the next game makes a fresh one.
#include <gtest/gtest.h>

#include <functional>

#include "core/collector_env.h"
#include "instance_env.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/layer.h"

namespace {

struct Holder {
  const char* name;
  std::function<CInstance*()> make;
  std::function<void()> letGo;
};

class InstanceCollectorTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    Object_GameData() = ObjectGameData{};
  }
  void TearDown() override {
    Camera_Manager().Clear();
    Layer_DestroyScriptInstance();
    Object_FreeAll();
    CollectorTest::TearDown();
  }
};

TEST_F(InstanceCollectorTest, ALetGoScriptInstanceOutlivesTheObjectTableSafely) {
  const Holder holders[] = {
      {"camera",
       [] {
         Camera_Manager().StartRoom();
         return Camera_Manager().GetScriptInstance();
       },
       [] { Camera_Manager().EndRoom(); }},
      {"layer",
       [] {
         Layer_EnsureScriptInstance();
         return Layer_Globals().scriptInstance;
       },
       [] { Layer_DestroyScriptInstance(); }},
  };
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(LoadObjects({Obj("a")}));
    CInstance* hidden = h.make();
    ASSERT_NE(hidden, nullptr);
    ASSERT_EQ(hidden->objectRecord, Object_Get(Object_InternalIndex()));
    CWeakRef* watch = Watch(AsObject(hidden));
    // Held, it is a root: a full collection keeps it for its scripts.
    GC_CollectAll();
    ASSERT_TRUE(Alive(watch));
    h.letGo();
    // Not yet collected: it must already have forgotten its object.
    ASSERT_TRUE(Alive(watch));
    EXPECT_EQ(hidden->objectRecord, nullptr);
    Object_FreeAll();
    GC_CollectAll();
    EXPECT_FALSE(Alive(watch));
  }
}

// No object table: the instances are bound to no object.
TEST_F(InstanceCollectorTest, TheNextGameAfterAGameChangeMakesAFreshPrototype) {
  delete new CInstance(0, 0, 0, 0, false);
  // What the runner does between two games.
  GC_ReleaseGlobals();
  GC_CollectAll();
  ObjectContainer_Create();
  Object_GlobalObject() = NewStruct();
  auto* next = new CInstance(0, 0, 0, 0, false);
  ObjectContainer_Add(AsObject(next));
  ASSERT_NE(next->prototype, nullptr);
  EXPECT_STREQ(next->prototype->className, "[[Instance]]");
  CWeakRef* newPrototype = Watch(next->prototype);
  GC_CollectAll();
  EXPECT_TRUE(Alive(newPrototype));
}

}  // namespace
