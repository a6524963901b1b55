// The dolls' Step on the real player: the chase by distance, the hit
// resolved by the player's weapon, the deaths of both dolls, the
// climb-down, and a whole hunt from the rope to the player's lost point.
#include "monster_env.h"

namespace {

using namespace game_assets;

class DollStep : public MonsterTest {
 protected:
  void SetUp() override {
    MonsterTest::SetUp();
    ReadyPlayer(400, 100);
  }
};

TEST_F(DollStep, TheChaseFollowsTheDistanceToThePlayer) {
  struct Case {
    double gap;
    bool move;
    double spd;
    double attackTimer;
  };
  const Case cases[] = {
      {240, false, 0.8, 0}, {239, true, 0.8, 0}, {33, true, 0.8, 0},  {32, true, 0.5, 0},
      {31, true, 0.4, 0},   {16, true, 0.4, 0},  {15, false, 0.4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    CInstance* doll = Make(kObjMonsterDoll, 100, 100, false);
    PlayerAtGap(doll, c.gap);
    StepOf(doll);
    EXPECT_EQ(B(doll, "move"), c.move);
    EXPECT_DOUBLE_EQ(N(doll, "spd"), c.spd);
    EXPECT_EQ(N(doll, "attack_timer"), c.attackTimer);
    EXPECT_EQ(ClipOf(doll), "idle");
    Builtin("instance_destroy", {RValue(doll->id)});
    Run_ProcessPendingChanges();
  }
}

TEST_F(DollStep, AHitCostsWhatThePlayersWeaponDoes) {
  struct Case {
    const char* name;
    int32_t object;
    double health, weapon;
    bool weak;
    double after;
    std::vector<double> sounds;  // on the doll's emitter
    const char* clip;
  };
  const Case cases[] = {
      {"crowbar", kObjMonsterDoll, 5, 1, false, 4, {2}, "hurt"},
      {"crowbar while weak", kObjMonsterDoll, 5, 1, true, 5, {2}, "hurt"},
      {"gun", kObjMonsterDoll, 5, 2, false, 2, {2}, "hurt"},
      {"bare hands", kObjMonsterDoll, 5, 0, false, 5, {2}, "hurt"},
      {"crowbar, last point", kObjMonsterDoll, 1, 1, false, 0, {57}, "dying"},
      {"gun, last point", kObjMonsterDoll, 1, 2, false, 0, {57}, "dying"},
      {"already below one", kObjMonsterDoll, 0.5, 2, false, 0, {}, "dying"},
      {"second doll, crowbar", kObjMonsterDoll2, 5, 1, false, 4, {2}, "hurt"},
      {"second doll, last point", kObjMonsterDoll2, 1, 1, false, 0, {}, "dying"},
      {"second doll, gun at two", kObjMonsterDoll2, 2, 2, false, 0, {57}, "dying"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("i_weapon_equip", c.weapon);
    Set("malus_weak", RValue(c.weak));
    CInstance* doll = Make(c.object, 100, 100, false);
    SetOn(doll, "enemy_health", RValue(c.health));
    SetOn(doll, "stance", Text("hit"));
    SetOn(doll, "isAnimation", RValue(false));
    World().played.clear();
    StepOf(doll);
    EXPECT_EQ(N(doll, "enemy_health"), c.after);
    EXPECT_EQ(World().Sounds(), c.sounds);
    EXPECT_EQ(ClipOf(doll), c.clip);
    EXPECT_TRUE(B(doll, "isAnimation"));
    EXPECT_EQ(doll->GetAlarm(11), -1);
    const bool dying = std::string(c.clip) == "dying";
    EXPECT_EQ(doll->GetAlarm(1), dying ? 1 : -1);
    if (!dying) {
      EXPECT_EQ(doll->GetAlarm(0), 1);
      EXPECT_DOUBLE_EQ(Speed(doll, "lerpSpd"), c.object == kObjMonsterDoll ? 0.1 : 0.5);
    }
    // A second step resolves nothing more.
    World().played.clear();
    StepOf(doll);
    EXPECT_EQ(N(doll, "enemy_health"), c.after);
    EXPECT_TRUE(World().played.empty());
    Builtin("instance_destroy", {RValue(doll->id)});
    Run_ProcessPendingChanges();
  }
}

TEST_F(DollStep, OnlyTheFirstDollsDeathBringsObject90ToThePlayer) {
  for (const int32_t object : {kObjMonsterDoll, kObjMonsterDoll2}) {
    SCOPED_TRACE(object);
    CInstance* marker = Place(kObjTrContract2, 10, 10);
    CInstance* doll = Make(object, 100, 100, false);
    SetOn(doll, "enemy_health", RValue(0.0));
    SetOn(doll, "stance", Text("hit"));
    StepOf(doll);
    EXPECT_EQ(marker->x, object == kObjMonsterDoll ? player_->x : 10);
    EXPECT_EQ(marker->y, object == kObjMonsterDoll ? player_->y : 10);
    Builtin("instance_destroy", {RValue(marker->id)});
    Builtin("instance_destroy", {RValue(doll->id)});
    Run_ProcessPendingChanges();
  }
}

TEST_F(DollStep, TheSecondDollLetsGoWhenThePlayerComesNear) {
  for (const double gap : {63.0, 64.0}) {
    SCOPED_TRACE(gap);
    CInstance* doll = Make(kObjMonsterDoll2, 100, 100);
    PlayerAtGap(doll, gap);
    StepOf(doll);
    EXPECT_EQ(B(doll, "climbdown"), gap < 64);
    EXPECT_EQ(ClipOf(doll), gap < 64 ? "climbdown" : "hanged");
    Builtin("instance_destroy", {RValue(doll->id)});
    Run_ProcessPendingChanges();
  }
}

// A clip the model lacks: play says so and the doll goes on; without
// audio the emitter is -1 and the calls on it do nothing.
TEST_F(DollStep, AnUnknownClipAndNoAudioLeaveTheDollGoingOn) {
  CInstance* doll = Make(kObjMonsterDoll, 100, 100, false);
  SetOn(doll, "s_emit", RValue(-1.0));
  SetOn(doll, "anim_idle", Text("no_such_clip"));
  PlayerAtGap(doll, 100);
  for (int i = 0; i < 3; ++i) StepOf(doll);
  EXPECT_EQ(N(doll, "attack_timer"), 0);
  EXPECT_TRUE(B(doll, "move"));
  SetOn(doll, "anim_idle", Text("idle"));
  StepOf(doll);
  EXPECT_EQ(ClipOf(doll), "idle");
}

// From the rope to the strike: the climb-down slides 0.25 a frame until
// its clip is at 0.9, path finding starts ten frames later, the doll walks
// to the player and strikes after 60 frames within reach.
TEST_F(DollStep, AFirstDollClimbsDownHuntsAndStrikes) {
  Set("p_health", 3);
  CInstance* doll = Make(kObjMonsterDoll, 200, 100);
  doll->SetImageAngle(180);
  doll->SetAlarm(11, -1);
  player_->SetPosition(120, 100);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RunFrameError(), "");
  EXPECT_EQ(doll->x, 200);  // hanging, facing its angle
  EXPECT_EQ(N(doll, "look_dir"), 180);
  EXPECT_EQ(ClipOf(doll), "hanged");
  SetOn(doll, "climbdown", RValue(true));
  ASSERT_EQ(RunFrameError(), "");
  EXPECT_EQ(CountSound(24), 1);
  EXPECT_EQ(ClipOf(doll), "climbdown");
  int frames = 1;
  while (B(doll, "isHanged") && frames < 200) {
    ASSERT_EQ(RunFrameError(), "");
    ++frames;
  }
  EXPECT_NEAR(frames, 90, 1);
  EXPECT_NEAR(doll->x, 200 - 0.25 * frames, 0.3);
  EXPECT_EQ(doll->GetAlarm(11), 10);
  EXPECT_EQ(CountSound(24), 1);
  // Hunting: a path to the player, walked, until within reach.
  int hunt = 0;
  while (Distance(doll) >= 16 && hunt < 600) {
    ASSERT_EQ(RunFrameError(), "");
    ++hunt;
  }
  ASSERT_LT(hunt, 600);
  EXPECT_GT(hunt, 10);
  // In reach: the strike comes on the 60th frame counted.
  int wait = 0;
  while (S(doll, "stance") == "normal" && wait < 200) {
    ASSERT_EQ(RunFrameError(), "");
    ++wait;
  }
  EXPECT_NEAR(wait, 60, 2);
  EXPECT_EQ(ClipOf(doll), "attack_2");
  int strike = 0;
  while (S(doll, "stance") == "attack" && strike < 200) {
    ASSERT_EQ(RunFrameError(), "");
    ++strike;
  }
  EXPECT_EQ(S(doll, "stance"), "normal");
  EXPECT_EQ(Num("p_health"), 2);
  EXPECT_EQ(Count(DebugLines(), "FINE"), 1);
  EXPECT_EQ(Unhandled(), 0);
}

}  // namespace
