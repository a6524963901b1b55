// The player's weapons and stances: switching with the wrap and the skip,
// the shown part and the weapon table, raising and firing the gun with and
// without bullets and on the red floor, the camera's view after 15 aiming
// steps, the turn toward a near monster, and the bend of the arms.
#include <cmath>

#include "player_env.h"

namespace {

using namespace game_assets;

class PlayerWeapons : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    MakePlayer(100, 100);
    StandUp();
  }
  void Carry(std::vector<double> slots, double equipped) {
    Set("i_weapon", Numbers(slots));
    Set("i_weapon_equip", equipped);
  }
};

TEST_F(PlayerWeapons, SwitchingWrapsAndSkipsWhatIsNotCarried) {
  const struct Case {
    std::vector<double> carried;
    double from, switchDir;
    const char* control;
    double want;
  } cases[] = {
      {{1, 0, 1, 0}, 0, 1, "k_switch_up", 2},    // slot 1 skipped
      {{1, 0, 0, 0}, 0, 1, "k_switch_down", 0},  // -1 wraps to 3, down to 0
      {{1, 1, 1, 1}, 3, 1, "k_switch_up", 0},
      {{1, 1, 1, 1}, 0, 1, "k_switch_down", 3},
      {{1, 1, 0, 1}, 1, 1, "k_switch_up", 3},
      {{1, 0.7, 2, 0}, 0, 1, "k_switch_up", 0},  // counts other than 1 carry nothing
      {{0, 0, 0, 0}, 2, 1, "k_switch_up", 0},    // nothing carried at all: bare hands, no endless search
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " " << c.control);
    Carry(c.carried, c.from);
    Set("canSwitch", 1);
    Set("switchDir", c.switchDir);
    Hold({c.control});
    Step();
    EXPECT_EQ(Num("i_weapon_equip"), c.want);
    EXPECT_EQ(Num("hasEquip"), c.want != 0 ? 1 : 0);
    std::vector<double> hidden = {0, 1, 1, 1};
    if (c.want != 0) hidden[static_cast<size_t>(c.want)] = 0;
    EXPECT_EQ(Values(Member(Model(), "hidejak")), hidden);
  }
}

