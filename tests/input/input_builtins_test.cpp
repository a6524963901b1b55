// The keyboard, mouse and virtual-key builtins.
#include "input/input_builtins.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/host_hooks.h"
#include "core/vm/exec/vm_exec.h"
#include "event_env.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "input/virtual_key_table.h"
#include "input_env.h"

namespace {

constexpr int32_t kA = 65;

class InputBuiltins : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static const bool registered = (Input_RegisterBuiltins(true), Input_RegisterVirtualKeyBuiltins(),
                                    Input_RegisterKestrelMouseBuiltins(), Input_RegisterDeviceMouseBuiltins(),
                                    Recorder_RegisterBuiltins(), true);
    (void)registered;
    StartInput();
  }
  void TearDown() override {
    IO_Quit();
    EventTest::TearDown();
  }
  static void Frame() { IO_Update(nullptr); }
  double Real(const char* name, std::initializer_list<RValue> args) {
    RValue r = Call(name, args);
    EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
    return r.real;
  }
};

std::vector<std::string> NamesFrom(int32_t start) {
  std::vector<std::string> names;
  for (int32_t i = start; i < g_BuiltinCount; ++i) names.push_back(g_BuiltinFunctions[i].name);
  return names;
}

// The dialog, information and high-score builtins before these and the
// gesture builtins after them make up the rest of the interaction group
// (tests/shell/builtins/builtin_groups_test.cpp).
TEST_F(InputBuiltins, RegisteredInOrderWithTheVirtualKeyboardOnlyForNewGames) {
  const std::vector<std::string> before = {"keyboard_get_numlock",
                                           "keyboard_set_numlock",
                                           "keyboard_key_press",
                                           "keyboard_key_release",
                                           "keyboard_set_map",
                                           "keyboard_get_map",
                                           "keyboard_unset_map",
                                           "keyboard_check",
                                           "keyboard_check_pressed",
                                           "keyboard_check_released",
                                           "keyboard_check_direct",
                                           "mouse_check_button",
                                           "mouse_check_button_pressed",
                                           "mouse_check_button_released",
                                           "mouse_wheel_up",
                                           "mouse_wheel_down"};
  const std::vector<std::string> virtualKeyboard = {"keyboard_virtual_show", "keyboard_virtual_hide",
                                                    "keyboard_virtual_status", "keyboard_virtual_height"};
  const std::vector<std::string> after = {"keyboard_clear", "mouse_clear", "io_clear",
                                          "device_mouse_dbclick_enable", "browser_input_capture"};
  for (bool newFormat : {false, true}) {
    int32_t start = g_BuiltinCount;
    Input_RegisterBuiltins(newFormat);
    std::vector<std::string> want = before;
    if (newFormat) want.insert(want.end(), virtualKeyboard.begin(), virtualKeyboard.end());
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_EQ(NamesFrom(start), want) << (newFormat ? "the newer format" : "the older format");
  }
  int32_t start = g_BuiltinCount;
  Input_RegisterVirtualKeyBuiltins();
  Input_RegisterKestrelMouseBuiltins();
  Input_RegisterDeviceMouseBuiltins();
  std::vector<std::string> device = NamesFrom(start);
  // device_mouse_x_to_gui and device_mouse_y_to_gui follow, the world's
  // (they read the GUI projection).
  ASSERT_EQ(device.size(), 22u);
  EXPECT_EQ(device.front(), "Kestrel_AddVirtualKey");
  EXPECT_EQ(device[7], "virtual_key_hide");
  EXPECT_EQ(device[8], "Kestrel_MouseCheckButton");
  EXPECT_EQ(device[15], "device_mouse_check_button");
  EXPECT_EQ(device.back(), "device_mouse_raw_y");
  EXPECT_EQ(g_BuiltinFunctions[start + 8].function, g_BuiltinFunctions[start + 15].function);
  EXPECT_EQ(g_BuiltinFunctions[start + 4].function, g_BuiltinFunctions[start].function);
  EXPECT_EQ(g_BuiltinFunctions[start + 4].argumentCount, 5);
}

