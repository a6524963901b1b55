// The window's points in the room: views mapped by their rectangle and
// angle or through their camera's matrices, the topmost-view search and its
// fallback, over a running room and real cameras.
#include "world/rooms/view_mapping.h"

#include <algorithm>
#include <string>

#include "core/code/builtin_table.h"
#include "draw/graphics/graphics_builtins.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "gfx/pipeline/matrix.h"
#include "input/io_state.h"
#include "room_env.h"
#include "tests/draw/builtin_call.h"
#include "texture_test_fixture.h"
#include "world/variables/global_variables.h"

namespace {

class ViewMapping : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    g_Display = DisplayState{};
    GR_Window_ResetViews();
    GR_Window_SetPortScale(1, 1);
    savedMajor_ = Runner_Globals().majorVersion;
    Runner_Globals().majorVersion = 1;  // views by rectangle, unless a test says otherwise
    room_.Construct();
    room_.settings.width = 320;
    room_.settings.height = 240;
    for (RoomView& v : room_.display.views) v.visible = true;
    Room_SetCurrent(&room_);
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    room_.Destroy();
    Runner_Globals().majorVersion = savedMajor_;
    GR_Window_ResetViews();
    g_Display = DisplayState{};
    RoomTest::TearDown();
  }
  static void Window(int w, int h, int aw, int ah, bool keepAspect) {
    g_Display.window_width = w, g_Display.window_height = h;
    g_Display.keep_aspect = keepAspect;
    GR_Window_SetApplicationSurface(aw, ah, true);
  }

  CRoom room_;
  int32_t savedMajor_ = 2;
};

