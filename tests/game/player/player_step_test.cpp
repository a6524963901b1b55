// The player's step: speeds and moves per control, looking and its wrap,
// the moon focus, the seated start and the director's opening scene, the
// death frame and the restart the director makes of it, the turn and the
// footsteps of walking.
#include <cmath>
#include <fstream>
#include <sstream>

#include "player_env.h"

namespace {

using namespace game_assets;

class PlayerStep : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    MakePlayer(100, 100);
    StandUp();
  }
};

TEST_F(PlayerStep, SpeedAndMovePerControlCombination) {
  const struct Case {
    std::vector<const char*> controls;
    bool greenClause;
    double spd, maxSpd, accSpd, dx, dy;
  } cases[] = {
      {{"k_up"}, false, 0.1, 0.25, 0.1, 0.1, 0},
      {{"k_up", "k_run"}, false, 0.75, 0.75, 1.1, 0.75, 0},
      {{"k_lt", "k_run"}, false, 0.25, 0.25, 1.1, 0, -0.25},  // sideways never runs
      {{"k_rt"}, false, 0.1, 0.25, 0.1, 0, 0.1},
      {{"k_dn"}, false, 0.1, 0.25, 0.1, -0.1, 0},
      {{"k_up", "k_dn"}, false, 0.1, 0.25, 0.1, -0.1, 0},  // the later control wins
      {{"k_lt", "k_up"}, false, 0.1, 0.25, 0.1, 0.1, 0},
      {{"k_run"}, false, 0, 0.25, 1.1, 0, 0},
      {{"k_up", "k_run"}, true, 0.1, 0.25, 0.1, 0.1, 0},  // the green floor's clause: walking
  };
  CInstance* green = Place(kObjFloorGreen, 90, 90, 5, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.controls.size() << " controls, first " << c.controls[0]
                                    << (c.greenClause ? ", green clause" : ""));
    SetGlobalValue("agr_norun_green", RValue(c.greenClause ? 1.0 : 0.0));
    player_->SetPosition(100, 100);
    Set("spd", 0);
    Set("look_dir", 0);
    Hold({});
    for (const char* k : c.controls) Set(k, RValue(true));
    Step();
    EXPECT_NEAR(Num("spd"), c.spd, 1e-9);
    EXPECT_NEAR(Num("max_spd"), c.maxSpd, 1e-9);
    EXPECT_NEAR(Num("acc_spd"), c.accSpd, 1e-9);
    EXPECT_NEAR(player_->x - 100, c.dx, 1e-5);
    EXPECT_NEAR(player_->y - 100, c.dy, 1e-5);
    EXPECT_EQ(Num("malus_norun"), c.greenClause ? 1 : 0);
  }
  (void)green;
}

TEST_F(PlayerStep, AWallStopsTheMoveWithTheUnturnedMaskAndTheFacingIsKept) {
  Wall(105, 80, 8, 40);
  // A turned model collides as an unturned one: the same stop for both.
  std::vector<float> stops;
  for (float facing : {0.0f, 45.0f}) {
    player_->SetPosition(100, 100);
    Set("look_dir", 0);
    Set("spd", 0);
    player_->SetImageAngle(facing);
    for (int k = 0; k < 20; ++k) {
      Hold({"k_up", "k_run"});
      Step();
    }
    stops.push_back(player_->x);
    EXPECT_LT(player_->x, 102.0f) << facing;  // 115 without the wall
    EXPECT_GT(player_->x, 100.5f) << facing;
  }
  EXPECT_EQ(stops[0], stops[1]);
  // The move keeps the facing; walking turns the model 15 % of the way to
  // the look direction a step.
  player_->SetPosition(60, 100);
  Set("look_dir", 90);
  player_->SetImageAngle(0);
  Hold({"k_dn"});
  Step();
  EXPECT_NEAR(player_->image_angle, 13.5, 1e-4);
}

