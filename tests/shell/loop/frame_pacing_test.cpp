// Pacing against an injected clock: the wait, the vertical-sync decision,
// the game clock, the precise and coarse sleeps, the deletions done in the
// wait and the frames-per-second count; and the refused "-exit" chain.
#include <gtest/gtest.h>

#include <vector>

#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "world/run/game_builtins.h"
#include "world/variables/global_variables.h"

namespace {

int64_t g_now = 0;
std::vector<int64_t> g_sleeps;
int32_t g_pumps = 0;

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    g_sleeps.clear();
    g_pumps = 0;
    Timing_ClockHook() = [] { return g_now; };
    savedSleep_ = Timing_SleepHook();
    Timing_SleepHook() = [](int64_t us) {
      g_sleeps.push_back(us);
      g_now += us;
    };
    // Each turn of the spin reads 100 µs later.
    Timing_PumpHook() = [] {
      ++g_pumps;
      g_now += 100;
    };
    Timing_SleepMargin() = 10;
  }
  void TearDown() override {
    Timing_ClockHook() = nullptr;
    Timing_SleepHook() = savedSleep_;
    Timing_PumpHook() = ProcessMessages;
    Runner_Globals() = RunnerGlobals{};
  }
  TimingSleepFn savedSleep_ = nullptr;
};

TEST_F(PacingTest, WaitIsTheFrameTimeLessTheElapsedClampedToOneSecond) {
  struct Case {
    int32_t rate;
    int64_t elapsed;
    bool realTime;
    int64_t wait;
  };
  for (const Case& c : {Case{60, 0, false, 16666}, Case{60, 6666, false, 10000}, Case{60, 20000, false, 0},
                        Case{1, 0, false, 1000000}, Case{30, 0, true, 0}})
    EXPECT_EQ(Frame_Wait(c.rate, c.elapsed, c.realTime), c.wait) << c.rate << " " << c.elapsed;
}

TEST_F(PacingTest, VerticalSyncPacesOnlyNearWholeMultiplesOfTheRate) {
  struct Case {
    float refresh;
    int32_t rate;
    int32_t swap;
    int64_t wait;
  };
  // 700 at 60 Hz: n is 0, the swap interval stays, and nothing sleeps.
  for (const Case& c : {Case{60, 30, 2, 0}, Case{59.94f, 60, 1, 0}, Case{144, 60, 1, 500},
                        Case{60, 700, 1, 0}, Case{300, 60, 1, 500}}) {
    int32_t swap = 1;
    int64_t wait = 500;
    Frame_VSyncDecision(c.refresh, c.rate, &swap, &wait);
    EXPECT_EQ(swap, c.swap) << c.refresh << " Hz at " << c.rate;
    EXPECT_EQ(wait, c.wait) << c.refresh << " Hz at " << c.rate;
  }
}

TEST_F(PacingTest, TheRateComesFromTheGameClockOrTheRoom) {
  RunnerGlobals& g = Runner_Globals();
  bool vsync = false, realTime = false;
  GameClock_SetFPS(&g.clock, 0);
  EXPECT_EQ(Frame_Rate(&vsync, &realTime), 60);
  EXPECT_FALSE(vsync);
  EXPECT_TRUE(realTime);
  GameClock_SetFPS(&g.clock, 50);
  EXPECT_EQ(Frame_Rate(&vsync, &realTime), 50);
  EXPECT_TRUE(vsync);
  EXPECT_FALSE(realTime);
  g.majorVersion = 1;  // no room: 60
  EXPECT_EQ(Frame_Rate(&vsync, &realTime), 60);
}

