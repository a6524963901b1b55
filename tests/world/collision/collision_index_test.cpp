// The collision tree of instances, its update and check lists, query
// preparation and the collision-event pass.
#include <vector>

#include "collision_env.h"
#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/code/variables.h"
#include "world/motion/path_follow.h"
#include "world/motion/path_table.h"
#include "world/object.h"
#include "world/object_lists.h"

namespace {

struct EventCall {
  CInstance* self;
  CInstance* other;
  float selfX;
};
std::vector<EventCall>& Calls() {
  static std::vector<EventCall> calls;
  return calls;
}
RValue& RecordEvent(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
  Calls().push_back({self, other, self->x});
  return result;
}

class CollisionIndex : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    Calls().clear();
  }
  void BindEvent(int32_t object, int32_t other) {
    static const CompiledScriptEntry entry{"collision_event", RecordEvent, nullptr};
    CEvent* event = Object_Get(object)->GetEvent(4, other);
    ASSERT_NE(event->code, nullptr);
    event->code->entry = &entry;
  }
  static int Entries() {
    int n = 0;
    g_CollisionTree->Search(-1e9f, -1e9f, 1e9f, 1e9f, [&n](CInstance*) {
      ++n;
      return true;
    });
    return n;
  }
  static std::vector<CInstance*> Found(float x1, float y1, float x2, float y2) {
    std::vector<CInstance*> found;
    g_CollisionTree->Search(x1, y1, x2, y2, [&found](CInstance* i) {
      found.push_back(i);
      return true;
    });
    return found;
  }
};

TEST_F(CollisionIndex, OnlyInstancesThatCanCollideEnterTheTree) {
  LoadCollisionObjects({{0, 1}});  // a has a collision event with b
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 200, 100);
  CInstance* plain = Place(2, 300, 100);
  CInstance* solid = Make(2, 400, 100);
  solid->sprite_index = kBoxSprite;
  solid->SetFlag(INSTANCE_SOLID, true);
  Collision_AddInstance(solid);
  EXPECT_TRUE(a->Has(INSTANCE_IN_TREE));
  EXPECT_TRUE(b->Has(INSTANCE_IN_TREE));  // the target of an event takes part too
  EXPECT_FALSE(plain->Has(INSTANCE_IN_TREE));
  EXPECT_TRUE(solid->Has(INSTANCE_IN_TREE));
  EXPECT_EQ(Entries(), 3);
  EXPECT_TRUE(g_CollisionCheckList.Contains(a));
  EXPECT_FALSE(g_CollisionCheckList.Contains(plain));
}

TEST_F(CollisionIndex, MovesAreBatchedUntilTheNextFlush) {
  LoadCollisionObjects({{0, 1}});
  CInstance* a = Place(0, 100, 100);
  a->SetPosition(500, 500);
  EXPECT_TRUE(g_CollisionUpdateList.Contains(a));
  EXPECT_EQ(Found(490, 490, 510, 510).size(), 0u);
  Collision_FlushPendingUpdates();
  EXPECT_FALSE(g_CollisionUpdateList.Contains(a));
  EXPECT_EQ(Found(490, 490, 510, 510), std::vector<CInstance*>{a});
  EXPECT_EQ(Found(90, 90, 110, 110).size(), 0u);
}

TEST_F(CollisionIndex, RemovalFindsAnEntryWhoseBoxChangedBehindTheTree) {
  LoadCollisionObjects({{0, 1}});
  CInstance* a = Place(0, 100, 100);
  for (int k = 0; k < 20; ++k) Place(1, 40.0f * k, 300);
  a->bbox_left = 5000, a->bbox_right = 5032;  // box no longer matches the entry
  a->RemoveFromCollision();
  EXPECT_FALSE(a->Has(INSTANCE_IN_TREE));
  EXPECT_EQ(Entries(), 20);
  EXPECT_FALSE(g_CollisionCheckList.Contains(a));
}

TEST_F(CollisionIndex, DestroyedInstancesLeaveTreeAndLists) {
  LoadCollisionObjects({{0, 1}});
  CInstance* a = Place(0, 100, 100);
  CollisionStandIns().active.clear();
  CollisionStandIn_LinkRoom();
  Free(a);
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(g_CollisionCheckList.head, nullptr);
}

