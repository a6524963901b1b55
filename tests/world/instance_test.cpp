// Instances: construction, object binding, setters, copies, ids.
#include <cmath>
#include <limits>

#include "core/code/variable_names.h"
#include "core/objects/member_map.h"
#include "draw/sprites/sprite_table.h"
#include "instance_env.h"
#include "rig_sprite.h"
#include "skeleton/skeleton_instance.h"
#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/instance_ids.h"

namespace {

using datafile::ObjectDef;

class Instances : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    ObjectDef rock = Obj("rock");
    rock.sprite = 3;
    rock.depth = 100;
    rock.solid = true;
    rock.visible = false;
    ObjectDef ghost = Obj("ghost");
    ghost.sprite = 4;
    ghost.mask = 5;
    ghost.depth = -7;
    ghost.managed = true;
    ghost.persistent = true;
    ASSERT_TRUE(LoadObjects({rock, ghost}));
    TestSpriteInfo(3, SpriteInfo{4});
    TestSpriteInfo(4, SpriteInfo{8});
  }
};

TEST_F(Instances, NewInstanceTakesItsObjectsDefaults) {
  CInstance* i = Make(0, 10, 20);
  EXPECT_EQ(i->sprite_index, 3);
  EXPECT_EQ(i->mask_index, -1);
  EXPECT_EQ(i->depth, 100.0f);
  EXPECT_EQ(i->instanceFlags &
                (INSTANCE_BBOX_DIRTY | INSTANCE_SOLID | INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_VISIBLE),
            INSTANCE_BBOX_DIRTY | INSTANCE_SOLID | INSTANCE_DRAWN_BY_SEQUENCE);
  EXPECT_EQ(i->gravity_direction, 270.0f);
  for (int a = 0; a < 12; ++a) EXPECT_EQ(i->alarm[a], -1);
  EXPECT_EQ(i->image_blend, 0xFFFFFFu);
  EXPECT_EQ(i->xstart, 10.0f);
  EXPECT_EQ(i->yprevious, 20.0f);
  EXPECT_EQ(i->objectKind, OBJECT_KIND_INSTANCE);
  EXPECT_STREQ(i->prototype->className, "[[Instance]]");
  EXPECT_TRUE(Object_Get(0)->instances.Contains(i));
  CInstance* g = Make(1);
  EXPECT_TRUE(g->Has(INSTANCE_MANAGED));
  EXPECT_TRUE(g->Has(INSTANCE_PERSISTENT));
  EXPECT_TRUE(g->Has(INSTANCE_VISIBLE));
  EXPECT_EQ(g->mask_index, 5);
}

TEST_F(Instances, ObjectMinusOneGivesObjectZeroWithoutARecord) {
  CInstance* i = Make(-1);
  EXPECT_EQ(i->object_index, 0);
  EXPECT_EQ(i->objectRecord, nullptr);
  EXPECT_FALSE(Object_Get(0)->instances.Contains(i));
}

// A rock is solid, so a refresh puts it on the collision tree's update list.
TEST_F(Instances, ScaleSetterRefreshesOnlyOnChange) {
  CInstance* i = Make(0);
  CollisionInstanceList& updates = g_CollisionUpdateList;
  i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  updates.Remove(i);
  i->SetImageXScale(1.0f);
  EXPECT_FALSE(i->Has(INSTANCE_BBOX_DIRTY));
  EXPECT_FALSE(updates.Contains(i));
  for (int k = 0; k < 2; ++k) {  // NaN differs from itself: each set refreshes
    SCOPED_TRACE(k);
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    updates.Remove(i);
    i->SetImageXScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(i->Has(INSTANCE_BBOX_DIRTY));
    EXPECT_TRUE(updates.Contains(i));
  }
}

