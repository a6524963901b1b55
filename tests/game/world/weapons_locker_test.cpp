// The fenced locker and its door, the shutters, and the three weapons: the
// crowbar behind the locker key (a count of exactly one), the gun that
// sends the doll to its place, and the camera that ends the countdown and
// removes camera 26 half a second after it is taken.
#include <gtest/gtest.h>

#include "world_objects_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kObjDoorShutter = 6, kObjLockerFenced = 7;

class Weapons : public WorldObjectsTest {
 protected:
  void SetUp() override {
    WorldObjectsTest::SetUp();
    if (HasFatalFailure()) return;
    SetLanguage({{"item_crowbar", "A crowbar."},
                 {"item_gun", "A gun."},
                 {"item_camera", "A camera."},
                 {"item_locker_locked", "Locked."},
                 {"item_gun_full", "A gun with "},
                 {"item_gun_full_2", " bullets."}});
  }
  // The locker and the door it makes at the room's start.
  CInstance* Locker(double angle) {
    CInstance* locker = PlaceWith(kObjLockerFenced, 600, 100, {{"image_angle", RValue(angle)}});
    Perform_Event(locker, locker, EV_OTHER, 4);
    CInstance* door = All(kObjLockerFencedDoor).back();
    Perform_Event(door, door, EV_OTHER, 4);
    return door;
  }
  void LockerKeys(double count) {
    RValue keys = Get("i_keys");
    tql::SetElement(keys, 2, count);
  }
  double Carried(int slot) const { return Array("i_weapon")[static_cast<size_t>(slot)]; }
};

TEST_F(Weapons, TheLockerDoorSwingsNinetyDegreesInEighteenStepsOpenFromTheFirst) {
  CInstance* door = Locker(30);
  EXPECT_EQ(door->image_angle, 30);
  EXPECT_EQ(door->x, 600);
  EXPECT_EQ(NumOn(door, "new_angle"), 30);
  EXPECT_EQ(StrOn(door, "model"), "mod_locker_fenced_door");
  StepOf(door);
  EXPECT_FALSE(Flag(door, "open"));
  SetOn(door, "new_angle", RValue(door->image_angle - 90));
  int steps = 0;
  for (; steps < 40 && door->image_angle > NumOn(door, "new_angle") + 1e-6; ++steps) {
    StepOf(door);
    EXPECT_TRUE(Flag(door, "open"));
  }
  EXPECT_EQ(steps, 18);
  EXPECT_NEAR(door->image_angle, -60, 1e-9);
  StepOf(door);
  EXPECT_NEAR(door->image_angle, -60, 1e-9);
}