TEST_F(PlayerStep, LookingByMouseAndPadWithTheWrap) {
  const struct Case {
    const char* name;
    bool pad;
    double camera;
    std::vector<const char*> controls;
    double mouseX, mouseY, dir, pitch, wantDir, wantPitch;
  } cases[] = {
      {"mouse 40 right, 30 below", false, 2, {}, 520, 390, 100, -40, 98, -37},
      {"pad turns 3 degrees", true, 2, {"k_rot_l"}, 480, 360, 100, -40, 103, -40},
      {"pad turns right", true, 2, {"k_rot_r", "k_rot_u"}, 480, 360, 100, -40, 97, -40},
      {"pad in the eye view: 1 degree and pitch",
       true,
       4,
       {"k_rot_l_2", "k_rot_u"},
       480,
       360,
       100,
       -40,
       101,
       -41},
      {"below 0 wraps to 359", false, 2, {}, 480, 360, -0.5, 0, 359, 0},
      {"above 360 wraps to 1", false, 2, {}, 480, 360, 360.5, 0, 1, 0},
      {"360 stays", false, 2, {}, 480, 360, 360, 0, 360, 0},
      {"the orthographic view does not look", false, 3, {}, 520, 390, 100, -40, 100, -40},
      {"pitch held at 100", false, 3, {}, 480, 360, 100, 150, 100, 100},
      {"pitch held at -100", false, 2, {}, 480, 0, 100, -90, 100, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOn(director_, "camera_type", RValue(c.camera));
    World().mouseX = c.mouseX;
    World().mouseY = c.mouseY;
    Set("look_dir", c.dir);
    Set("look_pitch", c.pitch);
    Hold({});
    for (const char* k : c.controls) Set(k, RValue(true));
    Set("isGamepad", RValue(c.pad));
    Step();
    EXPECT_NEAR(Num("look_dir"), c.wantDir, 1e-9);
    EXPECT_NEAR(Num("look_pitch"), c.wantPitch, 1e-9);
  }
  // No looking while an animation runs or the attack is on.
  Set("look_dir", 100);
  World().mouseX = 520;
  SetOn(director_, "camera_type", RValue(2.0));
  Set("isAnimation", RValue(true));
  Hold({});
  Step();
  EXPECT_EQ(Num("look_dir"), 100);
}

TEST_F(PlayerStep, TheMoonHoldsTheViewAndTheRaisedCamera) {
  CInstance* moon = Place(kObjMoon, 200, 100);  // straight ahead: direction 0
  Set("focusmoon", RValue(true));
  const struct Case {
    double dir, pitch;
    bool end;
    double wantDir, wantPitch;
  } cases[] = {
      {90, -40, false, 20, -40}, {330, 0, false, 20, -20}, {5, -30, false, 5, -30}, {90, 0, true, 0, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dir << " " << c.pitch << (c.end ? " end" : ""));
    Set("focusend", RValue(c.end));
    Set("look_dir", c.dir);
    Set("look_pitch", c.pitch);
    Hold({"k_up"});
    Step();
    EXPECT_NEAR(Num("look_dir"), c.wantDir, 1e-6);
    EXPECT_NEAR(Num("look_pitch"), c.wantPitch, 1e-6);
    EXPECT_EQ(Num("k_aim"), 1);
    EXPECT_EQ(Num("k_up"), 0);
    EXPECT_EQ(player_->x, 100);
  }
  // Without the moon there is nothing to clamp to.
  Builtin("instance_destroy", {RValue(moon->id)});
  Set("focusend", RValue(false));
  Set("look_dir", 90);
  Hold({});
  EXPECT_EQ(ErrorOf([&] { Step(); }), "");
  EXPECT_EQ(Num("look_dir"), 90);
}

TEST_F(PlayerStep, SeatedUntilADirectionOutsideTheOpeningSceneThenGetsUp) {
  Set("stance", Text("sit"));
  Set("stance_sit", 0);
  World().keys = {'W'};
  SetOn(director_, "cut_begin", RValue(1.0));
  for (int k = 0; k < 5; ++k) Step();
  EXPECT_EQ(Num("stance_sit"), 0);
  EXPECT_EQ(Num("k_up"), 0);
  EXPECT_EQ(Str("stance"), "sit");
  EXPECT_EQ(player_->image_angle, 270);
  EXPECT_EQ(Num("look_dir"), 270);
  EXPECT_EQ(ModelAnimation(), "sit");
  // The scene over, W gets the character up: sound 46 and the slow get-up.
  SetOn(director_, "cut_begin", RValue(0.0));
  Step();
  EXPECT_EQ(Num("stance_sit"), 1);
  World().keys.clear();
  World().played.clear();
  Step();
  EXPECT_TRUE(tql::Truthy(Get("isAnimation")));
  ASSERT_EQ(World().played.size(), 1u);
  EXPECT_EQ(World().played[0].sound, 46);
  EXPECT_EQ(World().played[0].gain, 5);
  EXPECT_EQ(ModelAnimation(), "standup");
  int steps = 0;
  double timerAtStand = 0;
  while (Str("stance") == "sit" && steps < 400) {
    timerAtStand = ModelTimer();
    Step();
    ++steps;
  }
  EXPECT_EQ(Str("stance"), "normal");
  EXPECT_GE(timerAtStand, 0.95);
  EXPECT_NEAR(steps, 0.95 / 0.0035, 2.5);
  EXPECT_FALSE(tql::Truthy(Get("isAnimation")));
}

TEST_F(PlayerStep, TheDeathFrameDoesNothingElseAndTheDirectorRestarts120FramesLater) {
  Set("i_weapon", Numbers({1, 1, 1, 1}));
  Set("p_health", 0);
  Set("look_dir", 100);
  World().mouseX = 520;
  Hold({"k_switch_up", "k_up"});
  Frame();
  EXPECT_EQ(Str("stance"), "dying");
  EXPECT_EQ(GlobalNum("deaths"), 1);
  EXPECT_EQ(director_->GetAlarm(7), 120);
  EXPECT_EQ(ModelAnimation(), "dying");
  EXPECT_EQ(Num("i_weapon_equip"), 0);  // no weapon phase
  EXPECT_EQ(Num("look_dir"), 100);      // no looking
  EXPECT_EQ(player_->x, 100);           // no move
  std::ifstream save(folder_->path() / "save.ini");
  std::stringstream text;
  text << save.rdbuf();
  EXPECT_NE(text.str().find("deaths"), std::string::npos) << text.str();
  Builtin("ini_open", {RValue("save.ini")});
  EXPECT_EQ(tql::Real(Builtin("ini_read_real", {RValue("agreement"), RValue("deaths"), RValue(-1)})), 1);
  Builtin("ini_close", {});
  // Dying, the step only advances the model; the director's alarm runs out
  // on the 120th frame after the death and restarts in the intro phase.
  SetOn(director_, "cut_begin", RValue(0));
  for (int frame = 1; frame < 120; ++frame) Frame();
  EXPECT_EQ(tql::Real(GetOn(director_, "cut_begin")), 0);
  EXPECT_EQ(GlobalNum("deaths"), 1);
  Frame();
  EXPECT_EQ(tql::Real(GetOn(director_, "cut_begin")), 2);
}

TEST_F(PlayerStep, FootstepsFallInTheTwoWindowsWhileNoneIsPlaying) {
  const struct Case {
    double timer;
    bool playing;
    bool step;
  } cases[] = {{0.25, false, true},
               {0.75, false, true},
               {0.5, false, false},
               {0.25, true, false},
               {0.95, false, false}};
  Set("look_dir", 0);
  Hold({"k_up"});
  Step();  // the walk is the model's animation now
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timer << (c.playing ? " playing" : ""));
    World().played.clear();
    World().playing.clear();
    if (c.playing) World().playing.insert(54);
    SetModelTimer(c.timer);
    Hold({"k_up"});
    Step();
    const std::vector<double> sounds = World().Sounds();
    if (!c.step) {
      EXPECT_TRUE(sounds.empty());
      continue;
    }
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0] == 85 || sounds[0] == 54 || sounds[0] == 40 || sounds[0] == 16) << sounds[0];
    EXPECT_EQ(World().played[0].priority, 0);
  }
}