TEST_F(Instances, PlainDrawBitFollowsScaleAngleBlendAndAlpha) {
  CInstance* i = Make(0);
  i->UpdateTransformFlag();
  EXPECT_TRUE(i->Has(INSTANCE_PLAIN_DRAW));
  i->image_alpha = 0.999f;
  i->UpdateTransformFlag();
  EXPECT_FALSE(i->Has(INSTANCE_PLAIN_DRAW));
  i->image_alpha = 1;
  i->SetImageAngle(10);
  EXPECT_FALSE(i->Has(INSTANCE_PLAIN_DRAW));
  i->SetImageAngle(0);
  EXPECT_TRUE(i->Has(INSTANCE_PLAIN_DRAW));
}

TEST_F(Instances, NewSpriteResetsAFrameIndexBeyondItsFrames) {
  struct Case {
    int32_t sprite;
    float expected;
  };
  const Case cases[] = {{3, 0}, {4, 5}, {99, 0}};  // 4 frames, 8 frames, no sprite
  for (const Case& c : cases) {
    CInstance* i = Make(-1);
    i->sprite_index = -1;
    i->image_index = 5;
    i->SetSpriteIndex(c.sprite);
    EXPECT_EQ(i->image_index, c.expected) << c.sprite;
  }
}

TEST_F(Instances, MotionComponentsFollowDirectionAndSpeed) {
  CInstance* i = Make(0);
  i->SetHSpeed(3);
  i->SetVSpeed(-4);
  EXPECT_FLOAT_EQ(i->speed, 5);
  EXPECT_NEAR(i->direction, 53.1301f, 1e-3);
  i->SetDirection(90);
  i->SetSpeed(2);
  EXPECT_EQ(i->hspeed, 0.0f);
  EXPECT_EQ(i->vspeed, -2.0f);
}

TEST_F(Instances, AlarmsOutsideTheTwelveAreIgnored) {
  CInstance* i = Make(0);
  i->SetAlarm(11, 4);
  i->SetAlarm(12, 9);
  i->SetAlarm(-1, 9);
  EXPECT_EQ(i->GetAlarm(11), 4);
  EXPECT_EQ(i->GetAlarm(12), -1);
  EXPECT_EQ(i->GetAlarm(-1), -1);
}

TEST_F(Instances, PathPositionsAreClamped) {
  CInstance* i = Make(0);
  EXPECT_EQ(i->pathTimeline, nullptr);
  i->SetPathPosition(1.7f);
  i->SetPathPositionPrevious(-0.2f);
  EXPECT_EQ(i->pathTimeline->path_position, 1.0f);
  EXPECT_EQ(i->pathTimeline->path_positionprevious, 0.0f);
  EXPECT_EQ(i->pathTimeline->path_scale, 0.0f);
  EXPECT_EQ(i->pathTimeline->timeline_speed, 1.0f);
}

TEST_F(Instances, CopyKeepsThePathButNotItsOrigins) {
  CInstance* source = Make(1, 5, 6);
  source->SetPathIndex(2);
  source->SetPathPosition(0.5f);
  source->SetPathSpeed(3);
  source->SetPathScale(2);
  source->SetPathOrientation(45);
  source->SetPathEndAction(1);
  source->SetPathXOrigin(100);
  source->SetAlarm(3, 7);
  int32_t id = Code_Variable_FindAllocSlot("hp");
  RValue_AssignReal(source->GetOwnVarRef(id), 12);
  CInstance* copy = Make(-1);
  int32_t ownId = copy->id;
  copy->CopyFrom(source, true);
  copy->id = ownId;
  ASSERT_NE(copy->pathTimeline, nullptr);
  EXPECT_EQ(copy->pathTimeline->path_index, 2);
  EXPECT_EQ(copy->pathTimeline->path_position, 0.5f);
  EXPECT_EQ(copy->pathTimeline->path_speed, 3.0f);
  EXPECT_EQ(copy->pathTimeline->path_scale, 2.0f);
  EXPECT_EQ(copy->pathTimeline->path_orientation, 45.0f);
  EXPECT_EQ(copy->pathTimeline->path_endaction, 1);
  EXPECT_EQ(copy->pathTimeline->pathXOrigin, 0.0f);
  EXPECT_EQ(copy->alarm[3], 7);
  EXPECT_EQ(copy->x, 5.0f);
  EXPECT_EQ(copy->objectRecord, Object_Get(1));
  EXPECT_TRUE(Object_Get(1)->instances.Contains(copy));
  EXPECT_EQ(copy->instanceFlags, source->instanceFlags);
  RValue* hp = MemberMap_Find(copy->variables, id);
  ASSERT_NE(hp, nullptr);
  EXPECT_NE(hp, MemberMap_Find(source->variables, id));
  EXPECT_EQ(hp->real, 12);
}

