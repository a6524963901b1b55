// The back end on virtual joysticks: controllers in slots 0 to 3, raw
// devices in the pooled slots, mappings, device changes and their events.
#include "input/gamepad_backend.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "gamepad_env.h"
#include "input/input_builtins.h"
#include "world/variables/global_variables.h"

namespace {

using EventList = std::vector<PadEvent>;

const PadEvent Found(double pad) {
  return {"gamepad discovered", pad};
}
const PadEvent Lost(double pad) {
  return {"gamepad lost", pad};
}

// SDL's own layout of a virtual controller.
constexpr int kSdlA = 0, kSdlDpadUp = 11;
constexpr int kSdlLeftX = 0, kSdlLeftY = 1, kSdlLeftTrigger = 4;

// A trigger axis value that the pad layout reads as the byte b.
int TriggerRaw(int b) {
  return b * 256 + 128 - 32768;
}

using GamepadBackend = GamepadTest;

TEST_F(GamepadBackend, ControllerFillsSlotZeroInThePadLayout) {
  VirtualPad pad;
  pad.controller = true;
  int dev = Attach(pad);
  DeviceChange();
  EXPECT_EQ(Events(), EventList{Found(0)});
  EXPECT_EQ(Text("gamepad_get_description", {RValue(0.0)}), "XInput STANDARD GAMEPAD");
  EXPECT_EQ(Real("gamepad_button_count", {RValue(0.0)}), 16);
  EXPECT_EQ(Real("gamepad_axis_count", {RValue(0.0)}), 4);

  SetAxis(dev, kSdlLeftY, -16384);  // stick up
  SetButton(dev, kSdlA, true);
  SetButton(dev, kSdlDpadUp, true);
  Frame();
  EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {RValue(0.0), RValue(0x8012)}), -0.5f);
  EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {RValue(0.0), RValue(1.0)}), 0.5f);
  EXPECT_EQ(Real("gamepad_button_check", {RValue(0.0), RValue(0x8001)}), 1);
  EXPECT_EQ(Real("gamepad_button_check_pressed", {RValue(0.0), RValue(0x8001)}), 1);
  // Unknown constants read d-pad up on controller slots, nothing elsewhere.
  EXPECT_EQ(Real("gamepad_button_check", {RValue(0.0), RValue(0x8020)}), 1);
  EXPECT_EQ(Real("gamepad_button_check", {RValue(4.0), RValue(0x8020)}), 0);
  // Vibration is clamped and goes out with the next poll.
  Call("gamepad_set_vibration", {RValue(0.0), RValue(0.5), RValue(2.0)});
  Frame();
  EXPECT_EQ(LastRumble().low, 32767);
  EXPECT_EQ(LastRumble().high, 65535);

  struct Trigger {
    int byte;
    bool down;
  } triggers[] = {{128, true}, {127, false}, {255, true}, {0, false}};
  for (const Trigger& t : triggers) {
    SetAxis(dev, kSdlLeftTrigger, t.byte == 255 ? 32767 : TriggerRaw(t.byte));
    Frame();
    EXPECT_FLOAT_EQ(Real("gamepad_button_value", {RValue(0.0), RValue(0x8007)}), t.byte / 256.0f);
    EXPECT_EQ(Real("gamepad_button_check", {RValue(0.0), RValue(0x8007)}), t.down ? 1 : 0) << t.byte;
  }

  struct Zone {
    double deadZone;
    int raw;
    float expected;
  } zones[] = {
      {0.0, 16384, 0.5f}, {0.25, 20480, 0.5f}, {0.25, 6554, 0.0f}, {1.0, 32767, 0.0f}, {1.0, -32768, -1.0f}};
  for (const Zone& z : zones) {
    Call("gamepad_set_axis_deadzone", {RValue(0.0), RValue(z.deadZone)});
    SetAxis(dev, kSdlLeftX, z.raw);
    Frame();
    EXPECT_NEAR(Real("gamepad_axis_value", {RValue(0.0), RValue(0x8011)}), z.expected, 1e-4) << z.deadZone;
  }
}

