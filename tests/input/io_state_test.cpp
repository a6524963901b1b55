// The message writers, the per-frame update and the clears.
#include <functional>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "gfx/display/display.h"
#include "input/virtual_key_table.h"
#include "input_env.h"

namespace {

constexpr int32_t kA = 65, kB = 66, kC = 67;

struct KeyFlags {
  bool down, pressed, released;
  bool operator==(const KeyFlags&) const = default;
};

KeyFlags KeyOf(int32_t code) {
  return {IO_KeyCheck(code), IO_KeyPressed(code), IO_KeyReleased(code)};
}

KeyFlags ButtonOf(int32_t button, int32_t device = 0) {
  return {IO_DeviceButtonDown(button, device), IO_DeviceButtonPressed(button, device),
          IO_DeviceButtonReleased(button, device)};
}

using InputState = InputStateTest;

// Each step's messages arrive between two frames; the flags are those of
// the frame that follows.
TEST_F(InputState, KeyEdgesAreSeenForOneFrame) {
  struct Case {
    const char* name;
    std::vector<std::function<void()>> between;  // messages before frame 1, 2, ...
    std::vector<KeyFlags> frames;
  } cases[] = {
      {"down and up between frames",
       {[] { IO_OnKeyDown(kA, 0, false), IO_OnKeyUp(kA); }, [] {}},
       {{false, true, true}, {false, false, false}}},
      {"held over frames",
       {[] { IO_OnKeyDown(kA, 0, false); }, [] {}, [] { IO_OnKeyUp(kA); }},
       {{true, true, false}, {true, false, false}, {false, false, true}}},
      {"auto-repeat never presses again",
       {[] { IO_OnKeyDown(kA, 0, false); }, [] { IO_OnKeyDown(kA, 0, true), IO_OnKeyDown(kA, 0, true); }},
       {{true, true, false}, {true, false, false}}},
      {"a repeat without a first press", {[] { IO_OnKeyDown(kA, 0, true); }}, {{true, false, false}}},
      {"up of a key never down", {[] { IO_OnKeyUp(kA); }}, {{false, false, true}}},
  };
  for (const Case& c : cases) {
    StartInput();
    for (size_t f = 0; f < c.between.size(); ++f) {
      c.between[f]();
      Frame();
      EXPECT_EQ(KeyOf(kA), c.frames[f]) << c.name << ", frame " << f + 1;
    }
  }
}

TEST_F(InputState, CurrentKeyReturnsToTheOnePreviousKeyStillHeld) {
  struct Case {
    const char* name;
    std::function<void()> messages;
    int32_t currentKey, lastKey;
  } cases[] = {
      {"hold A, tap B", [] { IO_OnKeyDown(kA, 0, false), IO_OnKeyDown(kB, 0, false), IO_OnKeyUp(kB); }, kA,
       kB},
      {"hold A, B auto-repeats, release B",
       [] {
         IO_OnKeyDown(kA, 0, false), IO_OnKeyDown(kB, 0, false), IO_OnKeyDown(kB, 0, true), IO_OnKeyUp(kB);
       },
       0, kB},
      {"A, B, C held, release C",
       [] {
         IO_OnKeyDown(kA, 0, false), IO_OnKeyDown(kB, 0, false), IO_OnKeyDown(kC, 0, false), IO_OnKeyUp(kC);
       },
       kB, kC},
      {"then release B: A is held but forgotten",
       [] {
         IO_OnKeyDown(kA, 0, false), IO_OnKeyDown(kB, 0, false), IO_OnKeyDown(kC, 0, false), IO_OnKeyUp(kC);
         IO_OnKeyUp(kB);
       },
       0, kC},
      {"releasing a key that is not current",
       [] { IO_OnKeyDown(kA, 0, false), IO_OnKeyDown(kB, 0, false), IO_OnKeyUp(kA); }, kB, kB},
      {"hold A, tap A's previous (A released first)",
       [] { IO_OnKeyDown(kB, 0, false), IO_OnKeyDown(kA, 0, false), IO_OnKeyUp(kB), IO_OnKeyUp(kA); }, 0, kA},
  };
  for (const Case& c : cases) {
    StartInput();
    c.messages();
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), c.currentKey) << c.name;
    EXPECT_EQ(IO_GetLastKey(), c.lastKey) << c.name;
  }
}