TEST_F(InputBuiltins, KeyChecksWithNoKeyAndAnyKey) {
  auto check = [&](const char* name, int32_t key) { return Real(name, {RValue(double(key))}); };
  for (const char* name : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"}) {
    EXPECT_EQ(check(name, 0), 1) << name;
    EXPECT_EQ(check(name, 1), 0) << name;
  }
  IO_OnKeyDown(kA, 0, false);
  Frame();
  struct Case {
    const char* name;
    int32_t key;
    double result;
  } cases[] = {
      {"keyboard_check", 0, 0},          {"keyboard_check", 1, 1},         {"keyboard_check", kA, 1},
      {"keyboard_check", 66, 0},         {"keyboard_check", -1, 0},        {"keyboard_check", 256, 0},
      {"keyboard_check_pressed", 0, 0},  {"keyboard_check_pressed", 1, 1}, {"keyboard_check_released", 0, 1},
      {"keyboard_check_released", 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.name, c.key), c.result) << c.name << "(" << c.key << ")";
  Frame();
  EXPECT_EQ(check("keyboard_check_pressed", 0), 1);  // no new press this frame
  EXPECT_EQ(check("keyboard_check", kA), 1);
}

// What the system holds, not the frame: the first extra mouse button (code
// 5) lies below the range any key asks over, backspace (8) and the highest
// code a key has (0xE2) inside it.
TEST_F(InputBuiltins, DirectCheckAsksTheSystemOverCodes8To254) {
  struct Case {
    std::vector<int32_t> down;
    int32_t key;
    double result;
  } cases[] = {
      {{5}, 1, 0},  {{8}, 1, 1},   {{0xE2}, 1, 1}, {{}, 1, 0},
      {{kA}, 0, 0}, {{kA}, kA, 1}, {{5}, 5, 1},    {{}, kA, 0},
  };
  IO_SetKeyMap(kA, 300);  // the map is not consulted
  for (const Case& c : cases) {
    for (int32_t code : c.down) SystemKey(code, true);
    EXPECT_EQ(Real("keyboard_check_direct", {RValue(double(c.key))}), c.result) << c.key;
    for (int32_t code : c.down) SystemKey(code, false);
    EXPECT_EQ(IO_KeyCheck(c.key), false) << "the frame never saw it";
  }
}

TEST_F(InputBuiltins, ButtonFamily) {
  EXPECT_EQ(Real("mouse_check_button", {RValue(0.0)}), 1);
  EXPECT_EQ(Real("mouse_check_button", {RValue(-1.0)}), 0);
  IO_OnMouseDown(4, 0, 0);
  IO_Pending().touchDown[3] = 1;
  Frame();
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;
  } cases[] = {
      {"mouse_check_button", {-1}, 1},
      {"mouse_check_button", {0}, 0},
      {"mouse_check_button", {4}, 1},
      {"mouse_check_button", {1}, 0},
      {"mouse_check_button", {6}, 0},
      {"mouse_check_button_pressed", {4}, 1},
      {"mouse_check_button_released", {0}, 1},
      {"device_mouse_check_button", {3, 1}, 1},
      {"device_mouse_check_button", {3, -1}, 1},
      {"device_mouse_check_button", {3, 0}, 0},
      {"device_mouse_check_button_pressed", {3, 1}, 1},
      {"Kestrel_MouseCheckButtonReleased", {3, 1}, 0},
      {"device_mouse_check_button", {10, 1}, 0},
      {"device_mouse_check_button", {10, 0}, 1},  // no button of a missing device has the flag
      {"device_mouse_check_button", {-1, -1}, 0},
  };
  for (const Case& c : cases) {
    RValue r = c.args.size() == 1 ? Call(c.name, {RValue(c.args[0])})
                                  : Call(c.name, {RValue(c.args[0]), RValue(c.args[1])});
    EXPECT_EQ(r.real, c.result) << c.name << " " << c.args[0];
  }
}

TEST_F(InputBuiltins, DevicePositions) {
  IO_OnMouseMove(7, 9);
  IO_State().deviceX[4] = 30;
  IO_State().deviceY[4] = -3;
  Frame();
  EXPECT_EQ(Real("device_mouse_raw_x", {RValue(0.0)}), 7);
  EXPECT_EQ(Real("Kestrel_MouseYRaw", {RValue(4.0)}), -3);
  EXPECT_EQ(Real("device_mouse_raw_x", {RValue(10.0)}), 0);
}

