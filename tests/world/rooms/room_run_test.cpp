// The running room's instances (the dead-instance sweep, deferred
// destroys, records added at run time) and the room builtins.
#include <cstdlib>

#include "core/code/code.h"
#include "core/gc/collector.h"
#include "core/gc/collector_thread.h"
#include "core/gc/keep_alive.h"
#include "core/gc/weak_ref.h"
#include "core/objects/array.h"
#include "room_env.h"
#include "world/collision/collision_index.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/variables/global_variables.h"

namespace {

using datafile::RoomDef;

class RunningRoomTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    room_ = new CRoom();
    room_->Construct();
    Room_SetCurrent(room_);
    g_InstancesToFree = 0;
    g_InstancesDeferred = 0;
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    room_->Destroy();
    delete room_;
    g_InstancesToFree = 0;
    g_InstancesDeferred = 0;
    Runner_Globals().frameNumber = 0;
    RoomTest::TearDown();
  }

  CRoom* room_ = nullptr;
};

// More than 250 dead instances rebuild the collision tree once (which
// marks every deactivated instance as out of the tree); at 250 they are
// removed one by one.
TEST_F(RunningRoomTest, TheSweepRebuildsTheTreeBeyond250Dead) {
  for (int32_t dead : {250, 251}) {
    SCOPED_TRACE(dead);
    CInstance* survivor = room_->CreateInstance(0, 0, 0);
    CInstance* parked = room_->CreateInstance(0, 0, 0);
    parked->SetDeactivated(true);
    room_->UpdateActiveLists();
    for (int32_t k = 0; k < dead; ++k) {
      room_->CreateInstance(0, 0, 0)->instanceFlags |= INSTANCE_DELETED;
      ++g_InstancesToFree;
    }
    parked->SetFlag(INSTANCE_IN_TREE, true);
    room_->RemoveDeadInstances(false);
    EXPECT_EQ(room_->active.count, 1);
    EXPECT_EQ(room_->active.head, survivor);
    EXPECT_EQ(g_InstancesToFree, 0);
    EXPECT_EQ(parked->Has(INSTANCE_IN_TREE), dead <= 250);
    parked->SetFlag(INSTANCE_IN_TREE, false);
    room_->FreeActiveInstances();
    room_->FreeDeactivatedInstances();
  }
}

