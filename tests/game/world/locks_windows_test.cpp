// Padlocks, windows and the text triggers: the gun alone breaks a padlock
// and frees the door under it, the padlock's rise and fall, the crowbar's
// shake with one blow sound per shake, the no-bullets rescue once per
// arming; a window broken by either weapon and crossed both ways through
// the jump points it leaves; the text triggers speaking only over silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "world_objects_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kObjTriggerWindow = 1, kObjTriggerToofar = 2, kObjTriggerBigdoor = 3;

class Locks : public WorldObjectsTest {
 protected:
  CInstance* Lock(double x = 200, double y = 200) {
    CInstance* lock = Place(kObjTriggerLock, x, y);
    EXPECT_NE(lock, nullptr);
    return lock;
  }
  // A door under the padlock, held shut by it.
  CInstance* LockedDoor(double x = 200, double y = 200) {
    CInstance* door = Place(kObjDoor, x, y);
    SetOn(door, "hasLock", RValue(true));
    return door;
  }
  std::string Hit(CInstance* i) { return Call(i, "HitTrigger"); }
};

TEST_F(Locks, ThePadlocksCreateValues) {
  CInstance* lock = Lock();
  EXPECT_EQ(NumOn(lock, "z"), 14);
  EXPECT_EQ(NumOn(lock, "grav"), -1);
  EXPECT_TRUE(Flag(lock, "agr"));
  EXPECT_FALSE(Flag(lock, "canInteract"));
  EXPECT_FALSE(Flag(lock, "broken"));
  EXPECT_EQ(StrOn(lock, "model"), "mod_lock");
  EXPECT_EQ(StrOn(lock, "tex"), "tex_lock");
  for (const char* v : {"scale_x", "scale_y", "scale_z"}) EXPECT_EQ(NumOn(lock, v), 1) << v;
  // The family's definition reaches the kinds; a plain trigger has no hit.
  EXPECT_TRUE(Flag(Place(kObjTriggerToofar, 50, 50), "canInteract"));
  CInstance* plain = Place(kObjTrigger, 60, 60);
  EXPECT_TRUE(Flag(plain, "canInteract"));
  EXPECT_TRUE(tql::IsAbsent(GetOn(plain, "HitTrigger")));
  EXPECT_EQ(Call(plain, "CheckTrigger"), "");
}

TEST_F(Locks, OnlyTheGunBreaksItAndTheDoorUnderItIsFreedOnce) {
  const struct {
    int32_t weapon;
    bool breaks, shakes;
  } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, false, false}};
  for (const auto& c : cases) {
    World().played.clear();
    CInstance* door = LockedDoor(200 + 100 * c.weapon, 300);
    CInstance* lock = Lock(200 + 100 * c.weapon, 300);
    Hold(c.weapon);
    EXPECT_EQ(Hit(lock), "") << c.weapon;
    EXPECT_EQ(Flag(lock, "broken"), c.breaks) << c.weapon;
    EXPECT_EQ(Flag(lock, "hit"), c.shakes) << c.weapon;
    EXPECT_EQ(lock->GetAlarm(0), c.shakes ? 20 : -1) << c.weapon;
    for (int k = 0; k < 5; ++k) StepOf(lock);
    EXPECT_EQ(Flag(door, "hasLock"), !c.breaks) << c.weapon;
    if (c.breaks) {
      ASSERT_EQ(World().played.size(), 1u);
      EXPECT_EQ(World().played[0].sound, 65);
      EXPECT_EQ(World().played[0].gain, 5);
      // A second shot at the broken padlock changes nothing.
      EXPECT_EQ(Hit(lock), "");
      StepOf(lock);
      EXPECT_EQ(World().played.size(), 1u);
    }
  }
  // The freed door now opens at the next interaction.
  CInstance* freed = LockedDoor(600, 600);
  Hold(2);
  Hit(Lock(600, 600));
  StepOf(All(kObjTriggerLock).back());
  EXPECT_EQ(Call(freed, "CheckDoor", true), "");
  EXPECT_EQ(Heard().placed.back(), 63);
  EXPECT_TRUE(Flag(freed, "isMoving"));
}

