// The window procedure over SDL events pushed onto the queue and pumped:
// keys as virtual keys, characters, buttons and capture, the wheel, size
// events, Alt+Enter, closing, touches; and the size arithmetic of creation.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/errors/console.h"
#include "core/memory/thread.h"
#include "draw/graphics/graphics_builtins.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "platform/window.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/runner.h"
#include "shell/window/main_window.h"
#include "shell/window/pause_event.h"
#include "shell/window/shared_block.h"
#include "tests/platform/sdl_events.h"

namespace {

std::string g_console;

class WindowProcedure : public ::testing::Test {
 protected:
  void SetUp() override {
    Thread_MarkMainThread();
    ASSERT_TRUE(platform::Events_Init());
    platform::Events_Flush();

    Main_Window() = MainWindowState{};
    g_Display = DisplayState{};
    Runner_Block().fullscreenWanted = 0;
    std::memset(&IO_Pending(), 0, sizeof(PendingInput));
    IO_Clear();  // the typed string's length is kept on the frame's side
    std::memset(IO_LiveTouches(), 0, sizeof(TouchPoint) * IO_TOUCH_COUNT);
    IO_ResetKeyMap();
    Game_Options() = GameOptions{};
    g_console.clear();
    Console_SetOutputCallback([](const char* text) { g_console += text; });
    Runner_Running() = true;
  }
  void TearDown() override {
    Console_SetOutputCallback(nullptr);
    platform::Events_Flush();
    g_Display = DisplayState{};
  }

  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  static void Key(uint32_t type, SDL_Scancode scancode, uint16_t mod = 0, bool repeat = false) {
    Push(sdltest::Key(type, scancode, mod, repeat));
  }
  static void Button(uint32_t type, uint8_t button, int x, int y) {
    Push(sdltest::Button(type, button, x, y));
  }
  static void WindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    Push(e);
  }
  static void Wheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    Push(e);
  }
  static void Finger(uint32_t type, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    Push(e);
  }
};

struct KeyCase {
  const char* name;
  SDL_Scancode scancode;
  std::vector<int32_t> keys;  // what reaches the input state, in order
};

TEST_F(WindowProcedure, ModifierKeysArriveSidelessThenSided) {
  const KeyCase cases[] = {
      {"right alt", SDL_SCANCODE_RALT, {0x12, 0xA5}},   {"left alt", SDL_SCANCODE_LALT, {0x12, 0xA4}},
      {"right ctrl", SDL_SCANCODE_RCTRL, {0x11, 0xA3}}, {"left ctrl", SDL_SCANCODE_LCTRL, {0x11, 0xA2}},
      {"right shift", SDL_SCANCODE_RSHIFT, {0x10}},     {"letter A", SDL_SCANCODE_A, {'A'}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&IO_Pending(), 0, sizeof(PendingInput));
    Key(SDL_KEYDOWN, c.scancode);
    ProcessMessages();
    const PendingInput& p = IO_Pending();
    for (int32_t key : c.keys) EXPECT_EQ(p.keyDown[key], 1) << key;
    EXPECT_EQ(p.currentKey, c.keys.back());
    if (c.keys.size() == 2) {
      EXPECT_EQ(p.previousKey, c.keys.front());
    }
    Key(SDL_KEYUP, c.scancode);
    ProcessMessages();
    for (int32_t key : c.keys) EXPECT_EQ(p.keyReleased[key], 1) << key;
  }
}

TEST_F(WindowProcedure, ARepeatedPressIsARepeatLocallyAndForwarded) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_B, 0, true);
  ProcessMessages();
  EXPECT_EQ(IO_Pending().keyDown[int{'B'}], 1);
  EXPECT_EQ(IO_Pending().keyPressed[int{'B'}], 0);

  // Forwarded as a thread message with the repeat flag in bit 0.
  std::memset(&IO_Pending(), 0, sizeof(PendingInput));
  Main_Window().localHandling = false;
  Key(SDL_KEYDOWN, SDL_SCANCODE_C, 0, true);
  ProcessMessages();  // queues the forwarded message
  EXPECT_EQ(IO_Pending().keyDown[int{'C'}], 0);
  Main_Window().localHandling = true;
  ProcessMessages();  // takes it as the game's own thread
  EXPECT_EQ(IO_Pending().keyDown[int{'C'}], 1);
  EXPECT_EQ(IO_Pending().keyPressed[int{'C'}], 0);
}

