// Creating, copying, changing, destroying, finding and counting instances.
#include "world/instance_lifecycle.h"

#include "collision_env.h"
#include "core/code/script_interface.h"
#include "core/errors/console.h"
#include "event_env.h"
#include "world/activation.h"
#include "world/events/event_stages.h"
#include "world/instance_ids.h"
#include "world/instance_install.h"
#include "world/object_lists.h"
#include "world/variables/global_variables.h"

namespace {

using datafile::ObjectDef;

class InstanceLifecycle : public EventTest {
 protected:
  // Objects: 0 "a" and its child 1 "b", both with every lifecycle event;
  // 2 "c" without events.
  void LoadLifecycleObjects() {
    ObjectDef a = Obj("a"), b = Obj("b", 0), c = Obj("c");
    for (int32_t type : {EV_CREATE, EV_DESTROY, EV_CLEANUP, EV_PRECREATE}) AddEvent(a, type, 0, 1);
    Load({a, b, c});
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (const EventRun& r : Log()) types.push_back(r.type);
    return types;
  }
};

TEST_F(InstanceLifecycle, CreationErrorsAndResults) {
  LoadLifecycleObjects();
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0), RValue(9)});
            }),
            "Creating instance for non-existing object: 9");
  {
    ErrorSuppressGuard quiet;  // a report that returns: an instance ref with index -1
    RValue r = Call("instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0), RValue(9)});
    EXPECT_EQ(r.Kind(), VALUE_REF);
    EXPECT_EQ(r.i32, -1);
  }
  std::string logged;
  static std::string* sink = nullptr;
  sink = &logged;
  Console_SetOutputCallback([](const char* text) { *sink += text; });
  RValue r = Call("instance_create_layer", {RValue(0.0), RValue(0.0), RValue(77), RValue(0)});
  Console_SetOutputCallback(nullptr);
  EXPECT_EQ(r.i32, -4);
  EXPECT_NE(logged.find("Specified layer does not exist\n"), std::string::npos);
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_create_layer", {RValue(0.0), RValue(0.0), RValue("Ghosts"), RValue(0)});
            }),
            "instance_create_layer :: specified layer \"Ghosts\" does not exist");
  room_->room->CreateLayer(0, "Instances");
  r = Call("instance_create_layer", {RValue(3.0), RValue(4.0), RValue("instances"), RValue(0)});
  CInstance* made = Instance_Find(r.i32);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->x, 3);
  EXPECT_EQ(Types(), (std::vector<int32_t>{EV_PRECREATE, EV_CREATE}));
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0), RValue(0), RValue(1.0)});
            }),
            "argument 5 needs to be a struct");
  room_->SetRunning(false);
  EXPECT_EQ(Call("instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0), RValue(0)}).i32, -1);
}

TEST_F(InstanceLifecycle, DestroyRunsItsEventsOnceAndCleanUpOnlyWhenAsked) {
  LoadLifecycleObjects();
  CInstance* i = room_->Add(0);
  CInstance* j = room_->Add(0);
  int inner = 0;
  On(0, EV_DESTROY, 0, [&](CInstance* self) {
    ++inner;
    Instance_Destroy(self, self, -1, true, false);  // again from its own Destroy event: nothing more
  });
  Call("instance_destroy", {}, i);
  EXPECT_EQ(Types(), (std::vector<int32_t>{EV_DESTROY, EV_CLEANUP}));
  EXPECT_EQ(inner, 1);
  EXPECT_TRUE(i->Has(INSTANCE_DELETED | INSTANCE_DESTROYED));
  EXPECT_EQ(g_InstancesToFree, 1);
  Log().clear();
  Call("instance_destroy", {RValue(j->id), RValue(false)});
  EXPECT_EQ(Types(), std::vector<int32_t>{EV_CLEANUP});
  EXPECT_EQ(Call("instance_exists", {RValue(j->id)}).real, 0);
}

TEST_F(InstanceLifecycle, ManagedInstancesInARollbackGameAreDeferred) {
  LoadLifecycleObjects();
  CInstance* i = room_->Add(0);
  i->instanceFlags |= INSTANCE_MANAGED;
  Runner_Globals().rollbackStarted = true;
  Runner_Globals().frameNumber = 42;
  Instance_Destroy(i, i, -1, true, false);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(i->Has(INSTANCE_DESTROY_DEFERRED | INSTANCE_DEFERRED_DESTROY_EVENT));
  EXPECT_EQ(i->deferredDestroyFrame, 42);
  EXPECT_EQ(g_InstancesDeferred, 1);
  EXPECT_EQ(Call("instance_exists", {RValue(i->id)}).real, 0);
  g_InstancesDeferred = 0;
}

TEST_F(InstanceLifecycle, ChangeSkipsDestroyEventsThatRanAndCountsUnderTheNewObject) {
  LoadLifecycleObjects();
  CInstance* i = room_->Add(2);
  CInstance* other = room_->Add(2);
  Call("instance_change", {RValue(0), RValue(true)}, i);
  EXPECT_EQ(Types(), (std::vector<int32_t>{EV_PRECREATE, EV_CREATE}));  // "c" has no destroy events
  EXPECT_EQ(Call("instance_number", {RValue(2)}).real, 1);
  EXPECT_EQ(Call("instance_number", {RValue(0)}).real, 1);
  Log().clear();
  other->instanceFlags |= INSTANCE_DESTROYED;  // its Destroy events already ran
  Instance_Change(other, 0, true);
  EXPECT_EQ(Types(), (std::vector<int32_t>{EV_PRECREATE, EV_CREATE}));
  EXPECT_EQ(ErrorOf([&] { Instance_Change(i, 12, true); }), "Asking to change into non-existing object: 12");
}

TEST_F(InstanceLifecycle, FindNumberNearestAndFurthest) {
  LoadLifecycleObjects();
  CInstance* a = room_->Add(0, 10, 0);
  CInstance* b = room_->Add(1, 3, 4);
  CInstance* c = room_->Add(1, -3, -4);
  room_->Add(0)->instanceFlags |= INSTANCE_DELETED;
  EXPECT_EQ(Call("instance_find", {RValue(0), RValue(0)}).i32, a->id);
  EXPECT_EQ(Call("instance_find", {RValue(0), RValue(2)}).i32, c->id);  // descendants too
  RValue missing = Call("instance_find", {RValue(0), RValue(5)});
  EXPECT_EQ(missing.Kind(), VALUE_REAL);
  EXPECT_EQ(missing.real, -4);
  EXPECT_EQ(Call("instance_number", {RValue(0)}).real, 3);
  EXPECT_EQ(Call("instance_number", {RValue(-3)}).real, 3);
  EXPECT_EQ(Call("instance_number", {RValue(-1)}, b).real, 1);
  EXPECT_EQ(Call("instance_nearest", {RValue(0.0), RValue(0.0), RValue(1)}).i32, b->id);  // tie: first met
  EXPECT_EQ(Call("instance_furthest", {RValue(0.0), RValue(0.0), RValue(-3)}).i32, a->id);
  RValue none = Call("instance_nearest", {RValue(0.0), RValue(0.0), RValue(2)});
  EXPECT_EQ(none.real, -4);
  EXPECT_EQ(Call("instance_id_get", {RValue(1)}).real, b->id);
}

TEST_F(InstanceLifecycle, CopyJoinsTheRoomWithItsOwnIdAndEvents) {
  LoadLifecycleObjects();
  CInstance* source = room_->Add(0, 7, 8);
  source->SetAlarm(3, 5);
  RValue r = Call("instance_copy", {RValue(true)}, source);
  CInstance* copy = Instance_Find(r.i32);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->id, source->id);
  EXPECT_EQ(copy->x, 7);
  EXPECT_EQ(copy->GetAlarm(3), 5);
  EXPECT_EQ(room_->Active().back(), copy);
  EXPECT_EQ(Types(), (std::vector<int32_t>{EV_PRECREATE, EV_CREATE}));
  KKObjectBase plain(0, VALUE_UNSET);
  EXPECT_EQ(ErrorOf([&] { Call("instance_copy", {RValue(false)}, AsInstance(&plain)); }),
            "instance_copy : source is not an instance");
}

