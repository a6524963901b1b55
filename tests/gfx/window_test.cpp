// The window back end's letterbox and surface pixels, its monitor fit and
// requests, and the display changes the reset countdown applies.
#include "gfx/display/window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/display/display_mode.h"
#include "gfx_fixture.h"

namespace {

class WindowMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Display = DisplayState{};
    GR_Window_ResetViews();
    GR_Window_SetPortScale(1, 1);
  }
  void TearDown() override {
    GR_Window_ResetViews();
    g_Display = DisplayState{};
  }
  static void Window(int w, int h, int aw, int ah, bool keepAspect) {
    g_Display.window_width = w, g_Display.window_height = h;
    g_Display.keep_aspect = keepAspect;
    GR_Window_SetApplicationSurface(aw, ah, true);
  }
};

TEST_F(WindowMapping, LetterboxOffsetsAndApplicationSurfaceRect) {
  struct Case {
    int ww, wh, aw, ah;
    bool keepAspect;
    float ox, oy, x1, y1, x2, y2;
  };
  const Case cases[] = {
      {1280, 720, 640, 480, true, 160, 0, 160, 0, 1120, 720},  // bars left and right
      {640, 800, 640, 480, true, 0, 160, 0, 160, 640, 640},    // bars above and below
      {1280, 720, 640, 480, false, 0, 0, 0, 0, 1280, 720},     // stretched
      {640, 480, 640, 480, true, 0, 0, 0, 0, 640, 480},        // same aspect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ww) + "x" + std::to_string(c.wh));
    Window(c.ww, c.wh, c.aw, c.ah, c.keepAspect);
    float ox, oy, r[4];
    GR_Window_LetterboxOffsets(&ox, &oy);
    EXPECT_EQ(ox, c.ox);
    EXPECT_EQ(oy, c.oy);
    GR_GetApplicationSurfaceRect(&r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(r[0], c.x1);
    EXPECT_EQ(r[1], c.y1);
    EXPECT_EQ(r[2], c.x2);
    EXPECT_EQ(r[3], c.y2);
  }
  // The letterbox moves window points before they reach the views, and the
  // port scale divides them.
  Window(1280, 720, 640, 480, true);
  float px = 0, py = 0;
  GR_Window_ToSurfacePixels(160 + 90, 360, &px, &py);
  EXPECT_EQ(px, 60);  // 90 window pixels are 60 surface pixels at 960 / 640
  EXPECT_EQ(py, 240);
  GR_Window_SetPortScale(2, 0.5f);
  GR_Window_ToSurfacePixels(160 + 90, 360, &px, &py);
  EXPECT_EQ(px, 30);
  EXPECT_EQ(py, 480);
}

TEST_F(WindowMapping, PickMonitorPrefersTheLargestOverlapThenTheNearest) {
  const int monitors[3][4] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {-1000, 2000, 800, 600}};
  struct Case {
    int window[4];
    bool nearest;
    int monitor;
  };
  const Case cases[] = {
      {{1800, 100, 640, 480}, false, 1},   // 120 pixels on the first, 520 on the second
      {{1500, 100, 640, 480}, false, 0},   // 420 on the first
      {{1920, 0, 640, 480}, false, 1},     // touching the first's edge is no overlap
      {{-900, 50, 640, 480}, false, -1},   // outside all of them
      {{-900, 50, 640, 480}, true, 0},     // the nearest, though the third lies left of it too
      {{-900, 2100, 100, 100}, false, 2},  // inside the third
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GR_Window_PickMonitor(c.window, monitors, 3, c.nearest), c.monitor)
        << c.window[0] << "," << c.window[1] << " nearest " << c.nearest;
  }
  EXPECT_EQ(GR_Window_PickMonitor(cases[0].window, monitors, 0, true), -1) << "no monitors";
}

TEST_F(WindowMapping, MonitorFitMovesOnlyAWindowOutsideEveryMonitor) {
  const int monitors[2][4] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    int window[4];
    int monitor, x, y;
  };
  const Case cases[] = {
      {{100, 100, 640, 480}, -1, 0, 0},       // inside the first
      {{1800, 100, 640, 480}, -1, 0, 0},      // across both
      {{-900, 50, 640, 480}, 0, 0, 50},       // left of the first
      {{3400, 900, 640, 480}, 1, 2560, 544},  // right of and below the second
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(GR_Window_NearestMonitor(c.window, monitors, 2, &x, &y), c.monitor);
    if (c.monitor >= 0) {
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
    }
  }
}