TEST_F(WindowProcedure, TextAndControlKeysBecomeCharacters) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, "h\xC3\xA9");
  Push(e);
  Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
  ProcessMessages();
  EXPECT_EQ(IO_Pending().keyboardString[0], static_cast<uint32_t>('h'));
  EXPECT_EQ(IO_Pending().keyboardString[1], 0u);  // the backspace took the 'é' back off
  EXPECT_EQ(IO_Pending().lastChar, 8);
}

TEST_F(WindowProcedure, ButtonsAreNumberedAndTheCaptureCounterStaysAtOrAboveZero) {
  Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4);  // a release with no press (the title bar)
  ProcessMessages();
  EXPECT_EQ(Main_Window().captureCount, 0);
  EXPECT_EQ(IO_Pending().buttonReleased[0], 1);

  const std::pair<uint8_t, int32_t> buttons[] = {{SDL_BUTTON_LEFT, 1},
                                                 {SDL_BUTTON_RIGHT, 2},
                                                 {SDL_BUTTON_MIDDLE, 3},
                                                 {SDL_BUTTON_X1, 4},
                                                 {SDL_BUTTON_X2, 5}};
  for (auto [sdl, button] : buttons) Button(SDL_MOUSEBUTTONDOWN, sdl, 10, 20);
  ProcessMessages();
  EXPECT_EQ(Main_Window().captureCount, 5);
  for (auto [sdl, button] : buttons) EXPECT_EQ(IO_Pending().buttonDown[button - 1], 1) << button;
  EXPECT_EQ(IO_LiveTouches()[0].x, 10);
  EXPECT_EQ(IO_LiveTouches()[0].y, 20);
  for (int i = 0; i < 7; ++i) Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 0);
  ProcessMessages();
  EXPECT_EQ(Main_Window().captureCount, 0);
}

// A captured mouse goes on reporting past the window's edges: a button
// released left of or above the window has a negative client position, and
// that position is what the button records, locally and forwarded alike.
TEST_F(WindowProcedure, AButtonReleasedOutsideACapturedWindowKeepsItsSignedPosition) {
  struct Case {
    const char* name;
    bool local;
    int x, y;
  };
  const Case cases[] = {
      {"left of the window", true, -20, 35},        {"above the window", true, 40, -7},
      {"left and above", true, -300, -2},           {"forwarded, left of the window", false, -20, 35},
      {"forwarded, left and above", false, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    ProcessMessages();
    Main_Window().localHandling = c.local;
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, c.x, c.y);
    ProcessMessages();  // locally: recorded; forwarded: queued as a thread message
    Main_Window().localHandling = true;
    ProcessMessages();  // the forwarded message taken as the game's own thread
    EXPECT_EQ(IO_Pending().buttonReleased[0], 1);
    EXPECT_EQ(IO_LiveTouches()[0].x, c.x);
    EXPECT_EQ(IO_LiveTouches()[0].y, c.y);
  }
}

TEST_F(WindowProcedure, TheWheelSetsItsDirectionAndAZeroDeltaChangesNothing) {
  Wheel(0);
  ProcessMessages();
  EXPECT_EQ(IO_Pending().wheelUp, 0);
  EXPECT_EQ(IO_Pending().wheelDown, 0);
  Wheel(-2);
  ProcessMessages();
  EXPECT_EQ(IO_Pending().wheelUp, 0);
  EXPECT_EQ(IO_Pending().wheelDown, 1);
  Wheel(1);
  ProcessMessages();
  EXPECT_EQ(IO_Pending().wheelUp, 1);
  // A burst of notches is still up (packed as delta * 120 into a 16-bit half
  // it would have read as down).
  std::memset(&IO_Pending(), 0, sizeof(PendingInput));
  Wheel(300);
  ProcessMessages();
  EXPECT_EQ(IO_Pending().wheelUp, 1);
  EXPECT_EQ(IO_Pending().wheelDown, 0);
}

