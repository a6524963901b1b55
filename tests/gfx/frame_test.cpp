#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "core/memory/memory_manager.h"
#include "gfx_fixture.h"
#include "platform/clock.h"
#include "platform/gpu/device.h"

namespace gfxtest {
namespace {

// The frame the last present showed, a pixel a word.
std::vector<uint32_t> TakePresentedPixels() {
  std::vector<uint8_t> bytes;
  int w = 0, h = 0;
  EXPECT_TRUE(GR_D3D_TakePresentedFrame(&bytes, &w, &h));
  std::vector<uint32_t> frame(bytes.size() / 4);
  std::memcpy(frame.data(), bytes.data(), bytes.size());
  return frame;
}

// What a list of frames presented and left on the screen, each drawn by
// `draw(i)` and ended with fog on at the present where `fogged[i]`, and
// whether the screen was the window for it. With `forceTexture` every frame
// stays on the screen's own texture; else the screen is the window whenever
// the last present allows.
struct PresentedFrames {
  std::vector<std::vector<uint32_t>> presented, screen;
  std::vector<bool> inWindow;
};

class FrameTest : public GfxTest {
 protected:
  PresentedFrames RunFrames(const std::vector<bool>& fogged, bool forceTexture,
                            const std::function<void(size_t)>& draw);
};

PresentedFrames FrameTest::RunFrames(const std::vector<bool>& fogged, bool forceTexture,
                                     const std::function<void(size_t)>& draw) {
  PresentedFrames out;
  GR_D3D_RecreateScreenTexture();
  GR_D3D_NotePresentCopy(false);
  for (size_t i = 0; i < fogged.size(); ++i) {
    if (forceTexture) GR_D3D_NotePresentCopy(false);
    GR_D3D_ReadNextPresent();
    EXPECT_TRUE(GR_D3D_Start_Frame());
    out.inWindow.push_back(GR_D3D_ScreenIsWindow());
    draw(i);
    g_RenderStateManager.SetRenderState(kRS_FogEnable, fogged[i] ? 1 : 0);
    EXPECT_TRUE(GR_D3D_End_Frame(true));
    g_RenderStateManager.SetRenderState(kRS_FogEnable, 0);
    out.presented.push_back(TakePresentedPixels());
    out.screen.push_back(Read(GR_D3D_ScreenTexture()));
  }
  return out;
}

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

// The frames of both paths, frame by frame: the same presented pixels and
// the same screen after each.
void ExpectSameFrames(const PresentedFrames& direct, const PresentedFrames& through) {
  ASSERT_EQ(direct.presented.size(), through.presented.size());
  for (size_t i = 0; i < direct.presented.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(direct.presented[i], through.presented[i]);
    EXPECT_EQ(direct.screen[i], through.screen[i]);
  }
}

// Where the window keeps all the screen does (an off-screen window: alpha,
// depth, one buffer), a frame after a plain present is drawn straight into
// the window and the present copies nothing; a present that needs its copy
// after all (fog at the present here; a user shader likewise) copies from
// what the window holds. The same frames, each forced onto the screen's own
// texture, present the same pixels, and the screen reads the same between
// frames. The frames never clear, so what one leaves is under the next,
// across every change of path; the rectangles sit off the pixel grid and
// blend, where the two paths' rasterising could part.
TEST_F(FrameTest, FramesDrawnIntoTheWindowPresentAsThroughTheScreenTexture) {
  Start();
  PresentUntilTheWindowIsKnown();
  if (!GR_D3D_Device()->GetBackBufferDepth().valid()) GTEST_SKIP() << "the window does not hold the screen";
  const uint32_t texels[4] = {Rgba(250, 10, 20), Rgba(10, 240, 30, 128), Rgba(5, 6, 250, 60),
                              Rgba(200, 200, 9)};
  D3DTexture* texture = GR_D3D_CreateTextureFromPixels(texels, sizeof(texels), 2, 2, nullptr, kSurfaceRGBA8);
  ASSERT_NE(texture, nullptr);
  const std::vector<bool> fogged = {false, false, false, true, true, false, false, false};
  auto draw = [&](size_t i) {
    const float f = static_cast<float>(i);
    if (i == 0) GR_D3D_Clear(Rgba(30, 40, 50), 1.0f, 0, 7);
    Rect(2.5f + f, 3.25f, 12.75f + f, 9.5f + f, Rgba(static_cast<uint8_t>(20 * i), 200, 90, 160));
    TexturedRect(texture, 7.3f, 11.6f + f, 27.1f - f, 30.4f);
  };
  const PresentedFrames through = RunFrames(fogged, true, draw);
  const PresentedFrames direct = RunFrames(fogged, false, draw);
  EXPECT_EQ(through.inWindow, std::vector<bool>(fogged.size(), false));
  // The first frame follows no present; the one after a fogged present
  // stays on the texture.
  EXPECT_EQ(direct.inWindow, (std::vector<bool>{false, true, true, true, false, false, true, true}));
  ExpectSameFrames(direct, through);
  // The scene is not one colour: the comparison can see a difference.
  EXPECT_NE(through.presented.back()[5 * kSize + 5], through.presented.back()[20 * kSize + 15]);
  GR_D3D_FreeTexture(texture);
}

// The screen's depth goes with it from one path to the other: frames that
// never clear, each drawing with the depth test against what the frames
// before it left, present the same pixels drawn into the window as on the
// screen's own texture, across the changes of path (fog at some presents).
TEST_F(FrameTest, DepthLeftByEarlierFramesHoldsAcrossAChangeOfPresentPath) {
  Start();
  PresentUntilTheWindowIsKnown();
  if (!GR_D3D_Device()->GetBackBufferDepth().valid()) GTEST_SKIP() << "the window does not hold the screen";
  const std::vector<bool> fogged = {false, false, false, true, true, false, false, true, false};
  const float depths[] = {0, 60, -40, 90, -80, 30, -60, 20, 70};
  auto draw = [&](size_t i) {
    if (i == 0) GR_D3D_Clear(Rgba(30, 40, 50), 1.0f, 0, 7);
    g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 1);
    g_RenderStateManager.SetRenderState(kRS_ZWriteEnable, 1);
    g_RenderStateManager.SetRenderState(kRS_ZFunc, 4);  // less or equal
    const float f = static_cast<float>(i);
    const float x0 = 2 + 2 * f, y0 = 4, x1 = 20 + 2 * f, y1 = 28;
    auto* v =
        reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleList, nullptr, kVertexColour, 6));
    const float xs[6] = {x0, x1, x0, x1, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
    const uint32_t colour = Rgba(static_cast<uint8_t>(25 * i), 180, 60);
    for (int k = 0; k < 6; ++k) v[k] = {xs[k], ys[k], depths[i], colour};
    GR_Batch_Flush();
    g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 0);
    g_RenderStateManager.SetRenderState(kRS_ZWriteEnable, 0);
  };
  const PresentedFrames through = RunFrames(fogged, true, draw);
  const PresentedFrames direct = RunFrames(fogged, false, draw);
  // Both ways across: into the window after frame 0, back after each fog.
  EXPECT_EQ(direct.inWindow, (std::vector<bool>{false, true, true, true, false, false, true, true, false}));
  ExpectSameFrames(direct, through);
  // Some rectangle lost to the depth of an earlier frame's: the test sees depth.
  const std::vector<uint32_t>& last = through.presented.back();
  EXPECT_NE(last[16 * kSize + 20], Rgba(200, 180, 60));
  g_RenderStateManager.SetRenderState(kRS_ZFunc, 8);
}

