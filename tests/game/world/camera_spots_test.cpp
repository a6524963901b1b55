// The fixed camera spots and their triggers: the cut in the frame the
// player enters a trigger, what holds a trigger back, the look-at points,
// and camera 26 coming down to the floor and going back up.
#include <gtest/gtest.h>

#include "world_env.h"

namespace {

using namespace game_assets;

const TQL_CompiledFunction kEffectsOn[] = {tql_Script_rodivad_noise_is_enabled,
                                           tql_Script_rodivad_vhs_is_enabled,
                                           tql_Script_rodivad_chromaticab_is_enabled};

class CameraSpots : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MakePlayer(100, 100);
    SetOn(player_, "z", RValue(2.0));
  }
  CInstance* Spot(double camno, double x, double y, double z = 48, double fov = 50, bool tracking = true) {
    CInstance* s = Place(kObjCameraSpot, x, y);
    SetOn(s, "camno", RValue(camno));
    SetOn(s, "z", RValue(z));
    SetOn(s, "fov", RValue(fov));
    SetOn(s, "tracking", RValue(tracking));
    return s;
  }
  CInstance* CameraTrigger(double camno, double x, double y) {
    CInstance* t = Place(kObjCameraTrigger, x, y, 10, 10);
    SetOn(t, "camno", RValue(camno));
    return t;
  }
  void Apply(CInstance* spot) {
    EXPECT_EQ(ErrorOf([&] {
                RValue r;
                Method_Call(spot, spot, r, 0, GetOn(spot, "SetCamera"), nullptr);
              }),
              "");
  }
  // The frame's order: the spots' Begin Step, then the triggers' Step.
  void Frame(std::vector<CInstance*> spots, std::vector<CInstance*> triggers) {
    EXPECT_EQ(ErrorOf([&] {
                for (CInstance* s : spots) BeginStep(s);
                for (CInstance* t : triggers) StepOf(t);
              }),
              "");
  }
};

TEST_F(CameraSpots, TheDefinitionsAndCreate) {
  CInstance* s = Place(kObjCameraSpot, 30, 40);
  EXPECT_EQ(tql::Truthy(GetOn(s, "startactive")), false);
  EXPECT_EQ(NumOn(s, "camno"), 0);
  EXPECT_EQ(tql::Truthy(GetOn(s, "tracking")), true);
  EXPECT_EQ(NumOn(s, "z"), 48);
  EXPECT_EQ(NumOn(s, "fov"), 50);
  EXPECT_EQ(NumOn(s, "cx"), 30);
  EXPECT_EQ(NumOn(s, "cy"), 40);
  EXPECT_EQ(NumOn(s, "cz"), 48);
  EXPECT_EQ(tql::Truthy(GetOn(s, "camera_getdown")), false);
  EXPECT_EQ(TargetC(), IdOf(director_));  // not applied without startactive
  // A spot made active while the player exists applies itself at once.
  CInstance* a = PlaceWith(kObjCameraSpot, 60, 70, {{"startactive", RValue(true)}, {"camno", RValue(3.0)}});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(TargetC(), IdOf(a));
  EXPECT_EQ(NumOn(director_, "fov"), 50);
  EXPECT_EQ(director_->x, 60);
  EXPECT_EQ(director_->y, 70);
}

TEST_F(CameraSpots, ATriggerCutsInTheSameFrame) {
  CInstance* seven = Spot(7, 300, 200, 60, 40);
  CInstance* eight = Spot(8, 500, 500);
  CInstance* trigger = CameraTrigger(7, 60, 60);
  // The library's settings start with the three effects off.
  for (TQL_CompiledFunction on : kEffectsOn) EXPECT_FALSE(Level(on));
  Apply(eight);
  PlayAmbience();
  Frame({seven, eight}, {trigger});
  EXPECT_EQ(TargetC(), IdOf(seven));
  EXPECT_EQ(NumOn(director_, "fov"), 40);
  EXPECT_EQ(director_->x, 300);
  EXPECT_EQ(director_->y, 200);
  EXPECT_EQ(NumOn(director_, "z"), 60);
  // Still shown this frame; from the next Begin Step 7 is hidden, 8 shown.
  EXPECT_TRUE(Visible(seven));
  EXPECT_FALSE(Visible(eight));
  BeginStep(seven);
  BeginStep(eight);
  EXPECT_FALSE(Visible(seven));
  EXPECT_TRUE(Visible(eight));
  EXPECT_TRUE(Paused(78));
  for (TQL_CompiledFunction on : kEffectsOn) EXPECT_TRUE(Level(on));
  EXPECT_NEAR(Level(tql_Script_rodivad_noise_get_strength), 0.17, 1e-9);
  EXPECT_NEAR(Level(tql_Script_rodivad_vhs_get_strength), 0.1, 1e-9);
  EXPECT_NEAR(Level(tql_Script_rodivad_chromaticab_get_strength), 0.15, 1e-9);
  // Camera 26 lets the ambience play again and hums louder.
  CInstance* hum = Spot(26, 700, 100, 50);
  CameraTrigger(26, 60, 60);
  CInstance* second = AsInstance(Instance_FirstLiveOfObject(kObjCameraTrigger));
  (void)second;
  Apply(hum);
  EXPECT_FALSE(Paused(78));
  EXPECT_TRUE(Playing(78));
  for (TQL_CompiledFunction on : kEffectsOn) EXPECT_TRUE(Level(on));
  EXPECT_NEAR(Level(tql_Script_rodivad_noise_get_strength), 0.3, 1e-9);
  EXPECT_NEAR(Level(tql_Script_rodivad_vhs_get_strength), 0.3, 1e-9);
  EXPECT_NEAR(Level(tql_Script_rodivad_chromaticab_get_strength), 0.2, 1e-9);
}