TEST_F(InstanceLifecycle, WithVisitsInstancesOfObjectAndDescendantsInGatherOrder) {
  LoadLifecycleObjects();
  Instance_InstallHooks();
  CInstance* b = room_->Add(1);
  CInstance* a = room_->Add(0);
  CInstance* changing = room_->Add(2);
  Instance_Change(changing, 0, false);  // still in the pending object-change list
  CInstance* self = a;
  CInstance* other = a;
  std::vector<int32_t> seen;
  for (WithScope with(self, other, RValue(0)); with.Next();) seen.push_back(self->id);
  EXPECT_EQ(self, a);
  // Gathered: the object's list in joining order (b, a), then the pending
  // change; visited from the last gathered to the first.
  EXPECT_EQ(seen, (std::vector<int32_t>{changing->id, a->id, b->id}));
}

}  // namespace

namespace {

using datafile::ObjectDef;

class PositionBuiltins : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    ObjectDef a = Obj("a"), b = Obj("b");
    for (int32_t type : {EV_CREATE, EV_DESTROY, EV_CLEANUP}) {
      AddEvent(a, type, 0, 1);
      AddEvent(b, type, 0, 1);
    }
    CollisionTest_UsePointMasks();
    a.mask = b.mask = kPointMask;
    Load({a, b});
  }
  void TearDown() override {
    EventTest::TearDown();
    CollisionTest_ReleasePointMasks();
  }
  // Its mask a square of side 10 from its position on.
  CInstance* Square(float x, float y) {
    CInstance* i = room_->Add(0, x, y);
    i->image_xscale = i->image_yscale = 10;
    i->ComputeBoundingBox(true);
    return i;
  }
};