TEST_F(ViewMapping, ViewsMapBothWaysWithAndWithoutAngle) {
  Window(320, 240, 320, 240, false);
  struct Case {
    float angle;
    int wx, wy, rx, ry;
  };
  // Port (0, 0, 320, 240) over the view (100, 50, 160, 120): half scale.
  const Case cases[] = {
      {0, 32, 24, 116, 62},    {0, 0, 0, 100, 50},
      {90, 32, 24, 228, 46},   {90, 160, 120, 180, 110},  // the centre stays put under any angle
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

TEST_F(ViewMapping, CameraViewsMapThroughTheCameraMatrices) {
  Window(256, 256, 256, 256, false);
  Runner_Globals().majorVersion = 2;
  room_.settings.width = room_.settings.height = 128;
  // The camera shows the room rectangle (0, 0, 128, 128): clip space scaled
  // by 64 and moved by 64, and back. The id after it names no camera.
  CCamera* camera = Camera_Manager().CreateCamera();
  const float forward[16] = {1 / 64.0f, 0, 0, 0, 0, 1 / 64.0f, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
  Matrix44 projection;
  std::copy(forward, forward + 16, projection.data());
  camera->SetViewMat(Matrix44::Identity());
  camera->SetProjMat(projection);
  const int id = camera->GetID();
  GR_Window_RegisterView(0, 0, 0, 256, 256, 500, 500, 128, 128, 0, -1, id);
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
  GR_Window_RegisterView(0, 16, 16, 128, 128, 500, 500, 128, 128, 0, -1, id + 1);
  ASSERT_TRUE(GR_Window_ToViewCoords(0, 64, 192, &rx, &ry));
  EXPECT_EQ(rx, 48);
  EXPECT_EQ(ry, 176);
}

TEST_F(ViewMapping, TopmostViewSearchAndItsFallback) {
  Window(320, 240, 320, 240, false);
  // View 0: the top-left quarter of the window onto (0, 0, 160, 120).
  GR_Window_RegisterView(0, 0, 0, 160, 120, 0, 0, 160, 120, 0, -1, -1);
  // View 1 over it: the centre onto (1000, 1000, 160, 120).
  GR_Window_RegisterView(1, 80, 60, 160, 120, 1000, 1000, 160, 120, 0, -1, -1);
  // Views that never qualify: one drawn to a surface, one not visible.
  GR_Window_RegisterView(2, 0, 0, 320, 240, 5000, 5000, 320, 240, 0, 3, -1);
  GR_Window_RegisterView(3, 0, 0, 320, 240, 6000, 6000, 320, 240, 0, -1, -1);
  for (int v = 0; v < kRoomViewCount; ++v) room_.display.views[v].visible = v < 3;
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
  Room_SetCurrent(nullptr);
  EXPECT_EQ(GR_Window_ViewAtPoint(100, 100), -1);
  int rx = 0, ry = 0;
  GR_Window_ToRoomCoords(100, 90, &rx, &ry);
  EXPECT_EQ(rx, 100);
  EXPECT_EQ(ry, 90);
  EXPECT_EQ(GR_Window_DeviceMouseRoomX(10), 0);
}

// The window-mouse builtins read the input's mouse; the lock is the
// window's and the input's, whose deltas then pause for a while.
TEST_F(ViewMapping, MouseBuiltinsReadTheInputAndTheLockTellsBoth) {
  ViewMapping_RegisterBuiltins();
  using builtincall::Call;
  using builtincall::Reals;
  IO_State().mouseDeltaX = 7;
  IO_State().mouseDeltaY = -3;
  EXPECT_EQ(Call("window_mouse_get_delta_x", {}).real, 7);
  EXPECT_EQ(Call("window_mouse_get_delta_y", {}).real, -3);
  IO_State().lockWarmupFrames = 0;
  Call("window_mouse_set_locked", Reals({1}));
  EXPECT_TRUE(GR_Window_GetMouseLocked());
  EXPECT_TRUE(IO_State().mouseLocked);
  const int32_t warmup = IO_State().lockWarmupFrames;
  EXPECT_GT(warmup, 0);
  IO_State().lockWarmupFrames = 0;
  Call("window_mouse_set_locked", Reals({1}));
  EXPECT_EQ(IO_State().lockWarmupFrames, 0) << "locking twice restarts the skip once";
  EXPECT_EQ(GR_Window_RecentreCountdown(), 10);
  Call("window_mouse_set_locked", Reals({0}));
  EXPECT_FALSE(GR_Window_GetMouseLocked());
  EXPECT_FALSE(IO_State().mouseLocked);
  EXPECT_EQ(IO_State().lockWarmupFrames, warmup);
  IO_State().mouseDeltaX = IO_State().mouseDeltaY = 0;
  IO_State().lockWarmupFrames = 0;
}

// The mouse devices in room coordinates take their places in the input's
// families and read their device argument as the input's builtins do.
TEST_F(ViewMapping, DeviceMouseBuiltinsMapThroughTheViews) {
  ViewMapping_RegisterDeviceMouseBuiltins();
  using builtincall::Call;
  using builtincall::Reals;
  IO_State().deviceX[1] = 100;
  IO_State().deviceY[1] = 90;
  for (const char* name : {"device_mouse_x", "Kestrel_MouseX"})
    EXPECT_EQ(Call(name, Reals({1})).real, GR_Window_DeviceMouseRoomX(1)) << name;
  for (const char* name : {"device_mouse_y", "Kestrel_MouseY"})
    EXPECT_EQ(Call(name, Reals({1})).real, GR_Window_DeviceMouseRoomY(1)) << name;
  EXPECT_NE(builtincall::ErrorOf("device_mouse_x", {RValue("x")}).find("KKGI32"), std::string::npos);
  IO_State().deviceX[1] = IO_State().deviceY[1] = 0;
}

// draw_getpixel reads render target 0 back through the view being drawn
// (without one, at the target's own pixels).
class PixelReadBack : public gfxtest::TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    if (Code_Function_FindBuiltin("display_get_width") < 0) Graphics_RegisterBuiltins();
    ViewMapping_RegisterBuiltins();
  }
  ErrorEnv errors_;
};

TEST_F(PixelReadBack, GetPixelReadsTheTargetBack) {
  using builtincall::Call;
  using builtincall::Reals;
  Call("draw_clear_alpha", Reals({0x0000FF, 0.5}));
  Call("draw_set_colour", Reals({0x00FF00}));
  Call("draw_rectangle", Reals({4, 4, 11, 11, 0}));
  EXPECT_EQ(Call("draw_getpixel", Reals({8, 8})).real, 0x00FF00);
  EXPECT_EQ(Call("draw_getpixel", Reals({20.4, 20.4})).real, 0x0000FF);
  EXPECT_EQ(Call("draw_getpixel_ext", Reals({8, 8})).real, double(gfxtest::kGreen)) << "with its alpha";
  const uint32_t halfRed = static_cast<uint32_t>(Call("draw_getpixel_ext", Reals({20, 20})).real);
  EXPECT_EQ(halfRed & 0xFFFFFF, 0x0000FFu);
  EXPECT_NEAR(halfRed >> 24, 128, 1) << "the cleared alpha";
  // Arguments of the wrong kind raise the argument readers' texts.
  const RValue list = builtincall::Array({1, 2}), one(1.0);
  EXPECT_EQ(builtincall::ErrorOf("draw_getpixel", {list, one}),
            "draw_getpixel argument 1 incorrect type (array) expecting a Number (KKGF)");
  EXPECT_EQ(builtincall::ErrorOf("draw_getpixel_ext", {one, list}),
            "draw_getpixel_ext argument 2 incorrect type (array) expecting a Number (KKGF)");
}

}  // namespace