TEST_F(Locks, AShotPadlockRisesThenFallsToTheFloorAndTipsOver) {
  CInstance* lock = Lock();  // no door under it: the break has nothing to free
  Hold(2);
  EXPECT_EQ(Hit(lock), "");
  double highest = 0;
  std::vector<double> heights;
  for (int k = 0; k < 60; ++k) {
    EXPECT_EQ(ErrorOf([&] { StepOf(lock); }), "");
    heights.push_back(NumOn(lock, "z"));
    highest = std::max(highest, heights.back());
  }
  EXPECT_NEAR(heights[0], 14.9, 1e-9);
  EXPECT_NEAR(highest, 18.5, 1e-9);
  EXPECT_EQ(heights.back(), 1);
  EXPECT_EQ(NumOn(lock, "rot_y"), -86);
  // 43 steps of 2 degrees, then it lies still.
  EXPECT_EQ(World().played.size(), 1u);
}

TEST_F(Locks, OneBlowSoundPerShakeAndTheScalesStayWithinTheShake) {
  CInstance* lock = Lock();
  Hold(1);
  Hit(lock);
  for (int k = 0; k < 10; ++k) Frame({lock});
  for (const char* v : {"scale_x", "scale_y", "scale_z"}) {
    EXPECT_GE(NumOn(lock, v), 0.95) << v;
    EXPECT_LE(NumOn(lock, v), 1.05) << v;
  }
  // A blow while it shakes starts the 20 again but plays nothing new.
  Hit(lock);
  EXPECT_EQ(lock->GetAlarm(0), 20);
  for (int k = 0; k < 19; ++k) Frame({lock});
  EXPECT_TRUE(Flag(lock, "hit"));
  Frame({lock});
  EXPECT_FALSE(Flag(lock, "hit"));
  ASSERT_EQ(World().played.size(), 1u);
  EXPECT_EQ(World().played[0].sound, 62);
  EXPECT_EQ(World().played[0].gain, 5);
  const double kept = NumOn(lock, "scale_x");
  Frame({lock});
  EXPECT_EQ(NumOn(lock, "scale_x"), kept);
  Hit(lock);
  Frame({lock});
  EXPECT_EQ(World().Sounds(), (std::vector<double>{62, 62}));
  EXPECT_FALSE(Flag(lock, "broken"));
}

TEST_F(Locks, TheRescueBringsTheBulletsOfferOncePerArming) {
  CInstance* lock = Lock();
  CInstance* offer = Place(kObjTrContract2bis, 700, 600);
  const struct {
    const char* when;
    bool silent;
    double bullets;
    bool fires;
  } cases[] = {
      {"silent", true, 0, false}, {"bullets left", false, 1, false}, {"last bullet gone", false, 0, true}};
  for (const auto& c : cases) {
    SetOn(lock, "agr", RValue(false));
    SetOn(director_, "isSilent", RValue(c.silent));
    Set("bullets", c.bullets);
    EXPECT_EQ(ErrorOf([&] { StepOf(lock); }), "") << c.when;
    EXPECT_EQ(Flag(lock, "agr"), c.fires) << c.when;
    EXPECT_EQ(offer->x, c.fires ? player_->x : 700) << c.when;
    EXPECT_EQ(offer->y, c.fires ? player_->y : 600) << c.when;
  }
  // Disarmed again: the offer moved away stays where it is.
  offer->x = 700;
  StepOf(lock);
  EXPECT_EQ(offer->x, 700);
  // With no offer in the room the rescue only disarms.
  Builtin("instance_destroy", {RValue(IdOf(offer))});
  Run_ProcessPendingChanges();
  SetOn(lock, "agr", RValue(false));
  EXPECT_EQ(ErrorOf([&] { StepOf(lock); }), "");
  EXPECT_TRUE(Flag(lock, "agr"));
}

