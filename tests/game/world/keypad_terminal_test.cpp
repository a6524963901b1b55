// The keypad reached through its terminal, with the real director: the
// terminal opens the keypad, which ignores every key for half a second;
// then the answer typed on its digits opens each shutter once, and each
// shutter leaves its pair of jump points on the layer "triggers".
#include <algorithm>

#include "director/director_env.h"
#include "game/world/world_scripts.h"

namespace directortest {
namespace {

class KeypadTerminal : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    // The keypad's picture is the computer tests' business; here only its
    // clicks count, so nothing is drawn.
    standIns_.Install({
        {"device_mouse_x_to_gui",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, px_); }},
        {"device_mouse_y_to_gui",
         [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, py_); }},
        {"window_set_cursor", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"display_set_gui_size", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"draw_text", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"draw_rectangle", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"draw_text_ext", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
        {"audio_play_sound", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
    });
    SetLanguage({{"code_openshutter", "SHUTTERS OPEN"}});
    Director();
    player_ = Player();
    SetGlobal("VW", RValue(640));
    SetGlobal("VH", RValue(480));
    for (const char* model : {"mod_window_shutter_closed", "mod_window_shutter_open", "tex_window_shutter",
                              "mod_item_gun", "tex_item_gun"})
      SetGlobal(model, RValue(model));
    room_->room->CreateLayer(0, "triggers");
  }
  void TearDown() override {
    TimeSource_Clear();
    DirectorTest::TearDown();
  }
  // A click in the middle of the keypad key, in one frame of the overlay.
  void Press(char label) {
    static const std::string labels = "123456789OCX";
    const size_t n = labels.find(label);
    const double dx[] = {-100, -24, 52}, dy[] = {-100, -24, 52, 128};
    px_ = 320 + dx[n % 3] + 24;
    py_ = 240 + dy[n / 3] + 24;
    Put(player_, "k_fire", RValue(true));
    Method("DrawComputer");
    Put(player_, "k_fire", RValue(false));
  }
  void Type(const std::string& keys) {
    for (char k : keys) Press(k);
  }
  std::string Code() {
    const RValue v = Var(director_, "code_str");
    return v.Kind() == VALUE_STRING ? v.Text() : "?";
  }
  static void Later(double seconds) {
    TimeSource_FrameStart(static_cast<int64_t>(seconds * 1e6));
    TimeSource_Tick(static_cast<int64_t>(seconds * 1e6));
  }
  std::vector<CInstance*> Jumps() const {
    std::vector<CInstance*> out;
    for (CInstance* i : room_->Active())
      if (i->object_index == game_assets::kObjJump) out.push_back(i);
    return out;
  }

  CInstance* player_ = nullptr;
  static inline double px_ = 0, py_ = 0;
};

TEST_F(KeypadTerminal, TheAnswerTypedThroughTheCodeTerminalOpensTheShuttersOnce) {
  std::vector<CInstance*> shutters;
  for (double x : {200.0, 400.0}) {
    CInstance* s = Place(game_assets::kObjWindowShutter, x, 100);
    RunOn(s, tql_Object_obj_window_shutter_Create_0, {});
    shutters.push_back(s);
  }
  CInstance* terminal = Place(14, 50, 50);
  RunOn(terminal, tql_Object_obj_item_code_Create_0, {});
  {
    RValue r;
    RValue me = Id(player_);
    RValue* args[] = {&me};
    Method_Call(terminal, player_, r, 1, Var(terminal, "CheckItem"), args);
  }
  EXPECT_TRUE(tql::Truthy(Var(director_, "isComputer")));
  EXPECT_TRUE(tql::Truthy(Var(director_, "isCode")));
  // The first half second takes no key, the close key included.
  Type("75X");
  EXPECT_EQ(Code(), "");
  EXPECT_TRUE(tql::Truthy(Var(director_, "isComputer")));
  Later(0.5);
  EXPECT_TRUE(tql::Truthy(Var(director_, "canCode")));
  Type("752961384O");
  EXPECT_EQ(Code(), "SHUTTERS OPEN");
  for (CInstance* s : shutters) EXPECT_EQ(Var(s, "model").Text(), std::string("mod_window_shutter_open"));
  std::vector<CInstance*> jumps = Jumps();
  ASSERT_EQ(jumps.size(), 4u);
  std::sort(jumps.begin(), jumps.end(), [](CInstance* a, CInstance* b) { return a->x < b->x; });
  const double xs[] = {195, 205, 395, 405}, angles[] = {0, 180, 0, 180};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(jumps[k]->x, xs[k]);
    EXPECT_EQ(jumps[k]->image_angle, angles[k]);
    EXPECT_EQ(jumps[k]->layer, room_->room->FindLayerByName("triggers")->id);
  }
  // Sent again (the code solved is no longer sendable), and opened again
  // by hand: no further jump points.
  Press('O');
  for (CInstance* s : shutters) {
    RValue r;
    Method_Call(s, s, r, 0, Var(s, "OpenShutter"), nullptr);
  }
  EXPECT_EQ(Jumps().size(), 4u);
}

}  // namespace
}  // namespace directortest
