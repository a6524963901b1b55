// Timing bars and fps_real on a driven clock, before any UI exists: the
// overlay frame start and end keep them whether or not the overlay is shown.
#include "debug/timing_bars.h"

#include <gtest/gtest.h>

#include "debug/debug_overlay.h"
#include "world/variables/global_variables.h"

namespace {

int64_t g_now = 0;
int64_t Clock() {
  return g_now;
}

class TimingBars : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 5000;
    Timing_ClockHook() = Clock;
    DebugOverlayFlags = 0;
  }
  void TearDown() override { Timing_ClockHook() = nullptr; }
};

TEST_F(TimingBars, BarsNestUnderTotalAndFpsRealComesFromIt) {
  DebugOverlay_BeginFrame();
  DebugOverlay_TimingBegin(kBarUpdateColour, "Update");
  g_now += 4000;
  DebugOverlay_TimingBegin(kBarDrawColour, "Draw");
  g_now += 6000;
  DebugOverlay_TimingEnd();
  DebugOverlay_TimingEnd();
  g_now += 10000;
  DebugOverlay_EndFrame();
  const TimingRecorder& r = Timing_Recorder();
  ASSERT_EQ(r.count, 3);
  EXPECT_STREQ(r.bars[0].label, "Total");
  EXPECT_EQ(r.bars[0].colour, kBarTotalColour);
  EXPECT_EQ(TimingBars_Duration(0), 20000);
  EXPECT_EQ(TimingBars_Duration(1), 10000);
  EXPECT_EQ(TimingBars_Duration(2), 6000);
  EXPECT_EQ(r.top, 0);
  EXPECT_FLOAT_EQ(Runner_Globals().fpsReal, 50.0f);
  EXPECT_FALSE(DebugOverlay_FrameOpen());
}

TEST_F(TimingBars, AFrameOfNoTimeCountsAsOneMicrosecond) {
  DebugOverlay_BeginFrame();
  DebugOverlay_EndFrame();
  EXPECT_FLOAT_EQ(Runner_Globals().fpsReal, 1e6f);
}

TEST_F(TimingBars, ABeginWithoutAFrameStartsOneAndTheDisplaysStartResetsIt) {
  DebugOverlay_EndFrame();  // closes whatever an earlier test left
  DebugOverlay_TimingBegin(kBarTimingWaitColour, "TimingWait");
  EXPECT_TRUE(DebugOverlay_FrameOpen());
  ASSERT_EQ(Timing_Recorder().count, 2);
  EXPECT_STREQ(Timing_Recorder().bars[0].label, "Total");
  // The display's own frame start loses the bars opened before it.
  DebugOverlay_BeginFrame();
  EXPECT_EQ(Timing_Recorder().count, 1);
  EXPECT_EQ(Timing_Recorder().top, 1);
  DebugOverlay_EndFrame();
}

TEST_F(TimingBars, BeginsPastTheCapacityAreIgnoredAndTheirEndsCloseOuterBars) {
  DebugOverlay_BeginFrame();
  for (int i = 1; i < kTimingBarCapacity + 5; ++i) DebugOverlay_TimingBegin(kBarGCColour, "many");
  EXPECT_EQ(Timing_Recorder().count, kTimingBarCapacity);
  EXPECT_EQ(Timing_Recorder().top, kTimingBarCapacity);
  g_now += 7;
  for (int i = 0; i < kTimingBarCapacity + 10; ++i) DebugOverlay_TimingEnd();  // extra ends do nothing
  EXPECT_EQ(Timing_Recorder().top, 0);
  EXPECT_EQ(TimingBars_Duration(0), 7);
  DebugOverlay_EndFrame();
}

TEST_F(TimingBars, TheFrameStartZeroesTheCounters) {
  DebugOverlay_BeginFrame();
  Timing_Recorder().counters[5] = 9;
  DebugOverlay_EndFrame();
  DebugOverlay_BeginFrame();
  for (uint32_t c : Timing_Recorder().counters) EXPECT_EQ(c, 0u);
  DebugOverlay_EndFrame();
}

TEST_F(TimingBars, CharactersBeforeTheUIAreDropped) {
  ASSERT_FALSE(DebugOverlay_UIReady());
  DebugOverlay_AddInputCharacter('a');  // nothing to give it to; must not crash
}

TEST_F(TimingBars, OnlyTheTabledKeysReachTheUI) {
  struct Row {
    unsigned vk;
    int key;
  } rows[] = {{8, 8},     {27, 27},   {37, 37},   {48, 48},   {65, 65},   {90, 90},   {96, 96},
              {112, 112}, {123, 123}, {160, 160}, {165, 165}, {186, 186}, {192, 192}, {219, 219},
              {222, 222}, {0, 0},     {7, 0},     {10, 0},    {47, 0},    {58, 0},    {93, 0},
              {108, 0},   {124, 0},   {200, 0},   {255, 0},   {300, 0}};
  for (const Row& r : rows) EXPECT_EQ(DebugOverlay_VirtualKeyToUIKey(r.vk), r.key) << r.vk;
}

}  // namespace
