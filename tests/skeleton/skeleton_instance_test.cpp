// Skeleton instances: tracks and frames, the pose update's frame steps,
// events, skins and custom attachments.
#include <cmath>

#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "draw/graphics/graphics_builtins.h"
#include "ds/collections/ds_map.h"
#include "skeleton/skeleton_skin.h"
#include "skeleton_fixture.h"
#include "world/events/event_data.h"
#include "world/instance.h"

namespace skeletontest {
namespace {

float TrackTime(const CSkeletonInstance& k) {
  return k.state->Track(0)->trackTime;
}

TEST_F(SkeletonTest, TrackFramesAndEventFrames) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  CSkeletonInstance k(s->skeleton);
  // Track 0 runs the first animation ("walk", 1 s) from the start.
  EXPECT_EQ(k.GetTrackAnimationName(0), "walk");
  EXPECT_TRUE(k.IsTrackLooping(0));
  EXPECT_FALSE(k.IsTrackFinished(0));
  EXPECT_EQ(k.GetTrackAnimationName(3), "");
  k.SetTrackFrame(0, 45, Skeleton_TrackFrameRate());  // 30 frames a second without a room
  EXPECT_FLOAT_EQ(TrackTime(k), 0.5f);
  EXPECT_TRUE(k.animationChanged);
  EXPECT_FLOAT_EQ(k.GetTrackFrame(0, Skeleton_TrackFrameRate()), 15);
  EXPECT_FLOAT_EQ(k.GetTrackFrameCount(Skeleton_RateOf(s), 0), 30);
  EXPECT_EQ(k.GetAnimationFrames("spin", Skeleton_TrackFrameRate()), 60);
  EXPECT_FLOAT_EQ(k.GetAnimationDuration("spin"), 2);
  EXPECT_FLOAT_EQ(k.GetAnimationDuration("missing"), 0);

  std::vector<float> frames;
  ASSERT_TRUE(k.GetEventFrames("walk", "step", &frames, Skeleton_TrackFrameRate()));
  EXPECT_EQ(frames, (std::vector<float>{7.5f, 22.5f}));
  EXPECT_FALSE(k.GetEventFrames("walk", "shout", &frames, Skeleton_TrackFrameRate()));
  EXPECT_FALSE(k.GetEventFrames("wave", "step", &frames, Skeleton_TrackFrameRate()));
  EXPECT_FALSE(k.GetEventFrames("nothing", "step", &frames, Skeleton_TrackFrameRate()));

  EXPECT_FALSE(k.SetAnimationOnTrack(nullptr, 2, true));
  EXPECT_FALSE(k.SetAnimationOnTrack("wave", 2, false));  // other tracks never report a mix
  EXPECT_EQ(k.GetTrackAnimationName(2), "wave");
  k.ClearTrack(2);
  EXPECT_EQ(k.GetTrackAnimationName(2), "");
  // Without a mix the new animation restarts the frame count.
  k.lastFrame = 12;
  k.animationChanged = false;
  EXPECT_FALSE(k.SetAnimation("spin", true));
  EXPECT_EQ(k.lastFrame, 0);
  EXPECT_TRUE(k.animationChanged);
  k.SetMix("spin", "wave", 0.5f);
  k.UpdatePose(0, 0, 0, 1, 1, 0, Skeleton_RateOf(s));  // spin is shown, so wave mixes in from it
  EXPECT_TRUE(k.SetAnimation("wave", false));
  EXPECT_EQ(k.currentAnimation->name, "wave");
}

TEST_F(SkeletonTest, FrameStepsBecomeSeconds) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  CSkeletonInstance k(s->skeleton);
  EXPECT_TRUE(k.UpdatePose(0, 10, 20, 1, 1, 0, Skeleton_RateOf(s)));
  EXPECT_FLOAT_EQ(TrackTime(k), 0);
  EXPECT_TRUE(k.UpdatePose(1, 10, 20, 1, 1, 0, Skeleton_RateOf(s)));
  EXPECT_NEAR(TrackTime(k), 1 / 30.0, 1e-6);
  EXPECT_TRUE(k.UpdatePose(2, 10, 20, 1, 1, 0, Skeleton_RateOf(s)));
  EXPECT_NEAR(TrackTime(k), 2 / 30.0, 1e-6);
  // Within the comparison epsilon nothing changes and nothing is posed.
  EXPECT_FALSE(k.UpdatePose(2.000001f, 10, 20, 1, 1, 0, Skeleton_RateOf(s)));
  EXPECT_NEAR(TrackTime(k), 2 / 30.0, 1e-6);
  EXPECT_EQ(k.skeleton->x, 10);
  // A new place alone poses again without moving the animation.
  EXPECT_TRUE(k.UpdatePose(2, 11, 20, 1, 1, 0, Skeleton_RateOf(s)));
  EXPECT_NEAR(TrackTime(k), 2 / 30.0, 1e-6);
}

