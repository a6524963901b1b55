// Doors and their frames: where a frame builds its door, the order of an
// interaction (close, unlock, padlock, open), the swing step by step with
// the player held on the frame's line, and the two doors that follow the
// story's globals.
#include <gtest/gtest.h>

#include "core/errors/error.h"
#include "world_env.h"

namespace {

using namespace game_assets;

class Doors : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    MakePlayer(100, 100);
    SetGlobalValue("agr_lobby", RValue(false));
    SetGlobalValue("door_panel", RValue(false));
  }
  // A frame as a room piece sets it, and the door it built.
  CInstance* Frame(double x, double y, double angle,
                   std::vector<std::pair<const char*, RValue>> settings = {}) {
    settings.push_back({"image_angle", RValue(angle)});
    EXPECT_EQ(ErrorOf([&] { frame_ = PlaceWith(kObjDoorFrame, x, y, settings); }), "");
    EXPECT_NE(frame_, nullptr);
    return LastDoor();
  }
  CInstance* LastDoor() const {
    CInstance* last = nullptr;
    for (CInstance* i : room_->Active())
      if (i->object_index == kObjDoor && (!last || i->id > last->id)) last = i;
    return last;
  }
  void Interact(CInstance* door) {
    EXPECT_EQ(ErrorOf([&] {
                RValue r;
                RValue me(IdOf(player_));
                RValue* args[] = {&me};
                Method_Call(door, player_, r, 1, GetOn(door, "CheckDoor"), args);
              }),
              "");
  }
  // Steps until the swing stops; their count.
  int Swing(CInstance* door) {
    int steps = 0;
    while (tql::Truthy(GetOn(door, "isMoving")) && steps < 200) {
      StepOf(door);
      ++steps;
    }
    return steps;
  }
  void GiveKey(int index) {
    RValue keys = Get("i_keys");
    tql::SetElement(keys, index, 1);
  }
  static constexpr int32_t kObjDoorFrame = 0;
  CInstance* frame_ = nullptr;
};

TEST_F(Doors, AFrameBuildsItsDoorAsideByItsAngle) {
  struct Case {
    double angle, x, y;
  } cases[] = {{0, 200, 210}, {90, 210, 200}, {180, 200, 190}, {270, 190, 200}, {45, 200, 200}};
  for (const Case& c : cases) {
    CInstance* door = Frame(200, 200, c.angle,
                            {{"isLocked", RValue(true)},
                             {"door_id", RValue(4.0)},
                             {"t_closed", RValue("closed")},
                             {"t_open_up", RValue("open up")},
                             {"hasLock", RValue(true)}});
    ASSERT_NE(door, nullptr) << c.angle;
    EXPECT_EQ(door->x, c.x) << c.angle;
    EXPECT_EQ(door->y, c.y) << c.angle;
    EXPECT_EQ(door->image_angle, c.angle);
    EXPECT_EQ(NumOn(door, "angle_closed"), c.angle);
    EXPECT_EQ(NumOn(door, "angle_open"), c.angle + 90);
    EXPECT_EQ(NumOn(door, "target"), IdOf(frame_));
    EXPECT_TRUE(tql::Truthy(GetOn(door, "isLocked")));
    EXPECT_TRUE(tql::Truthy(GetOn(door, "hasLock")));
    EXPECT_FALSE(tql::Truthy(GetOn(door, "isOpen")));
    EXPECT_EQ(NumOn(door, "door_id"), 4);
    EXPECT_EQ(StrOn(door, "t_closed"), "closed");
    EXPECT_EQ(StrOn(door, "t_open_up"), "open up");
    EXPECT_EQ(NumOn(door, "time"), 20);
  }
  // A door placed on its own keeps the Italian defaults.
  CInstance* plain = Place(kObjDoor, 50, 50);
  EXPECT_EQ(StrOn(plain, "t_closed"), "Sembra che qui sia necessaria\nuna Chiave pazza.");
  EXPECT_EQ(StrOn(plain, "t_open_up"), "Hai sbloccato la porta usando la\n");
  EXPECT_EQ(NumOn(plain, "target"), -4);
}

TEST_F(Doors, AKeyUnlocksThenTheNextInteractionOpens) {
  CInstance* door = Frame(200, 200, 270,
                          {{"isLocked", RValue(true)},
                           {"door_id", RValue(4.0)},
                           {"t_closed", RValue("locked")},
                           {"t_open_up", RValue("unlocked")}});
  Interact(door);
  EXPECT_EQ(Heard().placed, std::vector<double>({19}));
  EXPECT_EQ(Heard().texts, std::vector<std::string>({"locked"}));
  EXPECT_TRUE(tql::Truthy(GetOn(door, "isLocked")));
  GiveKey(4);
  Interact(door);
  EXPECT_EQ(Heard().placed, std::vector<double>({19, 7}));
  EXPECT_EQ(Heard().texts.back(), "unlocked");
  EXPECT_FALSE(tql::Truthy(GetOn(door, "isLocked")));
  EXPECT_FALSE(tql::Truthy(GetOn(door, "isMoving")));
  Interact(door);
  EXPECT_EQ(Heard().placed.back(), 63);
  EXPECT_EQ(Heard().placedArgs.back(), std::vector<double>({63, 190, 200, 0, 64, 360, 3, 0, 1}));
  EXPECT_EQ(Voices(), std::vector<double>({19, 7, 63})) << "the mixer plays each";
  // The interaction is the first of 20 delay steps; 18 turns of 5 degrees
  // and a settling step follow in the door's Step.
  EXPECT_EQ(NumOn(door, "timer"), 1);
  EXPECT_EQ(Swing(door), 19 + 18 + 1);
  EXPECT_EQ(door->image_angle, 360);  // 270 opens to 360, not to 0
  EXPECT_TRUE(tql::Truthy(GetOn(door, "isOpen")));
  EXPECT_EQ(NumOn(door, "timer"), 0);
  // Closing: 20 delay steps, 9 turns of 10 degrees, a settling step.
  Interact(door);
  EXPECT_EQ(Heard().placed.size(), 3u);  // closing makes no sound
  EXPECT_EQ(Voices().size(), 3u);
  EXPECT_EQ(Swing(door), 19 + 9 + 1);
  EXPECT_EQ(door->image_angle, 270);
  EXPECT_FALSE(tql::Truthy(GetOn(door, "isOpen")));
}

