// The monsters' alarms on the real player and grid: path finding by its
// periods and blocks, the strike and the hurt reaction step by step, and
// the watchers of death, body removal, the camera cut and the ambush.
#include "monster_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kToy = 44;
constexpr int32_t kCameraSpotId = 100108;

class MonsterAlarms : public MonsterTest {
 protected:
  void SetUp() override {
    MonsterTest::SetUp();
    ReadyPlayer(300.7, 100.2);
  }
  // Alarm n of the instance fires in this alarm phase.
  void Fire(CInstance* m, int32_t n) {
    m->SetAlarm(n, 1);
    ASSERT_EQ(ErrorOf([&] { Run_AlarmEvents(); }), "");
  }
  // A fired alarm holds 0 until the next pass makes it -1: both are idle.
  static int32_t Alarm(CInstance* m, int32_t n) { return std::max(m->GetAlarm(n), 0); }
  static bool Exists(int32_t id) { return tql::Truthy(Builtin("instance_exists", {RValue(id)})); }
  static double PathIndex(CInstance* m) { return tql::Real(tql::GetBuiltin(m, "path_index")); }
  static bool PathExists(double path) { return tql::Truthy(Builtin("path_exists", {RValue(path)})); }
};

TEST_F(MonsterAlarms, PathFindingPlansByEachMonstersTable) {
  struct Case {
    const char* name;
    int32_t object;
    bool hanging, move;
    const char* stance;
    double ambush;
    bool animating;
    int32_t period;    // alarm 11 afterwards (0 idle)
    const char* path;  // "new" planned, "old" untouched, "gone" deleted
    bool follows;      // path_start'ed
  };
  const Case cases[] = {
      {"doll hunting", kObjMonsterDoll, false, true, "normal", 0, false, 30, "new", true},
      {"doll standing", kObjMonsterDoll2, false, false, "normal", 0, false, 30, "new", false},
      {"doll hanging", kObjMonsterDoll, true, true, "normal", 0, false, 0, "old", false},
      {"doll striking", kObjMonsterDoll, false, true, "attack", 0, false, 0, "gone", false},
      {"doll hit", kObjMonsterDoll2, false, true, "hit", 0, false, 0, "gone", false},
      {"doll in a clip", kObjMonsterDoll, false, true, "normal", 0, true, 0, "gone", false},
      {"toy hunting", kToy, false, true, "normal", 0, true, 60, "new", true},
      {"toy standing", kToy, false, false, "normal", 0, false, 10, "gone", false},
      {"toy hit", kToy, false, true, "hit", 0, false, 0, "old", false},
      {"toy in ambush", kToy, false, true, "ambush", 3, false, 0, "old", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* m = Make(c.object, 100.6, 100.3, c.hanging);
    SetOn(m, "move", RValue(c.move));
    SetOn(m, "stance", Text(c.stance));
    SetOn(m, "ambush", RValue(c.ambush));
    SetOn(m, "isAnimation", RValue(c.animating));
    SetOn(m, "spd", RValue(0.8));
    const double before = N(m, "path");
    Fire(m, 11);
    const double after = N(m, "path");
    EXPECT_EQ(Alarm(m, 11), c.period);
    const std::string path = c.path;
    if (path == "new") {
      EXPECT_EQ(after, before + 1);  // a new index each plan, the old one gone
      EXPECT_FALSE(PathExists(before));
      EXPECT_TRUE(PathExists(after));
      // From the monster's whole position to the player's.
      const double n = tql::Real(Builtin("path_get_number", {RValue(after)}));
      ASSERT_GE(n, 2);
      EXPECT_EQ(tql::Real(Builtin("path_get_point_x", {RValue(after), RValue(0)})), 100);
      EXPECT_EQ(tql::Real(Builtin("path_get_point_x", {RValue(after), RValue(n - 1)})), 300);
      EXPECT_EQ(tql::Real(Builtin("path_get_point_y", {RValue(after), RValue(n - 1)})), 100);
    } else {
      EXPECT_EQ(after, before);
      EXPECT_EQ(PathExists(before), path == "old");
    }
    EXPECT_EQ(PathIndex(m) == after && path == "new", c.follows);
    if (c.follows) {
      EXPECT_FLOAT_EQ(tql::Real(tql::GetBuiltin(m, "path_speed")), 0.8f);
    }
    Builtin("instance_destroy", {RValue(m->id)});
    Run_ProcessPendingChanges();
  }
}

TEST_F(MonsterAlarms, PathFindingWithoutAPlayerRaisesAndStops) {
  CInstance* m = Make(kObjMonsterDoll, 100, 100, false);
  Builtin("instance_destroy", {RValue(player_->id)});
  Run_ProcessPendingChanges();
  player_ = nullptr;
  const double path = N(m, "path");
  m->SetAlarm(11, 1);
  Run_AlarmEvents();
  EXPECT_EQ(Unhandled(), 1);
  EXPECT_EQ(Alarm(m, 11), 0);
  // The old path went before the grid was read; the new one stays empty.
  EXPECT_FALSE(tql::Truthy(Builtin("path_exists", {RValue(path)})));
  EXPECT_EQ(tql::Real(Builtin("path_get_number", {GetOn(m, "path")})), 0);
}

TEST_F(MonsterAlarms, TheDollsStrikeLungesHitsRecoilsAndHandsBack) {
  Set("p_health", 3);
  player_->SetPosition(130, 100);
  CInstance* doll = Make(kObjMonsterDoll, 100, 100, false);
  doll->SetImageAngle(0);
  SetOn(doll, "stance", Text("attack"));
  SetOn(doll, "look_dir", RValue(0.0));
  // The Step begins it: the attack clip from 0 at 0.01 per step, alarm 0.
  ASSERT_EQ(RunFrameError(), "");
  EXPECT_EQ(ClipOf(doll), "attack_2");
  EXPECT_TRUE(B(doll, "isAnimation"));
  EXPECT_EQ(Alarm(doll, 0), 1);
  int lunges = 0, frames = 0;
  std::vector<std::string> seen;
  while (frames++ < 200 && Count(DebugLines(), "FINE") == 0) {
    const double t = TimerOf(doll);
    const size_t lines = DebugLines().size();
    const double x = doll->x;
    ASSERT_EQ(RunFrameError(), "");
    if (CountSound(71) > 0) World().playing.insert(71);  // it sounds on
    const bool lunged = DebugLines().size() > lines && DebugLines()[lines] == "DENTRO ATTACK1,0";
    if (lunged) {
      ++lunges;
      EXPECT_GT(t, 0.2);
      EXPECT_LT(t, 0.4);
      EXPECT_FLOAT_EQ(doll->x, static_cast<float>(x + 1));
    }
  }
  // A 0.2 window at 0.01 per step: a unit of lunge and a hit test each step.
  EXPECT_GE(lunges, 19);
  EXPECT_LE(lunges, 20);
  // The player met the line once and was hurt once.
  EXPECT_EQ(Num("p_health"), 2);
  EXPECT_EQ(CountSound(71), 1);
  EXPECT_EQ(Count(DebugLines(), "FINE"), 1);
  EXPECT_EQ(S(doll, "stance"), "normal");
  EXPECT_FALSE(B(doll, "isAnimation"));
  // Path finding ran in the same alarm phase and re-armed itself.
  EXPECT_EQ(Alarm(doll, 11), 30);
  EXPECT_EQ(Alarm(doll, 0), 0);
}

TEST_F(MonsterAlarms, TheStrikeWindowsByTimer) {
  struct Case {
    const char* name;
    int32_t object;
    const char* stance;
    double health, t;
    double dx;  // the doll's move
    std::vector<std::string> lines;
    bool turns;
    int32_t alarm0;
  };
  const Case cases[] = {
      {"doll before the lunge", kObjMonsterDoll, "attack", 5, 0.1, 0, {}, true, 1},
      {"doll lunging", kObjMonsterDoll, "attack", 5, 0.3, 1, {"DENTRO ATTACK1,0"}, false, 1},
      {"doll hurt in the lunge window", kObjMonsterDoll, "hit", 5, 0.3, 0, {}, false, 1},
      {"doll recoiling", kObjMonsterDoll, "attack", 5, 0.6, -1, {"DENTRO ATTACK-1,0"}, true, 1},
      {"doll knocked back", kObjMonsterDoll2, "hit", 5, 0.6, -1, {"DENTRO HIT0"}, true, 1},
      {"doll at the end", kObjMonsterDoll, "attack", 5, 0.95, 0, {"FINE"}, false, 0},
      {"toy turning", kToy, "attack", 4, 0.4, 0, {}, true, 1},
      {"toy hitting", kToy, "attack", 4, 0.5, 0, {}, false, 1},
      {"toy at the end", kToy, "attack", 4, 0.9, 0, {}, false, 0},
  };
  player_->SetPosition(300, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DebugLines().clear();
    CInstance* m = Make(c.object, 100, 100, false);
    m->SetImageAngle(90);
    SetOn(m, "look_dir", RValue(0.0));
    SetOn(m, "stance", Text(c.stance));
    SetOn(m, "enemy_health", RValue(c.health));
    SetOn(m, "isAnimation", RValue(true));
    SetTimerOf(m, c.t);
    Fire(m, 0);
    EXPECT_EQ(DebugLines(), c.lines);
    EXPECT_FLOAT_EQ(m->x, static_cast<float>(100 + c.dx));
    EXPECT_EQ(m->image_angle < 90, c.turns);
    EXPECT_EQ(Alarm(m, 0), c.alarm0);
    Builtin("instance_destroy", {RValue(m->id)});
    Run_ProcessPendingChanges();
  }
}

TEST_F(MonsterAlarms, TheEndHandsBackByHealth) {
  struct Case {
    double health;
    const char* stance;
    bool animating;
    int32_t alarm11;
  };
  const Case cases[] = {{3, "normal", false, 30}, {0, "attack", true, 0}, {-1, "hit", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    CInstance* m = Make(kObjMonsterDoll, 100, 100, false);
    SetOn(m, "stance", Text("attack"));
    SetOn(m, "enemy_health", RValue(c.health));
    SetOn(m, "isAnimation", RValue(true));
    m->SetAlarm(11, -1);
    SetTimerOf(m, 0.97);
    Fire(m, 0);
    EXPECT_EQ(S(m, "stance"), c.stance);
    EXPECT_EQ(B(m, "isAnimation"), c.animating);
    EXPECT_EQ(Alarm(m, 11), c.alarm11);
    Builtin("instance_destroy", {RValue(m->id)});
    Run_ProcessPendingChanges();
  }
}

TEST_F(MonsterAlarms, DeathWaitsForTheDyingClipThenTheDeadPose) {
  for (const int32_t object : {kObjMonsterDoll, kToy}) {
    SCOPED_TRACE(object);
    CInstance* m = Make(object, 100, 100, false);
    SetOn(m, "enemy_health", RValue(0.0));
    SetOn(director_, "isSilent", RValue(true));
    SetTimerOf(m, 0.89);
    Fire(m, 1);
    EXPECT_EQ(Alarm(m, 1), 1);
    EXPECT_TRUE(B(director_, "isSilent"));
    SetTimerOf(m, 0.9);
    World().playing.insert(10);
    World().calls.clear();
    ASSERT_EQ(ErrorOf([&] { Run_AlarmEvents(); }), "");
    EXPECT_EQ(Alarm(m, 1), 0);
    EXPECT_FALSE(B(director_, "isSilent"));
    EXPECT_EQ(tql::Real(Member(ModelOf(m), "animSpeed")), 0.02);
    EXPECT_EQ(ClipOf(m), "dead");
    // The toy's scream, still sounding, is stopped.
    EXPECT_EQ(World().calls,
              object == kToy ? std::vector<std::string>{"stop 10"} : std::vector<std::string>{});
  }
}

TEST_F(MonsterAlarms, TheSecondDollsBodyGoesOnceThePlayerIsAway) {
  struct Case {
    double gap;
    int32_t stepsToGo;  // after death's alarm; -1 stays
  };
  for (const Case& c : {Case{150, 0}, Case{80, -1}}) {
    SCOPED_TRACE(c.gap);
    CInstance* doll = Make(kObjMonsterDoll2, 100, 100, false);
    const int32_t id = doll->id;
    // Bodies 8 wide: the doll's reaches 103, the player's starts 4 before it.
    player_->SetPosition(static_cast<float>(104 + c.gap + 4), 100);
    ASSERT_EQ(tql::Real(Builtin("distance_to_object", {RValue(player_->id)})) >= 0, true);
    SetOn(doll, "enemy_health", RValue(0.0));
    SetTimerOf(doll, 0.95);
    Fire(doll, 1);
    Run_ProcessPendingChanges();
    EXPECT_EQ(Exists(id), c.stepsToGo != 0);
    if (c.stepsToGo == 0) continue;
    EXPECT_EQ(Alarm(doll, 2), 10);
    // The player walks away: the next look, ten steps on, removes it.
    player_->SetPosition(300, 100);
    for (int i = 0; i < 9; ++i) Run_AlarmEvents();
    Run_ProcessPendingChanges();
    EXPECT_TRUE(Exists(id));
    Run_AlarmEvents();
    Run_ProcessPendingChanges();
    EXPECT_FALSE(Exists(id));
  }
}

TEST_F(MonsterAlarms, TheFirstDollClimbsDown99StepsAfterTheCutEvenIfItCutsBack) {
  Instance_IdCounter() = kCameraSpotId - 1;
  CInstance* spot = Place(kObjCameraSpot, 10, 10);
  ASSERT_EQ(spot->id, kCameraSpotId);
  CInstance* doll = Make(kObjMonsterDoll, 100, 100);
  SetOn(director_, "target_c", RValue(static_cast<double>(kCameraSpotId)));
  Fire(doll, 2);
  for (int i = 0; i < 50; ++i) Run_AlarmEvents();
  EXPECT_EQ(Alarm(doll, 2), 1);  // waits every step without end
  EXPECT_EQ(Alarm(doll, 3), 0);
  SetOn(director_, "target_c", RValue(0.0));
  Run_AlarmEvents();  // the cut is seen
  SetOn(director_, "target_c", RValue(static_cast<double>(kCameraSpotId)));
  int steps = 0;
  while (!B(doll, "climbdown") && steps < 200) {
    Run_AlarmEvents();
    ++steps;
  }
  EXPECT_EQ(steps, 99);
  EXPECT_TRUE(B(doll, "isHanged"));
}

TEST_F(MonsterAlarms, TheCameraWaitWithoutItsSpotRaisesAndEnds) {
  CInstance* doll = Make(kObjMonsterDoll, 100, 100);
  doll->SetAlarm(2, 1);
  Run_AlarmEvents();
  EXPECT_EQ(Unhandled(), 1);
  EXPECT_EQ(Alarm(doll, 3), 0);
  EXPECT_EQ(Alarm(doll, 2), 0);
}

TEST_F(MonsterAlarms, TheToysAmbushPlaysTwiceThroughItsMiddleThenHunts) {
  CInstance* toy = Make(kToy, 100, 100);
  SetOn(toy, "ambush", RValue(3.0));
  SetOn(toy, "stance", Text("ambush"));
  toy->SetAlarm(11, -1);
  struct Poll {
    double t;
    double ambushTimer;
    double timerAfter;
    double ambush;
  };
  const Poll polls[] = {{0.59, 0, 0.59, 3}, {0.6, 1, 0.2, 3}, {0.89, 1, 0.89, 3}, {0.9, 1, 0.9, 0}};
  for (const Poll& p : polls) {
    SCOPED_TRACE(p.t);
    SetTimerOf(toy, p.t);
    Fire(toy, 2);
    EXPECT_EQ(N(toy, "ambush_timer"), p.ambushTimer);
    EXPECT_DOUBLE_EQ(TimerOf(toy), p.timerAfter);
    EXPECT_EQ(N(toy, "ambush"), p.ambush);
  }
  EXPECT_EQ(S(toy, "stance"), "normal");
  EXPECT_EQ(Alarm(toy, 2), 0);
  // Set to 20 and counted once more in the same alarm phase.
  EXPECT_EQ(Alarm(toy, 11), 19);
}

}  // namespace