TEST_F(CollisionIndex, QueryPreparationPicksTreeOrOneByOne) {
  LoadCollisionObjects();
  CInstance* c = Place(2, 100, 100);
  EXPECT_FALSE(c->Has(INSTANCE_IN_TREE));
  CObjectTQ* object = nullptr;
  EXPECT_EQ(Collision_PrepareQuery(1, &object), -1);  // no instances
  EXPECT_EQ(object, Object_Get(1));
  EXPECT_EQ(Collision_PrepareQuery(77, &object), -1);  // no such object
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Collision_PrepareQuery(-1, &object), -1);
  EXPECT_EQ(Collision_PrepareQuery(c->id, &object), 2);
  EXPECT_EQ(Collision_PrepareQuery(2, &object), 1);  // fills the tree for the object
  EXPECT_TRUE(c->Has(INSTANCE_IN_TREE));
  EXPECT_TRUE(Object_Get(2)->flags & OBJECT_COLLISION_TRACKED);
  EXPECT_EQ(Entries(), 1);
}

TEST_F(CollisionIndex, AQueryOverAllInstancesKeepsEveryObjectInTheTree) {
  LoadCollisionObjects();
  Place(0, 100, 100);
  Place(1, 200, 100);
  Place(2, 300, 100, -1);  // no sprite: stays out
  EXPECT_EQ(Collision_PrepareQuery(-3, nullptr), 1);
  EXPECT_TRUE(g_CollisionAllInstances);
  EXPECT_EQ(Entries(), 2);
  CInstance* later = Place(2, 400, 100);
  EXPECT_TRUE(later->Has(INSTANCE_IN_TREE));
}

TEST_F(CollisionIndex, RebuildEntersTheRoomsInstancesAgain) {
  LoadCollisionObjects({{0, 1}});
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 200, 100);
  Collision_RebuildTree(true);
  EXPECT_EQ(Entries(), 2);
  EXPECT_TRUE(a->Has(INSTANCE_IN_TREE));
  EXPECT_TRUE(b->Has(INSTANCE_IN_TREE));
  EXPECT_TRUE(Collision_SweepRebuildsTree(251));
  EXPECT_FALSE(Collision_SweepRebuildsTree(250));
}

TEST_F(CollisionIndex, SweepsOfMoreThan250DropTheTreeAndRebuildOnce) {
  LoadCollisionObjects({{0, 1}});
  std::vector<CInstance*> doomed;
  for (int k = 0; k < 251; ++k) doomed.push_back(Place(0, 3.0f * static_cast<float>(k), 0));
  CInstance* kept = Place(1, 100, 500);
  EXPECT_FALSE(Collision_BeginSweep(250));
  EXPECT_NE(g_CollisionTree, nullptr);
  ASSERT_TRUE(Collision_BeginSweep(251));
  EXPECT_EQ(g_CollisionTree, nullptr);
  CollisionStandIns().active = {kept};
  CollisionStandIn_LinkRoom();
  for (CInstance* i : doomed) Free(i);  // removals find no tree
  Collision_EndSweep(true);
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(Found(90, 490, 110, 510), std::vector<CInstance*>{kept});
}

TEST_F(CollisionIndex, OverlappingPairRunsItsEventEveryStep) {
  LoadCollisionObjects({{0, 1}});  // only a has the event
  BindEvent(0, 1);
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 110, 100);
  for (int step = 1; step <= 3; ++step) {
    Collision_PerformEvents();
    ASSERT_EQ(Calls().size(), static_cast<size_t>(step)) << "step " << step;
    EXPECT_EQ(Calls().back().self, a);
    EXPECT_EQ(Calls().back().other, b);
  }
}

TEST_F(CollisionIndex, PairQueriedFromBothSidesIsRecordedOnce) {
  LoadCollisionObjects({{0, 1}, {1, 0}});
  BindEvent(0, 1);
  BindEvent(1, 0);
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 110, 100);
  Collision_PerformEvents();
  ASSERT_EQ(Calls().size(), 2u);  // each side once
  EXPECT_NE(Calls()[0].self, Calls()[1].self);
  EXPECT_TRUE((Calls()[0].self == a && Calls()[0].other == b) ||
              (Calls()[0].self == b && Calls()[0].other == a));
}