TEST_F(Weapons, TheCrowbarAnswersTheLockerKeyAndTheDoor) {
  CInstance* door = Locker(90);
  CInstance* crowbar = Place(kObjCrowbar, 600, 100);
  EXPECT_EQ(NumOn(crowbar, "item_id"), 1);
  EXPECT_EQ(NumOn(crowbar, "rot_x"), -10);
  EXPECT_EQ(NumOn(crowbar, "rot_y"), -10);
  EXPECT_EQ(StrOn(crowbar, "model"), "mod_crowbar");
  // No key, or two of it: locked, every time, and it stays.
  for (double keys : {0.0, 2.0, 0.0}) {
    LockerKeys(keys);
    World().played.clear();
    Calls().clear();
    EXPECT_EQ(Interact(crowbar), "");
    EXPECT_EQ(World().Sounds(), (std::vector<double>{19})) << keys;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetText Locked."})) << keys;
    EXPECT_EQ(NumOn(door, "new_angle"), 90);
  }
  // The key: the first interaction swings the door, says nothing.
  LockerKeys(1);
  World().played.clear();
  Calls().clear();
  EXPECT_EQ(Interact(crowbar), "");
  EXPECT_EQ(World().Sounds(), (std::vector<double>{7}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(NumOn(door, "new_angle"), 0);
  EXPECT_EQ(Carried(1), 0);
  // The door reports open from its next step; the crowbar is taken while
  // the door still turns.
  StepOf(door);
  EXPECT_EQ(Interact(crowbar), "");
  EXPECT_EQ(Carried(1), 1);
  EXPECT_EQ(Array("i_item")[1], 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetText A crowbar."}));
  EXPECT_EQ(crowbar->GetAlarm(0), 30);
  EXPECT_EQ(Interact(crowbar), "");
  EXPECT_EQ(Array("i_item")[1], 1);
  EXPECT_EQ(Calls().size(), 1u);
  // Its removal shows the player's model part 2 again.
  RValue hidden = Member(Model(), "hidejak");
  tql::SetElement(hidden, 2, RValue(true));
  for (int k = 0; k < 30; ++k) Frame();
  EXPECT_FALSE(Alive(crowbar));
  EXPECT_FALSE(tql::Truthy(tql::Element(Member(Model(), "hidejak"), 2)));
}

TEST_F(Weapons, TheCrowbarWithTheKeyAndNoLockerDoorIsTheRuntimesError) {
  CInstance* crowbar = Place(kObjCrowbar, 600, 100);
  LockerKeys(1);
  const std::string error = Interact(crowbar);
  EXPECT_NE(error.find("Unable to find any instance"), std::string::npos) << error;
  EXPECT_EQ(Carried(1), 0);
}

TEST_F(Weapons, TheGunSendsTheDollOnceAndGoesFiftyFramesLater) {
  SetGlobalValue("agr_bullets", RValue(3.0));
  CInstance* doll = Monster(50, 60);
  CInstance* gun = Place(kObjItemGun, 300, 300);
  EXPECT_EQ(NumOn(gun, "rot_y"), 90);
  EXPECT_EQ(StrOn(gun, "t_"), "A gun with 3 bullets.");
  EXPECT_EQ(Interact(gun), "");
  EXPECT_EQ(Carried(2), 1);
  EXPECT_EQ(Array("i_item")[2], 1);
  EXPECT_EQ(doll->x, 302);
  EXPECT_EQ(doll->y, 134);
  EXPECT_EQ(doll->image_angle, 48);
  EXPECT_EQ(doll->GetAlarm(2), 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetText A gun."}));
  for (int k = 0; k < 10; ++k) Frame();
  doll->x = 10;
  EXPECT_EQ(Interact(gun), "");
  EXPECT_EQ(doll->x, 10);
  EXPECT_EQ(gun->GetAlarm(0), 40);
  EXPECT_EQ(Calls().size(), 1u);
  for (int k = 0; k < 39; ++k) Frame();
  EXPECT_TRUE(Alive(gun));
  Frame();
  EXPECT_FALSE(Alive(gun));
  // One bullet: no fuller message.
  SetGlobalValue("agr_bullets", RValue(1.0));
  EXPECT_TRUE(tql::IsAbsent(GetOn(Place(kObjItemGun, 300, 300), "t_")));
}

TEST_F(Weapons, TakingTheCameraStopsTheCountdownAndRemovesCameraTwentySixHalfASecondLater) {
  CInstance* button = Place(kObjButton, 296, 520);
  CInstance* down = PlaceWith(kObjCameraSpot, 400, 400, {{"camno", RValue(26.0)}});
  CInstance* other = PlaceWith(kObjCameraSpot, 420, 400, {{"camno", RValue(25.0)}});
  CInstance* toDown = PlaceWith(kObjCameraTrigger, 0, 0, {{"camno", RValue(26.0)}});
  CInstance* toOther = PlaceWith(kObjCameraTrigger, 0, 0, {{"camno", RValue(24.0)}});
  EXPECT_EQ(Interact(button), "");
  EXPECT_TRUE(Flag(button, "active"));
  SetOn(director_, "isSilent", RValue(true));
  CInstance* camera = Place(kObjItemCamera, 400, 400);
  Calls().clear();
  EXPECT_EQ(Interact(camera), "");
  EXPECT_EQ(Carried(3), 1);
  EXPECT_FALSE(Flag(button, "active"));
  EXPECT_FALSE(Flag(director_, "isSilent"));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetText A camera."}));
  EXPECT_EQ(NumOn(toDown, "camno"), 25);
  EXPECT_EQ(NumOn(toOther, "camno"), 24);
  const RValue dest = GetOn(down, "dest");
  EXPECT_NE(Value_GetMethod(&dest), nullptr);
  Later(0.49);
  EXPECT_TRUE(Alive(down));
  Later(0.02);
  Run_ProcessPendingChanges();
  EXPECT_FALSE(Alive(down));
  EXPECT_TRUE(Alive(other));
  // The countdown's pending alarm finds the button idle.
  button->SetAlarm(1, 1);
  Frame();
  EXPECT_EQ(Calls().size(), 1u);
  // A second interaction does nothing; the camera goes 50 frames on.
  EXPECT_EQ(Interact(camera), "");
  EXPECT_EQ(Array("i_item")[3], 1);
  EXPECT_EQ(Calls().size(), 1u);
  for (int k = 0; k < 49; ++k) Frame();
  EXPECT_FALSE(Alive(camera));
}

TEST_F(Weapons, TheCameraWithNoSpotTwentySixChangesOnlyTheTriggers) {
  Place(kObjButton, 296, 520);
  CInstance* toDown = PlaceWith(kObjCameraTrigger, 0, 0, {{"camno", RValue(26.0)}});
  CInstance* camera = Place(kObjItemCamera, 400, 400);
  EXPECT_EQ(Interact(camera), "");
  EXPECT_EQ(NumOn(toDown, "camno"), 25);
  EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(Weapons, ShuttersOpenOnceAndLeaveTheirJumpPoints) {
  CInstance* shutter = Place(kObjWindowShutter, 300, 200);
  EXPECT_EQ(StrOn(shutter, "model"), "mod_window_shutter_closed");
  EXPECT_EQ(StrOn(shutter, "tex"), "tex_window_shutter");
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Call(shutter, "OpenShutter"), "");
  EXPECT_EQ(StrOn(shutter, "model"), "mod_window_shutter_open");
  std::vector<CInstance*> jumps = All(kObjJump);
  ASSERT_EQ(jumps.size(), 2u);
  EXPECT_EQ(jumps[0]->x, 295);
  EXPECT_EQ(jumps[0]->image_angle, 0);
  EXPECT_EQ(NumOn(jumps[0], "xdir"), 1);
  EXPECT_EQ(jumps[1]->x, 305);
  EXPECT_EQ(jumps[1]->image_angle, 180);
  EXPECT_EQ(NumOn(jumps[1], "xdir"), -1);
  for (CInstance* j : jumps) EXPECT_EQ(j->layer, room_->room->FindLayerByName("triggers")->id);
  // One placed open has the open model and no jump points.
  CInstance* open = PlaceWith(kObjWindowShutter, 500, 200, {{"open", RValue(true)}});
  EXPECT_EQ(StrOn(open, "model"), "mod_window_shutter_open");
  EXPECT_EQ(Call(open, "OpenShutter"), "");
  EXPECT_EQ(All(kObjJump).size(), 2u);
  EXPECT_EQ(StrOn(Place(kObjDoorShutter, 0, 0), "model"), "mod_door_shutter_closed");
}

TEST_F(Weapons, AShutterOpeningWithNoTriggersLayerIsTheRuntimesError) {
  CInstance* shutter = Place(kObjWindowShutter, 300, 200);
  room_->room->DestroyLayer(room_->room->FindLayerByName("triggers")->id);
  EXPECT_NE(Call(shutter, "OpenShutter"), "");
  EXPECT_TRUE(All(kObjJump).empty());
}

}  // namespace