TEST_F(WindowMapping, RequestsStartTheCountdown) {
  g_Display.window_width = 200, g_Display.window_height = 100;
  GR_Window_SetSize(200, 100);
  EXPECT_EQ(g_Display.displayResetCountdown, 0) << "the current size changes nothing";
  EXPECT_EQ(g_Display.pending_window_width, 200) << "but it is recorded";
  GR_Window_SetSize(0, 50);
  EXPECT_EQ(g_Display.pending_window_height, 100) << "non-positive sizes are ignored";
  GR_Window_SetSize(300, 150);
  EXPECT_EQ(g_Display.displayResetCountdown, 10);
  EXPECT_EQ(g_Display.pending_window_width, 300);
  g_Display.displayResetCountdown = 1;
  GR_Window_SetSize(310, 150);
  EXPECT_EQ(g_Display.displayResetCountdown, 1) << "a reset already due stays due";

  g_Display.displayResetCountdown = 0;
  GR_Window_SetFullscreen(true);
  EXPECT_EQ(g_Display.displayResetCountdown, 10);
  g_Display.displayResetCountdown = 4;
  GR_Window_SetFullscreen(true);
  EXPECT_EQ(g_Display.displayResetCountdown, 4) << "the same request twice starts it once";

  GR_Window_SetCursor(-3);
  GR_Window_SetCursor(-20);
  EXPECT_EQ(GR_Window_GetCursor(), -20);
  EXPECT_EQ(GR_Window_GetMouseLocked(), false);
  GR_Window_SetMouseLocked(true);
  EXPECT_EQ(GR_Window_RecentreCountdown(), 10);
  GR_Window_SetMouseLocked(false);

  g_Display.anti_aliasing_mask = 2 | 4;
  struct Level {
    int asked, kept;
  };
  for (Level l : {Level{4, 4}, Level{8, 0}, Level{0, 0}, Level{6, 6}}) {
    GR_Display_RequestReset(l.asked, false);
    EXPECT_EQ(g_Display.anti_aliasing, l.kept) << l.asked;
  }
  EXPECT_EQ(g_Display.displayResetCountdown, 1);
  EXPECT_FALSE(g_Display.vsync);
}

// The same code under SDL's offscreen driver: its window and single display.
class DisplayChange : public gfxtest::GfxTest {
 protected:
  // Frames until the countdown has run out; answers how many were presented.
  static int RunCountdown() {
    int presented = 0;
    for (int frame = 0; frame < 12; ++frame) presented += GR_Display_CountdownStep() ? 1 : 0;
    EXPECT_EQ(g_Display.displayResetCountdown, 0);
    return presented;
  }
};

TEST_F(DisplayChange, FullscreenAndBackRestoresTheWindowedSize) {
  Start(64, 48);
  GR_Window_SetSize(80, 60);
  EXPECT_EQ(RunCountdown(), 11) << "only the frame of the reset is not presented";
  EXPECT_EQ(g_Display.window_width, 80);
  EXPECT_EQ(g_Display.window_height, 60);
  int cw, ch;
  GR_D3D_GetCanvasSize(&cw, &ch);
  EXPECT_EQ(cw, 80);

  GR_Window_SetFullscreen(true);
  // A windowed size asked for while fullscreen waits for windowed mode.
  RunCountdown();
  int mw, mh;
  GR_Display_GetMonitorSize(&mw, &mh);
  EXPECT_EQ(g_Display.window_width, mw);
  EXPECT_EQ(g_Display.window_height, mh);
  EXPECT_TRUE(g_Display.fullscreen_active);

  GR_Window_SetFullscreen(false);
  RunCountdown();
  EXPECT_EQ(g_Display.window_width, 80);
  EXPECT_EQ(g_Display.window_height, 60);
  EXPECT_FALSE(g_Display.fullscreen_active);
  EXPECT_EQ(g_Display.pending_window_width, -1);
  EXPECT_EQ(GR_Window_GetWidth(), 80) << "the client area took the size";
}

TEST_F(DisplayChange, CaptionColourAndBorder) {
  Start(64, 48);
  GR_Window_SetCaption("Ünïcode caption");
  EXPECT_STREQ(GR_Window_GetCaption(), "Ünïcode caption");
  GR_Window_SetCaption(nullptr);
  EXPECT_STREQ(GR_Window_GetCaption(), "");
  GR_Window_SetColour(0x12345678);
  EXPECT_EQ(GR_Window_GetColour(), 0x345678u);
  EXPECT_TRUE(GR_Window_GetShowBorder());
  GR_Window_SetShowBorder(false);
  EXPECT_FALSE(GR_Window_GetShowBorder());
  EXPECT_EQ(g_Display.displayResetCountdown, 10);
  RunCountdown();
  EXPECT_EQ(GR_Window_GetWidth(), 64) << "the client area keeps its size";
  GR_Window_SetShowBorder(true);
  RunCountdown();
}

TEST_F(DisplayChange, SizeAskedWhileFullscreenIsAppliedOnReturn) {
  Start(64, 48);
  GR_Window_SetFullscreen(true);
  RunCountdown();
  GR_Window_SetSize(72, 40);
  EXPECT_EQ(g_Display.pending_window_width, 72);
  GR_Window_SetFullscreen(false);
  RunCountdown();
  EXPECT_EQ(g_Display.window_width, 72);
  EXPECT_EQ(g_Display.window_height, 40);
}

TEST_F(DisplayChange, CanvasSizeIsClampedAndUnchangedSizesDoNothing) {
  Start(64, 48);
  GR_D3D_SetCanvasSize(32, 16);
  GR_D3D_SetViewPort(1, 1, 5, 5);
  GR_D3D_SetCanvasSize(32, 16);
  int x, y, w, h;
  GR_D3D_GetViewPort(&x, &y, &w, &h);
  EXPECT_EQ(w, 5) << "the same size leaves the viewport alone";
  GR_D3D_SetCanvasSize(1000, 1000);
  GR_D3D_GetViewPort(&x, &y, &w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
}

}  // namespace