TEST_F(PlayerStep, RunningOnTheRedFloorUnderItsClauseBringsTheSecondDollOnce) {
  room_->room->CreateLayer(0, "Instances");
  Place(kObjFloorRed, 90, 90, 5, 5);
  auto dolls = [&] {
    return static_cast<int>(tql::Real(Builtin("instance_number", {RValue(kObjMonsterDoll2)})));
  };
  // Walking, or without the clause, or without the spot: no lure.
  SetGlobalValue("agr_lure_red", RValue(1.0));
  Hold({"k_up", "k_run"});
  Step();
  EXPECT_EQ(Num("malus_lure"), 1);
  EXPECT_EQ(dolls(), 0);  // the room has no spot to bring it to
  CInstance* spot = Place(kObjLureSpot, 400, 300);
  spot->SetImageAngle(135);
  player_->SetPosition(100, 100);
  Hold({"k_up"});
  Step();
  EXPECT_EQ(dolls(), 0);
  SetGlobalValue("agr_lure_red", RValue(0.0));
  player_->SetPosition(100, 100);
  Hold({"k_up", "k_run"});
  Step();
  EXPECT_EQ(dolls(), 0);
  SetGlobalValue("agr_lure_red", RValue(1.0));
  for (int k = 0; k < 3; ++k) {
    player_->SetPosition(100, 100);
    Hold({"k_up", "k_run"});
    Step();
  }
  ASSERT_EQ(dolls(), 1);
  CInstance* doll = AsInstance(Instance_FirstLiveOfObject(kObjMonsterDoll2));
  EXPECT_EQ(doll->x, 400);
  EXPECT_EQ(doll->y, 300);
  EXPECT_EQ(doll->image_angle, 135);
}

