#include <cmath>
#include <cstring>

#include "core/memory/memory_manager.h"
#include "gfx_fixture.h"
#include "platform/clock.h"
#include "platform/gpu/device.h"

namespace gfxtest {
namespace {

using FrameTest = GfxTest;

TEST_F(FrameTest, StartUpReportsTheSoftwareDeviceAndViewsTheWindow) {
  LogCapture log;
  Start(kSize, kSize);
  EXPECT_TRUE(log.Has("DirectX11: Using warp device\n"));  // llvmpipe is a CPU rasteriser
  EXPECT_EQ(GR_D3D_GetMaxTextureSize(), 16384);
  ASSERT_NE(GR_D3D_ScreenTexture(), nullptr);
  EXPECT_EQ(GR_D3D_ScreenTexture()->width, kSize);
  ASSERT_NE(GR_D3D_WhiteTexture(), nullptr);
  ViewArea area = GR_D3D_GetViewArea();
  EXPECT_EQ(area.w, kSize);
  EXPECT_EQ(area.h, kSize);
}

TEST_F(FrameTest, CanvasIsClampedToTheWindow) {
  Start(kSize, kSize);
  GR_D3D_Finish();
  window_.reset();
  g_Display = DisplayState{};
  platform::WindowDesc desc;
  desc.width = desc.height = kSize;
  desc.visible = false;
  std::string error;
  window_ = platform::Window::Create(desc, &error);
  ASSERT_TRUE(GR_D3D_Init(window_.get(), 500, 20, 0));
  EXPECT_EQ(g_Display.canvas_width, kSize);
  EXPECT_EQ(g_Display.canvas_height, 20);
  EXPECT_EQ(GR_D3D_GetViewArea().w, kSize);
}

TEST_F(FrameTest, PresentShowsTheWindowAndCopiesTheFrameUpright) {
  Start();
  EXPECT_FALSE(window_->IsShown());
  ASSERT_TRUE(GR_D3D_Start_Frame());
  GR_D3D_Clear(Rgba(0, 0, 255), 1.0f, 0, 7);
  Rect(0, 0, kSize, kSize / 2, Rgba(255, 0, 0));  // the top half
  ASSERT_TRUE(GR_D3D_End_Frame(true));
  EXPECT_TRUE(window_->IsShown());
  std::vector<uint32_t> back = ReadBackBuffer();
  EXPECT_EQ(back[1 * kSize + 5], Rgba(255, 0, 0));
  EXPECT_EQ(back[(kSize - 2) * kSize + 5], Rgba(0, 0, 255));
  // The screen texture keeps the same orientation.
  EXPECT_EQ(ScreenPixel(5, 1), Rgba(255, 0, 0));
  EXPECT_EQ(ScreenPixel(5, kSize - 2), Rgba(0, 0, 255));

  // Reading the frame's target: render target 0 is the screen texture.
  GR_D3D_Start_Frame();
  Rect(0, 0, 4, 4, Rgba(1, 2, 3));
  int w = 2, h = 2, format = 0;
  uint8_t* block = GR_D3D_Screen_ReadPixels(3, 3, &w, &h, &format);  // flushes the queued rectangle
  ASSERT_NE(block, nullptr);
  uint32_t px[4];
  std::memcpy(px, block, sizeof(px));
  MemoryManager_Free(block);
  EXPECT_EQ(format, kSurfaceRGBA8);
  EXPECT_EQ(px[0], Rgba(1, 2, 3));
  EXPECT_EQ(px[3], Rgba(255, 0, 0));
  GR_D3D_End_Frame(false);
}

// The screen texture is always a texture of its own, whatever the window
// keeps (an off-screen window has alpha and depth, an X window may not), so
// the present's copy, and any shader the game leaves set for it, runs on
// every driver. The presented frame is read after that copy, once.
TEST_F(FrameTest, ThePresentCopiesTheScreenTextureAndKeepsThePresentedFrameOnce) {
  Start();
  for (int samples : {0, 4}) {
    SCOPED_TRACE(samples);
    g_Display.anti_aliasing = samples;
    GR_D3D_RecreateScreenTexture();
    ASSERT_NE(GR_D3D_ScreenTexture()->objects, nullptr);
    EXPECT_NE(GR_D3D_ScreenTexture()->objects->texture, GR_D3D_Device()->GetBackBuffer());
    std::vector<uint8_t> presented;
    int w = 0, h = 0;
    EXPECT_FALSE(GR_D3D_TakePresentedFrame(&presented, &w, &h));
    GR_D3D_ReadNextPresent();
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_D3D_Clear(Rgba(0, 0, 255), 1.0f, 0, 7);
    Rect(0, 0, kSize, kSize / 2, Rgba(255, 0, 0));
    ASSERT_TRUE(GR_D3D_End_Frame(true));
    ASSERT_TRUE(GR_D3D_TakePresentedFrame(&presented, &w, &h));
    ASSERT_EQ(w, kSize);
    ASSERT_EQ(h, kSize);
    ASSERT_EQ(presented.size(), static_cast<size_t>(kSize) * kSize * 4);
    std::vector<uint32_t> kept(presented.size() / 4);
    std::memcpy(kept.data(), presented.data(), presented.size());
    EXPECT_EQ(kept, ReadBackBuffer());
    EXPECT_EQ(kept[1 * kSize + 5], Rgba(255, 0, 0));
    EXPECT_EQ(kept[(kSize - 2) * kSize + 5], Rgba(0, 0, 255));
    EXPECT_FALSE(GR_D3D_TakePresentedFrame(&presented, &w, &h));
    // A present not asked for keeps nothing.
    ASSERT_TRUE(GR_D3D_Start_Frame());
    ASSERT_TRUE(GR_D3D_End_Frame(true));
    EXPECT_FALSE(GR_D3D_TakePresentedFrame(&presented, &w, &h));
  }
  g_Display.anti_aliasing = 0;
}

TEST_F(FrameTest, DeviceLossRemakesEverythingAndTexturesOnNextUse) {
  Start();
  const uint32_t green[4] = {Rgba(0, 255, 0), Rgba(0, 255, 0), Rgba(0, 255, 0), Rgba(0, 255, 0)};
  D3DTexture* texture = GR_D3D_CreateTextureFromPixels(green, sizeof(green), 2, 2, nullptr, kSurfaceRGBA8);
  GR_D3D_Start_Frame();
  TexturedRect(texture, 0, 0, kSize, kSize);
  GR_D3D_End_Frame(false);
  ASSERT_NE(texture->objects, nullptr);

  gpu::Device* lost = GR_D3D_Device();
  lost->SimulateDeviceLost();
  GR_D3D_Start_Frame();
  GR_D3D_End_Frame(true);  // the present answers "removed": everything is remade
  EXPECT_NE(GR_D3D_Device(), nullptr);
  EXPECT_FALSE(g_Display.device_lost);
  EXPECT_EQ(texture->objects, nullptr);

  GR_D3D_Start_Frame();
  GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
  TexturedRect(texture, 0, 0, kSize, kSize);
  GR_Batch_Flush();
  EXPECT_NE(texture->objects, nullptr);
  EXPECT_EQ(ScreenPixel(kSize / 2, kSize / 2), Rgba(0, 255, 0));
  GR_D3D_End_Frame(true);
  EXPECT_EQ(ReadBackBuffer()[kSize * kSize / 2 + 3], Rgba(0, 255, 0));
  GR_D3D_FreeTexture(texture);
}

TEST_F(FrameTest, DeviceRemovedIsReportedOnceUntilTheDeviceIsRemade) {
  backend_ = gpu::Backend::kNoop;
  Start();
  GR_D3D_Device()->SimulateDeviceLost();
  LogCapture log;
  GR_D3D_CHECK(gpu::Result::kDeviceRemoved, "GR_D3D_Device->CreateBuffer");
  GR_D3D_CHECK(gpu::Result::kDeviceRemoved, "again");
  EXPECT_EQ(
      log.Count("Win32 function failed: HRESULT: 0x887a0005\n\nCall: GR_D3D_Device->CreateBuffer at line "),
      1u);
  EXPECT_TRUE(log.Has("in file frame_test.cpp\nDevice lost - reason: 0x887a0005\n"));
  EXPECT_FALSE(log.Has("again"));
  EXPECT_TRUE(g_Display.device_lost);
  GR_D3D_RecreateDevice();
  EXPECT_FALSE(g_Display.device_lost);
}

TEST_F(FrameTest, FormatSupportWithAndWithoutADevice) {
  for (int f = 0; f <= 16; ++f) {
    bool listed = f == 6 || f == 9 || f == 10 || (f >= 12 && f <= 15);
    EXPECT_EQ(GR_D3D_FormatSupported(f), listed) << f;
  }
  Start();
  EXPECT_TRUE(GR_D3D_FormatSupported(kSurfaceRGBA8));
  EXPECT_FALSE(GR_D3D_FormatSupported(kSurfaceBC1));  // not a render target
  EXPECT_FALSE(GR_D3D_FormatSupported(7));
}

TEST_F(FrameTest, TenOverLongVblankWaitsAmongTheLastSixtyRevertToSleep) {
  g_Display.effective_refresh_rate = 50;  // a 20 ms period: over-long is above 22 ms
  g_Display.vsync_reverted_to_sleep = false;
  LogCapture log;
  const char* text = "Vsync wait times out of bounds - reverting to sleep based timing\n";
  auto record = [](int count, int64_t wait) {
    for (int i = 0; i < count; ++i) GR_D3D_RecordVblankWait(wait);
  };
  // Nine long waits, then enough short ones that they all leave the ring.
  record(9, 23000);
  record(59, 22000);
  EXPECT_EQ(g_Display.vblank_over_long, 0);
  // Nine more and 49 short ones: all still in the ring (it keeps 59), so
  // the tenth long wait reverts, once, and empties the ring.
  record(9, 30000);
  record(49, 1000);
  EXPECT_FALSE(g_Display.vsync_reverted_to_sleep);
  record(1, 30000);
  EXPECT_TRUE(g_Display.vsync_reverted_to_sleep);
  EXPECT_EQ(log.Count(text), 1u);
  EXPECT_EQ(g_Display.vblank_over_long, 0);
  EXPECT_EQ(g_Display.vblank_head, 0);
}

TEST_F(FrameTest, CountVsyncPacingFallsBackToSleepingWithBoundedDrift) {
  backend_ = gpu::Backend::kNoop;
  Start();
  g_Display.frame_sync_count = 1;
  g_Display.target_frame_rate = 60;
  LogCapture log;
  const int64_t period = static_cast<int64_t>(1000000.0f / g_Display.effective_refresh_rate);
  // Frames that run long and frames that run short.
  for (int64_t busy : {0, 40000, 0, 0, 30000, 0}) {
    platform::Clock_SleepMicroseconds(busy);
    GR_D3D_End_Frame(true);
    EXPECT_LE(std::llabs(g_Display.drift), period);
  }
  EXPECT_EQ(
      log.Count(
          "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n"),
      1u);
  EXPECT_TRUE(g_Display.vsync_reverted_to_sleep);
  // A display reset in progress presents nothing and does not wait.
  g_Display.display_reset_countdown = 1;
  EXPECT_FALSE(GR_D3D_WaitVsyncTiming());
}

}  // namespace
}  // namespace gfxtest