// A 10-frame animation: the sprite plays "walk" (1 s) at 10 frames a second.
TEST_F(SkeletonTest, TenFrameWrapCases) {
  datafile::SpriteDef d = SkeletonDef();
  d.speed = 10;
  CSprite* s = LoadRig(d);
  ASSERT_TRUE(s && s->skeleton);
  CSkeletonInstance k(s->skeleton);
  k.UpdatePose(9, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  k.state->Track(0)->trackTime = 0.9f;
  k.lastDirection = 1;
  k.lastFrame = 9;
  // 9 -> 11 (new 1) runs forward over the end: two frames.
  k.UpdatePose(11, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  EXPECT_NEAR(TrackTime(k), 1.1f, 1e-5);
  EXPECT_EQ(k.lastDirection, 0);  // 8 frames apart is half the count or more
  EXPECT_EQ(k.lastFrame, 11);
  // 9 -> 4 after a forward run also wraps forward, five frames; five is
  // half the count, so the direction becomes 0.
  k.lastDirection = 1;
  k.lastFrame = 9;
  k.UpdatePose(4, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  EXPECT_NEAR(TrackTime(k), 1.6f, 1e-5);
  EXPECT_EQ(k.lastDirection, 0);
  // 4 -> 5 with direction 0: one frame forward, no wrapping.
  k.UpdatePose(5, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  EXPECT_NEAR(TrackTime(k), 1.7f, 1e-5);
  EXPECT_EQ(k.lastDirection, 1);
}

TEST_F(SkeletonTest, BackwardStepWrapsLoopingTracks) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  CSkeletonInstance k(s->skeleton);
  k.SetAnimationOnTrack("spin", 1, false);
  k.UpdatePose(0, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  k.UpdatePose(2, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  k.state->Track(0)->trackTime = 0;
  k.state->Track(1)->trackTime = 0;
  // After a forward run a step back counts as a wrap forward; after a
  // jump (direction 0) it is a step back.
  k.lastDirection = 0;
  k.UpdatePose(1, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  // Looping walk wraps to its end; play-once spin stops at 0.
  EXPECT_NEAR(TrackTime(k), 1 - 1 / 30.0, 1e-5);
  EXPECT_FLOAT_EQ(k.state->Track(1)->trackTime, 0);
  EXPECT_EQ(k.lastDirection, -1);
}

TEST_F(SkeletonTest, BoundsTurnWithTheAngle) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  CSkeletonInstance k(s->skeleton);
  skelkit::SetYDown(true);
  k.UpdatePose(0, 100, 100, 1, 1, 90, Skeleton_RateOf(s));
  float box[4];
  ASSERT_TRUE(k.GetBoundsMinMax(&box[0], &box[1], &box[2], &box[3]));
  // The hitbox (x -10..10, 0..70 up from the root) turned by -90 degrees
  // on screen: it now lies to the left of the origin.
  EXPECT_NEAR(box[0], 30, 1e-3);
  EXPECT_NEAR(box[2], 100, 1e-3);
  EXPECT_NEAR(box[1], 90, 1e-3);
  EXPECT_NEAR(box[3], 110, 1e-3);
  EXPECT_EQ(k.GetBoundingBoxCount(), 1);
  std::string name;
  int32_t points = 0;
  std::vector<float> v;
  ASSERT_TRUE(k.GetBoundingBox(0, &name, &points, &v));
  EXPECT_EQ(name, "hitbox");
  EXPECT_EQ(points, 4);
  EXPECT_FALSE(k.GetBoundingBox(1, &name, &points, &v));
  EXPECT_FALSE(k.GetBoundingBox(-1, &name, &points, &v));
  skelkit::SetYDown(false);
}

// Every free map slot filled, so that a map made next takes a new slot at
// the table's end and shows in its length; the fillers, for the caller to
// destroy.
std::vector<int32_t> FillFreeMapSlots() {
  std::vector<int32_t> fillers;
  int32_t length = 0;
  while (DsMap_CountInUse(nullptr, &length) < length) fillers.push_back(DsMap_Create());
  return fillers;
}

int32_t MapTableLength() {
  int32_t length = 0;
  DsMap_CountInUse(nullptr, &length);
  return length;
}

// The event's map is the world's event_data for the event's length: made
// only while drawing, gone after the event, event_data back to none.
TEST_F(SkeletonTest, EventsReachScriptsOnlyWhileDrawing) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  const std::vector<int32_t> fillers = FillFreeMapSlots();
  const int32_t length = MapTableLength();
  const int32_t live = DsMap_CountInUse(nullptr, nullptr);
  CSkeletonInstance k(s->skeleton);
  k.UpdatePose(0, 0, 0, 1, 1, 0, Skeleton_RateOf(s));
  k.UpdatePose(10, 0, 0, 1, 1, 0, Skeleton_RateOf(s));  // passes "step" at 0.25 s
  EXPECT_EQ(k.events.size(), 1u);
  Skeleton_DeliverEvents(k);  // nothing is being drawn: the event goes
  EXPECT_TRUE(k.events.empty());
  EXPECT_EQ(MapTableLength(), length) << "no map while not drawing";
  EXPECT_EQ(Event_DataMap(), -1);

  CInstance drawing(0, 0, 100001, -1, false);
  CurrentDrawInstance = &drawing;
  k.UpdatePose(25, 0, 0, 1, 1, 0, Skeleton_RateOf(s));  // passes "step" at 0.75 s
  Skeleton_DeliverEvents(k);
  CurrentDrawInstance = nullptr;
  EXPECT_EQ(MapTableLength(), length + 1) << "one map for the event";
  EXPECT_EQ(DsMap_CountInUse(nullptr, nullptr), live) << "the runner's map went after the event";
  EXPECT_EQ(Event_DataMap(), -1);
  for (int32_t map : fillers) DsMap_Destroy(map);
}

TEST_F(SkeletonTest, SkinStructWornTwiceStaysAlive) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  GC_Init();
  auto a = std::make_unique<CSkeletonInstance>(s->skeleton);
  auto b = std::make_unique<CSkeletonInstance>(s->skeleton);
  const char* names[] = {"default", "alt", "none such"};
  CSkeletonSkin* skin = a->CreateSkin("mix", names, 3);
  EXPECT_EQ(skin->objectKind, OBJECT_KIND_SKELETON_SKIN);
  a->SetSkinStruct(skin);
  b->SetSkinStruct(skin);
  a->SetSkinStruct(skin);  // already worn: no second count
  EXPECT_EQ(skin->useCount, 2);
  EXPECT_TRUE(ObjectContainer_Contains(skin));
  EXPECT_EQ(a->GetSkinName(), "mix");
  GC_CollectAll();
  GC_CollectAll();
  EXPECT_EQ(skin->skin->Name(), "mix");  // alive: ASan reports otherwise
  a->SetSkinByName("alt");
  EXPECT_EQ(skin->useCount, 1);
  EXPECT_TRUE(ObjectContainer_Contains(skin));
  b.reset();
  EXPECT_FALSE(ObjectContainer_Contains(skin));
  GC_CollectAll();
  EXPECT_EQ(a->GetSkinName(), "alt");
  // Putting on the worn skin by name keeps the slots as they are.
  a->skeleton->FindSlot("head")->attachment = nullptr;
  a->SetSkinByName("alt");
  EXPECT_EQ(a->skeleton->FindSlot("head")->attachment, nullptr);
}

TEST_F(SkeletonTest, AttachmentsBySourceAndCustomOnes) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  CSkeletonInstance k(s->skeleton);
  k.AddCustomAttachment("head", "page", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, skelkit::Color{}, false);
  EXPECT_EQ(ErrorOf([&] {
              k.AddCustomAttachment("head", "page", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, skelkit::Color{},
                                    false);
            }),
            "Custom attachment with name 'head' already exists");
  // The worn skin's piece wins over a custom one of the same name...
  k.SetAttachment("head", "head", false);
  EXPECT_NE(k.skeleton->FindSlot("head")->attachment, k.customAttachments[0].get());
  // ...which only the custom-only switch reaches; it may go to any slot.
  k.SetAttachment("body", "head", true);
  EXPECT_EQ(k.skeleton->FindSlot("body")->attachment, k.customAttachments[0].get());
  EXPECT_STREQ(k.FindAttachment("body", "head", true), "head");
  EXPECT_EQ(k.FindAttachment("body", "cape", false), nullptr);
  EXPECT_STREQ(k.FindAttachment("cape", "cape", false), "cape");
  // Replacing keeps every slot that showed it showing the new one.
  k.AddCustomAttachment("head", "page", -1, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, skelkit::Color{}, true);
  ASSERT_EQ(k.customAttachments.size(), 1u);
  EXPECT_EQ(k.skeleton->FindSlot("body")->attachment, k.customAttachments[0].get());
  EXPECT_EQ(k.GetSlotAttachmentName("body"), "head");
  EXPECT_TRUE(k.DestroyCustomAttachment("head"));
  EXPECT_EQ(k.skeleton->FindSlot("body")->attachment, nullptr);
  EXPECT_FALSE(k.DestroyCustomAttachment("head"));
  k.SetAttachment("head", nullptr, false);
  EXPECT_EQ(k.GetSlotAttachmentName("head"), "");
  // A copy carries animation, skin, custom attachments and shown pieces.
  k.SetSkinByName("alt");
  k.SetAnimation("spin", true);
  k.AddCustomAttachment("tag", "page", -1, 4, 4, 0, 0, 1, 1, 2, 3, 1, 1, 0, skelkit::Color{}, false);
  k.SetAttachment("cape", "tag", true);
  k.SetAttachment("head", nullptr, false);
  CSkeletonInstance copy(nullptr);
  copy.CopyFrom(k, Skeleton_GameFps());
  EXPECT_EQ(copy.GetTrackAnimationName(0), "spin");
  EXPECT_EQ(copy.GetSkinName(), "alt");
  EXPECT_EQ(copy.GetSlotAttachmentName("cape"), "tag");
  // Slots that show nothing in the source keep the copy's own setup piece.
  EXPECT_EQ(copy.GetSlotAttachmentName("head"), "head");
  EXPECT_EQ(copy.customAttachments.size(), 1u);
}

}  // namespace
}  // namespace skeletontest
