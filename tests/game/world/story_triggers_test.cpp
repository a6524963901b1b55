// The story triggers in a running room: the real collision and alarm
// stages between the player and a trigger laid over it.
#include <functional>

#include "world/story_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kObjTrLobbyost = 20, kObjTrStopost = 23, kObjTrHush1 = 24, kObjTrVoice1 = 27, kObjTr1 = 29,
                  kObjTr2 = 32, kObjTrAmbushPre = 33, kObjTrKeeperLast = 37;

class StoryTriggers : public StoryTest {
 protected:
  void SetUp() override {
    StoryTest::SetUp();
    if (HasFatalFailure()) return;
    MakePlayer(300, 300);
    Carry(false, false);
  }
  // A trigger over the player.
  CInstance* Over(int32_t object) { return Place(object, player_->x - 20, player_->y - 20, 10, 10); }
  // A trigger away from the player, walked onto later.
  CInstance* Away(int32_t object) { return Place(object, 600, 600, 10, 10); }
  void WalkOnto(CInstance* trigger) {
    player_->SetPosition(static_cast<float>(trigger->x + 20), static_cast<float>(trigger->y + 20));
  }
  void WalkOff() { player_->SetPosition(100, 600); }
  void Steps(int n) {
    for (int k = 0; k < n; ++k) StepOnce();
  }
};

TEST_F(StoryTriggers, EachStartsInactiveAndTheMusicTriggersFireOnceOnTouch) {
  for (int32_t object : {kObjTrLobbyost, kObjTrStopost, kObjTrHush1, kObjTr1, kObjTr2, kObjTrAmbushPre,
                         kObjTrAmbush, kObjTrKeeperLast, kObjTrVoice1}) {
    CInstance* t = Away(object);
    EXPECT_FALSE(B(t, "active")) << object;
  }
  CInstance* lobby = Over(kObjTrLobbyost);
  const int32_t lobbyId = lobby->id;
  Steps(3);
  EXPECT_FALSE(Alive(lobbyId));
  EXPECT_EQ(Story().director, (std::vector<std::string>{"ChangeOst 66"}));
  CInstance* stop = Over(kObjTrStopost);
  const int32_t stopId = stop->id;
  Steps(2);
  EXPECT_FALSE(Alive(stopId));
  EXPECT_EQ(Story().director, (std::vector<std::string>{"ChangeOst 66", "StopOst"}));
}

