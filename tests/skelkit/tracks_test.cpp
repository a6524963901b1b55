// Tracks: mixing, the empty animation and events.
#include "skelkit/tracks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rig_fixture.h"
#include "skelkit/animation.h"
#include "skelkit/skeleton.h"

namespace {

using skelkit::Skeleton;
using skelkit::TrackEntry;
using skelkit::TrackSet;

struct Fixture {
  rig_fixture::Rig rig = rig_fixture::LoadSmall();
  Skeleton skeleton{rig.data.get()};
  skelkit::MixTable table{rig.data.get()};
  TrackSet tracks{&table};
  skelkit::Animation* Find(const char* name) { return rig.data->FindAnimation(name); }
  skelkit::Bone& Bone(const char* name) { return *skeleton.FindBone(name); }
};

TEST(SkelkitTracks, MixHalfwayAndBackToSetup) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  f.table.SetMix(f.Find("walk"), f.Find("wave"), 0.5f);
  EXPECT_FLOAT_EQ(f.table.GetMix(f.Find("wave"), f.Find("walk")), 0);  // the default
  TrackEntry* walk = f.tracks.SetAnimation(0, f.Find("walk"), true);
  f.tracks.Apply(f.skeleton);
  TrackEntry* wave = f.tracks.SetAnimation(0, f.Find("wave"), true);
  ASSERT_EQ(wave->mixingFrom, walk);
  EXPECT_FLOAT_EQ(wave->mixDuration, 0.5f);

  f.tracks.Update(0.25f);
  f.tracks.Apply(f.skeleton);
  // Halfway: torso between walk's 0 and wave's 90; the hip, which only walk
  // keys (x 2.5 at 0.25 s), half way back to its setup x of 0.
  EXPECT_NEAR(f.Bone("torso").rotation, 45, 1e-4);
  EXPECT_NEAR(f.Bone("hip").x, 1.25f, 1e-4);
  EXPECT_FLOAT_EQ(wave->mixTime, 0.25f);

  f.tracks.Update(0.25f);
  f.tracks.Apply(f.skeleton);
  EXPECT_NEAR(f.Bone("torso").rotation, 90, 1e-4);
  EXPECT_NEAR(f.Bone("hip").x, 0, 1e-4);
  f.tracks.Update(0.1f);
  EXPECT_EQ(wave->mixingFrom, nullptr);  // the finished mix is dropped
}

TEST(SkelkitTracks, EmptyAnimationWithoutMixReturnsKeyedBonesToSetup) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  f.tracks.SetAnimation(0, f.Find("walk"), true);
  f.tracks.Update(0.5f);
  f.tracks.Apply(f.skeleton);
  EXPECT_NEAR(f.Bone("hip").x, 5, 1e-4);
  f.Bone("head").rotation = 33;  // not keyed by walk: left alone
  TrackEntry* empty = f.tracks.SetEmptyAnimation(0, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->animation, TrackSet::EmptyAnimation());
  EXPECT_EQ(empty->animation->name, "");
  f.tracks.Apply(f.skeleton);
  EXPECT_FLOAT_EQ(f.Bone("hip").x, 0);
  EXPECT_FLOAT_EQ(f.Bone("hip").y, 10);
  EXPECT_FLOAT_EQ(f.Bone("head").rotation, 33);
}

// The keys are applied from a copy made when the reader sealed the
// animation: a timeline added later, or a keyless one, still applies as
// keyed, before and after the next seal.
TEST(SkelkitTracks, TimelinesAddedAfterReadingApply) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  skelkit::Animation* walk = f.Find("walk");
  const int head = f.Bone("head").data->index;
  const float setup = f.Bone("head").data->rotation;
  auto turn = std::make_unique<skelkit::CurveTimeline>(skelkit::TimelineKind::Rotate, head);
  turn->times = {0, 1};
  turn->values = {0, 40};
  turn->held = {0, 0};
  walk->timelines.push_back(std::move(turn));
  walk->timelines.push_back(std::make_unique<skelkit::CurveTimeline>(skelkit::TimelineKind::Translate, head));
  for (bool sealed : {false, true}) {
    SCOPED_TRACE(sealed ? "sealed again" : "added after the seal");
    if (sealed) walk->Seal();
    f.skeleton.SetToSetupPose();
    walk->Apply(f.skeleton, 0.5f, 1);
    EXPECT_NEAR(f.Bone("head").rotation, setup + 20, 1e-4);
    EXPECT_FLOAT_EQ(f.Bone("head").x, f.Bone("head").data->x);  // no keys: left alone
    EXPECT_NEAR(f.Bone("hip").x, 5, 1e-4);                      // the read keys as before
  }
}

TEST(SkelkitTracks, UpperTrackOverridesAndEasesBackToLowerPose) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  f.tracks.SetAnimation(0, f.Find("walk"), true);
  f.tracks.SetAnimation(1, f.Find("wave"), true);
  f.tracks.Update(0.5f);
  f.tracks.Apply(f.skeleton);
  EXPECT_NEAR(f.Bone("torso").rotation, 90, 1e-4);  // track 1 over track 0
  EXPECT_NEAR(f.Bone("hip").x, 5, 1e-4);
  f.tracks.SetEmptyAnimation(1, 1.0f);
  f.tracks.Update(0.5f);
  f.tracks.Apply(f.skeleton);
  EXPECT_NEAR(f.Bone("torso").rotation, 45, 1e-4);  // half way back to walk's 0
  f.tracks.ClearTrack(1);
  EXPECT_EQ(f.tracks.Track(1), nullptr);
  EXPECT_EQ(f.tracks.TrackCount(), 2);
  EXPECT_EQ(f.tracks.SetAnimation(TrackSet::kMaxTracks, f.Find("walk"), true), nullptr);
  EXPECT_EQ(f.tracks.SetAnimation(-1, f.Find("walk"), true), nullptr);
}

