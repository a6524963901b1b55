// Instance deactivation and activation through the snapshots and the
// pending list, and the creation struct's variables.
#include "world/activation.h"

#include "core/code/variable_names.h"
#include "core/objects/method_value.h"
#include "event_env.h"
#include "world/events/event_stages.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"

namespace {

using datafile::ObjectDef;

class Activation : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    ObjectDef a = Obj("a"), b = Obj("b", 0);
    AddEvent(a, EV_STEP, 0, 1);
    Load({a, b});
  }
};

TEST_F(Activation, DeactivateAllNotMeThenActivateAllAcrossTheStage) {
  CInstance* me = room_->Add(0);
  CInstance* x = room_->Add(0);
  CInstance* y = room_->Add(1);
  Call("instance_deactivate_all", {RValue(true)}, me);
  EXPECT_FALSE(me->Has(INSTANCE_DEACTIVATED));
  EXPECT_TRUE(x->Has(INSTANCE_DEACTIVATED) && y->Has(INSTANCE_DEACTIVATED));
  // Still in the active list until the stage ends; loops skip them already.
  EXPECT_EQ(room_->Active().size(), 3u);
  Run_StepEvents(EV_STEP_NORMAL);
  EXPECT_EQ(IdsOf(EV_STEP, 0), std::vector<int32_t>{me->id});
  EXPECT_EQ(Call("instance_number", {RValue(0)}).real, 1);
  Run_ProcessPendingChanges();
  EXPECT_EQ(room_->Deactivated(), (std::vector<CInstance*>{x, y}));
  // Deactivated earlier in the same step, and in earlier steps: all come back.
  Call("instance_deactivate_object", {RValue(me->id)}, me);
  Call("instance_activate_all", {});
  EXPECT_FALSE(me->Has(INSTANCE_DEACTIVATED) || x->Has(INSTANCE_DEACTIVATED) || y->Has(INSTANCE_DEACTIVATED));
  Run_ProcessPendingChanges();
  EXPECT_EQ(room_->Active().size(), 3u);
  EXPECT_TRUE(room_->Deactivated().empty());
}

TEST_F(Activation, ActivateObjectReachesChildObjectsAndSingleIds) {
  CInstance* parent = room_->Add(0);
  CInstance* child = room_->Add(1);
  Call("instance_deactivate_object", {RValue(0)});
  Run_ProcessPendingChanges();
  Call("instance_activate_object", {RValue(0)});
  EXPECT_FALSE(parent->Has(INSTANCE_DEACTIVATED) || child->Has(INSTANCE_DEACTIVATED));
  Run_ProcessPendingChanges();
  Call("instance_deactivate_object", {RValue(child->id)});
  Run_ProcessPendingChanges();
  EXPECT_EQ(Call("instance_exists", {RValue(child->id)}).real, 0);
  Call("instance_activate_object", {RValue(child->id)});
  EXPECT_EQ(Call("instance_exists", {RValue(child->id)}).real, 1);
}

TEST_F(Activation, RegionsCountTouchingEdgesAsInside) {
  CInstance* edge = room_->Add(0, 100, 50);  // no sprite: its box is its position
  CInstance* beyond = room_->Add(0, 100.5f, 50);
  for (CInstance* i : {edge, beyond}) {
    i->bbox_left = i->bbox_right = i->x;
    i->bbox_top = i->bbox_bottom = i->y;
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  }
  Call("instance_deactivate_region",
       {RValue(0.0), RValue(0.0), RValue(100.0), RValue(100.0), RValue(true), RValue(false)});
  EXPECT_TRUE(edge->Has(INSTANCE_DEACTIVATED));
  EXPECT_FALSE(beyond->Has(INSTANCE_DEACTIVATED));
  Run_ProcessPendingChanges();
  beyond->Deactivate();
  Run_ProcessPendingChanges();
  Call("instance_activate_region", {RValue(0.0), RValue(0.0), RValue(100.0), RValue(100.0), RValue(true)});
  EXPECT_FALSE(edge->Has(INSTANCE_DEACTIVATED));
  EXPECT_TRUE(beyond->Has(INSTANCE_DEACTIVATED));
}

TEST_F(Activation, SnapshotIsKeptUntilSomethingChanges) {
  room_->Add(0);
  InstanceSnapshot* first = Instance_GetActiveSnapshot();
  EXPECT_EQ(first->count, 1);
  room_->Add(0);  // the room's lists changed, but nothing marked the snapshot stale
  EXPECT_EQ(Instance_GetActiveSnapshot()->count, 1);
  Instance_MarkSnapshotsStale();
  EXPECT_EQ(Instance_GetActiveSnapshot()->count, 2);
}

TEST_F(Activation, PendingListGrowsAndDropsFreedInstances) {
  std::vector<CInstance*> many;
  for (int k = 0; k < 40; ++k) many.push_back(room_->Add(0));
  for (CInstance* i : many) i->Deactivate();
  EXPECT_EQ(Activation_PendingCount(), 40);
  many[0]->Deactivate();  // no duplicates
  EXPECT_EQ(Activation_PendingCount(), 40);
  Activation_RemovePending(many[5]);
  EXPECT_EQ(Activation_PendingCount(), 39);
}

// Each instance is listed once; after the stage the room puts it on a
// layer of its new depth.
TEST_F(Activation, DepthChangesReachTheRoomOnceAfterTheStage) {
  CInstance* i = room_->Add(0);
  CInstance* j = room_->Add(0);
  Run_AddPendingDepthChange(i);
  Run_AddPendingDepthChange(i);
  Run_AddPendingDepthChange(j);
  EXPECT_EQ(Run_PendingDepthChangeCount(), 2);
  room_->Forget(j);
  delete j;  // a freed instance leaves every pending list
  EXPECT_EQ(Run_PendingDepthChangeCount(), 1);
  i->depth = 500;
  Run_ProcessPendingChanges();
  EXPECT_EQ(Run_PendingDepthChangeCount(), 0);
  const CLayer* layer = room_->room->FindLayerByID(i->layer);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 500);
}

RValue& Nothing(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}

TEST_F(Activation, CreationStructCopiesVariablesAndRebindsItsMethods) {
  RValue s;
  RValue_NewStruct(&s);
  KKObjectBase* object = RValue_GetObject(&s);
  object->AddReal("hp", 12, 0);
  RValue method;
  Method_CreateValue(&method, Nothing, object);
  KKObjectBase_AddValue(object, "hit", &method, 0);
  RValue ref = Call("instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0), RValue(0), s});
  CInstance* i = Instance_Find(ref.i32);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(AsObject(i), "hp")->real, 12);
  auto* own = static_cast<CScriptRef*>(RValue_GetObject(KKObjectBase_FindVarRefByName(AsObject(i), "hit")));
  auto* original = static_cast<CScriptRef*>(RValue_GetObject(&method));
  EXPECT_NE(own, original);
  EXPECT_EQ(own->BoundSelf(), AsObject(i));
  EXPECT_EQ(original->BoundSelf(), AsObject(i));
}

}  // namespace