TEST_F(InputState, OutOfRangeCodesButtonsAndDevicesAreIgnoredAndReadZero) {
  for (int32_t code : {-1, 256, 1000, INT32_MIN}) {
    IO_OnKeyDown(code, 0, false);
    IO_OnKeyUp(code);
    IO_ClearKey(code);
  }
  for (int32_t button : {0, 6, -1, 1000, INT32_MAX}) {
    IO_OnMouseDown(button, 5, 5);  // forwarded input can carry any number
    IO_OnMouseUp(button, 5, 5);
  }
  IO_ClearDevice(10);
  IO_ClearDevice(-1);
  Frame();
  for (int32_t code = 0; code < IO_KEY_COUNT; ++code) EXPECT_EQ(KeyOf(code), (KeyFlags{})) << code;
  EXPECT_EQ(IO_GetMouseButton(), 0);
  EXPECT_EQ(IO_GetMouseLastButton(), 0);
  IO_OnMouseDown(1, 0, 0);
  Frame();
  for (auto [button, device] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {6, 0}, {1, -1}, {1, 10}})
    EXPECT_EQ(ButtonOf(button, device), (KeyFlags{})) << button << "," << device;
  EXPECT_FALSE(IO_WheelUp(10));
  EXPECT_EQ(IO_GetDeviceMouseXRaw(10), 0);
  EXPECT_EQ(IO_MapKey(-5), -5);
  EXPECT_EQ(IO_MapKey(300), 300);
}

TEST_F(InputState, MouseButtonsAndWheel) {
  IO_OnMouseDown(1, 10, 20);
  IO_OnMouseUp(1, 11, 21);  // a click between frames shows only as released
  IO_OnMouseDown(2, 0, 0);
  IO_OnWheelUp();
  Frame();
  EXPECT_EQ(ButtonOf(1), (KeyFlags{false, false, true}));
  EXPECT_EQ(ButtonOf(2), (KeyFlags{true, true, false}));
  EXPECT_EQ(IO_GetMouseButton(), 2);
  EXPECT_EQ(IO_GetMouseLastButton(), 2);
  EXPECT_TRUE(IO_WheelUp(0));
  EXPECT_FALSE(IO_WheelDown(0));
  EXPECT_EQ(IO_LiveTouches()[0].state, 0u);
  EXPECT_EQ(IO_LiveTouches()[0].x, 0);  // the update copies the mouse position over it
  Frame();
  EXPECT_EQ(ButtonOf(2), (KeyFlags{true, false, false}));
  EXPECT_FALSE(IO_WheelUp(0));
  IO_OnMouseUp(5, 0, 0);  // any release forgets the current button
  Frame();
  EXPECT_EQ(IO_GetMouseButton(), 0);
  EXPECT_EQ(IO_GetMouseLastButton(), 2);
}

TEST_F(InputState, MouseMovesKeepTheSigned16BitPosition) {
  IO_OnMouseMove(0xFFFF, 70000);  // the message's low words
  Frame();
  EXPECT_EQ(IO_State().mouseX, -1);
  EXPECT_EQ(IO_State().mouseY, 70000 - 65536);
  EXPECT_EQ(IO_GetDeviceMouseXRaw(0), -1);
  EXPECT_EQ(IO_LiveTouches()[0].y, 70000 - 65536);
}

TEST_F(InputState, KeyboardString) {
  auto type = [](std::initializer_list<int32_t> chars) {
    for (int32_t ch : chars) IO_OnChar(ch);
  };
  type({'h', 'i', 9, 13, 8, 0x263A});
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "h\xE2\x98\xBA");
  EXPECT_EQ(IO_GetLastChar(), 0x263A);
  // Backspace on an empty string changes only the last character.
  IO_Clear();
  type({8});
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  EXPECT_EQ(IO_State().keyboardStringLength, 0);
  EXPECT_EQ(IO_GetLastChar(), 8);
  // The 1024th character restarts the string as the 1023rd plus the new one.
  for (int32_t i = 0; i < 1022; ++i) IO_OnChar('a');
  type({'y', 'z'});
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "yz");
  EXPECT_EQ(IO_State().keyboardStringLength, 2);
}

TEST_F(InputState, FocusLossClearsKeysAndDeviceZeroButKeepsTheString) {
  IO_OnChar('q');
  IO_OnKeyDown(kA, 0, false);
  IO_OnMouseDown(1, 0, 0);
  IO_OnWheelDown();
  Frame();
  IO_State().forceKeyHeld = 1;
  IO_OnKeyDown(kB, 0, false);  // pending only
  IO_ClearKeyboardState();
  IO_ClearDevice(0);
  EXPECT_EQ(KeyOf(kA), (KeyFlags{}));
  EXPECT_EQ(ButtonOf(1), (KeyFlags{}));
  EXPECT_FALSE(IO_WheelDown(0));
  EXPECT_EQ(IO_State().forceKeyHeld, 0);
  Frame();
  EXPECT_EQ(KeyOf(kA), (KeyFlags{}));
  EXPECT_EQ(KeyOf(kB), (KeyFlags{}));
  EXPECT_EQ(IO_GetLastKey(), 0);
  EXPECT_EQ(IO_GetLastChar(), 0);
  EXPECT_EQ(ButtonOf(1), (KeyFlags{}));
  EXPECT_STREQ(IO_GetKeyboardString(), "q");
}

