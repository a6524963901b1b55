// The hidden instances that run engine scripts (camera and layer scripts)
// are left to the collector when let go; the collection may come after the
// object table has been freed, as at shutdown, so they must no longer point
// at their object.
#include <gtest/gtest.h>

#include <functional>

#include "core/collector_env.h"
#include "instance_env.h"
#include "room/camera_manager.h"
#include "room/layer.h"

namespace {

struct Holder {
  const char* name;
  std::function<CInstance*()> make;
  std::function<void()> letGo;
};

class HiddenInstanceTest : public CollectorTest {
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

TEST_F(HiddenInstanceTest, ALetGoScriptInstanceOutlivesTheObjectTableSafely) {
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
    h.letGo();
    // Not yet collected: it must already have forgotten its object.
    ASSERT_TRUE(Alive(watch));
    EXPECT_EQ(hidden->objectRecord, nullptr);
    Object_FreeAll();
    GC_CollectAll();
    EXPECT_FALSE(Alive(watch));
  }
}

}  // namespace
