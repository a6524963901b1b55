// Instances whose mask is a skeleton sprite: their box and tests come from
// the skeleton's attachments.
#include "collision_env.h"

namespace {

constexpr int32_t kSkeletonSprite = 5;
CSkeletonInstance* const kSkeleton = reinterpret_cast<CSkeletonInstance*>(0x5000);

struct SkeletonLog {
  bool hasBounds = true;
  int pointTests = 0, instanceTests = 0, skeletonPairs = 0;
  SkeletonPose lastPose{};
};
SkeletonLog& Log() {
  static SkeletonLog log;
  return log;
}

class SkeletonCollision : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    LoadCollisionObjects();
    Log() = SkeletonLog{};
    SpriteInfo info;
    info.frameCount = 1;
    info.kind = SPRITE_KIND_SKELETON;
    info.collisionKind = SPRITE_COLLISION_SKELETON;
    StandIns().sprites[kSkeletonSprite] = info;
    CollisionSprite sprite;
    sprite.frameCount = 1;
    sprite.collisionKind = COLLISION_KIND_SKELETON;
    CollisionTest_MakeSprite(kSkeletonSprite, sprite);
    InstanceSkeletonHooks& s = Instance_Hooks().skeletons;
    s.create = [](int32_t) { return kSkeleton; };
    s.destroy = [](CSkeletonInstance*) {};
    s.madeFrom = [](const CSkeletonInstance*, int32_t sprite) { return sprite == kSkeletonSprite; };
    CollisionSkeletonHooks& c = Collision_Hooks().skeletons;
    c.bounds = [](const SkeletonPose& pose, float box[4]) {
      Log().lastPose = pose;
      box[0] = pose.x - 5, box[1] = pose.y - 5, box[2] = pose.x + 5, box[3] = pose.y + 5;
      return Log().hasBounds;
    };
    c.point = [](const SkeletonPose&, float, float) {
      ++Log().pointTests;
      return true;
    };
    c.mask = [](const SkeletonPose&, const PlacedMask&) {
      ++Log().instanceTests;
      return true;
    };
    c.skeletons = [](const SkeletonPose&, const SkeletonPose&) {
      ++Log().skeletonPairs;
      return true;
    };
  }
  CInstance* PlaceSkeleton(int32_t object, float x, float y) {
    CInstance* i = Make(object, x, y);
    i->mask_index = kSkeletonSprite;
    i->image_index = 3;
    CollisionStandIns().active.push_back(i);
    CollisionStandIn_LinkRoom();
    Collision_AddInstance(i);
    return i;
  }
};

TEST_F(SkeletonCollision, BoxComesFromTheAttachmentsWithFrameZero) {
  CInstance* s = PlaceSkeleton(0, 100, 100);
  EXPECT_FLOAT_EQ(s->bbox_left, 95);
  EXPECT_FLOAT_EQ(s->bbox_bottom, 105);
  EXPECT_TRUE(s->Has(INSTANCE_PRECISE));
  EXPECT_EQ(Log().lastPose.skeleton, kSkeleton);
  EXPECT_FLOAT_EQ(Log().lastPose.frame, 0);  // a skeleton mask collides with its first frame
}

TEST_F(SkeletonCollision, NoBoundsLeaveThePointBox) {
  Log().hasBounds = false;
  CInstance* s = PlaceSkeleton(0, 100, 100);
  EXPECT_FLOAT_EQ(s->bbox_left, 100);
  EXPECT_FLOAT_EQ(s->bbox_right, 100);
  EXPECT_FALSE(s->Has(INSTANCE_PRECISE | INSTANCE_BBOX_DIRTY));
}

TEST_F(SkeletonCollision, PreciseTestsGoToTheSkeleton) {
  CInstance* s = PlaceSkeleton(0, 100, 100);
  EXPECT_TRUE(s->CollisionPoint(101, 101, true));
  EXPECT_EQ(Log().pointTests, 1);
  CInstance* precise = Place(1, 110, 100, kPreciseSprite);  // box 94..126 reaches the skeleton's
  EXPECT_TRUE(precise->CollisionInstance(s, false));        // the skeleton side leads
  EXPECT_EQ(Log().instanceTests, 1);
  CInstance* other = PlaceSkeleton(2, 104, 100);
  EXPECT_TRUE(s->CollisionInstance(other, false));
  EXPECT_EQ(Log().skeletonPairs, 1);
  CInstance* far = Place(1, 300, 100, kPreciseSprite);
  EXPECT_FALSE(s->CollisionInstance(far, false));
  EXPECT_EQ(Log().instanceTests, 1);
}

}  // namespace