// A carried persistent instance lands over the room's own instance of its
// id, which already has members: a member both have takes the source's value
// and lets go of its own (else its slot and its string leak), a member only
// the target has stays.
TEST_F(Instances, CopyOverExistingMembersReleasesTheValuesItReplaces) {
  const int32_t name = Code_Variable_FindAllocSlot("name");
  const int32_t hp = Code_Variable_FindAllocSlot("hp");
  const int32_t own = Code_Variable_FindAllocSlot("own");
  CInstance* source = Make(1);
  RValue_SetString(source->GetOwnVarRef(name), "carried");
  RValue_AssignReal(source->GetOwnVarRef(hp), 12);
  CInstance* target = Make(1);
  const int32_t targetId = target->id;
  RValue replaced("the room's own");
  *target->GetOwnVarRef(name) = replaced;
  ASSERT_EQ(replaced.str->refCount, 2);
  RValue_SetString(target->GetOwnVarRef(hp), "a string over a number");
  RValue_AssignReal(target->GetOwnVarRef(own), 3);
  target->CopyFrom(source, true);
  target->id = targetId;
  EXPECT_EQ(replaced.str->refCount, 1);
  const RValue* copiedName = MemberMap_Find(target->variables, name);
  ASSERT_NE(copiedName, nullptr);
  EXPECT_STREQ(copiedName->Text(), "carried");
  EXPECT_EQ(copiedName->str, MemberMap_Find(source->variables, name)->str);
  EXPECT_EQ(copiedName->str->refCount, 2);
  EXPECT_EQ(MemberMap_Find(target->variables, hp)->Kind(), VALUE_REAL);
  EXPECT_EQ(MemberMap_Find(target->variables, hp)->real, 12);
  EXPECT_EQ(MemberMap_Find(target->variables, own)->real, 3);
  EXPECT_EQ(MemberMap_Count(target->variables), 3);
}

TEST_F(Instances, ChangeObjectIsDeferredUntilApplied) {
  CInstance* i = Make(0);
  ASSERT_TRUE(i->ChangeObject(1));
  EXPECT_EQ(i->object_index, 1);
  EXPECT_EQ(i->sprite_index, 4);
  EXPECT_EQ(i->depth, 100.0f);  // a newer header keeps the depth
  EXPECT_TRUE(i->Has(INSTANCE_CHANGE_PENDING));
  EXPECT_FALSE(i->Has(INSTANCE_MANAGED));
  EXPECT_TRUE(Object_Get(0)->instances.Contains(i));
  EXPECT_FALSE(Object_Get(1)->instances.Contains(i));
  i->ChangeObject(1);
  EXPECT_EQ(Instance_PendingObjectChanges().count, 1);
  Instance_ApplyPendingObjectChanges();
  EXPECT_FALSE(Object_Get(0)->instances.Contains(i));
  EXPECT_TRUE(Object_Get(1)->instances.Contains(i));
}

TEST_F(Instances, ChangeToAMissingObjectLeavesTheInstanceWhereItWas) {
  CInstance* i = Make(0);
  EXPECT_FALSE(i->ChangeObject(42));
  EXPECT_EQ(i->object_index, 0);
  EXPECT_EQ(i->objectRecord, Object_Get(0));
  EXPECT_FALSE(i->Has(INSTANCE_CHANGE_PENDING));
  EXPECT_EQ(Instance_PendingObjectChanges().count, 0);
  EXPECT_TRUE(Object_Get(0)->instances.Contains(i));
}