TEST_F(GamepadBackend, ControllersKeepTheirValuesWhileTheWindowIsInactive) {
  VirtualPad pad;
  pad.controller = true;
  int dev = Attach(pad);
  DeviceChange();
  SetButton(dev, kSdlA, true);
  Frame();
  windowActive_ = false;
  SetButton(dev, kSdlA, false);
  Frame();
  Frame();
  EXPECT_EQ(Real("gamepad_button_check", {RValue(0.0), RValue(0x8001)}), 1);
  EXPECT_EQ(Real("gamepad_button_check_pressed", {RValue(0.0), RValue(0x8001)}), 1);
}

TEST_F(GamepadBackend, RawDeviceReadsItsButtonsAxesAndHats) {
  ConsoleCapture debug(DebugConsole);
  VirtualPad pad;
  pad.vendor = 0x0F30;
  pad.product = 0x010A;
  pad.axes = 3;
  pad.buttons = 5;
  pad.hats = 1;
  int dev = Attach(pad);
  DeviceChange();
  EXPECT_EQ(Text("gamepad_get_guid", {RValue(4.0)}), "03000000300f00000a01000000000000");
  EXPECT_NE(debug.Text().find("No gamepad mapping found for GUID 03000000300f00000a01000000000000\n"),
            std::string::npos);
  EXPECT_EQ(Text("gamepad_get_description", {RValue(4.0)}), "Test Pad");
  EXPECT_EQ(Events(), EventList{});  // connected at its first poll
  SetButton(dev, 0, true);
  SetAxis(dev, 2, -32768);
  Frame();
  EXPECT_EQ(Events(), EventList{Found(4)});
  EXPECT_EQ(Real("gamepad_button_count", {RValue(4.0)}), 5);
  EXPECT_EQ(Real("gamepad_axis_count", {RValue(4.0)}), 3);
  EXPECT_EQ(Real("gamepad_hat_count", {RValue(4.0)}), 1);
  EXPECT_EQ(Real("gamepad_button_check", {RValue(4.0), RValue(0x8001)}), 1);
  EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {RValue(4.0), RValue(0x8013)}), -1.0f);
  struct Hat {
    int sdl, mask;
  } hats[] = {{SDL_HAT_UP, 1},        {SDL_HAT_RIGHTUP, 3}, {SDL_HAT_RIGHT, 2},
              {SDL_HAT_RIGHTDOWN, 6}, {SDL_HAT_DOWN, 4},    {SDL_HAT_LEFTDOWN, 12},
              {SDL_HAT_LEFT, 8},      {SDL_HAT_LEFTUP, 9},  {SDL_HAT_CENTERED, 0}};
  for (const Hat& h : hats) {
    SetHat(dev, 0, h.sdl);
    Frame();
    EXPECT_EQ(Real("gamepad_hat_value", {RValue(4.0), RValue(0.0)}), h.mask);
    EXPECT_EQ(Real("gamepad_hat_value", {RValue(4.0), RValue(1.0)}), 0);
  }
}

