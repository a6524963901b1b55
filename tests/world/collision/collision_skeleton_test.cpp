// Instances whose mask is a skeleton sprite: their box and tests come from
// the skeleton's attachments (the kit tests' rig, whose hitbox covers x
// 90..110 and y 30..100 for an instance at (100, 100)).
#include "collision_env.h"
#include "rig_sprite.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/skeleton.h"

namespace {

constexpr int32_t kSkeletonSprite = 5;
constexpr int32_t kEmptySkeletonSprite = 6;  // a skeleton sprite without rig data

class SkeletonCollision : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    LoadCollisionObjects();
    skelkit::SetYDown(true);  // as the runner's skeleton draws leave it
    for (int32_t index : {kSkeletonSprite, kEmptySkeletonSprite}) {
      SpriteInfo info;
      info.frameCount = 1;
      info.kind = SPRITE_KIND_SKELETON;
      info.collisionKind = SPRITE_COLLISION_SKELETON;
      TestSpriteInfo(index, info);
      CollisionSprite sprite;
      sprite.frameCount = 1;
      sprite.collisionKind = COLLISION_KIND_SKELETON;
      CollisionTest_MakeSprite(index, sprite);
    }
    SetRigSprite(kSkeletonSprite);
    CSprite* empty = Sprite_Get(kEmptySkeletonSprite);
    empty->type = SPRITE_TYPE_SKELETON;
    empty->skeleton = new CSkeletonSprite();
  }
  void TearDown() override {
    // The instances' skeletons go first: they point at the sprites' data.
    for (CInstance* i : CollisionStandIns().active) {
      i->mask_index = -1;
      i->GetMaskSkeleton();
    }
    ResetRigSprite(kSkeletonSprite);
    ResetRigSprite(kEmptySkeletonSprite);
    skelkit::SetYDown(false);
    CollisionTest::TearDown();
  }
  CInstance* PlaceSkeleton(int32_t object, float x, float y, int32_t sprite = kSkeletonSprite,
                           float angle = 0) {
    CInstance* i = Make(object, x, y);
    i->mask_index = sprite;
    i->image_index = 3;
    i->image_angle = angle;
    CollisionStandIns().active.push_back(i);
    CollisionStandIn_LinkRoom();
    Collision_AddInstance(i);
    return i;
  }
};

TEST_F(SkeletonCollision, BoxComesFromTheAttachmentsWithFrameZero) {
  CInstance* s = PlaceSkeleton(0, 100, 100);
  EXPECT_FLOAT_EQ(s->bbox_left, 90);
  EXPECT_FLOAT_EQ(s->bbox_top, 30);
  EXPECT_FLOAT_EQ(s->bbox_right, 110);
  EXPECT_FLOAT_EQ(s->bbox_bottom, 100);
  EXPECT_TRUE(s->Has(INSTANCE_PRECISE));
  ASSERT_NE(s->collisionSkeleton, nullptr);
  EXPECT_FLOAT_EQ(s->collisionSkeleton->lastFrame, 0);  // a skeleton mask collides with its first frame
}

TEST_F(SkeletonCollision, NoBoundsLeaveThePointBox) {
  CInstance* s = PlaceSkeleton(0, 100, 100, kEmptySkeletonSprite);
  EXPECT_FLOAT_EQ(s->bbox_left, 100);
  EXPECT_FLOAT_EQ(s->bbox_right, 100);
  EXPECT_FALSE(s->Has(INSTANCE_PRECISE | INSTANCE_BBOX_DIRTY));
}

// A point of the box's corner lies outside the polygon turned by 45
// degrees: only the box test takes it.
TEST_F(SkeletonCollision, PrecisePointTestsGoToThePolygons) {
  CInstance* s = PlaceSkeleton(0, 100, 100, kSkeletonSprite, 45);
  const float cx = s->bbox_left + 1, cy = s->bbox_top + 1;
  EXPECT_TRUE(s->CollisionPoint(cx, cy, false));
  EXPECT_FALSE(s->CollisionPoint(cx, cy, true));
  EXPECT_TRUE(s->CollisionPoint(100, 90, true));
}

TEST_F(SkeletonCollision, InstanceTestsLetTheSkeletonSideLead) {
  CInstance* s = PlaceSkeleton(0, 100, 100);
  CInstance* precise = Place(1, 110, 100, kPreciseSprite);  // box 94..126 reaches the skeleton's
  EXPECT_TRUE(precise->CollisionInstance(s, false));
  EXPECT_TRUE(s->CollisionInstance(precise, false));
  CInstance* other = PlaceSkeleton(2, 104, 100);
  EXPECT_TRUE(s->CollisionInstance(other, false));
  CInstance* inside = PlaceSkeleton(2, 100, 90);
  inside->image_xscale = inside->image_yscale = 0.5f;  // nested in s's polygon: no edge crosses
  EXPECT_FALSE(s->CollisionInstance(inside, false));
  CInstance* far = Place(1, 300, 100, kPreciseSprite);
  EXPECT_FALSE(s->CollisionInstance(far, false));
}

}  // namespace
