// The window builtins driven through the graphics table: what each records,
// which calls do nothing, the cursor table and the mouse lock.
#include <string>

#include "builtin_call.h"
#include "gfx/display/display.h"
#include "gfx/display/display_mode.h"
#include "gfx/display/window.h"
#include "gfx_fixture.h"
#include "graphics_registry.h"

namespace {

using builtincall::Call;
using builtincall::Reals;
using platform::CursorShape;

double Real(const char* name, std::vector<double> args = {}) {
  return Call(name, Reals(args)).real;
}

class WindowBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGraphicsBuiltinsOnce();
    g_Display = DisplayState{};
    g_Display.window_width = 200, g_Display.window_height = 100;
  }
  void TearDown() override {
    GR_Window_SetMouseLocked(false);
    Call("window_set_cursor", Reals({0}));
    GR_Window_SetShowBorder(true);
    g_Display = DisplayState{};
  }
};

TEST_F(WindowBuiltins, SizeRequestsAndTheirCountdown) {
  Call("window_set_size", Reals({0, 600}));
  Call("window_set_size", Reals({800, -1}));
  EXPECT_EQ(g_Display.pending_window_width, -1) << "sizes of 0 or less are ignored";
  EXPECT_EQ(g_Display.displayResetCountdown, 0);

  struct Case {
    int before, after;
  };
  // A reset due next frame or further off than 10 frames keeps its time.
  for (Case c : {Case{0, 10}, Case{1, 1}, Case{5, 10}, Case{10, 10}, Case{11, 11}, Case{30, 30}}) {
    g_Display.displayResetCountdown = c.before;
    Call("window_set_size", Reals({300, 150.0 + c.before}));
    EXPECT_EQ(g_Display.displayResetCountdown, c.after) << c.before;
  }
  EXPECT_EQ(g_Display.pending_window_width, 300);
}

TEST_F(WindowBuiltins, FlagsCaptionColourAndNoEffectBuiltins) {
  Call("window_set_visible", Reals({0}));
  EXPECT_EQ(Real("window_get_visible"), 1);
  for (const char* name : {"window_get_showicons", "window_get_stayontop", "window_get_sizeable"})
    EXPECT_EQ(Real(name), 0) << name;

  Call("window_set_caption", {RValue("Title ü")});
  EXPECT_STREQ(Call("window_get_caption", {}).Text(), "Title ü");
  Call("window_set_colour", Reals({0x12345678}));
  EXPECT_EQ(Real("window_get_color"), 0x345678);

  Call("window_set_fullscreen", Reals({1}));
  EXPECT_EQ(Real("window_get_fullscreen"), 1);
  EXPECT_TRUE(g_Display.fullscreen_requested);
  EXPECT_EQ(g_Display.saved_window_width, 200) << "the windowed size is remembered";
  g_Display.displayResetCountdown = 0;
  Call("window_set_showborder", Reals({0}));
  EXPECT_EQ(Real("window_get_showborder"), 0);
  EXPECT_EQ(g_Display.displayResetCountdown, 0) << "in fullscreen only the style is recorded";
  Call("window_set_fullscreen", Reals({0}));

  Call("window_set_min_width", Reals({120}));
  Call("window_set_max_height", Reals({400}));
  int minW, minH, maxW, maxH;
  GR_Window_GetSizeLimits(&minW, &minH, &maxW, &maxH);
  EXPECT_EQ(minW, 120);
  EXPECT_EQ(maxH, 400);
  Call("window_set_min_width", Reals({0}));
  Call("window_set_max_height", Reals({0}));
}

TEST_F(WindowBuiltins, CursorConstantsAndTheLock) {
  Call("window_set_cursor", Reals({-3}));
  EXPECT_EQ(GR_Window_GetCursorShape(), CursorShape::Cross);
  Call("window_set_cursor", Reals({-20}));
  EXPECT_EQ(Real("window_get_cursor"), -20);
  EXPECT_EQ(GR_Window_GetCursorShape(), CursorShape::Cross) << "an unknown constant is only stored";
  Call("window_set_cursor", Reals({-5}));
  EXPECT_EQ(GR_Window_GetCursorShape(), CursorShape::None) << "-5 hides like -1";

  // The lock (window_mouse_set_locked is the rooms' builtin, which tells the
  // input too) hides the cursor while it holds.
  GR_Window_SetMouseLocked(true);
  EXPECT_TRUE(Call("window_mouse_get_locked", {}).Kind() == VALUE_BOOL);
  EXPECT_TRUE(Call("window_mouse_get_locked", {}).real != 0);
  EXPECT_EQ(GR_Window_RecentreCountdown(), 10);
  Call("window_set_cursor", Reals({-3}));
  EXPECT_EQ(Real("window_get_cursor"), -3);
  EXPECT_EQ(GR_Window_GetCursorShape(), CursorShape::None) << "hidden while locked";
  GR_Window_SetMouseLocked(false);
  EXPECT_EQ(GR_Window_GetCursorShape(), CursorShape::Cross) << "unlocking shows the stored constant";
}

// Under the offscreen driver: the real window, its handle and its position.
class WindowBuiltinsOnScreen : public gfxtest::GfxTest {};

TEST_F(WindowBuiltinsOnScreen, PositionAndHandles) {
  RegisterGraphicsBuiltinsOnce();
  Start(64, 48);
  EXPECT_EQ(Real("window_get_width"), 64);
  const double x = Real("window_get_x"), y = Real("window_get_y");
  GR_Window_SetFullscreen(true);
  Call("window_set_position", Reals({x + 13, y + 7}));
  Call("window_center", {});
  EXPECT_EQ(Real("window_get_x"), x) << "nothing moves in fullscreen";
  EXPECT_EQ(Real("window_get_y"), y);
  GR_Window_SetFullscreen(false);
}

}  // namespace