TEST_F(CameraSpots, WhatHoldsATriggerBack) {
  CInstance* seven = Spot(7, 300, 200);
  CInstance* eight = Spot(8, 500, 500);
  CInstance* trigger = CameraTrigger(7, 60, 60);
  struct Case {
    const char* what;
    double cutBegin, weapon;
    const char* stance;
    bool switches;
  } cases[] = {
      {"a cut-scene", 1, 0, "normal", false},
      {"aiming the camera item", 0, 3, "aiming", false},
      {"holding the camera item down", 0, 3, "normal", true},
      {"aiming the gun", 0, 2, "aiming", true},
  };
  for (const Case& c : cases) {
    Apply(eight);
    SetOn(director_, "cut_begin", RValue(c.cutBegin));
    Set("i_weapon_equip", c.weapon);
    Set("stance", Text(c.stance));
    EXPECT_EQ(ErrorOf([&] { Frame({seven, eight}, {trigger}); }), "") << c.what;
    EXPECT_EQ(TargetC(), IdOf(c.switches ? seven : eight)) << c.what;
  }
  // Outside the trigger nothing switches.
  SetOn(director_, "cut_begin", RValue(0.0));
  Set("i_weapon_equip", 0);
  Apply(eight);
  player_->SetPosition(600, 600);
  Frame({seven, eight}, {trigger});
  EXPECT_EQ(TargetC(), IdOf(eight));
}

TEST_F(CameraSpots, UnknownAndSharedNumbers) {
  CInstance* first = Spot(4, 300, 200);
  CInstance* second = Spot(4, 320, 200);
  CInstance* other = Spot(5, 500, 500);
  CInstance* nowhere = CameraTrigger(9, 60, 60);
  Apply(other);
  Frame({first, second, other}, {nowhere});
  EXPECT_EQ(TargetC(), IdOf(other));
  EXPECT_EQ(director_->x, 500);
  CInstance* shared = CameraTrigger(4, 60, 60);
  StepOf(shared);
  // Both applied in instance order; the later one holds the view.
  std::vector<double> order;
  CInstance* s = shared;
  CInstance* o = shared;
  for (WithScope with(s, o, RValue(kObjCameraSpot)); with.Next();)
    if (s != other) order.push_back(IdOf(s));
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(TargetC(), order[1]);
  EXPECT_EQ(director_->x, order[1] == IdOf(second) ? 320 : 300);
}

TEST_F(CameraSpots, TrackingAndFixedLookAtPoints) {
  CInstance* tracking = Spot(1, 100, 300);
  CInstance* fixed = Spot(2, 300, 100, 48, 50, false);
  SetOn(fixed, "xto", RValue(300.0));
  SetOn(fixed, "yto", RValue(0.0));
  SetOn(fixed, "zto", RValue(5.0));
  Apply(tracking);
  player_->SetPosition(150, 120);
  BeginStep(tracking);
  EXPECT_EQ(NumOn(tracking, "xto"), 150);
  EXPECT_EQ(NumOn(tracking, "yto"), 120);
  EXPECT_EQ(NumOn(tracking, "zto"), 18);
  EXPECT_NEAR(NumOn(tracking, "crotz"),
              tql::Real(Builtin("point_direction", {RValue(100), RValue(300), RValue(150), RValue(120)})),
              1e-9);
  Apply(fixed);
  BeginStep(fixed);
  EXPECT_EQ(NumOn(fixed, "xto"), 300);
  EXPECT_EQ(NumOn(fixed, "yto"), 0);
  EXPECT_EQ(NumOn(fixed, "zto"), 5);
  EXPECT_NEAR(NumOn(fixed, "crotz"), 90, 1e-9);  // straight up the screen
  // An inactive tracking head still turns toward the player.
  player_->SetPosition(200, 300);
  BeginStep(tracking);
  EXPECT_NEAR(NumOn(tracking, "crotz"), 0, 1e-9);
  EXPECT_EQ(NumOn(tracking, "xto"), 150);  // its look-at point waits
}

TEST_F(CameraSpots, CameraTwentySixComesDownAndGoesBackUp) {
  CInstance* spot = Spot(26, 400, 400, 40);
  // From its room height it first climbs to 50, the model following.
  for (int k = 0; k < 10; ++k) BeginStep(spot);
  EXPECT_EQ(NumOn(spot, "z"), 50);
  EXPECT_EQ(NumOn(spot, "cz"), 49);
  SetOn(spot, "camera_getdown", RValue(true));
  for (int k = 0; k < 36; ++k) {
    BeginStep(spot);
    Run_ProcessPendingChanges();
  }
  EXPECT_EQ(NumOn(spot, "z"), 14);
  EXPECT_EQ(Count(kObjItemCamera), 0);
  BeginStep(spot);
  ASSERT_EQ(Count(kObjItemCamera), 1);
  CInstance* item = AsInstance(Instance_FirstLiveOfObject(kObjItemCamera));
  EXPECT_EQ(item->x, 400);
  EXPECT_EQ(item->y, 400);
  for (int k = 0; k < 5; ++k) BeginStep(spot);
  EXPECT_EQ(Count(kObjItemCamera), 1);
  EXPECT_EQ(NumOn(spot, "cz"), 14);
  SetOn(spot, "camera_getdown", RValue(false));
  for (int k = 0; k < 36; ++k) BeginStep(spot);
  EXPECT_EQ(NumOn(spot, "z"), 50);
  EXPECT_EQ(Count(kObjItemCamera), 1);
  BeginStep(spot);
  Run_ProcessPendingChanges();
  EXPECT_EQ(Count(kObjItemCamera), 0);
}

}  // namespace