TEST_F(InputState, ClearEmptiesKeyboardAndDeviceZeroOnly) {
  IO_OnChar('q');
  IO_OnKeyDown(kA, 0, false);
  IO_OnMouseDown(3, 0, 0);
  IO_Pending().touchDown[4] = 1;
  Frame();
  IO_Clear();
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "");
  EXPECT_EQ(KeyOf(kA), (KeyFlags{}));
  EXPECT_EQ(ButtonOf(3), (KeyFlags{}));
  EXPECT_EQ(ButtonOf(1, 4), (KeyFlags{true, false, false}));  // touch devices keep their state
}

TEST_F(InputState, KeyMappedPastTheTableIsDead) {
  IO_SetKeyMap(kA, 300);
  IO_SetKeyMap(kB, kC);
  IO_OnKeyDown(kA, 0, false);
  IO_OnKeyDown(kB, 0, false);
  Frame();
  EXPECT_EQ(KeyOf(kA), (KeyFlags{}));
  EXPECT_EQ(KeyOf(kC), (KeyFlags{true, true, false}));
  EXPECT_EQ(IO_GetLastKey(), kC);
  EXPECT_EQ(IO_MapKey(kA), 300);
  IO_ResetKeyMap();
  EXPECT_EQ(IO_MapKey(kA), kA);
}

TEST_F(InputState, SideShiftsComeFromTheSystemGatedByShift) {
  struct Step {
    bool sysLeft, pendingShift;
    KeyFlags left;
  } steps[] = {
      {true, false, {false, false, true}},  // no shift message: reads as a release
      {true, true, {true, true, false}},   {true, true, {true, false, false}},
      {false, true, {false, false, true}}, {false, true, {false, false, false}},
  };
  int n = 0;
  for (const Step& s : steps) {
    SystemKey(160, s.sysLeft);
    IO_Pending().keyDown[16] = s.pendingShift;
    Frame();
    EXPECT_EQ(KeyOf(160), s.left) << "step " << n;
    EXPECT_EQ(KeyOf(161), (KeyFlags{})) << "step " << n;
    ++n;
  }
}

TEST_F(InputState, TouchContactsDriveDevicesOneToNine) {
  std::vector<int32_t> flags = {1, 1, 3, 0};
  std::vector<KeyFlags> button1 = {
      {true, true, false}, {true, false, false}, {true, false, false}, {false, false, true}};
  std::vector<KeyFlags> button2 = {{}, {}, {true, true, false}, {false, false, true}};
  for (size_t f = 0; f < flags.size(); ++f) {
    IO_Pending().touchDown[9] = flags[f];
    IO_Pending().touchDown[0] = 3;  // entry 0 is not read
    Frame();
    EXPECT_EQ(ButtonOf(1, 9), button1[f]) << f;
    EXPECT_EQ(ButtonOf(2, 9), button2[f]) << f;
    EXPECT_EQ(ButtonOf(1, 0), (KeyFlags{})) << f;
  }
}

// Without a window the client size is the display's; the cursor's return to
// the centre needs a window with the focus (tests/input/mouse_lock_x_test.cpp,
// under an X server).
TEST_F(InputState, LockedMouseDeltasAgainstTheCentre) {
  const DisplayState saved = g_Display;
  g_Display.window = nullptr;
  g_Display.window_width = 641;  // the centre truncates: (320, 240)
  g_Display.window_height = 480;
  IO_OnMouseMove(100, 50);
  Frame();
  IO_OnMouseMove(110, 45);
  Frame();
  EXPECT_EQ(IO_State().mouseDeltaX, 10);
  EXPECT_EQ(IO_State().mouseDeltaY, -5);
  IO_SetMouseLocked(true);
  IO_OnMouseMove(330, 250);
  for (int f = 0; f < 10; ++f) {
    Frame();
    EXPECT_EQ(IO_State().mouseDeltaX, 0) << "warm-up frame " << f;
  }
  Frame();
  EXPECT_EQ(IO_State().mouseDeltaX, 10);
  EXPECT_EQ(IO_State().mouseDeltaY, 10);
  Frame();
  EXPECT_EQ(IO_State().mouseDeltaX, 10) << "nothing moved the mouse back";
  IO_SetMouseLocked(true);  // no change: no new warm-up
  EXPECT_EQ(IO_State().lockWarmupFrames, 0);
  g_Display = saved;
}