// The clears pump the host's queue first (the real pump's order is the
// wiring test's, KeyboardClearPumpsTheQueueBeforeItClears).
TEST_F(InputBuiltins, KeyMapAndClears) {
  static int pumps = 0;
  pumps = 0;
  const auto pump = Host_Hooks().processMessages;
  Host_Hooks().processMessages = [] {
    // A message drained by the first pump is cleared too.
    if (++pumps == 1) IO_OnKeyDown(70, 0, false);
  };
  Call("keyboard_set_map", {RValue(double(kA)), RValue(66.0)});
  EXPECT_EQ(Real("keyboard_get_map", {RValue(double(kA))}), 66);
  EXPECT_EQ(Real("keyboard_get_map", {RValue(-4.0)}), -4);
  Call("keyboard_unset_map", {});
  EXPECT_EQ(Real("keyboard_get_map", {RValue(double(kA))}), kA);

  IO_OnKeyDown(kA, 0, false);
  IO_OnMouseDown(1, 0, 0);
  IO_OnMouseDown(2, 0, 0);
  Frame();
  Call("keyboard_clear", {RValue(70.0)});
  Call("keyboard_clear", {RValue(999.0)});  // ignored
  EXPECT_EQ(pumps, 2);
  EXPECT_TRUE(IO_KeyCheck(kA));
  Frame();
  EXPECT_FALSE(IO_KeyCheck(70));
  Call("mouse_clear", {RValue(2.0)});
  EXPECT_TRUE(IO_DeviceButtonDown(1, 0));
  EXPECT_FALSE(IO_DeviceButtonDown(2, 0));
  Call("mouse_clear", {RValue(-1.0)});
  Frame();
  EXPECT_FALSE(IO_DeviceButtonDown(1, 0));
  Call("io_clear", {});
  Frame();
  EXPECT_FALSE(IO_KeyCheck(kA));
  Host_Hooks().processMessages = pump;
}

TEST_F(InputBuiltins, WrongArgumentKindsReportTheArgumentErrors) {
  EXPECT_NE(ErrorOf([&] { Call("keyboard_check", {RValue("A")}); }).find("KKGI32"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { Call("device_mouse_raw_x", {RValue("x")}); }).find("KKGI32"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { Call("keyboard_set_numlock", {RValue("on")}); }), "");
  EXPECT_EQ(ErrorOf([&] { Call("device_mouse_dbclick_enable", {RValue(0.0)}); }), "");
  EXPECT_EQ(ErrorOf([&] { Call("keyboard_virtual_show", {RValue(), RValue(), RValue(), RValue()}); }), "");
}

TEST_F(InputBuiltins, VirtualKeyHandles) {
  auto add = [&](double x) {
    return Real("virtual_key_add", {RValue(x), RValue(0.0), RValue(10.0), RValue(10.0), RValue(double(kA))});
  };
  for (int i = 1; i <= IO_VIRTUAL_KEY_COUNT; ++i) ASSERT_EQ(add(i), i);
  EXPECT_EQ(add(0), -1);
  Call("virtual_key_delete", {RValue(40.0)});
  Call("Kestrel_DeleteVirtualKey", {RValue(7.0)});
  EXPECT_EQ(add(0), 7);  // lowest free first
  EXPECT_EQ(add(0), 40);
  const VirtualKey& k = IO_State().virtualKeys[6];
  EXPECT_EQ(k.right, 10);
  EXPECT_EQ(k.bottom, 10);
  EXPECT_EQ(k.index, 6);
  EXPECT_EQ(k.flags, VIRTUAL_KEY_IN_USE);
  Call("virtual_key_show", {RValue(7.0)});
  EXPECT_EQ(k.flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN);
  Call("virtual_key_hide", {RValue(7.0)});
  EXPECT_EQ(k.flags, VIRTUAL_KEY_IN_USE);
  for (const char* name :
       {"virtual_key_show", "virtual_key_hide", "virtual_key_delete", "Kestrel_ShowVirtualKey"})
    for (double handle : {0.0, 129.0, -3.0})
      EXPECT_EQ(ErrorOf([&] { Call(name, {RValue(handle)}); }), "Illegal virtual key handle")
          << name << handle;
  VirtualKey_ClearAll();
  EXPECT_EQ(ErrorOf([&] { Call("virtual_key_show", {RValue(3.0)}); }), "");  // a free record is accepted
  EXPECT_EQ(add(0), 1);
}

// A touch in the snapshot at (x, y) for this frame.
void TouchAt(int32_t x, int32_t y) {
  IO_LiveTouches()[5] = TouchPoint{TOUCH_MOVED, x, y, 0, 42};
  IO_SnapshotTouches();
}

struct Flags {
  bool down, pressed, released;
  bool operator==(const Flags&) const = default;
};