TEST_F(CollisionIndex, NoEventsForApartOrDeactivatedInstances) {
  LoadCollisionObjects({{0, 1}});
  BindEvent(0, 1);
  Place(0, 100, 100);
  CInstance* b = Place(1, 132, 100);  // boxes only touch
  Collision_PerformEvents();
  EXPECT_TRUE(Calls().empty());
  b->SetPosition(110, 100);
  b->SetFlag(INSTANCE_DEACTIVATED, true);
  Collision_PerformEvents();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(CollisionIndex, SolidInstancesAreMovedBackBeforeTheEvent) {
  LoadCollisionObjects({{0, 1}});
  BindEvent(0, 1);
  CInstance* wall = Place(1, 200, 100);
  wall->SetFlag(INSTANCE_SOLID, true);
  CInstance* mover = Place(0, 150, 100);
  mover->xprevious = 150;
  mover->hspeed = 30;
  mover->SetPosition(180, 100);  // moved into the wall this step
  Collision_PerformEvents();
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_FLOAT_EQ(Calls()[0].selfX, 150);  // the event saw it put back
  EXPECT_FLOAT_EQ(mover->x, 150);          // moving on by its speed collides again
  EXPECT_FLOAT_EQ(wall->x, 200);
}

// Before the retry by speed after a solid collision, a path follower takes
// its path step: one that reaches the end of its path there stops following
// it, though the retry puts it back where it was.
TEST_F(CollisionIndex, APathFollowerTakesItsPathStepBeforeTheRetry) {
  LoadCollisionObjects({{0, 1}});
  BindEvent(0, 1);
  Path_Init();
  const int path = Path_Add();
  Path_Get(path)->SetClosed(false);
  Path_Get(path)->AddPoint(150, 100, 100);
  Path_Get(path)->AddPoint(150, 1100, 100);
  CInstance* wall = Place(1, 200, 100);
  wall->SetFlag(INSTANCE_SOLID, true);
  CInstance* mover = Place(0, 150, 100);
  mover->StartPath(path, 400, 1, 0, true, kPathEndStop);
  mover->pathTimeline->path_position = mover->pathTimeline->path_positionprevious = 0.9f;
  mover->SetPosition(180, 100);  // pushed into the wall this step
  Collision_PerformEvents();
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_FLOAT_EQ(mover->x, 150);
  EXPECT_EQ(mover->pathTimeline->path_index, -1);
  Path_FreeAll();
}

TEST_F(CollisionIndex, AnimatedPreciseInstancesStayOnTheCheckList) {
  LoadCollisionObjects({{0, 1}});
  CInstance* animated = Place(0, 100, 100, kAnimatedPreciseSprite);
  CInstance* still = Place(0, 300, 100, kPreciseSprite);
  Collision_PerformEvents();
  EXPECT_TRUE(g_CollisionCheckList.Contains(animated));
  EXPECT_FALSE(g_CollisionCheckList.Contains(still));
}

TEST_F(CollisionIndex, ManagedInstancesCollideOutsideTheTreeDuringARollbackGame) {
  LoadCollisionObjects({{0, 1}});
  Object_GameData().featureFlags = 1ull << 57;  // collision pair mode
  Object_CreateCollisionPairs();
  Object_Get(0)->flags |= OBJECT_MANAGED;
  BindEvent(0, 1);
  CInstance* a = Place(0, 100, 100);
  a->SetFlag(INSTANCE_MANAGED, true);
  CInstance* b = Place(1, 110, 100);
  g_RollbackGameActive = true;
  Collision_ExcludeManagedInstances();
  EXPECT_FALSE(a->Has(INSTANCE_IN_TREE));
  EXPECT_TRUE(b->Has(INSTANCE_IN_TREE));
  Collision_PerformEvents();
  g_RollbackGameActive = false;
  Collision_IncludeManagedInstances();
  ASSERT_EQ(Calls().size(), 1u);  // from the managed pass only
  EXPECT_EQ(Calls()[0].self, a);
  EXPECT_TRUE(a->Has(INSTANCE_IN_TREE));
}

}  // namespace