TEST_F(WindowProcedure, AWallpaperIgnoresTheWheelAndTakesBothExtraButtonsAsFive) {
  Runner_Options().wallpaper = true;
  Wheel(3);
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 6);
  ProcessMessages();
  Runner_Options() = RunnerOptions{};
  EXPECT_EQ(IO_Pending().wheelUp, 0);
  EXPECT_EQ(IO_Pending().buttonDown[3], 0) << "no button 4";
  EXPECT_EQ(IO_Pending().buttonDown[4], 1);
}

TEST_F(WindowProcedure, MotionKeepsTheSignedClientPosition) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = -5;
  e.motion.y = 300;
  Push(e);
  ProcessMessages();
  EXPECT_EQ(Main_Window().mouseX, -5);
  EXPECT_EQ(Main_Window().mouseY, 300);
  EXPECT_EQ(IO_Pending().mouseX, -5);
}

TEST_F(WindowProcedure, TheFirstSizeEventIsIgnoredAndLaterOnesStartTheCountdownUnlessOneRuns) {
  WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  ProcessMessages();
  EXPECT_EQ(g_Display.displayResetCountdown, 0);
  EXPECT_FALSE(Main_Window().windowResized);

  WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  ProcessMessages();
  EXPECT_EQ(g_Display.displayResetCountdown, 10);
  EXPECT_TRUE(Main_Window().windowResized);
  EXPECT_EQ(Main_Window().resizeWidth, -1);  // no window: no size

  Main_Window().windowResized = false;
  g_Display.displayResetCountdown = 3;
  WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  ProcessMessages();
  EXPECT_EQ(g_Display.displayResetCountdown, 3);
  EXPECT_FALSE(Main_Window().windowResized);

  // The end of an interactive resize always records one, each side at least 1.
  HandleThreadMessage(TM_SIZE_MOVE_END, 0, 0);
  EXPECT_EQ(g_Display.displayResetCountdown, 10);
  EXPECT_EQ(Main_Window().resizeWidth, 1);
}

// Alt+Enter asks for fullscreen as window_set_fullscreen does: the request
// is recorded and the display's reset counts down.
TEST_F(WindowProcedure, AltEnterSwitchesFullscreenOnlyWhenTheOptionAllows) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  ProcessMessages();
  EXPECT_FALSE(g_Display.fullscreen_requested);
  EXPECT_EQ(g_Display.displayResetCountdown, 0);
  EXPECT_EQ(IO_Pending().lastChar, 0);  // no character either

  Game_Options().flags |= uint64_t{1} << OPTION_ALT_ENTER_FULLSCREEN;
  Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  ProcessMessages();
  EXPECT_TRUE(g_Display.fullscreen_requested);
  EXPECT_EQ(g_Display.displayResetCountdown, 10);
  Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
  ProcessMessages();
  EXPECT_FALSE(g_Display.fullscreen_requested) << "again: back to the window";
}

TEST_F(WindowProcedure, ClosingReportsTheEndOnceAndQuits) {
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  ProcessMessages();  // stops at the quit
  ProcessMessages();
  EXPECT_FALSE(Runner_Running());
  size_t first = g_console.find("###game_end###254\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(g_console.find("###game_end###254\n", first + 1), std::string::npos);
}

TEST_F(WindowProcedure, FocusChangesSetTheBlockAndClearTheKeys) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_D);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  ProcessMessages();
  EXPECT_EQ(Runner_Block().hasFocus, 0);
  EXPECT_EQ(IO_Pending().keyDown[int{'D'}], 0);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  ProcessMessages();
  EXPECT_EQ(Runner_Block().hasFocus, 1);
  // The deactivation is reported as a pause for exactly the next frame.
  Pause_Update();
  EXPECT_TRUE(Pause_IsPaused());
  EXPECT_NE(g_console.find("Pause event has been registered for this frame\n"), std::string::npos);
  Pause_Update();
  EXPECT_FALSE(Pause_IsPaused());
  EXPECT_NE(g_console.find("Pause event has been unregistered\n"), std::string::npos);
}