TEST_F(PositionBuiltins, ChangeAndDestroyActOnInstancesHoldingThePoint) {
  CInstance* hit = Square(0, 0);
  CInstance* miss = Square(50, 50);
  Call("position_change", {RValue(5.0), RValue(5.0), RValue(1), RValue(true)});
  EXPECT_EQ(hit->object_index, 1);
  EXPECT_EQ(miss->object_index, 0);
  Log().clear();
  Call("position_destroy", {RValue(55.0), RValue(55.0)});
  EXPECT_TRUE(miss->Has(INSTANCE_DELETED));
  EXPECT_FALSE(hit->Has(INSTANCE_DELETED));
  EXPECT_EQ(IdsOf(EV_DESTROY, 0), std::vector<int32_t>{miss->id});
  EXPECT_EQ(ErrorOf([&] {
              Call("position_change", {RValue(0.0), RValue(0.0), RValue(8), RValue(true)});
            }),
            "Asking to change into non-existing object: 8");
}

TEST_F(PositionBuiltins, ManagedObjectsRefuseChangesWhileRollbackLocks) {
  CInstance* i = room_->Add(0);
  i->objectRecord->flags |= OBJECT_MANAGED;
  Runner_Globals().rollbackLock = 1;
  Runner_Globals().rollbackReason = "draw event";
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_change", {RValue(1), RValue(false)}, i);
            }),
            "Unable to change managed object: draw event");
  EXPECT_EQ(
      ErrorOf([&] { Call("instance_destroy", {}, i); }),
      "Unable to destroy managed object during draw or destroy event and before the rollback start event.");
  i->objectRecord->flags &= ~OBJECT_MANAGED;
}

TEST_F(PositionBuiltins, ExistsRefusesValuesThatNameNoInstance) {
  CInstance* i = room_->Add(0);
  EXPECT_EQ(Call("instance_exists", {RValue(0)}).real, 1);
  EXPECT_EQ(Call("instance_exists", {RValue(i->id)}).real, 1);
  EXPECT_EQ(Call("instance_exists", {RValue(RValue::EmptyKind{VALUE_UNDEFINED})}).real, 0);
  RValue sprite;
  RValue_ConstructRefTyped(&sprite, REF_SPRITE, 0);
  EXPECT_EQ(Call("instance_exists", {sprite}).real, 0);
  RValue instanceRef;
  RValue_ConstructRefTyped(&instanceRef, REF_INSTANCE, i->id);
  EXPECT_EQ(Call("instance_exists", {instanceRef}).real, 1);
}

}  // namespace
