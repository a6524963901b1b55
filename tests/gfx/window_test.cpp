// The window back end's mapping (letterbox, views, the topmost-view search)
// and the display changes the reset countdown applies.
#include <algorithm>
#include <string>
#include <vector>

#include "gfx/display_mode.h"
#include "gfx/window.h"
#include "gfx_fixture.h"

namespace {

struct Room {
  static inline int width = 0, height = 0;
  static inline uint32_t visible = 0;  // bit per room view
};

class WindowMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Display = DisplayState{};
    GR_Window_ResetViews();
    GR_Window_SetPortScale(1, 1);
    Room::width = 320, Room::height = 240, Room::visible = 0xFF;
    WindowBackEndHooks hooks;
    hooks.room_size = [](int* w, int* h) {
      *w = Room::width, *h = Room::height;
      return Room::width > 0;
    };
    hooks.view_visible = [](int index) { return (Room::visible >> index & 1) != 0; };
    GR_Window_SetHooks(hooks);
  }
  void TearDown() override {
    GR_Window_SetHooks({});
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
  // The letterbox moves window points before they reach the views.
  Window(1280, 720, 640, 480, true);
  GR_Window_RegisterView(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, -1, -1);
  int rx = 0, ry = 0;
  ASSERT_TRUE(GR_Window_ToViewCoords(0, 160 + 90, 360, &rx, &ry));
  EXPECT_EQ(rx, 60);   // 90 window pixels are 60 surface pixels at 960 / 640
  EXPECT_EQ(ry, 240);
}

TEST_F(WindowMapping, ViewsMapBothWaysWithAndWithoutAngle) {
  Window(320, 240, 320, 240, false);
  struct Case {
    float angle;
    int wx, wy, rx, ry;
  };
  // Port (0, 0, 320, 240) over the view (100, 50, 160, 120): half scale.
  const Case cases[] = {
      {0, 32, 24, 116, 62},
      {0, 0, 0, 100, 50},
      {90, 32, 24, 228, 46},
      {90, 160, 120, 180, 110},  // the centre stays put under any angle
      {180, 32, 24, 244, 158},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    GR_Window_RegisterView(0, 0, 0, 320, 240, 100, 50, 160, 120, c.angle, -1, -1);
    int rx = 0, ry = 0, px = 0, py = 0;
    ASSERT_TRUE(GR_Window_ToViewCoords(0, c.wx, c.wy, &rx, &ry));
    EXPECT_EQ(rx, c.rx);
    EXPECT_EQ(ry, c.ry);
    ASSERT_TRUE(GR_Window_FromViewCoords(0, rx, ry, &px, &py));
    EXPECT_EQ(px, c.wx);
    EXPECT_EQ(py, c.wy);
  }
  EXPECT_EQ(GR_Window_ActiveViewCount(), 1);
  int rx = -7, ry = -7;
  EXPECT_FALSE(GR_Window_ToViewCoords(32, 0, 0, &rx, &ry));
  GR_Window_UnregisterView(0);
  EXPECT_FALSE(GR_Window_ToViewCoords(0, 0, 0, &rx, &ry));
  EXPECT_EQ(rx, -7) << "nothing is written through an inactive view";
  EXPECT_EQ(GR_Window_ActiveViewCount(), 0);
  int px = 0, py = 0;
  EXPECT_FALSE(GR_Window_FromViewCoords(0, 5, 6, &px, &py));
  EXPECT_EQ(px, 5) << "the inputs stand when the view cannot map";
}

