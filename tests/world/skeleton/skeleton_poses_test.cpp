// An instance's own skeleton posed as the instance: the tracks' user events
// reach the drawing instance first, then the placement, then the
// instance's animation update event with the world transform after it. The
// kit tests' rig: "walk" cues "step" at 0.25 s and 0.75 s, 30 frames a
// second.
#include "world/skeleton/skeleton_poses.h"

#include <string>
#include <vector>

#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite_table.h"
#include "event_env.h"
#include "rig_sprite.h"
#include "skeleton/skeleton_instance.h"
#include "skelkit/skeleton.h"

namespace {

constexpr int32_t kRigSprite = 2;
constexpr int32_t kAnimationUpdate = 58, kAnimationEvent = 59;

class SkeletonPoses : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    datafile::ObjectDef o = Obj("posed");
    AddEvent(o, EV_OTHER, kAnimationUpdate, 0);
    AddEvent(o, EV_OTHER, kAnimationEvent, 1);
    Load({o});
    TestSpriteInfo(kRigSprite, SpriteInfo{1, SPRITE_KIND_SKELETON});
    SetRigSprite(kRigSprite);
    skelkit::SetYDown(true);
    self_ = room_->Add(0, 0, 0);
    self_->SetSpriteIndex(kRigSprite);
    skeleton_ = self_->GetSkeletonInstance();
    On(0, EV_OTHER, kAnimationEvent, [this](CInstance*) { seen_.push_back("event at " + X()); });
    On(0, EV_OTHER, kAnimationUpdate, [this](CInstance*) { seen_.push_back("update at " + X()); });
  }
  void TearDown() override {
    CurrentDrawInstance = nullptr;
    self_->SetSpriteIndex(-1);
    self_->GetSkeletonInstance();  // a sprite that is no skeleton: the skeleton goes
    ResetRigSprite(kRigSprite);
    Sprite_FreeAll();
    skelkit::SetYDown(false);
    EventTest::TearDown();
  }
  std::string X() const { return std::to_string(static_cast<int>(skeleton_->skeleton->x)); }
  bool Pose(float frame, float x) { return Skeleton_PoseInstance(*skeleton_, frame, x, 0, 1, 1, 0, self_); }

  CInstance* self_ = nullptr;
  CSkeletonInstance* skeleton_ = nullptr;
  std::vector<std::string> seen_;
};

TEST_F(SkeletonPoses, UserEventsComeBeforeThePlacementAndTheUpdateEventAfterIt) {
  ASSERT_NE(skeleton_, nullptr);
  CurrentDrawInstance = self_;
  EXPECT_TRUE(Pose(0, 0));
  seen_.clear();
  EXPECT_TRUE(Pose(10, 40));  // passes "step" at 0.25 s
  EXPECT_EQ(seen_, (std::vector<std::string>{"event at 0", "update at 40"}));
  // Nothing changed: no user event, but the update event all the same.
  seen_.clear();
  EXPECT_FALSE(Pose(10, 40));
  EXPECT_EQ(seen_, (std::vector<std::string>{"update at 40"}));
}

TEST_F(SkeletonPoses, WithNothingBeingDrawnTheUserEventsGo) {
  ASSERT_NE(skeleton_, nullptr);
  EXPECT_TRUE(Pose(0, 0));
  seen_.clear();
  EXPECT_TRUE(Pose(10, 40));
  EXPECT_EQ(seen_, (std::vector<std::string>{"update at 40"}));
  EXPECT_TRUE(skeleton_->events.empty());
}

}  // namespace
