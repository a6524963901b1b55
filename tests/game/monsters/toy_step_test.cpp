// The toy's Step on the real player: lying in wait and springing, the
// growl, the strike counter by distance and the run control, the strike
// re-armed, hits and deaths with the growl's swap, the contract brought to
// a hurt player, the walk's clip, and a whole ambush into the hunt.
#include "monster_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kToy = 44;  // obj_monster_1
constexpr double kGrowl = 59, kScream = 10;

class ToyStep : public MonsterTest {
 protected:
  void SetUp() override {
    MonsterTest::SetUp();
    ReadyPlayer(400, 100);
  }
  CInstance* Toy(double x = 100, double y = 100) { return Make(kToy, x, y); }
  static void LieInWait(CInstance* toy, double ambush) {
    SetOn(toy, "ambush", RValue(ambush));
    SetOn(toy, "stance", Text("ambush"));
  }
  void Remove(CInstance* i) {
    Builtin("instance_destroy", {RValue(static_cast<double>(i->id))});
    Run_ProcessPendingChanges();
  }
  static std::vector<bool> Loops() {
    std::vector<bool> out;
    for (const PlayerWorld::Sound& s : World().played) out.push_back(s.loop);
    return out;
  }
};

TEST_F(ToyStep, LyingInWaitAndSpringing) {
  struct Case {
    double ambush;
    int steps;
    double ambushAfter;
    const char* clip;
    std::vector<double> sounds;
    int alarm2;
  };
  const Case cases[] = {
      {1, 4, 1, "hanged", {}, -1},
      {2, 3, 3, "ambush", {kScream}, 1},
      {3, 3, 3, "", {}, -1},
      {0, 3, 0, "", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ambush);
    CInstance* toy = Toy();
    LieInWait(toy, c.ambush);
    // Right beside it, to the north: no chase, no growl, only the look.
    player_->SetPosition(100, 80);
    World().played.clear();
    double firstTimer = -1;
    for (int i = 0; i < c.steps; ++i) {
      StepOf(toy);
      if (i == 0) firstTimer = TimerOf(toy);
    }
    EXPECT_EQ(N(toy, "ambush"), c.ambushAfter);
    EXPECT_EQ(ClipOf(toy), c.clip);
    EXPECT_EQ(World().Sounds(), c.sounds);
    EXPECT_FALSE(B(toy, "move"));
    EXPECT_EQ(N(toy, "attack_timer"), 0);
    EXPECT_DOUBLE_EQ(N(toy, "look_dir"), 90);
    EXPECT_EQ(S(toy, "stance"), "ambush");
    EXPECT_EQ(toy->GetAlarm(2), c.alarm2);
    if (c.ambush == 1) {
      EXPECT_DOUBLE_EQ(TimerOf(toy), firstTimer);  // asked for from 0 every frame
    }
    if (c.ambush == 2) {
      EXPECT_EQ(S(toy, "anim_ambush"), "ambush");
      EXPECT_DOUBLE_EQ(Speed(toy, "animSpeed"), 0.02);
    }
    Remove(toy);
  }
}

