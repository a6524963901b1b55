// The door panels, the countdown button and the two terminals: a panel's
// turns each a quarter second after their own interaction, door_panel from
// the four, the countdown's texts at frames 0, 240, 440 ... 1,440 with
// camera 26 lowered and raised, and the screens the terminals open.
#include <gtest/gtest.h>

#include "world_objects_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kObjItemCode = 14, kObjItemComputer = 16;

class Panels : public WorldObjectsTest {
 protected:
  CInstance* Panel(double id) { return PlaceWith(kObjPanel, 300 + 40 * id, 268, {{"panel_id", RValue(id)}}); }
  // Interactions until the panel shows the face, each turn run.
  void TurnTo(CInstance* panel, double face) {
    for (int k = 0; k < 5 && NumOn(panel, "num") != face; ++k) {
      Interact(panel);
      Later(0.25);
    }
  }
  bool DoorPanel() const { return tql::Truthy(*GlobalValue("door_panel")); }
  bool Pan(int k) const { return tql::Truthy(tql::Element(GetOn(director_, "_pan"), k)); }
};

TEST_F(Panels, APanelsFacesComeFromItsIdAndFiveTurnsBringItBack) {
  const struct {
    double id;
    double first, correct;
  } cases[] = {{0, 100, 3}, {1, 105, 1}, {2, 110, 4}, {3, 115, 2}, {7, 0, 0}};
  for (const auto& c : cases) {
    CInstance* panel = Panel(c.id);
    EXPECT_EQ(NumOn(panel, "tex"), c.first) << c.id;
    EXPECT_EQ(NumOn(panel, "num_correct"), c.correct) << c.id;
    EXPECT_EQ(NumOn(panel, "z"), 4);
    EXPECT_TRUE(Flag(panel, "doDoor"));
    std::vector<double> faces;
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(Interact(panel), "");
      Later(0.25);
      faces.push_back(NumOn(panel, "num"));
    }
    EXPECT_EQ(faces, (std::vector<double>{1, 2, 3, 4, 0})) << c.id;
    EXPECT_EQ(NumOn(panel, "tex"), c.first);
  }
  // Each turn played its sound and counted for the panel hush.
  EXPECT_EQ(World().played.size(), 25u);
  EXPECT_EQ(World().played[0].sound, 86);
  EXPECT_EQ(World().played[0].gain, 5);
  EXPECT_EQ(Calls(), std::vector<std::string>(25, "CheckPanelHush"));
}

TEST_F(Panels, DoorPanelIsTrueWithAllFourRightAndFalseAgainWhenOneTurnsAway) {
  std::vector<CInstance*> panels;
  for (double id : {0, 1, 2, 3}) panels.push_back(Panel(id));
  const double solution[] = {3, 1, 4, 2};
  for (int k = 0; k < 3; ++k) TurnTo(panels[static_cast<size_t>(k)], solution[k]);
  EXPECT_FALSE(DoorPanel());
  EXPECT_TRUE(Pan(0) && Pan(1) && Pan(2));
  EXPECT_FALSE(Pan(3));
  TurnTo(panels[3], 2);
  EXPECT_TRUE(DoorPanel());
  Interact(panels[1]);
  Later(0.25);
  EXPECT_FALSE(DoorPanel());
  EXPECT_FALSE(Pan(1));
}

TEST_F(Panels, TwoQuickInteractionsGiveTwoTurnsEachAQuarterSecondAfterItsOwn) {
  CInstance* panel = Panel(0);
  Interact(panel);
  Later(0.1);
  Interact(panel);
  Later(0.1);
  EXPECT_EQ(NumOn(panel, "num"), 0);
  Later(0.06);
  EXPECT_EQ(NumOn(panel, "num"), 1);
  EXPECT_EQ(World().played.size(), 1u);
  Later(0.1);
  EXPECT_EQ(NumOn(panel, "num"), 2);
  EXPECT_EQ(World().played.size(), 2u);
  EXPECT_EQ(Calls().size(), 2u);
}

class Button : public WorldObjectsTest {
 protected:
  void SetUp() override {
    WorldObjectsTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<std::pair<std::string, std::string>> texts;
    for (int k = 0; k < 8; ++k) {
      std::string key = "countdown_", text = "T";
      key += std::to_string(k);
      text += std::to_string(k);
      texts.push_back({key, text});
    }
    SetLanguage(texts);
    button_ = Place(kObjButton, 296, 520);
    spot_ = PlaceWith(kObjCameraSpot, 400, 400, {{"camno", RValue(26.0)}});
    other_ = PlaceWith(kObjCameraSpot, 420, 400, {{"camno", RValue(25.0)}});
  }
  bool Down(CInstance* spot) const { return Flag(spot, "camera_getdown"); }
  // Frames until the next director call; the frames run, or -1.
  int UntilNextCall(int limit) {
    const size_t before = Calls().size();
    for (int f = 1; f <= limit; ++f) {
      Frame();
      if (Calls().size() > before) return f;
    }
    return -1;
  }
  CInstance* button_ = nullptr;
  CInstance* spot_ = nullptr;
  CInstance* other_ = nullptr;
};