// Each gated trigger stays while its condition fails, however often it is
// touched, and fires on a later touch once it holds.
TEST_F(StoryTriggers, AGatedTriggerStaysUntilItsConditionHoldsThenFiresOnTheNextTouch) {
  SetLanguage({{"hush_sky", "The sky."}});
  PlaceWithId(kObjMonsterDoll, kMonsterAmbush, 800, 800);
  PlaceWithId(kObjMonsterDoll, kMonsterReleased, 820, 820);
  Place(kObjReleaseSpot, 40, 48);
  CInstance* keeper = Place(kObjKeeper, 900, 100);
  const struct {
    const char* name;
    int32_t object;
    std::function<void()> hold;
    std::function<bool()> fired;
  } cases[] = {
      {"hush", kObjTrHush1, [&] { Carry(false, true); },
       [&] { return Story().hushes == std::vector<std::string>{"The sky."}; }},
      {"ambush by camera", kObjTrAmbush, [&] { Carry(false, true); },
       [&] { return N(Instance_Find(kMonsterAmbush), "ambush") == 2; }},
      {"keeper", kObjTrKeeperLast, [&] { SetOn(keeper, "setScare", RValue(true)); },
       [&] { return B(keeper, "lastScare"); }},
      {"gun", kObjTr2,
       [&] {
         Carry(true, false);
         SetOn(Instance_Find(kMonsterReleased), "enemy_health", RValue(5.0));
       },
       [&] {
         return Instance_Find(kMonsterReleased)->x == 40 && Instance_Find(kMonsterReleased)->GetAlarm(11) > 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Carry(false, false);
    SetOn(keeper, "setScare", RValue(false));
    SetOn(keeper, "lastScare", RValue(false));
    SetOn(Instance_Find(kMonsterAmbush), "ambush", RValue(1.0));
    SetOn(Instance_Find(kMonsterReleased), "enemy_health", RValue(3.0));
    Story().hushes.clear();
    player_->SetPosition(300, 300);
    CInstance* t = Over(c.object);
    const int32_t id = t->id;
    Steps(5);
    EXPECT_TRUE(Alive(id));
    EXPECT_FALSE(c.fired());
    WalkOff();
    c.hold();
    Steps(2);
    EXPECT_TRUE(Alive(id)) << "fires only when touched";
    WalkOnto(t);
    StepOnce();
    EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(c.fired());
    WalkOff();
  }
}

// The keeper's scare takes the camera and is saved, so that run is the only
// one with a last scare: walked to without the camera, its trigger still
// fires, and the hand-off puts the camera back up and the look inside the
// moon's window, so a player who does nothing more frames the moon.
TEST_F(StoryTriggers, AfterTheScareTookTheCameraTheLastScareStillEndsAtTheMoon) {
  player_->SetPosition(336, 910);
  Set("i_weapon_equip", 3.0);
  Carry(false, true);
  Set("look_dir", 265.0);
  Set("look_pitch", 0.0);
  Place(kObjFloorK, 316, 890, 10, 10);
  CInstance* keeper = Place(kObjKeeper, 336, 960.1);
  SetOn(keeper, "timer", RValue(181.0));
  SetOn(director_, "camera_type", RValue(4.0));
  Perform_Event(keeper, keeper, EV_STEP, EV_STEP_NORMAL);  // it arrives with the camera up
  ASSERT_TRUE(B(keeper, "setScare"));
  EXPECT_EQ(keeper->x, 336);  // scared, not called off
  EXPECT_FALSE(tql::Truthy(GetOn(player_, "i_weapon", 3)));
  EXPECT_NE(ReadSave().find("keeper"), std::string::npos);
  SetOn(director_, "camera_type", RValue(2.0));

  CInstance* moon = Place(kObjMoon, -1100, -1100);
  Place(kObjFloorM, -1020, -1020, 10, 10);
  CInstance* last = Over(kObjTrKeeperLast);
  const int32_t lastId = last->id;
  StepOnce();
  EXPECT_FALSE(Alive(lastId));
  ASSERT_TRUE(B(keeper, "lastScare"));
  Perform_Event(keeper, keeper, EV_STEP, EV_STEP_NORMAL);  // the song, and the hand-off's alarm
  ASSERT_EQ(keeper->GetAlarm(0), 120);
  Perform_Event(keeper, keeper, EV_ALARM, 0);
  EXPECT_EQ(player_->x, -1000);
  EXPECT_TRUE(B(player_, "focusmoon"));
  EXPECT_TRUE(tql::Truthy(GetOn(player_, "i_weapon", 3)));
  EXPECT_EQ(N(player_, "i_weapon_equip"), 3);
  const double pitch = N(player_, "look_pitch");
  EXPECT_TRUE(pitch > -40 && pitch < -20) << pitch;

  // The player touches nothing: the camera comes up and the moon counts.
  for (int k = 0; k < 30; ++k) {
    Step();
    StepOnce();
  }
  EXPECT_EQ(N(director_, "camera_type"), 4);
  EXPECT_GT(N(moon, "timer"), 0);
}

TEST_F(StoryTriggers, TheArmingTriggerActsOnlyDuringTheCountdownAndThenTheAmbushSpringsWithoutTheCamera) {
  CInstance* monster = PlaceWithId(kObjMonsterDoll, kMonsterAmbush, 800, 800);
  SetOn(monster, "ambush", RValue(1.0));
  CInstance* ambush = Away(kObjTrAmbush);
  CInstance* button = Place(kObjButton, 900, 900);
  SetOn(button, "active", RValue(false));
  CInstance* pre = Over(kObjTrAmbushPre);
  const int32_t preId = pre->id, ambushId = ambush->id;
  Steps(3);
  EXPECT_TRUE(Alive(preId));
  EXPECT_FALSE(B(ambush, "active"));
  SetOn(button, "active", RValue(true));
  StepOnce();
  EXPECT_FALSE(Alive(preId));
  EXPECT_TRUE(B(ambush, "active"));
  EXPECT_EQ(N(monster, "ambush"), 1) << "armed, not sprung";
  WalkOnto(ambush);
  StepOnce();
  EXPECT_FALSE(Alive(ambushId));
  EXPECT_EQ(N(monster, "ambush"), 2);
}

TEST_F(StoryTriggers, TheFirstReleasePausesTheMusicAndLeavesAMonsterThatIsGoneAlone) {
  Place(kObjReleaseSpot, 40, 48);
  CInstance* t = Over(kObjTr1);
  const int32_t id = t->id;
  std::string error = ErrorOf([&] { StepOnce(); });
  EXPECT_EQ(error, "");
  EXPECT_FALSE(Alive(id));
  ASSERT_EQ(Story().paused.size(), 1u);
  EXPECT_EQ(Story().paused[0], std::vector<double>{77});
  // With the monster there it is moved to the spot and plans its path next step.
  CInstance* monster = PlaceWithId(kObjMonsterDoll, kMonsterReleased, 820, 820);
  monster->SetAlarm(11, -1);
  Over(kObjTr1);
  StepOnce();
  EXPECT_EQ(monster->x, 40);
  EXPECT_EQ(monster->y, 48);
  EXPECT_EQ(monster->GetAlarm(11), 1);
}

TEST_F(StoryTriggers, TheSecondReleaseNeedsAnUnhurtMonsterAndTheGun) {
  Place(kObjReleaseSpot, 40, 48);
  Carry(true, false);
  // No monster: its health reads as 0.
  CInstance* t = Over(kObjTr2);
  EXPECT_EQ(ErrorOf([&] { Steps(2); }), "");
  EXPECT_TRUE(Alive(t->id));
}

TEST_F(StoryTriggers, TheVoiceWaitsForADeathThenPlaysItsFramesOnceAndItsKeySurvivesARestart) {
  SetLanguage({{"voice_1", "First."}, {"voice_2", "Second."}});
  CInstance* voice = Over(kObjTrVoice1);
  const int32_t id = voice->id;
  Steps(4);
  EXPECT_TRUE(Alive(id));
  EXPECT_TRUE(Story().placed.empty());
  SetGlobalValue("deaths", RValue(1.0));
  StepOnce();  // step 1 of the sequence
  EXPECT_NE(ReadSave().find("voice=\"1"), std::string::npos) << ReadSave();
  ASSERT_EQ(Story().placed.size(), 1u);
  EXPECT_EQ(Story().placed[0], (std::vector<double>{25, voice->x, voice->y, 16, 64, 360, 3, 0, 1}));
  EXPECT_TRUE(B(voice, "active"));
  int first = -1, second = -1;
  for (int s = 2; s <= 300 && Alive(id); ++s) {
    StepOnce();  // still standing on it: later touches find it active
    if (first < 0 && !Story().hushes.empty()) first = s;
    if (second < 0 && Story().hushes.size() > 1) second = s;
  }
  EXPECT_EQ(first, 61);
  EXPECT_EQ(second - first, 179);
  EXPECT_FALSE(Alive(id));
  EXPECT_EQ(Story().hushes, (std::vector<std::string>{"First.|33|6|16777215", "Second.|33|6|16777215"}));
  ASSERT_EQ(Story().placed.size(), 2u);
  EXPECT_EQ(Story().placed[1][0], 80);
  // The room built again with the same save: the trigger goes at once.
  CInstance* again = Away(kObjTrVoice1);
  EXPECT_TRUE(again == nullptr || again->OutOfPlay() || !Alive(again->id));
}

TEST_F(StoryTriggers, WithoutASaveFileTheVoiceStays) {
  CInstance* voice = Away(kObjTrVoice1);
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(Alive(voice->id));
  WriteSave("[tr]\nvoice=0\n");
  CInstance* second = Away(kObjTrVoice1);
  EXPECT_TRUE(Alive(second->id));
}

}  // namespace