TEST_F(PacingTest, GameClockTicksFixedStepsOrMeasuresRealTime) {
  GameClock clock;
  GameClock_SetFPS(&clock, 0);
  EXPECT_EQ(GameClock_GetFPS(&clock), 30);  // no delta yet
  g_now += 20000;
  GameClock_Tick(&clock);
  GameClock_Tick(&clock);  // the first tick measured from 0
  EXPECT_EQ(GameClock_GetFPS(&clock), 30);
  g_now += 25000;
  GameClock_Tick(&clock);
  EXPECT_DOUBLE_EQ(GameClock_GetFPS(&clock), 40);

  GameClock_SetFPS(&clock, 50);
  int64_t start = clock.elapsed;
  g_now += 123456;  // real time does not matter at a fixed rate
  for (int k = 0; k < 3; ++k) GameClock_Tick(&clock);
  EXPECT_EQ(clock.elapsed - start, 60000);
  clock.paused = true;
  GameClock_Tick(&clock);
  EXPECT_EQ(clock.elapsed - start, 60000);
}

TEST_F(PacingTest, SleepsSleepWholeMillisecondsAndSpinTheMargin) {
  // Coarse: the whole time, capped at 3 s.
  Timing_Sleep(5000000, false);
  EXPECT_EQ(g_sleeps, std::vector<int64_t>{3000000});
  g_sleeps.clear();
  // Precise: 3 s less the 10 ms margin sleeps, the margin spins.
  int64_t start = g_now;
  Timing_Sleep(5000000, true);
  EXPECT_EQ(g_sleeps, std::vector<int64_t>{2990000});
  EXPECT_EQ(g_now - start, 3000000);
  EXPECT_EQ(g_pumps, 100);
  // A wait shorter than the margin spins whole.
  g_sleeps.clear();
  g_pumps = 0;
  Timing_Sleep(5000, true);
  EXPECT_TRUE(g_sleeps.empty());
  EXPECT_EQ(g_pumps, 50);
  Timing_Sleep(0, true);
  Timing_Sleep(-5, false);
  EXPECT_TRUE(g_sleeps.empty());
}

// Each deletion takes 10 µs of the injected clock.
struct TimedObject : DeferredDeletion {
  ~TimedObject() override {
    g_now += 10;
    ++deleted;
  }
  static int32_t deleted;
};
int32_t TimedObject::deleted = 0;

TEST_F(PacingTest, DeferredDeletionsStopWhenTheBudgetIsSpentCheckedEveryEighth) {
  TimedObject::deleted = 0;
  for (int k = 0; k < 20; ++k) Run_QueueDeletion(3, new TimedObject);
  for (int k = 0; k < 5; ++k) Run_QueueDeletion(7, new TimedObject);
  EXPECT_EQ(Run_DeleteDeferred(50), 0);
  EXPECT_EQ(TimedObject::deleted, 8);
  EXPECT_EQ(Run_DeleteDeferred(1000), 1000 - 170);
  EXPECT_EQ(TimedObject::deleted, 25);
  EXPECT_EQ(Run_DeleteDeferred(1000), 1000);
}

TEST_F(PacingTest, FpsIsTheCountOfTheLastWholeSecondWithFrames) {
  FrameTiming& t = Frame_Timing();
  t.secondStart = 0;
  t.framesThisSecond = 0;
  for (int64_t k = 0; k < 30; ++k) Frame_CountFps(k * 33000);
  Frame_CountFps(1000000);
  EXPECT_EQ(Runner_Globals().fps, 30);
  Frame_CountFps(1500000);
  Frame_CountFps(5200000);  // a gap of seconds: the last second with frames
  EXPECT_EQ(Runner_Globals().fps, 2);
}

TEST(GameChangeChain, APathThatCannotBeQuotedWholeIsRefused) {
  for (const std::string& path : {std::string("a\" -game \"b.win"), std::string(4100, 'x')}) {
    Runner_Options().exitGame = path;
    Runner_CommandLine() = "-game first.win";
    Runner_RestartRequested() = false;
    Runner_GameChange();
    EXPECT_FALSE(Runner_RestartRequested());
    EXPECT_EQ(Runner_CommandLine(), "-game first.win");
    EXPECT_TRUE(Runner_Options().exitGame.empty());
  }
  Runner_Options().exitGame = "/games/next one.win";
  Runner_GameChange();
  EXPECT_TRUE(Runner_RestartRequested());
  EXPECT_EQ(Runner_CommandLine(), "-game \"/games/next one.win\"");
}

}  // namespace