// A texture holding only the colour of its last clear, copied over the
// whole target with nothing to change its texels, is drawn as a clear of the
// target: the same pixels as the copy. Anything that could make them differ
// is drawn as the copy.
TEST_F(FrameTest, ACopyOfATextureHoldingOnlyItsClearIsDrawnAsAClear) {
  Start();
  D3DTexture* source = GR_D3D_NewTexture(kSize, kSize, 1, kNewRenderTarget, kSurfaceRGBA8);
  D3DTexture* copied = GR_D3D_NewTexture(kSize, kSize, 1, kNewRenderTarget, kSurfaceRGBA8);
  ASSERT_TRUE(GR_D3D_Start_Frame());
  const uint32_t colour = Rgba(10, 200, 30, 128);
  auto clearSource = [&] {
    GR_D3D_SetRenderTarget(0, source);
    GR_D3D_Clear(colour, 1.0f, 0, 1);
    GR_D3D_SetRenderTarget(0, GR_D3D_ScreenTexture());
  };
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
  // The copy as drawn, for the pixels to match.
  clearSource();
  GR_D3D_SetRenderTarget(0, copied);
  GR_D3D_Clear(Rgba(1, 2, 3), 1.0f, 0, 1);
  TexturedRect(source, 0, 0, kSize, kSize);
  GR_Batch_Flush();
  GR_D3D_SetRenderTarget(0, GR_D3D_ScreenTexture());
  const std::vector<uint32_t> expected = Read(copied);
  EXPECT_EQ(expected, std::vector<uint32_t>(expected.size(), colour));
  GR_D3D_Clear(Rgba(1, 2, 3), 1.0f, 0, 1);
  clearSource();
  EXPECT_TRUE(GR_D3D_DrawAsClear(source, 0, 0, kSize, kSize));
  EXPECT_EQ(Read(GR_D3D_ScreenTexture()), expected);

  struct Case {
    const char* name;
    std::function<void()> change, undo;
    float w;
  };
  const Case cases[] = {
      {"drawn into",
       [&] {
         GR_D3D_SetRenderTarget(0, source);
         Rect(3, 3, 4, 4, colour);
         GR_Batch_Flush();
         GR_D3D_SetRenderTarget(0, GR_D3D_ScreenTexture());
       },
       [] {}, kSize},
      {"written",
       [&] {
         const uint32_t texel = colour;
         GR_D3D_Device()->UpdateTexture(source->objects->texture, 0, {0, 0, 1, 1}, &texel, 4);
       },
       [] {}, kSize},
      {"part of the target", [] {}, [] {}, kSize / 2.0f},
      {"blending", [] { g_RenderStateManager.SetRenderState(kRS_BlendEnable, 1); },
       [] { g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0); }, kSize},
      {"fog", [] { g_RenderStateManager.SetRenderState(kRS_FogEnable, 1); },
       [] { g_RenderStateManager.SetRenderState(kRS_FogEnable, 0); }, kSize},
      {"a channel masked", [] { g_RenderStateManager.SetRenderState(kRS_ColorWriteEnable, 7); },
       [] { g_RenderStateManager.SetRenderState(kRS_ColorWriteEnable, 15); }, kSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearSource();
    c.change();
    EXPECT_FALSE(GR_D3D_DrawAsClear(source, 0, 0, c.w, kSize));
    c.undo();
  }
  GR_D3D_End_Frame(false);
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 1);
  GR_D3D_FreeTexture(source);
  GR_D3D_FreeTexture(copied);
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
  g_Display.vsyncRevertedToSleep = false;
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
  EXPECT_FALSE(g_Display.vsyncRevertedToSleep);
  record(1, 30000);
  EXPECT_TRUE(g_Display.vsyncRevertedToSleep);
  EXPECT_EQ(log.Count(text), 1u);
  EXPECT_EQ(g_Display.vblank_over_long, 0);
  EXPECT_EQ(g_Display.vblank_head, 0);
}

TEST_F(FrameTest, CountVsyncPacingFallsBackToSleepingWithBoundedDrift) {
  backend_ = gpu::Backend::kNoop;
  Start();
  g_Display.frameSyncCount = 1;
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
  EXPECT_TRUE(g_Display.vsyncRevertedToSleep);
  // A display reset in progress presents nothing and does not wait.
  g_Display.displayResetCountdown = 1;
  EXPECT_FALSE(GR_D3D_WaitVsyncTiming());
}

}  // namespace
}  // namespace gfxtest