struct Heard {
  std::string name, text;
  float time;
  int intValue, track;
  float real;
};
std::vector<Heard> gHeard;

void Listen(TrackSet&, TrackEntry& entry, const skelkit::Event& e) {
  gHeard.push_back({e.data->name, e.stringValue, e.time, e.intValue, entry.trackIndex, e.floatValue});
}

std::vector<float> Times() {
  std::vector<float> t;
  for (const Heard& h : gHeard) t.push_back(h.time);
  return t;
}

TEST(SkelkitTracks, EventsOncePerPassAcrossTheWrap) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  f.tracks.listener = Listen;
  gHeard.clear();
  f.tracks.SetAnimation(0, f.Find("walk"), true);
  f.tracks.Apply(f.skeleton);
  for (int i = 0; i < 5; ++i) {
    f.tracks.Update(0.6f);
    f.tracks.Apply(f.skeleton);
    f.tracks.Apply(f.skeleton);  // a second apply at the same time sends nothing
  }
  // 0.6, 1.2 (wraps), 1.8, 2.4, 3.0: each key once a pass.
  EXPECT_EQ(Times(), (std::vector<float>{0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f}));
  ASSERT_GE(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[0].name, "step");
  EXPECT_EQ(gHeard[0].text, "left");
  EXPECT_EQ(gHeard[0].intValue, 1);
  EXPECT_FLOAT_EQ(gHeard[0].real, 0.5f);
  EXPECT_EQ(gHeard[1].text, "right");
  EXPECT_EQ(gHeard[1].intValue, 2);

  // One advance over two and a half loops sends every pass's keys.
  gHeard.clear();
  Fixture g;
  g.tracks.listener = Listen;
  g.tracks.SetAnimation(0, g.Find("walk"), true);
  g.tracks.Apply(g.skeleton);
  g.tracks.Update(2.5f);
  g.tracks.Apply(g.skeleton);
  EXPECT_EQ(Times(), (std::vector<float>{0.25f, 0.75f, 0.25f, 0.75f, 0.25f}));

  // Moving back sends nothing; moving on again sends what it passes.
  gHeard.clear();
  g.tracks.Track(0)->trackTime = 2.1f;
  g.tracks.Apply(g.skeleton);
  EXPECT_TRUE(gHeard.empty());
  g.tracks.Update(0.2f);
  g.tracks.Apply(g.skeleton);
  EXPECT_EQ(Times(), (std::vector<float>{0.25f}));
}

TEST(SkelkitTracks, EventAtTheEndOfAPlayOnceAnimationAndAtStart) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  f.tracks.listener = Listen;
  gHeard.clear();
  f.tracks.SetAnimation(0, f.Find("spin"), false);  // "shout" at 2 s, the end
  f.tracks.Apply(f.skeleton);
  f.tracks.Update(5);
  f.tracks.Apply(f.skeleton);
  f.tracks.Update(5);
  f.tracks.Apply(f.skeleton);
  EXPECT_EQ(Times(), (std::vector<float>{2.0f}));
}

// A listener that replaces the animation and clears tracks while events are
// being sent; the entries it was handed stay valid until it returns.
void Replace(TrackSet& tracks, TrackEntry& entry, const skelkit::Event& e) {
  gHeard.push_back({e.data->name, e.stringValue, e.time, e.intValue, entry.trackIndex, e.floatValue});
  tracks.ClearTrack(0);
  tracks.SetAnimation(0, tracks.table->data->FindAnimation("wave"), true);
  tracks.ClearTrack(0);
}

TEST(SkelkitTracks, ListenerMayChangeTracks) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  f.tracks.listener = Replace;
  gHeard.clear();
  f.tracks.SetAnimation(0, f.Find("walk"), true);
  f.tracks.Apply(f.skeleton);
  f.tracks.Update(0.9f);
  f.tracks.Apply(f.skeleton);
  EXPECT_EQ(gHeard.size(), 2u);  // both events of the pass, though the entry went
  EXPECT_EQ(f.tracks.Track(0), nullptr);
}

TEST(SkelkitTracks, KeysDrawOrderAttachmentsAndColours) {
  Fixture f;
  ASSERT_TRUE(f.rig.data) << f.rig.error;
  f.tracks.SetAnimation(0, f.Find("spin"), true);
  f.tracks.Update(1.5f);
  f.tracks.Apply(f.skeleton);
  EXPECT_NEAR(f.Bone("head").rotation, 270, 1e-3);
  ASSERT_EQ(f.skeleton.drawOrder.size(), 5u);
  EXPECT_EQ(f.skeleton.drawOrder[0]->data->name, "head");
  EXPECT_EQ(f.skeleton.drawOrder[1]->data->name, "mask");

  f.tracks.SetAnimation(0, f.Find("wave"), true);  // no mix: draw order back at once
  f.tracks.Update(0.6f);
  f.tracks.Apply(f.skeleton);
  EXPECT_EQ(f.skeleton.drawOrder[0]->data->name, "mask");
  EXPECT_EQ(f.skeleton.FindSlot("head")->attachment, nullptr);  // hidden from 0.5 s
  EXPECT_FLOAT_EQ(f.skeleton.FindSlot("body")->color.g, 0);
  const skelkit::Animation* spin = f.Find("spin");
  EXPECT_FLOAT_EQ(spin->duration, 2);
  ASSERT_TRUE(spin->FindTimeline(skelkit::TimelineKind::Event));
  EXPECT_EQ(spin->FindTimeline(skelkit::TimelineKind::Color), nullptr);
}

}  // namespace
