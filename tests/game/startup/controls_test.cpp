// The control flags SetControls writes on the player: one truth table over
// keys, the mouse and a virtual controller, and gamepad_check_any's two
// answers.
#include <gtest/gtest.h>

#include <set>

#include "startup_env.h"

namespace {

// SDL's layout of a virtual controller.
constexpr int kSdlA = 0, kSdlX = 2, kSdlDpadUp = 11;
constexpr int kSdlLeftY = 1, kSdlTriggerL = 4, kSdlTriggerR = 5;
constexpr int kStickDown = 24000, kInsideDeadZone = 6554;

const char* const kFlags[] = {"k_up",
                              "k_lt",
                              "k_dn",
                              "k_rt",
                              "k_rot_l",
                              "k_rot_r",
                              "k_rot_l_2",
                              "k_rot_r_2",
                              "k_rot_u",
                              "k_rot_d",
                              "k_run",
                              "k_interact",
                              "k_interact_hold",
                              "k_aim",
                              "k_fire",
                              "k_fire_hold",
                              "k_switch_up",
                              "k_switch_down",
                              "k_switch_weapon_1",
                              "k_switch_weapon_2",
                              "k_switch_weapon_3"};

struct Case {
  const char* what;
  std::vector<int> keys;
  std::vector<int> mouse;
  std::vector<int> padButtons;
  std::vector<std::pair<int, int>> padAxes;
  double gp;
  std::set<std::string> on;
  double isGamepadAfter;  // -1: unchanged
};

class Controls : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    StartPads();
    AttachPad();
    PadsChanged();
    player_ = NewHolder("startup_test_player");
  }
  // Everything let go, over two frames so that no press is still fresh.
  void Rest() {
    IO_ClearKeyboardState();
    IO_ClearMouseButton(-1);
    for (int b = 0; b < 15; ++b) PadButton(0, b, false);
    for (int a = 0; a < 6; ++a) PadAxis(0, a, a >= kSdlTriggerL ? -32768 : 0);
    Frame();
    Frame();
  }
  void Press(const Case& c) {
    for (int k : c.keys) IO_OnKeyDown(k, 0, false);
    for (int b : c.mouse) IO_OnMouseDown(b, 0, 0);
    for (int b : c.padButtons) PadButton(0, b, true);
    for (const auto& [axis, value] : c.padAxes) PadAxis(0, axis, value);
    Frame();
  }
  double Flag(const char* name) {
    const RValue* v = Member(player_, name);
    return v ? tql::Real(*v) : -99;
  }

  RValue player_;
};

TEST_F(Controls, OneStepsFlagsByDevice) {
  const Case cases[] = {
      {"rest", {}, {}, {}, {}, 0, {}, -1},
      {"Space", {32}, {}, {}, {}, 0, {"k_interact", "k_interact_hold"}, 0},
      {"pad A", {}, {}, {kSdlA}, {}, 0, {"k_interact", "k_interact_hold", "k_fire", "k_fire_hold"}, 1},
      {"W and the stick down", {87}, {}, {}, {{kSdlLeftY, kStickDown}}, 0, {"k_up", "k_dn"}, 1},
      {"inside the dead zone", {}, {}, {}, {{kSdlLeftY, kInsideDeadZone}}, 0, {}, -1},
      {"key and pad together", {16}, {}, {kSdlX}, {}, 0, {"k_run"}, 1},
      {"mouse buttons", {}, {1, 2}, {}, {}, 0, {"k_aim", "k_fire", "k_fire_hold"}, 0},
      {"weapon keys", {49, 51}, {}, {}, {}, 0, {"k_switch_weapon_1", "k_switch_weapon_3"}, 0},
      {"gp names no pad", {87}, {}, {kSdlA, kSdlDpadUp}, {}, 3, {"k_up"}, 0},
  };
  Call("gamepad_set_axis_deadzone", {RValue(0), RValue(0.25)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetVariable(Object_GlobalObject(), "gp", RValue(c.gp));
    SetVariable(RValue_GetObject(&player_), "isGamepad", RValue(7.0));  // to see "unchanged"
    Rest();
    Press(c);
    RunOn(player_, tql_Script_SetControls, {});
    for (const char* f : kFlags) EXPECT_EQ(Flag(f), c.on.count(f) ? 1 : 0) << f;
    EXPECT_EQ(Flag("h_point"), 0);
    EXPECT_EQ(Flag("v_point"), 0);
    EXPECT_EQ(Flag("isGamepad"), c.isGamepadAfter < 0 ? 7 : c.isGamepadAfter);
  }
}

TEST_F(Controls, CheckAnyIsTrueOrNothing) {
  SetVariable(Object_GlobalObject(), "gp", RValue(0));
  Rest();
  EXPECT_EQ(Run(tql_Script_gamepad_check_any, {}).Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
  PadAxis(0, kSdlTriggerR, 32767);
  Frame();
  const RValue any = Run(tql_Script_gamepad_check_any, {});
  EXPECT_EQ(any.Kind(), static_cast<uint32_t>(VALUE_BOOL));
  EXPECT_EQ(any.real, 1);
  // The binder.
  Run(tql_GlobalScript_Controls, {});
  for (const auto& [name, script] :
       {std::pair<const char*, TQL_CompiledFunction>{"gamepad_check_any", tql_Script_gamepad_check_any},
        std::pair<const char*, TQL_CompiledFunction>{"SetControls", tql_Script_SetControls}}) {
    CScriptRef* method = Value_GetMethod(GlobalValue(name));
    ASSERT_NE(method, nullptr) << name;
    EXPECT_EQ(method->compiledEntry, script);
  }
}

}  // namespace