TEST_F(GamepadBackend, MappedDeviceReadsInTheStandardLayout) {
  Call("gamepad_add_hardware_mapping_from_string",
       {RValue("03000000d1c000000500000000000000,Mapped Pad,a:b3,dpup:h0.1,leftx:a2,back:b1,")});
  VirtualPad pad;
  pad.vendor = 0xC0D1;
  pad.product = 0x0005;
  pad.axes = 3;
  pad.buttons = 5;
  pad.hats = 1;
  int dev = Attach(pad);
  DeviceChange();
  EXPECT_EQ(Text("gamepad_get_description", {RValue(4.0)}), "Mapped Pad");
  SetButton(dev, 3, true);
  SetButton(dev, 4, true);
  SetHat(dev, 0, SDL_HAT_UP);
  SetAxis(dev, 2, 32767);
  SetAxis(dev, 0, -32768);
  Frame();
  // 17 mapped buttons, then raw 0, 2 and 4; 4 mapped axes, then raw 0 and 1.
  EXPECT_EQ(Real("gamepad_button_count", {RValue(4.0)}), 20);
  EXPECT_EQ(Real("gamepad_axis_count", {RValue(4.0)}), 6);
  EXPECT_EQ(Real("gamepad_hat_count", {RValue(4.0)}), 0);
  EXPECT_EQ(Real("gamepad_button_check", {RValue(4.0), RValue(0x8001)}), 1);
  EXPECT_EQ(Real("gamepad_button_check", {RValue(4.0), RValue(0x800D)}), 1);
  EXPECT_EQ(Real("gamepad_button_check", {RValue(4.0), RValue(16.0)}), 0);  // back
  EXPECT_EQ(Real("gamepad_button_check", {RValue(4.0), RValue(19.0)}), 1);  // raw button 4
  EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {RValue(4.0), RValue(0x8011)}), 1.0f);
  EXPECT_FLOAT_EQ(Real("gamepad_axis_value", {RValue(4.0), RValue(4.0)}), -1.0f);  // raw axis 0
}

TEST_F(GamepadBackend, AReplugTakesTheFreedSlotWithOneEventPerChange) {
  ConsoleCapture debug(DebugConsole);
  VirtualPad first, second, third;
  first.name = "first";
  second.name = "second";
  third.name = "third";
  Attach(first);
  int dev = Attach(second);
  DeviceChange();
  Frame();
  // The poll walks the devices newest first.
  EXPECT_EQ(Events(), (EventList{Found(5), Found(4)}));
  Detach(dev);
  Frame();
  Frame();
  EXPECT_EQ(Events(), EventList{Lost(5)});
  std::string lost = "Lost device -> second - 8007001e\n";
  size_t at = debug.Text().find(lost);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(debug.Text().find(lost, at + 1), std::string::npos);  // every frame while lost
  EXPECT_EQ(Real("gamepad_button_check", {RValue(5.0), RValue(0.0)}), 0);
  DeviceChange();
  Attach(third);
  DeviceChange();
  Frame();
  EXPECT_EQ(Events(), EventList{Found(5)});
  EXPECT_EQ(Text("gamepad_get_description", {RValue(5.0)}), "third");
  EXPECT_EQ(Text("gamepad_get_description", {RValue(4.0)}), "first");
}

TEST_F(GamepadBackend, MoreDevicesThanRecordsAndLargeDevicesStaySound) {
  VirtualPad big;
  big.buttons = 200;
  big.axes = 60;
  big.name = "big";
  Attach(big);
  for (int i = 0; i < 8; ++i) Attach(VirtualPad{});
  DeviceChange();
  Frame();
  EventList seen = Events();
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(Real("gamepad_button_count", {RValue(4.0)}), 128);
  EXPECT_EQ(Real("gamepad_axis_count", {RValue(4.0)}), 40);
  Frame();
  DeviceChange();
  EXPECT_EQ(Events(), EventList{});
}

TEST_F(GamepadBackend, StartUpAnnouncesPresentPadsAndWithoutRawDevicesHasFourSlots) {
  VirtualPad pad;
  pad.controller = true;
  Attach(pad);
  Attach(VirtualPad{});
  Gamepad_QuitAll();
  Events();
  Gamepad_Options().noDirectInput = true;
  Gamepad_WindowCreated();
  EXPECT_EQ(Real("gamepad_get_device_count", {}), 4);
  Frame();
  EXPECT_EQ(Events(), EventList{Found(0)});
  Gamepad_AnnounceConnected();
  EXPECT_EQ(Events(), EventList{Found(0)});
  Gamepad_Options().noDirectInput = false;
}

}  // namespace