TEST_F(WindowMapping, CameraViewsMapThroughTheCameraMatrices) {
  Window(256, 256, 256, 256, false);
  WindowBackEndHooks hooks;
  hooks.newer_format = [] { return true; };
  hooks.room_size = [](int* w, int* h) { return *w = 128, *h = 128, true; };
  hooks.view_visible = [](int) { return true; };
  // Camera 4 shows the room rectangle (0, 0, 128, 128): clip space scaled by
  // 64 and moved by 64, and back. Camera 5 does not exist.
  hooks.camera_inverse_view_projection = [](int camera, float m[16]) {
    if (camera != 4) return false;
    const float inverse[16] = {64, 0, 0, 0, 0, 64, 0, 0, 0, 0, 1, 0, 64, 64, 0, 1};
    std::copy(inverse, inverse + 16, m);
    return true;
  };
  hooks.camera_view_projection = [](int camera, float m[16]) {
    if (camera != 4) return false;
    const float forward[16] = {1 / 64.0f, 0, 0, 0, 0, 1 / 64.0f, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    std::copy(forward, forward + 16, m);
    return true;
  };
  GR_Window_SetHooks(hooks);
  GR_Window_RegisterView(0, 0, 0, 256, 256, 500, 500, 128, 128, 0, -1, 4);
  int rx = 0, ry = 0, px = 0, py = 0;
  ASSERT_TRUE(GR_Window_ToViewCoords(0, 64, 192, &rx, &ry));
  EXPECT_EQ(rx, 32);
  EXPECT_EQ(ry, 96);
  ASSERT_TRUE(GR_Window_FromViewCoords(0, 32, 96, &px, &py));
  EXPECT_EQ(px, 64);
  EXPECT_EQ(py, 192);
  // Containment is tested on the port, not on the view rectangle.
  EXPECT_EQ(GR_Window_ViewAtPoint(64, 192), 0);
  // Without its camera the surface point is the answer.
  GR_Window_RegisterView(0, 16, 16, 128, 128, 500, 500, 128, 128, 0, -1, 5);
  ASSERT_TRUE(GR_Window_ToViewCoords(0, 64, 192, &rx, &ry));
  EXPECT_EQ(rx, 48);
  EXPECT_EQ(ry, 176);
}

TEST_F(WindowMapping, TopmostViewSearchAndItsFallback) {
  Window(320, 240, 320, 240, false);
  // View 0: the top-left quarter of the window onto (0, 0, 160, 120).
  GR_Window_RegisterView(0, 0, 0, 160, 120, 0, 0, 160, 120, 0, -1, -1);
  // View 1 over it: the centre onto (1000, 1000, 160, 120).
  GR_Window_RegisterView(1, 80, 60, 160, 120, 1000, 1000, 160, 120, 0, -1, -1);
  // Views that never qualify: one drawn to a surface, one not visible.
  GR_Window_RegisterView(2, 0, 0, 320, 240, 5000, 5000, 320, 240, 0, 3, -1);
  GR_Window_RegisterView(3, 0, 0, 320, 240, 6000, 6000, 320, 240, 0, -1, -1);
  Room::visible = 0x7;
  struct Case {
    int wx, wy, view, rx, ry;
  };
  const Case cases[] = {
      {100, 100, 1, 1020, 1040},  // both contain it: the higher index wins
      {10, 10, 0, 10, 10},        // only the lower one
      {300, 230, -1, 300, 230},   // none: view 0's mapping stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wx) + "," + std::to_string(c.wy));
    EXPECT_EQ(GR_Window_ViewAtPoint(c.wx, c.wy), c.view);
    int rx = 0, ry = 0;
    GR_Window_ToRoomCoords(c.wx, c.wy, &rx, &ry);
    EXPECT_EQ(rx, c.rx);
    EXPECT_EQ(ry, c.ry);
  }
  // Without a room: no view, and the plain scale.
  Room::width = 0;
  EXPECT_EQ(GR_Window_ViewAtPoint(100, 100), -1);
  int rx = 0, ry = 0;
  GR_Window_ToRoomCoords(100, 90, &rx, &ry);
  EXPECT_EQ(rx, 100);
  EXPECT_EQ(ry, 90);
  EXPECT_EQ(GR_Window_DeviceMouseRoomX(10), 0);
}

TEST_F(WindowMapping, MonitorFitMovesOnlyAWindowOutsideEveryMonitor) {
  const int monitors[2][4] = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    int window[4];
    int monitor, x, y;
  };
  const Case cases[] = {
      {{100, 100, 640, 480}, -1, 0, 0},      // inside the first
      {{1800, 100, 640, 480}, -1, 0, 0},     // across both
      {{-900, 50, 640, 480}, 0, 0, 50},      // left of the first
      {{3400, 900, 640, 480}, 1, 2560, 544}, // right of and below the second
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
  EXPECT_EQ(g_Display.display_reset_countdown, 0) << "the current size changes nothing";
  EXPECT_EQ(g_Display.pending_window_width, 200) << "but it is recorded";
  GR_Window_SetSize(0, 50);
  EXPECT_EQ(g_Display.pending_window_height, 100) << "non-positive sizes are ignored";
  GR_Window_SetSize(300, 150);
  EXPECT_EQ(g_Display.display_reset_countdown, 10);
  EXPECT_EQ(g_Display.pending_window_width, 300);
  g_Display.display_reset_countdown = 1;
  GR_Window_SetSize(310, 150);
  EXPECT_EQ(g_Display.display_reset_countdown, 1) << "a reset already due stays due";

  g_Display.display_reset_countdown = 0;
  GR_Window_SetFullscreen(true);
  EXPECT_EQ(g_Display.display_reset_countdown, 10);
  g_Display.display_reset_countdown = 4;
  GR_Window_SetFullscreen(true);
  EXPECT_EQ(g_Display.display_reset_countdown, 4) << "the same request twice starts it once";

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
  EXPECT_EQ(g_Display.display_reset_countdown, 1);
  EXPECT_FALSE(g_Display.vsync);
}

// The same code under SDL's offscreen driver: its window and single display.
class DisplayChange : public gfxtest::GfxTest {
 protected:
  // Frames until the countdown has run out; answers how many were presented.
  static int RunCountdown() {
    int presented = 0;
    for (int frame = 0; frame < 12; ++frame) presented += GR_Display_CountdownStep() ? 1 : 0;
    EXPECT_EQ(g_Display.display_reset_countdown, 0);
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
  EXPECT_EQ(g_Display.display_reset_countdown, 10);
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