TEST_F(ToyStep, TheGrowlStartsNearAndLoopsWhileItIsSilent) {
  struct Case {
    const char* name;
    double gap;
    const char* stance;
    double health;
    bool playing;
    std::vector<double> sounds;
  };
  const Case cases[] = {
      {"near and silent", 239, "normal", 4, false, {kGrowl}},
      {"near, still growling", 239, "normal", 4, true, {}},
      {"at 240", 240, "normal", 4, false, {}},
      {"while attacking", 100, "attack", 4, false, {kGrowl}},
      {"dead", 100, "normal", 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* toy = Toy();
    SetOn(toy, "stance", Text(c.stance));
    SetOn(toy, "enemy_health", RValue(c.health));
    SetOn(toy, "isAnimation", RValue(true));  // the attack clip, if any, left alone
    PlayerAtGap(toy, c.gap);
    World().playing.clear();
    if (c.playing) World().playing.insert(kGrowl);
    World().played.clear();
    StepOf(toy);
    EXPECT_EQ(World().Sounds(), c.sounds);
    if (!c.sounds.empty()) {
      EXPECT_EQ(Loops(), std::vector<bool>{true});
      EXPECT_EQ(World().played[0].priority, 1);
    }
    Remove(toy);
  }
}

TEST_F(ToyStep, TheStrikeCounterWithinReach) {
  struct Case {
    const char* name;
    double gap;
    bool run;
    const char* stance;
    double before, after;
    const char* stanceAfter;
  };
  const Case cases[] = {
      {"at 2", 2, false, "normal", 0, 1, "normal"},
      {"at 2.5", 2.5, false, "normal", 0, 0, "normal"},
      {"running", 2, true, "normal", 0, 2, "normal"},
      {"while attacking", 2, false, "attack", 0, -0.5, "attack"},
      {"while attacking, running", 2, true, "attack", 3, 2.5, "attack"},
      {"the 60th", 2, false, "normal", 59, 0, "attack"},
      {"the 60th by running", 2, true, "normal", 58, 0, "attack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("k_run", RValue(c.run));
    CInstance* toy = Toy();
    SetOn(toy, "stance", Text(c.stance));
    SetOn(toy, "attack_timer", RValue(c.before));
    PlayerAtGap(toy, c.gap);
    StepOf(toy);
    EXPECT_DOUBLE_EQ(N(toy, "attack_timer"), c.after);
    EXPECT_EQ(S(toy, "stance"), c.stanceAfter);
    EXPECT_EQ(B(toy, "move"), c.gap > 2);
    EXPECT_DOUBLE_EQ(N(toy, "spd"), 0.4);
    Remove(toy);
  }
  // The speed by distance: 0.6 beyond 32, 0.4 inside, kept at 32.
  for (const auto& [gap, spd] : std::vector<std::pair<double, double>>{{33, 0.6}, {32, 0.5}, {31, 0.4}}) {
    CInstance* toy = Toy();
    PlayerAtGap(toy, gap);
    StepOf(toy);
    EXPECT_DOUBLE_EQ(N(toy, "spd"), spd) << gap;
    Remove(toy);
  }
}

TEST_F(ToyStep, TheStrikeIsReArmedEveryFrame) {
  CInstance* toy = Toy();
  SetOn(toy, "stance", Text("attack"));
  PlayerAtGap(toy, 100);
  for (int i = 0; i < 3; ++i) {
    toy->SetAlarm(0, 7);
    toy->SetAlarm(11, 30);
    StepOf(toy);
    EXPECT_EQ(toy->GetAlarm(0), 1);
    EXPECT_EQ(toy->GetAlarm(11), -1);
    EXPECT_FALSE(B(toy, "isAnimation"));
  }
  EXPECT_EQ(ClipOf(toy), "attack");
  EXPECT_DOUBLE_EQ(Speed(toy, "animSpeed"), 0.02);
}

TEST_F(ToyStep, HitsHurtSilentlyOrKillWithTheGrowlsSwap) {
  struct Case {
    const char* name;
    double health, weapon;
    bool weak, growling;
    double after;
    const char* clip;
    std::vector<double> sounds;  // on the toy's emitter
  };
  const Case cases[] = {
      {"one point, growling", 1, 1, false, true, 0, "dying", {kScream}},
      {"one point, silent", 1, 1, false, false, 0, "dying", {}},
      {"two points, crowbar", 2, 1, false, true, 1, "hurt", {}},
      {"two points, crowbar while weak", 2, 1, true, true, 2, "hurt", {}},
      {"two points, gun", 2, 2, false, true, 0, "dying", {kScream}},
      {"four points, gun", 4, 2, false, false, 1, "hurt", {}},
      {"two points, bare hands", 2, 0, false, false, 2, "hurt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("i_weapon_equip", c.weapon);
    Set("malus_weak", RValue(c.weak));
    CInstance* toy = Toy();
    PlayerAtGap(toy, 300);  // out of the growl's range
    SetOn(toy, "enemy_health", RValue(c.health));
    SetOn(toy, "stance", Text("hit"));
    World().playing.clear();
    if (c.growling) World().playing.insert(kGrowl);
    World().played.clear();
    World().calls.clear();
    StepOf(toy);
    EXPECT_EQ(N(toy, "enemy_health"), c.after);
    EXPECT_EQ(ClipOf(toy), c.clip);
    EXPECT_EQ(World().Sounds(), c.sounds);
    const bool dying = std::string(c.clip) == "dying";
    EXPECT_EQ(World().calls,
              dying && c.growling ? std::vector<std::string>{"stop 59"} : std::vector<std::string>{});
    EXPECT_DOUBLE_EQ(Speed(toy, "lerpSpd"), 0.5);
    EXPECT_TRUE(B(toy, "isAnimation"));
    EXPECT_EQ(toy->GetAlarm(11), -1);
    EXPECT_EQ(toy->GetAlarm(dying ? 1 : 0), 1);
    // Resolved once: the next step takes nothing more.
    StepOf(toy);
    EXPECT_EQ(N(toy, "enemy_health"), c.after);
    Remove(toy);
  }
  // The toy left at one point dies at the next hit.
  Set("i_weapon_equip", 1);
  Set("malus_weak", RValue(false));
  CInstance* toy = Toy();
  PlayerAtGap(toy, 300);
  SetOn(toy, "enemy_health", RValue(2.0));
  for (int hit = 0; hit < 2; ++hit) {
    SetOn(toy, "stance", Text("hit"));
    SetOn(toy, "isAnimation", RValue(false));
    StepOf(toy);
  }
  EXPECT_EQ(N(toy, "enemy_health"), 0);
  EXPECT_EQ(ClipOf(toy), "dying");
}

TEST_F(ToyStep, ItsDeathBringsTheContractOnlyToAHurtPlayer) {
  struct Case {
    const char* name;
    bool contract;
    double health;
    bool gives;
    bool moved;
  };
  const Case cases[] = {
      {"hurt", true, 2, true, true},
      {"at full health", true, 3, true, false},
      {"above full health", true, 4, true, false},
      {"not this toy's to give", true, 2, false, false},
      {"no contract in the room", false, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("p_health", c.health);
    CInstance* marker = c.contract ? Place(kObjTrContract1bis, 10, 10) : nullptr;
    CInstance* toy = Toy();
    PlayerAtGap(toy, 300);
    SetOn(toy, "giveContract", RValue(c.gives));
    SetOn(toy, "enemy_health", RValue(1.0));
    SetOn(toy, "stance", Text("hit"));
    StepOf(toy);
    EXPECT_EQ(N(toy, "enemy_health"), 0);
    if (marker) {
      EXPECT_EQ(marker->x, c.moved ? player_->x : 10);
      EXPECT_EQ(marker->y, c.moved ? player_->y : 10);
      Remove(marker);
    }
    Remove(toy);
  }
}

TEST_F(ToyStep, TheWalkClipFollowsTheSpeed) {
  for (const auto& [gap, clipSpeed] : std::vector<std::pair<double, double>>{{100, 0.05}, {20, 0.03}}) {
    SCOPED_TRACE(gap);
    CInstance* toy = Toy();
    PlayerAtGap(toy, gap);
    tql::SetBuiltin(toy, "path_speed", RValue(0.5));
    StepOf(toy);
    EXPECT_EQ(ClipOf(toy), "walk");
    EXPECT_DOUBLE_EQ(Speed(toy, "animSpeed"), clipSpeed);
    Remove(toy);
  }
}

// Sprung by the trigger, the toy screams once, plays its ambush through
// the watcher alarm, then hunts with its growl.
TEST_F(ToyStep, AnAmbushSprungIntoTheHunt) {
  CInstance* toy = Toy(200, 100);
  LieInWait(toy, 1);
  toy->SetAlarm(11, -1);
  player_->SetPosition(150, 100);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RunFrameError(), "");
  EXPECT_TRUE(World().played.empty());
  SetOn(toy, "ambush", RValue(2.0));
  int frames = 0;
  while (S(toy, "stance") == "ambush" && frames < 2000) {
    ASSERT_EQ(RunFrameError(), "");
    ++frames;
  }
  ASSERT_LT(frames, 2000);
  EXPECT_GT(frames, 10);
  EXPECT_EQ(CountSound(kScream), 1);
  EXPECT_EQ(N(toy, "ambush"), 0);
  EXPECT_EQ(toy->GetAlarm(11), 19);  // set to 20 by alarm 2, counting from this same alarm phase
  // The Step of the frame that ended it already hunts, and growls.
  EXPECT_EQ(CountSound(kGrowl), 1);
  World().playing.insert(kGrowl);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RunFrameError(), "");
  EXPECT_EQ(CountSound(kGrowl), 1);
  EXPECT_EQ(Unhandled(), 0);
}

}  // namespace