// The computer screen's close button lies far above the window's centre:
// the pointer that clicked it is no look, in the step after the screen
// closes, with its close button or the keypad's. The pointer centred
// again, the mouse looks as before; the pad's look is never held.
TEST_F(PlayerStep, ThePointerTheComputerScreenLeftIsNoLook) {
  SetOn(director_, "camera_type", RValue(2.0));
  Set("look_dir", 100);
  Set("look_pitch", -40);
  Hold({});
  SetOn(director_, "isComputer", RValue(true));
  World().mouseX = 480;
  World().mouseY = 76;
  Step();
  Step();
  SetOn(director_, "isComputer", RValue(false));
  Step();
  EXPECT_EQ(Num("look_dir"), 100);
  EXPECT_EQ(Num("look_pitch"), -40);
  World().mouseX = 500;
  World().mouseY = 390;
  Step();
  EXPECT_NEAR(Num("look_dir"), 99, 1e-9);
  EXPECT_NEAR(Num("look_pitch"), -37, 1e-9);
  // A player who never opened the screen looks from the first step.
  Set("look_pitch", -40);
  World().mouseX = 480;
  World().mouseY = 76;
  Step();
  EXPECT_NEAR(Num("look_pitch"), -68.4, 1e-9);
  // With the pad the pointer was never the look: it turns at once.
  Set("look_dir", 100);
  Set("isGamepad", RValue(true));
  SetOn(director_, "isComputer", RValue(true));
  Step();
  SetOn(director_, "isComputer", RValue(false));
  Hold({"k_rot_l"});
  Step();
  EXPECT_NEAR(Num("look_dir"), 103, 1e-9);
}

TEST_F(PlayerStep, TheComputerScreenStopsTheWholeStep) {
  SetOn(director_, "isComputer", RValue(true));
  Hold({"k_up"});
  Set("p_health", 0);
  Step();
  EXPECT_EQ(Str("stance"), "normal");
  EXPECT_EQ(player_->x, 100);
}

}  // namespace