TEST_F(InputBuiltins, VirtualKeyFollowsATouchOverFrames) {
  VirtualKey_Add(10, 10, 20, 20, kA);
  int32_t button = VirtualKey_Add(100, 10, 20, 20, 0);
  IO_State().virtualKeys[button - 1].button = 2;  // a key acting as a mouse button
  struct Step {
    int32_t touchX;  // -1 no touch
    Flags key, button;
  } steps[] = {
      {15, {false, true, false}, {}},
      {29, {true, false, false}, {}},
      {20, {true, false, false}, {}},
      {-1, {false, false, true}, {}},
      {-1, {}, {}},
      {30, {}, {}},  // right edge is outside
      {100, {}, {false, true, false}},
      {-1, {}, {false, false, true}},
  };
  int n = 0;
  for (const Step& f : steps) {
    if (f.touchX >= 0)
      TouchAt(f.touchX, 12);
    else
      IO_SnapshotTouches();
    IO_LiveTouches()[5] = TouchPoint{};
    Frame();
    EXPECT_EQ((Flags{IO_KeyCheck(kA), IO_KeyPressed(kA), IO_KeyReleased(kA)}), f.key) << "frame " << n;
    EXPECT_EQ((Flags{IO_DeviceButtonDown(2, 0), IO_DeviceButtonPressed(2, 0), IO_DeviceButtonReleased(2, 0)}),
              f.button)
        << "frame " << n;
    EXPECT_EQ(IO_TouchSnapshot()[5].state, 0u) << "tested records are freed";
    ++n;
  }
}

TEST_F(InputBuiltins, OnlyTheFirst32RecordsReact) {
  for (int i = 0; i < 32; ++i) VirtualKey_Add(0, 0, 1, 1, 0);  // act on nothing
  int32_t handle = VirtualKey_Add(50, 50, 10, 10, kA);
  EXPECT_EQ(handle, 33);
  TouchAt(55, 55);
  Frame();
  EXPECT_FALSE(IO_KeyPressed(kA));
  VirtualKey_Delete(1);
  EXPECT_EQ(VirtualKey_Add(50, 50, 10, 10, kA), 1);
  TouchAt(55, 55);
  Frame();
  EXPECT_TRUE(IO_KeyPressed(kA));
}

TEST_F(InputBuiltins, OverlayDrawsSixWhiteVerticesPerShownKey) {
  VirtualKeyView view;
  view.guiWidth = 320, view.guiHeight = -1;  // height unset: the back buffer's
  view.backWidth = 680, view.backHeight = 500;
  view.surfaceX = 20, view.surfaceY = 10;  // the surface spans 20..660 by 10..490
  EXPECT_TRUE(VirtualKey_OverlayVertices(view).empty()) << "nothing shown, nothing drawn";
  int32_t a = VirtualKey_Add(0, 0, 10, 10, kA);
  int32_t b = VirtualKey_Add(160, 240, 160, 240, kA);
  VirtualKey_Add(5, 5, 5, 5, kA);  // not shown
  VirtualKey_SetShown(a, true);
  VirtualKey_SetShown(b, true);
  VirtualKey_Delete(a);  // shown keys are drawn whether in use or not
  IO_State().virtualKeys[0].flags = VIRTUAL_KEY_SHOWN;
  const std::vector<OverlayVertex> batch = VirtualKey_OverlayVertices(view);
  ASSERT_EQ(batch.size(), 12u);
  for (const OverlayVertex& v : batch) {
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    EXPECT_EQ(v.u, 0.0f);
    EXPECT_EQ(v.v, 0.0f);
  }
  // Key b spans the lower right quarter of the GUI: x 160..320 of 320 onto
  // 20 + 0.5 * 640 .. 20 + 640; y 240..480 of 500 onto the 480-pixel span.
  const float left = 340, right = 660, top = 240.0f / 500 * 480 + 10, bottom = 480.0f / 500 * 480 + 10;
  const float want[6][2] = {{left, top},     {right, top},   {right, bottom},
                            {right, bottom}, {left, bottom}, {left, top}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(batch[6 + i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(batch[6 + i].y, want[i][1]) << i;
  }
  view.backWidth = view.backHeight = 0;  // no back buffer yet, and no GUI height of its own
  EXPECT_TRUE(VirtualKey_OverlayVertices(view).empty());
}

// Touches reach the keys through the frame's window-to-GUI matrix.
TEST_F(InputBuiltins, VirtualKeysSeeTouchesThroughTheGuiProjection) {
  VirtualKey_Add(50, 50, 10, 10, kA);
  static const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  TouchAt(55, 55);
  IO_Update(half);  // (27, 27) in the GUI: outside
  EXPECT_FALSE(IO_KeyPressed(kA));
  TouchAt(110, 110);
  IO_Update(half);  // (55, 55): inside
  EXPECT_TRUE(IO_KeyPressed(kA));
}

}  // namespace