TEST_F(Locks, AWindowBreaksOnceByEitherWeaponAndItsJumpPointsCrossItBothWays) {
  for (int32_t weapon : {1, 2}) {
    Heard().placedArgs.clear();
    const double x = 300 + 200 * weapon;
    CInstance* window = Place(kObjWindow, x, 400);
    EXPECT_EQ(StrOn(window, "model"), "mod_window");
    CInstance* trigger = PlaceWith(kObjTriggerWindow, x, 400, {});
    Hold(weapon);
    EXPECT_EQ(Call(trigger, "HitTrigger"), "") << weapon;
    EXPECT_EQ(StrOn(window, "model"), "mod_window_broken");
    ASSERT_EQ(Heard().placedArgs.size(), 1u);
    EXPECT_EQ(Heard().placedArgs[0], (std::vector<double>{68, x, 400, 16, 64, 360, 3, 0, 1}));
    Run_ProcessPendingChanges();
    EXPECT_FALSE(Alive(trigger));
    std::vector<CInstance*> jumps;
    for (CInstance* j : All(kObjJump))
      if (j->y == 400 && std::abs(j->x - x) == 4) jumps.push_back(j);
    ASSERT_EQ(jumps.size(), 2u) << weapon;
    std::sort(jumps.begin(), jumps.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
    EXPECT_EQ(jumps[0]->x, x - 4);
    EXPECT_EQ(jumps[0]->image_angle, 0);
    EXPECT_EQ(jumps[1]->x, x + 4);
    EXPECT_EQ(jumps[1]->image_angle, 180);
    EXPECT_EQ(jumps[0]->layer, trigger->layer);
    // From the left side the climb carries the player in +x, from the
    // right in -x, through the window, after the 30-step wait.
    for (CInstance* j : jumps) {
      player_->x = j->x;
      const double from = player_->x;
      EXPECT_EQ(Call(j, "CheckJump"), "");
      // The alarm runs before the step: the 30th frame is the first push.
      for (int k = 0; k < 29; ++k) Frame({j});
      EXPECT_EQ(player_->x, from);
      for (int k = 0; k < 10; ++k) Frame({j});
      EXPECT_EQ(player_->x, from + 15 * NumOn(j, "xdir"));
      EXPECT_EQ(Call(j, "StopJump"), "");
      Frame({j});
      EXPECT_EQ(player_->x, from + 15 * NumOn(j, "xdir"));
    }
    EXPECT_EQ(NumOn(jumps[0], "xdir"), 1);
    EXPECT_EQ(NumOn(jumps[1], "xdir"), -1);
  }
  // A window placed broken shows so from the start.
  EXPECT_EQ(StrOn(PlaceWith(kObjWindow, 50, 50, {{"broken", RValue(true)}}), "model"), "mod_window_broken");
}

TEST_F(Locks, JumpPointsPushByTheirAngleAndWaitThirtyStepsByDefault) {
  const struct {
    double angle, x, y;
  } cases[] = {{0, 1.5, 0}, {90, 0, -1.5}, {180, -1.5, 0}, {270, 0, 1.5}, {45, 0, 0}};
  for (const auto& c : cases) {
    CInstance* jump = PlaceWith(kObjJump, 500, 500, {{"image_angle", RValue(c.angle)}});
    EXPECT_EQ(Call(jump, "CheckJump"), "");
    EXPECT_EQ(jump->GetAlarm(0), 30) << c.angle;
    SetOn(jump, "doJump", RValue(true));
    const double x = player_->x, y = player_->y;
    StepOf(jump);
    EXPECT_EQ(player_->x - x, c.x) << c.angle;
    EXPECT_EQ(player_->y - y, c.y) << c.angle;
    Call(jump, "StopJump");
  }
}

TEST_F(Locks, TheTextTriggersSpeakOnlyOverSilence) {
  SetLanguage({{"trig_window", "A window."}, {"trig_shutter_door", "Shut for good."}});
  const struct {
    int32_t object;
    std::string said;
  } cases[] = {
      {kObjTriggerWindow, "SetText A window. 30"},
      {kObjTriggerToofar,
       "SetText Non ci sono telecamere abbastanza vicine al dispositivo, pertanto non le è possibile "
       "utilizzarlo."},
      {kObjTriggerBigdoor, "SetText Shut for good."},
  };
  for (const auto& c : cases) {
    CInstance* trigger = Place(c.object, 50, 50);
    Calls().clear();
    SetOn(director_, "t_", RValue("Another line."));
    EXPECT_EQ(Call(trigger, "CheckTrigger"), "");
    EXPECT_TRUE(Calls().empty()) << c.object;
    SetOn(director_, "t_", RValue(""));
    EXPECT_EQ(Call(trigger, "CheckTrigger"), "");
    EXPECT_EQ(Calls(), (std::vector<std::string>{c.said}));
    // The explaining kinds ignore a hit.
    if (c.object != kObjTriggerWindow) {
      EXPECT_EQ(Call(trigger, "HitTrigger"), "");
    }
  }
}

}  // namespace