// Row vectors: x' = x m0 + y m4 + m12, y' = x m1 + y m5 + m13; no matrix
// (no GUI projection yet) is the identity.
TEST_F(InputState, WindowPointsReachTheGuiThroughTheProjectionsMatrix) {
  static const float m[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, -10.0f, 1.0f, 0, 1};
  float gx = 0, gy = 0;
  IO_WindowToGUI(m, 7, 9, &gx, &gy);
  EXPECT_FLOAT_EQ(gx, -6.5f);
  EXPECT_FLOAT_EQ(gy, 3.25f);
  IO_WindowToGUI(nullptr, 7, -9, &gx, &gy);
  EXPECT_FLOAT_EQ(gx, 7);
  EXPECT_FLOAT_EQ(gy, -9);
}

TEST_F(InputState, ValuesSetBeforeTheFirstFrameSurviveIt) {
  ResetInput();
  IO_OnKeyDown(kA, 0, false);  // no message arrives before the first frame
  IO_SetKeyboardKey(kB);       // frame side only
  IO_State().keyDown[kC] = 1;
  IO_State().lastButton[0] = 3;
  Frame();
  EXPECT_EQ(IO_GetKeyboardKey(), kB);
  EXPECT_TRUE(IO_KeyCheck(kC));
  EXPECT_EQ(IO_GetMouseLastButton(), 3);
  EXPECT_FALSE(IO_KeyCheck(kA));
  // Later, a keyboard_key write lasts one frame.
  IO_SetKeyboardKey(kA);
  EXPECT_EQ(IO_GetKeyboardKey(), kA);
  IO_OnKeyUp(kB);
  Frame();
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
}

TEST_F(InputState, BuiltinVariableWriteRules) {
  IO_OnKeyDown(kA, 0, false);
  Frame();
  IO_SetKeyboardKey(300);  // ignored
  EXPECT_EQ(IO_GetKeyboardKey(), kA);
  IO_SetLastKey(kC);  // also clears the current key from the next frame on
  EXPECT_EQ(IO_GetLastKey(), kC);
  EXPECT_EQ(IO_GetKeyboardKey(), kA);
  Frame();
  EXPECT_EQ(IO_GetKeyboardKey(), 0);
  EXPECT_EQ(IO_GetLastKey(), kC);

  IO_SetKeyboardString("a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(IO_State().keyboardStringLength, 3);
  EXPECT_EQ(IO_State().keyboardString[2], 0x1F600u);
  Frame();
  EXPECT_STREQ(IO_GetKeyboardString(), "a\xC3\xA9\xF0\x9F\x98\x80");
  IO_SetKeyboardString(std::string(1500, 'x').c_str());  // kept to 1024
  EXPECT_EQ(IO_State().keyboardStringLength, 1024);
  EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u);
  IO_SetKeyboardString("ab\xE0");  // a cut character is not read past the end
  EXPECT_EQ(IO_State().keyboardStringLength, 2);

  for (int32_t button : {0, 6, -1}) IO_SetMouseButton(button);
  EXPECT_EQ(IO_GetMouseButton(), 0);
  IO_SetMouseButton(4);
  IO_SetMouseLastButton(5);
  EXPECT_EQ(IO_GetMouseButton(), 4);
  EXPECT_EQ(IO_GetMouseLastButton(), 5);
  Frame();
  EXPECT_EQ(IO_GetMouseButton(), 0);  // frame copy only
}

// Quiet: the failed probe below is expected.
void IgnoreOutOfMemory(const char*, int) {}

TEST_F(InputState, UpdateAllocatesNothing) {
  VirtualKey_Add(0, 0, 100, 100, kA);
  auto previous = MemoryManager_SetOutOfMemoryHandler(IgnoreOutOfMemory);
  MemoryManager_FailNextAllocation(0);  // the next allocation would fail
  for (int f = 0; f < 4; ++f) {
    IO_OnKeyDown(kB, 0, f > 0);
    IO_OnChar('x');
    IO_OnMouseDown(1, 10, 10);
    IO_LiveTouches()[1] = TouchPoint{TOUCH_DOWN, 5, 5, 0, 7};
    IO_SnapshotTouches();
    Frame();
  }
  IO_GetKeyboardString();
  void* probe = MemoryManager_Allocate(16, __FILE__, __LINE__, false);
  EXPECT_EQ(probe, nullptr) << "an allocation was made during the frames";
  MemoryManager_FailNextAllocation(-1);
  MemoryManager_SetOutOfMemoryHandler(previous);
  EXPECT_TRUE(IO_KeyCheck(kA));
}

}  // namespace