// While a recording plays, real input is off: the focus coming and going
// (as the machine's load delays the window system) clears none of the keys
// the recording holds, reports no pause, and the window stays active for
// the frame's freeze test.
TEST_F(WindowProcedure, FocusChangesLeaveAPlayedRecordingAlone) {
  Recorder_ConfigureFile("played.rec", false, true);
  IO_State().keyDown[int{'D'}] = IO_State().keyPressed[int{'D'}] = 1;
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  ProcessMessages();
  Pause_Update();
  EXPECT_FALSE(Pause_IsPaused());
  EXPECT_EQ(IO_State().keyDown[int{'D'}], 1);
  EXPECT_EQ(IO_State().keyPressed[int{'D'}], 1);
  EXPECT_TRUE(Input_WindowActive());
  Recorder_ConfigureFile(nullptr, false, false);
  IO_ClearKeyboardState();
}

TEST_F(WindowProcedure, TouchesTakeTheFirstFreeEntryAndOnlyTheFirstTenReachDevices) {
  Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1);  // entry 0 belongs to the left button
  Finger(SDL_FINGERDOWN, 7);
  ProcessMessages();
  TouchPoint* touches = IO_LiveTouches();
  EXPECT_EQ(touches[1].state, TOUCH_DOWN);
  EXPECT_EQ(IO_Pending().touchDown[1], 1);
  Finger(SDL_FINGERMOTION, 7);
  ProcessMessages();
  EXPECT_EQ(touches[1].state, TOUCH_MOVED);
  Finger(SDL_FINGERUP, 7);
  ProcessMessages();
  EXPECT_EQ(touches[1].state, 0u);
  EXPECT_EQ(IO_Pending().touchDown[1], 0);

  for (int i = 1; i < 12; ++i) Finger(SDL_FINGERDOWN, 100 + i);
  ProcessMessages();
  EXPECT_EQ(touches[11].state, TOUCH_DOWN);  // entry 11: the table only
}

struct FitCase {
  const char* name;
  int32_t width, height;
  uint32_t flags;
  int32_t wantWidth, wantHeight;
};

// A 1000 x 700 screen, a caption of 20 and frames of 5: an allowance of 30.
TEST(WindowSize, IsCutToTheScreenWithItsAllowance) {
  const FitCase cases[] = {
      {"fits", 800, 600, 0, 800, 600},
      {"too wide", 1200, 600, 0, 1000, 600},
      {"too wide, keep aspect", 1200, 600, kWindowKeepAspect, 1000, 500},
      {"too tall", 800, 690, 0, 800, 670},
      {"too tall, keep aspect", 800, 1340, kWindowKeepAspect, 400, 670},
      {"too tall, borderless", 800, 690, kWindowBorderless, 800, 690},
      {"both, keep aspect", 2000, 2000, kWindowKeepAspect, 670, 670},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFit fit{1000, 700, Window_VerticalAllowance(c.flags, 20, 5), (c.flags & kWindowKeepAspect) != 0};
    int32_t width = c.width, height = c.height;
    Window_FitSize(fit, &width, &height);
    EXPECT_EQ(width, c.wantWidth);
    EXPECT_EQ(height, c.wantHeight);
  }
}

}  // namespace

namespace {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Main_Window() = MainWindowState{};
    Game_Header() = GameHeader{};
    Game_Options() = GameOptions{};
  }
  void TearDown() override {
    Window_Destroy();
    Game_Header() = GameHeader{};
    Game_Options() = GameOptions{};
  }
};