// With the collector on (in a child process: it stays on for good), the
// room keeps its instances in the keep-alive container, so a young
// collection leaves them alive, and a deleted instance leaves it.
TEST_F(RunningRoomTest, CollectedInstancesLiveWhileTheRoomHoldsThem) {
  EXPECT_EXIT(
      {
        GC_Init();
        GC_SetEnabled(true);
        GC_SetMultithreaded(false);
        CInstance* i = room_->CreateInstance(0, 0, 0);
        CWeakRef* weak = WeakRef_Create(AsObject(i));
        ObjectContainer_Add(weak);
        GC_Collect(0);
        GC_WaitForThread();
        GC_DrainDeferred();
        const bool kept = weak->target != nullptr && ObjectContainer_Contains(AsObject(i));
        room_->DeleteInstance(i, true);
        const bool released = !ObjectContainer_Contains(AsObject(i)) && room_->active.count == 0;
        std::_Exit(kept && released ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RunningRoomTest, DeferredDestroysWaitForTheirFrameToPass) {
  CInstance* i = room_->CreateInstance(0, 0, 0);
  const int32_t id = i->id;
  i->instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  i->deferredDestroyFrame = 10;
  g_InstancesDeferred = 1;
  Runner_Globals().frameNumber = 9;  // limit 10
  room_->RemoveDeadInstances(true);
  EXPECT_EQ(Instance_Find(id), i);
  Runner_Globals().frameNumber = 10;  // limit 11
  room_->RemoveDeadInstances(true);
  EXPECT_EQ(Instance_Find(id), nullptr);
  EXPECT_EQ(g_InstancesDeferred, 0);
  EXPECT_EQ(CleanedUp(), std::vector<int32_t>{id});
}

// Records added at run time take counter + 1 and run no code; the records
// read from the data stay where they are in the image.
TEST_F(RunningRoomTest, InstanceRecordsAddedAtRunTime) {
  RoomDef r;
  r.name = "rm";
  r.instances = {{}};
  r.instances[0].creation_code = 1;
  ASSERT_TRUE(Load({r}));
  CRoom* t = Room_Get(0);
  const uint8_t* dataRecord = t->instanceList->records[0];
  Instance_IdCounter() = 100500;
  RValue first = CallBuiltin("room_instance_add", {RValue(0), RValue(16.7), RValue(8.0), RValue(0)});
  RValue second = CallBuiltin("room_instance_add", {RValue(0), RValue(0), RValue(0), RValue(0)});
  EXPECT_EQ(first.i32, 100501);
  EXPECT_EQ(second.i32, 100502);
  ASSERT_EQ(t->instanceList->count, 3);
  EXPECT_EQ(t->instanceList->records[0], dataRecord);
  EXPECT_TRUE(IsInGameData(dataRecord));
  EXPECT_FALSE(IsInGameData(t->instanceList));
  // Started, the added instance runs no code while the data record's
  // instance keeps its own.
  Room_SetCurrent(nullptr);
  ASSERT_NE(Room_StartRunning(0), nullptr);
  CInstance* added = Instance_Find(100501);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->x, 16);
  EXPECT_EQ(added->creationCode, nullptr);
  EXPECT_EQ(added->preCreateCode, nullptr);
  Room_EndRunning();
  Room_SetCurrent(room_);
  CallBuiltin("room_instance_clear", {RValue(0)});
  EXPECT_EQ(t->instanceList, nullptr);
}

TEST_F(RunningRoomTest, RoomBuiltinsCheckTheirRoom) {
  RoomDef r;
  r.name = "rm_a";
  r.views = {{}};
  ASSERT_TRUE(Load({r, std::nullopt}));
  EXPECT_EQ(CallBuiltin("room_exists", {RValue(9)}).real, 0);
  EXPECT_STREQ(CallBuiltin("room_get_name", {RValue(9)}).Text(), "<undefined>");
  EXPECT_STREQ(CallBuiltin("room_get_name", {RValue(0)}).Text(), "rm_a");
  EXPECT_EQ(ErrorOf([] {
              CallBuiltin("room_set_width", {RValue(9), RValue(10)});
            }),
            "room_set_width argument 1 invalid reference to (room)");
  // An empty slot: no error, nothing done, no room added.
  EXPECT_EQ(CallBuiltin("room_duplicate", {RValue(1)}).real, -1);
  EXPECT_EQ(Room_Count(), 2);
  CallBuiltin("room_set_width", {RValue(1), RValue(10)});

  CallBuiltin("room_set_viewport",
              {RValue(0), RValue(0), RValue(true), RValue(1), RValue(2), RValue(3), RValue(4)});
  RValue port = CallBuiltin("room_get_viewport", {RValue(0), RValue(0)});
  std::vector<double> values;
  for (int32_t k = 0; k < 5; ++k) values.push_back(RValue_ArrayElement(&port, k)->real);
  EXPECT_EQ(values, (std::vector<double>{1, 1, 2, 3, 4}));
  RValue none = CallBuiltin("room_get_viewport", {RValue(0), RValue(-1)});
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(RValue_ArrayElement(&none, k)->real, 0);
  EXPECT_EQ(CallBuiltin("room_get_camera", {RValue(0), RValue(8)}).real, -1);

  // Setters change the template only.
  Room_SetCurrent(nullptr);
  CRoom* running = Room_StartRunning(0);
  CallBuiltin("room_set_width", {RValue(0), RValue(999)});
  CallBuiltin("room_set_caption", {RValue(0), RValue("Hall")});
  EXPECT_EQ(Room_Get(0)->settings.width, 999);
  EXPECT_STREQ(Room_Get(0)->settings.caption, "Hall");
  EXPECT_NE(running->settings.width, 999);
  Room_EndRunning();
  Room_SetCurrent(room_);

  const int32_t copy = static_cast<int32_t>(CallBuiltin("room_duplicate", {RValue(0)}).real);
  EXPECT_EQ(copy, 2);
  EXPECT_EQ(Room_Get(copy)->settings.width, 999);
  EXPECT_STREQ(Room_GetName(copy), "__newroom2");
  // A record added to a room made at run time goes with the room.
  CallBuiltin("room_instance_add", {RValue(copy), RValue(1), RValue(2), RValue(0)});
  EXPECT_EQ(Room_Get(copy)->instanceList->count, 1);
  EXPECT_EQ(ErrorOf([] { CallBuiltin("room_assign", {RValue(1), RValue(0)}); }), "Error assigning a room.");
  CallBuiltin("room_assign", {RValue(copy), RValue(0)});
  EXPECT_STREQ(Room_GetName(copy), "__newroom2");
}

}  // namespace
