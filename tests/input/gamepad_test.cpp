// Gamepad records and the gamepad builtins without devices: codes, dead
// zones, thresholds, the constants' translation, and the answers for bad
// indices and arguments.
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "gamepad_env.h"
#include "input/gamepad_mapping.h"

namespace {

// A connected record with 4 buttons and 2 axes holding the given values.
struct Pad {
  Pad(std::vector<float> b, std::vector<float> a) {
    g.Init(4, 2);
    g.connected = true;
    g.Update(b.data(), a.data());
  }
  ~Pad() { g.Free(); }
  Gamepad g;
};

TEST(GamepadRecord, DeadZoneRescalesEachAxisBeyondIt) {
  struct Case {
    float deadZone, raw, expected;
  } cases[] = {
      {0.0f, 0.3f, 0.3f},      {0.25f, 0.2f, 0.0f}, {0.25f, 0.625f, 0.5f}, {0.25f, -1.0f, -1.0f},
      {0.25f, -0.625f, -0.5f}, {1.0f, 1.0f, 1.0f},  {1.0f, -1.0f, -1.0f},  {1.0f, 0.99f, 0.0f},
  };
  for (const Case& c : cases) {
    Pad pad({0, 0, 0, 0}, {c.raw, 0});
    pad.g.axisDeadZone = c.deadZone;
    EXPECT_FLOAT_EQ(pad.g.AxisValue(0), c.expected) << c.deadZone << " " << c.raw;
    EXPECT_FLOAT_EQ(pad.g.AxisValue(0x8000), -c.expected) << "inverted";
  }
}

TEST(GamepadRecord, CodesReadButtonsAxesAndTheirHalves) {
  Pad pad({0.0f, 0.75f, 0.0f, 1.0f}, {0.6f, -0.4f});
  pad.g.axisDeadZone = 0.1f;
  struct Case {
    int32_t code;
    float value;
  } buttons[] = {
      {1, 0.75f},      // a button
      {0x1000, 0.6f},  // positive half of axis 0
      {0x1001, 0.0f},  // positive half of a negative axis
      {0x3001, 0.4f},  // negative half of axis 1
      {0x5000, 0.6f},  // 0x4000 ignored
      {0x1002, 0.0f},  // no such axis
      {4, 0.0f},       // past the buttons
      {-1, 0.0f},
  };
  for (const Case& c : buttons) EXPECT_FLOAT_EQ(pad.g.ButtonValue(c.code), c.value) << std::hex << c.code;
  Case axes[] = {
      {1, -0.3f / 0.9f},                        // dead zone applied
      {0x8000, -0.5f / 0.9f}, {0x1001, 0.75f},  // button 1 as an axis, no dead zone
      {0x1004, 0.0f},         {0x8002, 0.0f},  {-2, 0.0f},
  };
  for (const Case& c : axes) EXPECT_FLOAT_EQ(pad.g.AxisValue(c.code), c.value) << std::hex << c.code;
  EXPECT_FALSE(pad.g.ButtonCheck(0x3001));  // 0.4 is below the threshold 0.5
  EXPECT_TRUE(pad.g.ButtonCheck(0x1000));
  EXPECT_TRUE(pad.g.ButtonCheck(3));
  EXPECT_FALSE(pad.g.ButtonCheck(-5));
}

TEST(GamepadRecord, PressedAndReleasedCompareWithThePreviousSample) {
  Pad pad({0.4f, 1.0f, 0, 0}, {0, 0});
  float next[4] = {0.5f, 0.49f, 0, 0};
  float axes[2] = {0, 0};
  pad.g.Update(next, axes);
  EXPECT_TRUE(pad.g.ButtonPressed(0));
  EXPECT_FALSE(pad.g.ButtonReleased(0));
  EXPECT_TRUE(pad.g.ButtonReleased(1));
  EXPECT_FALSE(pad.g.ButtonPressed(9));
  pad.g.Update(next, axes);  // the same sample again: no edges
  EXPECT_FALSE(pad.g.ButtonPressed(0));
  EXPECT_FALSE(pad.g.ButtonReleased(1));
}

TEST(GamepadRecord, DescriptionIsCutToStayTerminatedAndVibrationClamped) {
  Gamepad g;
  g.Init(1, 1);
  std::string longText(600, 'x');
  g.SetDescription(longText.c_str());
  EXPECT_EQ(std::string(g.description), std::string(GAMEPAD_DESCRIPTION_SIZE - 1, 'x'));
  g.SetDescription(nullptr);
  EXPECT_EQ(std::string(g.description).size(), 511u);
  g.SetVibration(-0.5f, 3.0f);
  EXPECT_EQ(g.leftMotorSpeed, 0.0f);
  EXPECT_EQ(g.rightMotorSpeed, 1.0f);
  g.Free();
}

TEST(GamepadRecord, ConstantsTranslatePerSlot) {
  struct Case {
    int32_t value, slot0, slot4;
  } cases[] = {
      {0x8001, 12, 0},     {0x8008, 11, 7},     {0x8009, 5, 8},      {0x800D, 0, 12},
      {0x8010, 3, 15},     {0x8011, 0, 0},      {0x8012, 0x8001, 1}, {0x8014, 0x8003, 3},
      {0x8020, 0, 0x8020}, {0x8000, 0, 0x8000}, {7, 7, 7},           {-3, -3, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Gamepad_MapButtonConstant(0, c.value), c.slot0) << std::hex << c.value;
    EXPECT_EQ(Gamepad_MapAxisConstant(3, c.value), c.slot0) << std::hex << c.value;
    EXPECT_EQ(Gamepad_MapButtonConstant(4, c.value), c.slot4) << std::hex << c.value;
  }
}

class GamepadBuiltins : public GamepadTest {};

TEST_F(GamepadBuiltins, RegisteredInTheirOrder) {
  int32_t first = Code_Function_FindBuiltin("gamepad_is_supported");
  ASSERT_GE(first, 0);
  const std::vector<std::string> expected = {"gamepad_is_supported",
                                             "gamepad_get_device_count",
                                             "gamepad_is_connected",
                                             "gamepad_get_description",
                                             "gamepad_get_button_threshold",
                                             "gamepad_set_button_threshold",
                                             "gamepad_get_axis_deadzone",
                                             "gamepad_set_axis_deadzone",
                                             "gamepad_button_count",
                                             "gamepad_button_check",
                                             "gamepad_button_check_pressed",
                                             "gamepad_button_check_released",
                                             "gamepad_button_value",
                                             "gamepad_axis_count",
                                             "gamepad_axis_value",
                                             "gamepad_hat_value",
                                             "gamepad_hat_count",
                                             "gamepad_remove_mapping",
                                             "gamepad_test_mapping",
                                             "gamepad_get_mapping",
                                             "gamepad_get_guid",
                                             "gamepad_set_vibration",
                                             "gamepad_add_hardware_mapping_from_string",
                                             "gamepad_add_hardware_mapping_from_file",
                                             "gamepad_get_hardware_mappings",
                                             "gamepad_set_color",
                                             "gamepad_set_colour",
                                             "gamepad_set_option",
                                             "gamepad_get_option"};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(g_BuiltinFunctions[first + static_cast<int32_t>(i)].name, expected[i]);
}

TEST_F(GamepadBuiltins, BadIndicesGiveTheirTexts) {
  EXPECT_EQ(Real("gamepad_get_device_count", {}), 12);
  for (double index : {-1.0, 12.0, 99.0}) {
    EXPECT_EQ(Text("gamepad_get_guid", {RValue(index)}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_mapping", {RValue(index)}), "device index out of range");
    EXPECT_EQ(Text("gamepad_get_description", {RValue(index)}), "");
    EXPECT_EQ(Real("gamepad_is_connected", {RValue(index)}), 0);
    EXPECT_EQ(Real("gamepad_button_check", {RValue(index), RValue(0x8001)}), 0);
    EXPECT_EQ(Real("gamepad_axis_value", {RValue(index), RValue(0x8011)}), 0);
    EXPECT_EQ(Real("gamepad_get_axis_deadzone", {RValue(index)}), 0);
    EXPECT_EQ(Real("gamepad_set_axis_deadzone", {RValue(index), RValue(5.0)}), 0);  // nothing, no error
  }
  EXPECT_EQ(Text("gamepad_get_guid", {RValue(0.0)}), "none");
  EXPECT_EQ(Text("gamepad_get_mapping", {RValue(0.0)}), "no mapping");
  EXPECT_EQ(Real("gamepad_button_count", {RValue(0.0)}), 0);  // not connected
}

TEST_F(GamepadBuiltins, ThresholdAndDeadZoneOutsideTheRangeRaiseAndKeepTheValue) {
  struct Case {
    const char* setter;
    const char* getter;
    const char* error;
  } cases[] = {
      {"gamepad_set_button_threshold", "gamepad_get_button_threshold",
       "Button threshold is outside the accepted range"},
      {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone",
       "Axis dead zone is outside the accepted range"},
  };
  for (const Case& c : cases) {
    Call(c.setter, {RValue(0.0), RValue(1.0)});
    EXPECT_FLOAT_EQ(Real(c.getter, {RValue(0.0)}), 1.0f);
    for (double bad : {1.01, -0.01}) {
      std::string error = ErrorOf([&] { Call(c.setter, {RValue(0.0), RValue(bad)}); });
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_FLOAT_EQ(Real(c.getter, {RValue(0.0)}), 1.0f);
    }
  }
}

TEST_F(GamepadBuiltins, OptionsAreNeverFound) {
  ConsoleCapture out(OutputConsole);
  RValue got = Call("gamepad_get_option", {RValue(0.0), RValue("rumble")});
  EXPECT_EQ(got.Kind(), VALUE_UNDEFINED);
  RValue set = Call("gamepad_set_option", {RValue(1.0), RValue(3.0), RValue(1.0)});
  EXPECT_EQ(set.Kind(), VALUE_BOOL);
  EXPECT_EQ(set.real, 0.0);
  EXPECT_EQ(out.Text(),
            "Could not get option 'rumble' for gamepad 0.\n"
            "Failed to set option '' for gamepad 1.\n");
}

}  // namespace