TEST_F(Instances, OldHeaderChangeTakesTheDepthAndQueuesADepthChange) {
  Object_GameData().headerVersion = 1;
  CInstance* i = Make(0);
  i->ChangeObject(1);
  EXPECT_EQ(i->depth, -7.0f);
  // Listed once, and the one listed is i.
  i->ChangeObject(0);
  EXPECT_EQ(Run_PendingDepthChangeCount(), 1);
  Run_RemovePendingDepthChange(i);
  EXPECT_EQ(Run_PendingDepthChangeCount(), 0);
}

TEST_F(Instances, FreedInstanceLeavesEveryList) {
  Object_GameData().headerVersion = 1;  // the change queues a depth change
  CInstance* i = Make(0);
  CInstance* rock = Make(0);  // solid: on the collision tree's update list
  i->ChangeObject(1);
  i->Deactivate();
  ASSERT_TRUE(g_CollisionUpdateList.Contains(rock));
  ASSERT_EQ(Run_PendingDepthChangeCount(), 1);
  ASSERT_EQ(Activation_PendingCount(), 1);
  Free(i);
  Free(rock);
  EXPECT_EQ(Object_Get(0)->allInstances.count, 0);
  EXPECT_EQ(Instance_PendingObjectChanges().count, 0);
  EXPECT_EQ(g_CollisionUpdateList.head, nullptr);
  EXPECT_EQ(Run_PendingDepthChangeCount(), 0);
  EXPECT_EQ(Activation_PendingCount(), 0);
}

TEST_F(Instances, InstancesOutlivingTheTableForgetTheirObjects) {
  CInstance* i = Make(0);
  CInstance* j = Make(0);
  j->ChangeObject(1);
  Object_FreeAll();
  EXPECT_EQ(i->objectRecord, nullptr);
  EXPECT_EQ(j->objectRecord, nullptr);
  EXPECT_EQ(j->pendingOldObject, nullptr);
  Free(i);
  Free(j);
}

TEST_F(Instances, IdTableFindsAndDeletesInstances) {
  auto* a = new CInstance(0, 0, 200001, 0, true);
  auto* b = new CInstance(0, 0, 200513, 0, true);  // same bucket as a
  a->RegisterID();
  b->RegisterID();
  EXPECT_EQ(Instance_Find(200001), a);
  EXPECT_EQ(Instance_Find(200513), b);
  EXPECT_EQ(Instance_Find(-4), nullptr);
  Instance_DeleteAll();
  EXPECT_EQ(Instance_IdTable().count, 0);
  EXPECT_EQ(Object_Get(0)->instances.count, 0);
  int32_t before = Instance_IdCounter();
  EXPECT_EQ(Instance_NextId(), before + 1);
}

// Skeleton sprites: the animation length comes from the skeleton instance
// (the rig's walk is 1 s, its spin 2 s, at 30 frames a second).
TEST_F(Instances, SkeletonAnimationKeepsItsRelativeProgress) {
  TestSpriteInfo(6, SpriteInfo{1, SPRITE_KIND_SKELETON});
  SetRigSprite(6);
  CInstance* i = Make(0);
  i->SetSpriteIndex(6);
  ASSERT_NE(i->GetSkeletonInstance(), nullptr);
  EXPECT_EQ(i->GetImageNumber(), 30);
  i->image_index = 5;
  EXPECT_EQ(i->GetImageIndex(), 5);
  i->skeleton->SetAnimation("spin", true);
  i->skeleton->lastFrame = 4;
  EXPECT_EQ(i->GetImageIndex(), 10);
  EXPECT_EQ(i->skeleton->lastFrame, 8);
  i->SetSpriteIndex(3);  // not a skeleton sprite: the skeleton goes
  EXPECT_EQ(i->skeleton, nullptr);
  ResetRigSprite(6);
  Sprite_FreeAll();
}

}  // namespace