TEST_F(Doors, TheDelayHoldsThePlayerOnTheFramesLine) {
  struct Case {
    double angle;
    bool holdsY;
  } cases[] = {{0, true}, {180, true}, {90, false}, {270, false}};
  for (const Case& c : cases) {
    CInstance* door = Frame(200, 200, c.angle);
    player_->SetPosition(150, 150);
    Interact(door);
    EXPECT_EQ(c.holdsY ? player_->y : player_->x, 200) << c.angle;
    EXPECT_EQ(c.holdsY ? player_->x : player_->y, 150) << c.angle;
    for (int k = 0; k < 19; ++k) {
      player_->SetPosition(150, 150);
      StepOf(door);
      ASSERT_EQ(c.holdsY ? player_->y : player_->x, 200) << c.angle << " step " << k;
    }
    player_->SetPosition(150, 150);
    StepOf(door);  // the turn has begun: the player is let go
    EXPECT_EQ(player_->x, 150);
    EXPECT_EQ(player_->y, 150);
    Swing(door);
  }
  // A door without a frame leaves the player alone.
  CInstance* lone = Place(kObjDoor, 300, 300);
  player_->SetPosition(150, 150);
  Interact(lone);
  EXPECT_EQ(player_->x, 150);
  EXPECT_EQ(player_->y, 150);
  EXPECT_TRUE(tql::Truthy(GetOn(lone, "isMoving")));
}

TEST_F(Doors, LobbyAndStudioDoorsFollowTheirGlobals) {
  for (const char* global : {"agr_lobby", "door_panel"}) {
    const double id = std::string(global) == "agr_lobby" ? 13 : 14;
    CInstance* door = Frame(200, 200, 0, {{"isLocked", RValue(true)}, {"door_id", RValue(id)}});
    GiveKey(static_cast<int>(id));  // a key count at 13 or 14 does not help
    Interact(door);                 // the key unlocks for this moment only
    StepOf(door);
    EXPECT_TRUE(tql::Truthy(GetOn(door, "isLocked"))) << global;
    Heard().placed.clear();
    SetGlobalValue(global, RValue(true));
    StepOf(door);
    EXPECT_FALSE(tql::Truthy(GetOn(door, "isLocked"))) << global;
    Interact(door);
    EXPECT_EQ(Heard().placed, std::vector<double>({63})) << global;
    Swing(door);
    EXPECT_TRUE(tql::Truthy(GetOn(door, "isOpen"))) << global;
    SetGlobalValue(global, RValue(false));
  }
}

TEST_F(Doors, PadlockedAndLockedTexts) {
  CInstance* door = Frame(200, 200, 0,
                          {{"isLocked", RValue(true)},
                           {"hasLock", RValue(true)},
                           {"door_id", RValue(1.0)},
                           {"t_closed", RValue("needs a key")},
                           {"t_open_up", RValue("")}});
  Interact(door);
  GiveKey(1);
  Interact(door);
  Interact(door);
  Interact(door);
  // Locked, then unlocked with an empty text, then the padlock's text
  // through the language, with no sound and no swing.
  EXPECT_EQ(Heard().texts, std::vector<std::string>(
                               {"needs a key", "", "A padlock holds it shut.", "A padlock holds it shut."}));
  EXPECT_EQ(Heard().placed, std::vector<double>({19, 7}));
  EXPECT_FALSE(tql::Truthy(GetOn(door, "isMoving")));
}

TEST_F(Doors, AKeyNumberOutsideThePlayersCountsIsTheRuntimesError) {
  CInstance* door = Frame(200, 200, 0, {{"isLocked", RValue(true)}, {"door_id", RValue(40.0)}});
  std::string error = ErrorOf([&] {
    RValue r;
    RValue me(IdOf(player_));
    RValue* args[] = {&me};
    Method_Call(door, player_, r, 1, GetOn(door, "CheckDoor"), args);
  });
  EXPECT_NE(error.find("index out of bounds"), std::string::npos) << error;
  // The error names the method's compiled function as the script it came from.
  std::string script;
  try {
    RValue r;
    RValue me(IdOf(player_));
    RValue* args[] = {&me};
    Method_Call(door, player_, r, 1, GetOn(door, "CheckDoor"), args);
  } catch (const KKTQLException& e) {
    const RValue* name =
        e.value.Kind() == VALUE_OBJECT ? KKObjectBase_FindVarRefByName(e.value.obj, "script") : nullptr;
    if (name && name->Kind() == VALUE_STRING) script = name->Text();
  }
  EXPECT_EQ(script, "tql_Script_CheckDoor_tql_Object_obj_door_Create_0");
  EXPECT_TRUE(tql::Truthy(GetOn(door, "isLocked")));
  EXPECT_TRUE(Heard().placed.empty());
  EXPECT_TRUE(Heard().texts.empty());
}

}  // namespace