TEST_F(MainWindow, IsMadeHiddenAtTheHeadersSizeWithItsCaptionAndCursor) {
  Game_Header().infoFlags = kWindowShowCursor;
  Game_Header().displayName = "Caption";
  Game_Options().flags |= uint64_t{1} << OPTION_SHOW_CURSOR;
  Window_Create(320, 200);
  ASSERT_NE(Main_Window().window, nullptr);
  int width = 0, height = 0;
  Main_Window().window->GetClientSize(&width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(Runner_Block().clientWidth, 320);
  EXPECT_EQ(Runner_Block().clientHeight, 200);
  EXPECT_FALSE(Main_Window().window->IsShown());  // shown by the first present
  EXPECT_STREQ(SDL_GetWindowTitle(Main_Window().window->sdl_window()), "Caption");
  EXPECT_EQ(Main_Window().cursorConstant, 0);
  Window_Destroy();
  EXPECT_EQ(Main_Window().window, nullptr);
  EXPECT_EQ(Runner_Block().mainWindow, 0u);
}

TEST_F(MainWindow, AWindowWiderThanTheScreenIsCutToItAndHasNoCursorWithoutTheFlag) {
  int screenWidth = 0, screenHeight = 0;
  ASSERT_TRUE(platform::Display_PrimarySize(&screenWidth, &screenHeight));
  Game_Header().infoFlags = kWindowKeepAspect | kWindowBorderless;
  Game_Options().flags |= uint64_t{1} << OPTION_SHOW_CURSOR;
  Window_Create(screenWidth * 2, 100);
  ASSERT_NE(Main_Window().window, nullptr);
  EXPECT_EQ(Runner_Block().clientWidth, screenWidth);
  EXPECT_EQ(Runner_Block().clientHeight, 50);
  EXPECT_EQ(Main_Window().cursorConstant, -1);
}

// The window builtins start from the style the window was made with: a
// borderless game reads 0 and gets a border when it asks for one; a
// fullscreen start keeps the header's style for when it leaves fullscreen.
TEST_F(MainWindow, TheWindowBuiltinsStartFromTheHeadersBorder) {
  if (Code_Function_FindBuiltin("window_get_showborder") < 0) Graphics_RegisterBuiltins();
  auto call = [](const char* name, std::vector<RValue> args = {}) {
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result;
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Code_Function_FindBuiltin(name),
                 pointers.data());
    return result;
  };
  const struct {
    const char* what;
    uint32_t flags;
    double border;
  } cases[] = {{"windowed", 0, 1},
               {"borderless", kWindowBorderless, 0},
               {"fullscreen", kWindowFullscreen, 1},
               {"fullscreen borderless", kWindowFullscreen | kWindowBorderless, 0}};
  platform::Window* saved = g_Display.window;
  for (const auto& c : cases) {
    GR_Window_SetShowBorder(c.border == 0);  // the other style, as a game before might have left
    Game_Header().infoFlags = c.flags;
    Window_Create(320, 200);
    ASSERT_NE(Main_Window().window, nullptr) << c.what;
    g_Display.window = Main_Window().window.get();
    EXPECT_EQ(call("window_get_showborder").real, c.border) << c.what;
    if (c.flags == kWindowBorderless) {
      EXPECT_FALSE(Main_Window().window->IsBordered());
      call("window_set_showborder", {RValue(true)});
      // The offscreen driver keeps no border to change; a real one shows it.
      if (std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0) {
        EXPECT_TRUE(Main_Window().window->IsBordered()) << "the border the game asked for is shown";
      }
      EXPECT_EQ(call("window_get_showborder").real, 1);
    }
    g_Display.window = saved;
    Window_Destroy();
  }
  GR_Window_SetShowBorder(true);
  g_Display.displayResetCountdown = 0;
}

TEST_F(MainWindow, AWallpaperCoversItsMonitorWithoutBorder) {
  int screenWidth = 0, screenHeight = 0;
  ASSERT_TRUE(platform::Display_PrimarySize(&screenWidth, &screenHeight));
  Runner_Options().wallpaper = true;
  Runner_Options().monitorMode = 2;
  Window_Create(320, 200);
  Runner_Options() = RunnerOptions{};
  ASSERT_NE(Main_Window().window, nullptr);
  EXPECT_FALSE(Main_Window().window->IsBordered());
  int width = 0, height = 0;
  Main_Window().window->GetClientSize(&width, &height);
  EXPECT_EQ(width, screenWidth);
  EXPECT_EQ(height, screenHeight);
  // Neither moves nor centres a wallpaper: the window back end has the mode
  // from the window's making.
  platform::Window* saved = g_Display.window;
  g_Display.window = Main_Window().window.get();
  int x = 0, y = 0;
  Main_Window().window->GetClientPosition(&x, &y);
  GR_Window_SetPosition(x + 40, y + 30);
  GR_Window_Center();
  int nx = -1, ny = -1;
  Main_Window().window->GetClientPosition(&nx, &ny);
  EXPECT_EQ(nx, x);
  EXPECT_EQ(ny, y);
  g_Display.window = saved;
  GR_Window_SetHostOptions(true, false);
}

}  // namespace
