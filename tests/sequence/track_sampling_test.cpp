// Parameter track sampling: cache rows from constant and curve keys, hold
// and linear lookups, colour packing and the channel integral.
#include <cmath>
#include <limits>

#include "sequence/sequence.h"
#include "sequence_builders.h"
#include "sequence_env.h"
#include "tests/support/console_capture.h"

namespace {

class TrackSampling : public SequenceTest {
 protected:
  void TearDown() override {
    Sequence_FreeAll();
    SequenceTest::TearDown();
  }
  static std::vector<std::pair<float, float>> Row(CSequenceParameterTrack* t, int32_t c) {
    std::vector<std::pair<float, float>> out;
    for (const SequenceCacheEntry& e : t->cacheRows[static_cast<size_t>(c)])
      out.emplace_back(e.position, e.value);
    return out;
  }
  static float Value(CSequenceParameterTrack* t, float head, float length, int32_t c = 0) {
    float v = -999;
    EXPECT_TRUE(t->GetValue(c, head, length, &v));
    return v;
  }
  using Row_ = std::vector<std::pair<float, float>>;
};

TEST_F(TrackSampling, AConstantKeyframeHoldsItsValueOverItsLength) {
  CSequenceParameterTrack* t = ParamTrack(TRACK_REAL, "rotation");
  AddReal(t, 0, 10, false, {5});
  for (float h : {-3.0f, 0.0f, 4.5f, 10.0f, 30.0f}) EXPECT_EQ(Value(t, h, 10), 5) << h;
  EXPECT_EQ(Row(t, 0), (Row_{{0, 5}, {10, 5}}));
}

TEST_F(TrackSampling, StretchedAndPlainKeysHoldOrInterpolate) {
  struct Case {
    bool stretch;
    int32_t interpolation;
    Row_ row;
    std::vector<std::pair<float, float>> heads;  // head, value
  };
  const Case cases[] = {
      {true, 1, {{0, 0}, {10, 0}, {10, 10}, {21, 10}}, {{5, 0}, {10, 10}, {15, 10}}},
      {true, 0, {{0, 0}, {10, 0}, {10, 10}, {21, 10}}, {{5, 0}, {10, 10}, {15, 10}}},
      {false, 1, {{0, 0}, {5, 0}, {10, 10}, {15, 10}}, {{7.5f, 5}, {2, 0}, {12, 10}}},
      {false, 0, {{0, 0}, {5, 0}, {10, 10}, {15, 10}}, {{7.5f, 0}, {10, 10}}},
  };
  for (const Case& c : cases) {
    CSequenceParameterTrack* t = ParamTrack(TRACK_REAL, "rotation", c.interpolation);
    const float length = c.stretch ? 10 : 5;
    AddReal(t, 0, length, c.stretch, {0});
    AddReal(t, 10, length, c.stretch, {10});
    for (auto [h, v] : c.heads) EXPECT_EQ(Value(t, h, 20), v) << "stretch " << c.stretch << " head " << h;
    EXPECT_EQ(Row(t, 0), c.row) << "stretch " << c.stretch;
  }
}

TEST_F(TrackSampling, ColourKeysPackPerChannelAndHoldOneFrameEarlier) {
  CSequenceParameterTrack* t = ParamTrack(TRACK_COLOUR, "blend_multiply");
  AddColour(t, 0, 10, false, 0xFF0000FF);
  uint32_t packed = 0;
  ASSERT_TRUE(t->GetValue(0, 3, 10, &packed));
  EXPECT_EQ(packed, 0xFF0000FFu);
  float channel = 0;
  const float expected[4] = {1, 1, 0, 0};  // alpha, red, green, blue
  for (int32_t c = 0; c < 4; ++c) {
    ASSERT_TRUE(t->SampleChannel(c, 3, 10, &channel));
    EXPECT_EQ(channel, expected[c]) << c;
  }
  EXPECT_EQ(Row(t, 0), (Row_{{0, 1}, {9, 1}}));
}

TEST_F(TrackSampling, ColourChannelsOutsideZeroToOnePackAsTheirNearestEnd) {
  // A curve of 0..255 scaled by 1/255: values of 1.2 and -0.1 on the red and
  // green channels.
  CAnimCurve* curve = CAnimCurveManager::Get().CreateCurve();
  std::vector<CAnimCurveChannel*> channels;
  for (float v : {255.0f, 306.0f, -25.5f, 0.0f})  // alpha, red, green, blue
    channels.push_back(Channel(ANIMCURVE_LINEAR, {{0, v}, {1, v}}));
  curve->SetChannels(channels);
  CSequenceParameterTrack* t = ParamTrack(TRACK_COLOUR, "blend_add");
  auto* k = new CColorTrackKey();
  k->curve = curve->id;
  KeyChannelMap map{{0, k}};
  t->keyframeStore->AddKeyframe(0, 10, false, false, map);
  uint32_t packed = 0;
  ASSERT_TRUE(t->GetValue(0, 5, 10, &packed));
  EXPECT_EQ(packed, 0xFF0000FFu);  // red 1.2 -> 255, green -0.1 -> 0
}

TEST_F(TrackSampling, CurveKeysStretchTheirSamplesOverTheTruncatedSpan) {
  CAnimCurve* curve = LinearCurve({{0, 0}, {1, 1}});
  for (float length : {4.0f, 4.7f}) {
    CSequenceParameterTrack* t = ParamTrack(TRACK_REAL, "rotation", 1);
    AddCurveKey(t, 10, length, false, curve->id);
    EXPECT_EQ(Value(t, 12, 30), 0.5f) << length;
    EXPECT_EQ(Row(t, 0), (Row_{{10, 0}, {14, 1}})) << length;
  }
}

TEST_F(TrackSampling, AMissingCurveIsSaidOnEveryRebuildAndGivesNothing) {
  CSequenceParameterTrack* t = ParamTrack(TRACK_REAL, "rotation");
  AddCurveKey(t, 0, 5, false, 40);
  ConsoleCapture console(DebugConsole);
  float v = 7;
  EXPECT_FALSE(t->GetValue(0, 1, 10, &v));
  EXPECT_FALSE(t->GetValue(0, 2, 10, &v));
  EXPECT_EQ(v, 7);
  EXPECT_EQ(console.Text(), "Could not find anim curve.\nCould not find anim curve.\n");
}

TEST_F(TrackSampling, ARowIsRebuiltOnlyWhenTheStoreChanged) {
  CSequenceParameterTrack* t = ParamTrack(TRACK_REAL, "position");
  AddReal(t, 0, 10, false, {1, 2});
  EXPECT_EQ(Value(t, 0, 10, 1), 2);
  EXPECT_EQ(t->cacheRowLengths, (std::vector<int32_t>{2, 2}));  // new rows are built together
  t->cacheRows[1][0].value = 99;                                // a stale row would show this
  EXPECT_EQ(Value(t, 0, 10, 1), 99);
  AddReal(t, 20, 10, false, {3, 4});
  EXPECT_EQ(Value(t, 0, 10, 1), 2);
  EXPECT_EQ(Value(t, 25, 10, 1), 4);
}

TEST_F(TrackSampling, DisabledOrEmptyTracksGiveNoValue) {
  CSequenceParameterTrack* t = ParamTrack(TRACK_REAL, "rotation");
  float v = 3;
  EXPECT_FALSE(t->GetValue(0, 0, 10, &v));
  AddReal(t, 0, 10, false, {5});
  t->SetTag(std::make_unique<TagDisable>());
  EXPECT_FALSE(t->GetValue(0, 0, 10, &v));
  EXPECT_EQ(v, 3);
}

TEST_F(TrackSampling, TheIntegralCountsOnlyTheCoveredPart) {
  struct Case {
    Row_ row;
    float from, to, value;
  };
  const Case cases[] = {
      {{{0, 1}, {20, 1}}, 10, 15, 5},  {{{0, 1}, {20, 1}}, 15, 10, 0},
      {{{0, 1}, {2, 1}}, 10, 15, 5},   {{{0, 2}}, 1, 4, 6},
      {{{0, 0}, {10, 10}}, 0, 10, 50},  // linear: the line's area
  };
  for (const Case& c : cases) {
    CSequenceParameterTrack* t =
        ParamTrack(TRACK_REAL, "image_speed", c.row.size() == 2 && c.row[1].second == 10);
    AddReal(t, 0, 1, false, {0});
    t->cacheRowCount = 1;
    t->cacheRowLengths = {static_cast<int32_t>(c.row.size())};
    t->cacheRows.assign(1, {});
    for (auto [p, v] : c.row) t->cacheRows[0].push_back({p, v});
    float out = -1;
    ASSERT_TRUE(t->IntegrateChannel(0, c.from, c.to, &out));
    EXPECT_FLOAT_EQ(out, c.value) << c.from << ".." << c.to;
  }
}

}  // namespace