TEST_F(Button, TheCountdownRunsEightTextsOverFourteenFortyFramesWithCameraTwentySixDown) {
  EXPECT_EQ(NumOn(button_, "t_time"), 200);
  EXPECT_FALSE(Flag(button_, "active"));
  EXPECT_EQ(Interact(button_), "");
  EXPECT_TRUE(Flag(button_, "active"));
  EXPECT_TRUE(Down(spot_));
  EXPECT_FALSE(Down(other_));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"StartCountdownText T0"}));
  SetOn(director_, "isSilent", RValue(true));
  std::vector<int> at;
  int frame = 0;
  for (int k = 1; k < 8; ++k) {
    const int gap = UntilNextCall(300);
    ASSERT_GT(gap, 0) << k;
    frame += gap;
    at.push_back(frame);
    std::string said = "CountdownText T";
    said += std::to_string(k);
    EXPECT_EQ(Calls().back(), said);
    if (k < 7) {
      EXPECT_TRUE(Down(spot_)) << k;
    }
  }
  EXPECT_EQ(at, (std::vector<int>{240, 440, 640, 840, 1040, 1240, 1440}));
  EXPECT_FALSE(Flag(button_, "active"));
  EXPECT_FALSE(Down(spot_));
  EXPECT_FALSE(Flag(director_, "isSilent"));
  EXPECT_EQ(UntilNextCall(400), -1);
}

TEST_F(Button, APressDuringTheCountdownStartsItAgainAndTheCameraCarriedRefusesIt) {
  Interact(button_);
  for (int k = 0; k < 300; ++k) Frame();
  EXPECT_EQ(NumOn(button_, "t_num"), 2);
  Interact(button_);
  EXPECT_EQ(Calls().back(), "StartCountdownText T0");
  EXPECT_EQ(NumOn(button_, "t_num"), 1);
  EXPECT_EQ(UntilNextCall(300), 240);
  EXPECT_EQ(Calls().back(), "CountdownText T1");
  // Taking the camera stops it at once; then the button refuses.
  Place(kObjItemCamera, 400, 400);
  Interact(All(kObjItemCamera).back());
  EXPECT_FALSE(Flag(button_, "active"));
  const size_t calls = Calls().size();
  EXPECT_EQ(UntilNextCall(300), -1);
  EXPECT_EQ(Interact(button_), "");
  EXPECT_FALSE(Flag(button_, "active"));
  EXPECT_EQ(Calls().size(), calls);
  EXPECT_EQ(button_->GetAlarm(1), -1);
}

TEST_F(Panels, TheTerminalsOpenTheirScreensAndTheKeypadWaitsHalfASecond) {
  CInstance* code = Place(kObjItemCode, 10, 10);
  CInstance* computer = Place(kObjItemComputer, 20, 10);
  for (CInstance* t : {code, computer}) {
    EXPECT_EQ(NumOn(t, "rot_y"), 90);
    EXPECT_TRUE(Flag(t, "doNothing"));
    EXPECT_EQ(StrOn(t, "model"), "mod_item_gun");
  }
  World().cursors.clear();
  Set("k_fire", RValue(true));
  EXPECT_EQ(Interact(code), "");
  EXPECT_FALSE(tql::Truthy(Get("k_fire")));
  EXPECT_TRUE(Flag(director_, "isComputer"));
  EXPECT_TRUE(Flag(director_, "isCode"));
  EXPECT_FALSE(Flag(director_, "canCode"));
  EXPECT_EQ(World().cursors, (std::vector<double>{-21}));
  Later(0.49);
  EXPECT_FALSE(Flag(director_, "canCode"));
  Later(0.02);
  EXPECT_TRUE(Flag(director_, "canCode"));

  SetOn(director_, "isComputer", RValue(false));
  Set("k_fire", RValue(true));
  EXPECT_EQ(Interact(computer), "");
  EXPECT_FALSE(tql::Truthy(Get("k_fire")));
  EXPECT_TRUE(Flag(director_, "isComputer"));
  EXPECT_FALSE(Flag(director_, "isCode"));
  EXPECT_EQ(World().cursors, (std::vector<double>{-21, -2}));
}

}  // namespace