TEST_F(PlayerWeapons, OneSwitchPerTenStepsAndOnlyWhileNormal) {
  Carry({1, 1, 1, 1}, 0);
  std::vector<double> equipped;
  for (int k = 0; k < 12; ++k) {
    Hold({"k_switch_up"});
    Step();
    equipped.push_back(Num("i_weapon_equip"));
  }
  EXPECT_EQ(equipped, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
  Set("stance", Text("aiming"));
  Set("canSwitch", 0);
  Hold({"k_switch_up", "k_aim"});
  Step();
  EXPECT_EQ(Num("i_weapon_equip"), 2);
}

TEST_F(PlayerWeapons, TheWeaponTableGivesTheAnimations) {
  const struct Case {
    double slot;
    const char *aim, *fire;
  } cases[] = {{1, "aim_crowbar", "fire_crowbar"}, {2, "aim_gun", "fire_gun"}, {3, "aim_gun", "fire_gun"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    Carry({1, 1, 1, 1}, c.slot);
    Hold({});
    Step();
    EXPECT_EQ(Str("anim_aim"), c.aim);
    EXPECT_EQ(Str("anim_fire"), c.fire);  // the camera keeps the one before
  }
}

TEST_F(PlayerWeapons, FiringTheGunWithAndWithoutBulletsAndOnTheRedFloor) {
  const struct Case {
    const char* name;
    double bullets;
    bool redClause;
    double wantBullets, wantSound, wantGain;
    const char* wantAnimation;
    double wantSpeed;
  } cases[] = {
      {"a shot", 6, false, 5, 73, 5, "fire_gun", 0.02},
      {"no bullets: the click", 0, false, 0, 22, 10, "aim_gun", 0.3},
      {"the red floor's clause: the click", 6, true, 6, 22, 10, "aim_gun", 0.3},
  };
  Place(kObjFloorRed, 90, 90, 5, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetGlobalValue("agr_nogun_red", RValue(c.redClause ? 1.0 : 0.0));
    StandUp();
    Carry({1, 0, 1, 0}, 2);
    Set("bullets", c.bullets);
    World().played.clear();
    Hold({"k_aim"});
    Step();
    EXPECT_EQ(Str("stance"), "aiming");
    ASSERT_EQ(World().Sounds(), std::vector<double>{30});  // the gun is raised
    World().played.clear();
    Hold({"k_aim", "k_fire"});
    Step();
    EXPECT_EQ(Str("stance"), "firing");
    EXPECT_EQ(Num("bullets"), c.wantBullets);
    ASSERT_EQ(World().played.size(), 1u);
    EXPECT_EQ(World().played[0].sound, c.wantSound);
    EXPECT_EQ(World().played[0].gain, c.wantGain);
    EXPECT_EQ(ModelAnimation(), c.wantAnimation);
    EXPECT_NEAR(tql::Real(Member(Model(), "animSpeed")), c.wantSpeed, 1e-12);
    EXPECT_EQ(player_->GetAlarm(0), 1);
    EXPECT_TRUE(tql::Truthy(Get("isAnimation")));
    Set("isAnimation", RValue(false));
  }
}

TEST_F(PlayerWeapons, TheCameraSwitchesTheViewAfterFifteenAimingStepsAndBack) {
  Carry({1, 0, 0, 1}, 3);
  SetOn(director_, "camera_type_last", RValue(2.0));
  Hold({"k_aim"});
  Step();  // raised
  EXPECT_EQ(Str("stance"), "aiming");
  int steps = 0;
  while (tql::Real(GetOn(director_, "camera_type")) != 4 && steps < 40) {
    Hold({"k_aim", "k_fire"});  // fire does nothing with the camera
    Step();
    ++steps;
    EXPECT_EQ(Str("stance"), "aiming");
  }
  EXPECT_EQ(steps, 16);  // 15 counted, then the view
  EXPECT_EQ(Num("aimcamera_timer"), 15);
  // Lowered: the director's previous view the step after.
  Hold({});
  Step();
  EXPECT_EQ(Str("stance"), "normal");
  EXPECT_EQ(tql::Real(GetOn(director_, "camera_type")), 4);
  Step();
  EXPECT_EQ(tql::Real(GetOn(director_, "camera_type")), 2);
  EXPECT_EQ(Num("aimcamera_timer"), 0);
}

TEST_F(PlayerWeapons, AimingTurnsToANearLivingMonsterNotLyingInWait) {
  const struct Case {
    double slot, gap;  // the monster's box this far in front
    double health, ambush;
    bool turns;
  } cases[] = {
      {1, 10, 5, 0, true},  {1, 20, 5, 0, false}, {2, 20, 5, 0, true},
      {2, 40, 5, 0, false}, {2, 10, 0, 0, false}, {2, 10, 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " gap " << c.gap << " health " << c.health
                                    << " ambush " << c.ambush);
    CInstance* m = Monster(100, 104 + c.gap + 4);  // straight below: direction 270
    SetOn(m, "enemy_health", RValue(c.health));
    SetOn(m, "ambush", RValue(c.ambush));
    Carry({1, 1, 1, 0}, c.slot);
    Set("stance", Text("aiming"));
    Set("look_dir", 0);
    Hold({"k_aim"});
    Step();
    EXPECT_NEAR(Num("look_dir"), c.turns ? 270 : 0, 1e-4);
    Builtin("instance_destroy", {RValue(m->id)});
    Run_ProcessPendingChanges();
  }
}

// The bend's arcsine gets a ratio above 1 for a target straight above:
// held at a right angle, the arms keep a pose of numbers.
TEST_F(PlayerWeapons, ATargetStraightAboveBendsTheArmsWithoutNaN) {
  CInstance* m = Monster(100, 100);
  SetOn(m, "z", RValue(100.0));
  Carry({1, 0, 1, 0}, 2);
  Set("stance", Text("aiming"));
  Hold({"k_aim"});
  Step();
  Step();
  const std::vector<double> bent = Values(Member(Model(), "sample"));
  ASSERT_FALSE(bent.empty());
  for (double v : bent) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
