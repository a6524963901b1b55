// The device: capabilities, multisampling, checked handles, device loss and
// re-creation, and the swap chain of the window.
#include <SDL.h>

#include <cstring>
#include <functional>

#include "gpu_fixture.h"
#include "shown_pixels.h"

namespace gputest {
namespace {

using DeviceTest = GlFixture;

TEST_F(DeviceTest, ReportsCapabilitiesAndAdapter) {
  EXPECT_EQ(device_->backend(), gpu::Backend::kOpenGL);
  EXPECT_EQ(device_->caps().feature_level, gpu::FeatureLevel::k11_0);
  EXPECT_EQ(device_->caps().max_texture_size, 16384);
  EXPECT_GT(std::strlen(device_->adapter().description), 0u);
  EXPECT_GT(std::strlen(device_->adapter().version), 0u);
  EXPECT_EQ(device_->GetDeviceRemovedReason(), gpu::Result::kOk);
}

TEST_F(DeviceTest, MultisampleQualityFollowsTheDriver) {
  EXPECT_EQ(device_->CheckMultisampleQualityLevels(gpu::Format::kRGBA8, 1), 1u);
  EXPECT_EQ(device_->CheckMultisampleQualityLevels(gpu::Format::kRGBA8, 3), 0u);
  EXPECT_EQ(device_->CheckMultisampleQualityLevels(gpu::Format::kDXT1, 4), 0u);
  if (std::strstr(device_->adapter().description, "llvmpipe")) {
    EXPECT_TRUE(device_->adapter().software);
    // llvmpipe offers 4 samples and no other count.
    for (int n : {2, 8, 16})
      EXPECT_EQ(device_->CheckMultisampleQualityLevels(gpu::Format::kRGBA8, n), 0u) << n;
    EXPECT_EQ(device_->CheckMultisampleQualityLevels(gpu::Format::kRGBA8, 4), 1u);
    EXPECT_EQ(device_->CheckMultisampleQualityLevels(gpu::Format::kD24S8, 4), 1u);
  }
}

TEST_F(DeviceTest, FourSamplesResolveToBlendedEdges) {
  if (!device_->CheckMultisampleQualityLevels(gpu::Format::kRGBA8, 4)) GTEST_SKIP() << "no 4x multisampling";
  gpu::TextureDesc desc;
  desc.width = desc.height = kSize;
  desc.sample_count = 4;
  desc.bind = gpu::kBindRenderTarget;
  gpu::TextureHandle twin;
  gpu::RenderTargetViewHandle twin_view;
  ASSERT_EQ(device_->CreateTexture(desc, &twin), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(twin, 0, &twin_view), gpu::Result::kOk);
  // Its depth buffer is multisampled alike.
  desc.format = gpu::Format::kD24S8;
  desc.bind = gpu::kBindDepthStencil;
  gpu::TextureHandle depth;
  gpu::DepthStencilViewHandle depth_view;
  ASSERT_EQ(device_->CreateTexture(desc, &depth), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateDepthStencilView(depth, &depth_view), gpu::Result::kOk);
  device_->ClearDepthStencil(depth_view, gpu::kClearDepth | gpu::kClearStencil, 1.0f, 0);
  const float black[4] = {0, 0, 0, 1};
  device_->ClearRenderTarget(twin_view, black);
  device_->SetRenderTargets(1, &twin_view, depth_view);
  device_->SetViewport({0, 0, kSize, kSize, 0, 1});
  const uint32_t white = Rgba(255, 255, 255);
  DrawColored({{-1, 1, 0, white}, {1, 1, 0, white}, {-1, -1, 0, white}});  // diagonal edge
  ASSERT_EQ(device_->ResolveTexture(target_, twin), gpu::Result::kOk);

  EXPECT_EQ(Pixel(2, 2), white);
  EXPECT_EQ(Pixel(kSize - 3, kSize - 3), Rgba(0, 0, 0));
  int partial = 0;  // pixels on the edge, covered by some samples only
  for (uint32_t p : ReadAll(target_, kSize, kSize))
    if ((p & 0xFF) > 0 && (p & 0xFF) < 255) ++partial;
  EXPECT_GT(partial, 0);
  // A multisampled texture is not read directly; resolving into one is refused.
  uint32_t pixel;
  EXPECT_EQ(device_->ReadTexture(twin, 0, {0, 0, 1, 1}, &pixel, 4), gpu::Result::kInvalidArg);
  EXPECT_EQ(device_->ResolveTexture(twin, target_), gpu::Result::kInvalidArg);
}

TEST_F(DeviceTest, StaleHandlesAreRefused) {
  gpu::TextureDesc desc;
  desc.width = desc.height = 4;
  gpu::TextureHandle first, second;
  ASSERT_EQ(device_->CreateTexture(desc, &first), gpu::Result::kOk);
  device_->DestroyTexture(first);
  ASSERT_EQ(device_->CreateTexture(desc, &second), gpu::Result::kOk);  // may reuse the slot
  EXPECT_NE(first, second);
  const uint32_t texels[16] = {};
  EXPECT_EQ(device_->UpdateTexture(first, 0, {0, 0, 4, 4}, texels, 16), gpu::Result::kInvalidArg);
  EXPECT_EQ(device_->GetTextureDesc(first), nullptr);
  EXPECT_EQ(device_->UpdateTexture(second, 0, {0, 0, 4, 4}, texels, 16), gpu::Result::kOk);
  EXPECT_EQ(device_->UpdateTexture(gpu::TextureHandle{}, 0, {0, 0, 4, 4}, texels, 16),
            gpu::Result::kInvalidArg);
  device_->DestroyTexture(first);  // twice: ignored
  EXPECT_NE(device_->GetTextureDesc(second), nullptr);
}

TEST_F(DeviceTest, LostDeviceReportsRemovedAndCanBeMadeAgain) {
  ASSERT_EQ(device_->CreateSwapChain({kSize, kSize, false}), gpu::Result::kOk);
  EXPECT_EQ(device_->Present(0), gpu::Result::kOk);
  device_->SimulateDeviceLost();
  EXPECT_EQ(device_->Present(1), gpu::Result::kDeviceRemoved);
  EXPECT_EQ(device_->GetDeviceRemovedReason(), gpu::Result::kDeviceRemoved);
  gpu::TextureDesc desc;
  desc.width = desc.height = 4;
  gpu::TextureHandle t;
  EXPECT_EQ(device_->CreateTexture(desc, &t), gpu::Result::kDeviceRemoved);
  EXPECT_FALSE(t.valid());

  // Everything is released with the old device and made again on a new one.
  device_.reset();
  gpu::Result result;
  std::string error;
  device_ = gpu::CreateDevice(gpu::Backend::kOpenGL, window_.get(), &result, &error);
  ASSERT_NE(device_, nullptr) << error;
  EXPECT_EQ(device_->GetDeviceRemovedReason(), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateSwapChain({kSize, kSize, false}), gpu::Result::kOk);
  MakeDeviceObjects();
  BindTarget();
  DrawColored({{-1, 1, 0, Rgba(9, 8, 7)}, {3, 1, 0, Rgba(9, 8, 7)}, {-1, -3, 0, Rgba(9, 8, 7)}});
  EXPECT_EQ(Pixel(5, 5), Rgba(9, 8, 7));
  EXPECT_EQ(device_->Present(1), gpu::Result::kOk);
}

TEST_F(DeviceTest, SwapChainFollowsTheWindow) {
  EXPECT_EQ(device_->Present(0), gpu::Result::kInvalidArg);              // no swap chain yet
  ASSERT_EQ(device_->CreateSwapChain({0, 0, false}), gpu::Result::kOk);  // 0: the window's size
  const gpu::TextureDesc* desc = device_->GetTextureDesc(device_->GetBackBuffer());
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->width, kSize);
  EXPECT_EQ(desc->height, kSize);

  // The back buffer is a target like any other, read back with row 0 at the top.
  gpu::RenderTargetViewHandle back = device_->GetBackBufferTarget();
  const float blue[4] = {0, 0, 1, 1};
  device_->ClearRenderTarget(back, blue);
  device_->SetRenderTargets(1, &back, {});
  device_->SetViewport({0, 0, kSize, kSize, 0, 1});
  DrawColored({{-1, 1, 0, Rgba(255, 0, 0)}, {0, 1, 0, Rgba(255, 0, 0)}, {-1, 0, 0, Rgba(255, 0, 0)}});
  EXPECT_EQ(PixelOf(device_->GetBackBuffer(), 0, 0), Rgba(255, 0, 0));
  EXPECT_EQ(device_->Present(1), gpu::Result::kOk);

  gpu::TextureHandle old = device_->GetBackBuffer();
  ASSERT_EQ(device_->ResizeSwapChain(32, 16), gpu::Result::kOk);
  EXPECT_EQ(device_->GetTextureDesc(old), nullptr);
  desc = device_->GetTextureDesc(device_->GetBackBuffer());
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->width, 32);
  EXPECT_EQ(desc->height, 16);
  EXPECT_EQ(device_->Present(0), gpu::Result::kOk);

  EXPECT_EQ(device_->GetContainingOutput(), gpu::Result::kNotCurrentlyAvailable);
  gpu::Result full = device_->SetFullscreenState(true);
  EXPECT_TRUE(full == gpu::Result::kOk || full == gpu::Result::kNotCurrentlyAvailable)
      << gpu::ResultName(full);
  EXPECT_EQ(device_->GetFullscreenState(), full == gpu::Result::kOk);
  EXPECT_EQ(device_->SetFullscreenState(false), gpu::Result::kOk);
  EXPECT_FALSE(device_->GetFullscreenState());
}

// A window of one buffer (the off-screen driver's) offers its depth with
// the back buffer at once; one of two (an X window) only after its first
// presents have shown that a swap keeps the back buffer's pixels, as
// Mesa's software swap does. The presents that look leave every pixel as
// it was, alpha included.
TEST_F(DeviceTest, TheWindowOffersItsDepthOnceItsPresentsShowItKeepsItsPixels) {
  ASSERT_EQ(device_->CreateSwapChain({0, 0, false}), gpu::Result::kOk);
  const bool at_once = device_->GetBackBufferDepth().valid();
  const float colour[4] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 128 / 255.0f};
  device_->ClearRenderTarget(device_->GetBackBufferTarget(), colour);
  const std::vector<uint32_t> cleared(kSize * kSize, Rgba(51, 102, 153, 128));
  ASSERT_EQ(ReadAll(device_->GetBackBuffer(), kSize, kSize), cleared);
  std::vector<bool> offered;
  std::vector<std::vector<uint32_t>> after;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(device_->Present(0), gpu::Result::kOk);
    offered.push_back(device_->GetBackBufferDepth().valid());
    after.push_back(ReadAll(device_->GetBackBuffer(), kSize, kSize));
  }
  if (at_once) {
    EXPECT_EQ(offered, std::vector<bool>(3, true));
  } else if (std::strstr(device_->adapter().description, "llvmpipe")) {
    EXPECT_EQ(offered, (std::vector<bool>{false, false, true}));
  }
  if (offered.back()) {
    for (const std::vector<uint32_t>& pixels : after) EXPECT_EQ(pixels, cleared);
  }
}

// The window's colour, depth and stencil into textures of its size and back,
// the picture the right way up both ways.
TEST_F(DeviceTest, TheWindowCopiesIntoTexturesAndBackWithItsDepth) {
  ASSERT_EQ(device_->CreateSwapChain({0, 0, false}), gpu::Result::kOk);
  PresentUntilTheWindowIsKnown();
  if (!device_->GetBackBufferDepth().valid()) GTEST_SKIP() << "the window has no depth buffer of its own";
  gpu::TextureDesc desc;
  desc.width = desc.height = kSize;
  desc.bind = gpu::kBindRenderTarget | gpu::kBindShaderResource;
  gpu::TextureHandle colour, depth, small;
  ASSERT_EQ(device_->CreateTexture(desc, &colour), gpu::Result::kOk);
  desc.width = kSize / 2;
  ASSERT_EQ(device_->CreateTexture(desc, &small), gpu::Result::kOk);
  desc.width = kSize;
  desc.format = gpu::Format::kD24S8;
  desc.bind = gpu::kBindDepthStencil;
  ASSERT_EQ(device_->CreateTexture(desc, &depth), gpu::Result::kOk);

  gpu::RenderTargetViewHandle back = device_->GetBackBufferTarget();
  const float blue[4] = {0, 0, 1, 1};
  device_->ClearRenderTarget(back, blue);
  device_->ClearDepthStencil(device_->GetBackBufferDepth(), gpu::kClearDepth | gpu::kClearStencil, 0.25f, 7);
  device_->SetRenderTargets(1, &back, {});
  device_->SetViewport({0, 0, kSize, kSize, 0, 1});
  DrawColored({{-1, 1, 0, Rgba(255, 0, 0)}, {0, 1, 0, Rgba(255, 0, 0)}, {-1, 0, 0, Rgba(255, 0, 0)}});
  ASSERT_EQ(device_->CopyWithWindow(colour, depth, false), gpu::Result::kOk);
  EXPECT_EQ(ReadAll(colour, kSize, kSize), ReadAll(device_->GetBackBuffer(), kSize, kSize));
  EXPECT_EQ(PixelOf(colour, 1, 1), Rgba(255, 0, 0));  // the top left stays there
  EXPECT_EQ(PixelOf(depth, 3, kSize - 2), 0x07000000u | (0xFFFFFFu / 4 + 1));

  // Back into a window cleared to depth 1: a draw behind depth 0.25 fails.
  const float black[4] = {0, 0, 0, 1};
  device_->ClearRenderTarget(back, black);
  device_->ClearDepthStencil(device_->GetBackBufferDepth(), gpu::kClearDepth | gpu::kClearStencil, 1.0f, 0);
  ASSERT_EQ(device_->CopyWithWindow(colour, depth, true), gpu::Result::kOk);
  EXPECT_EQ(ReadAll(device_->GetBackBuffer(), kSize, kSize), ReadAll(colour, kSize, kSize));
  gpu::DepthStencilStateHandle less;
  ASSERT_EQ(device_->CreateDepthStencilState(gpu::DepthStencilDesc{}, &less), gpu::Result::kOk);
  device_->SetRenderTargets(1, &back, device_->GetBackBufferDepth());
  device_->SetDepthStencilState(less, 0);
  const uint32_t green = Rgba(0, 255, 0);
  DrawColored({{-1, -1, 0.5f, green}, {3, -1, 0.5f, green}, {-1, 3, 0.5f, green}});
  EXPECT_EQ(PixelOf(device_->GetBackBuffer(), kSize - 2, kSize - 2), Rgba(0, 0, 255));
  device_->SetDepthStencilState({}, 0);

  // Only textures of the window's size and the right formats.
  EXPECT_EQ(device_->CopyWithWindow(small, {}, false), gpu::Result::kInvalidArg);
  EXPECT_EQ(device_->CopyWithWindow(depth, {}, false), gpu::Result::kInvalidArg);
  EXPECT_EQ(device_->CopyWithWindow(colour, colour, true), gpu::Result::kInvalidArg);
  EXPECT_EQ(device_->CopyWithWindow(device_->GetBackBuffer(), {}, true), gpu::Result::kInvalidArg);
  for (gpu::TextureHandle t : {colour, depth, small}) device_->DestroyTexture(t);
  device_->DestroyState(less);
}

// A software swap of an X window finishes the frame and copies it to the
// server, so present leaves it until the next frame touches the window or
// waits on the rasterisers anyway. Whatever the next frame does first, the
// server shows the presented frame by then, and the last one once the swap
// chain goes.
TEST_F(DeviceTest, APresentedFrameIsShownBeforeTheNextFrameGoesOn) {
  SDL_ShowWindow(window_->sdl_window());
  uint32_t shown = 0;
  for (int i = 0; i < 100 && !ShownPixel(window_->sdl_window(), 0, 0, &shown); ++i) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  if (!ShownPixel(window_->sdl_window(), 0, 0, &shown)) GTEST_SKIP() << "not a window an X server shows";
  ASSERT_EQ(device_->CreateSwapChain({0, 0, false}), gpu::Result::kOk);
  PresentUntilTheWindowIsKnown();
  const char* sample_ps = R"(#version 450
layout(binding = 0) uniform sampler2D tex;
out vec4 out_color;
void main() { out_color = texelFetch(tex, ivec2(0, 0), 0); }
)";
  const gpu::ProgramHandle sampling = MakeProgram(kColorVs, sample_ps);
  gpu::TextureDesc desc;
  desc.width = desc.height = kSize;
  desc.bind = gpu::kBindRenderTarget | gpu::kBindShaderResource;
  gpu::TextureHandle drawn;
  gpu::RenderTargetViewHandle drawn_view;
  ASSERT_EQ(device_->CreateTexture(desc, &drawn), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(drawn, 0, &drawn_view), gpu::Result::kOk);
  const std::vector<ColorVertex> whole = {
      {-1, 1, 0, Rgba(0, 0, 0)}, {3, 1, 0, Rgba(0, 0, 0)}, {-1, -3, 0, Rgba(0, 0, 0)}};
  struct Case {
    const char* name;
    std::function<void()> next;
  };
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  const Case cases[] = {
      {"a clear of the window", [&] { device_->ClearRenderTarget(device_->GetBackBufferTarget(), grey); }},
      {"a draw into the window",
       [&] {
         gpu::RenderTargetViewHandle back = device_->GetBackBufferTarget();
         device_->SetRenderTargets(1, &back, {});
         device_->SetViewport({0, 0, kSize, kSize, 0, 1});
         DrawColored(whole);
       }},
      {"a draw that samples a target",
       [&] {
         BindTarget(Rgba(0, 0, 0));
         DrawColored(whole);
         device_->SetRenderTargets(1, &drawn_view, {});
         gpu::ShaderResourceViewHandle srv;
         ASSERT_EQ(device_->CreateShaderResourceView(target_, &srv), gpu::Result::kOk);
         device_->SetShaderResource(0, srv);
         DrawColored(whole, gpu::Topology::kTriangleList, sampling);
         device_->SetShaderResource(0, {});
         device_->DestroyView(srv);
       }},
      {"a read-back", [&] { PixelOf(target_, 0, 0); }},
      {"the next present", [&] { EXPECT_EQ(device_->Present(0), gpu::Result::kOk); }},
      {"the swap chain's release", [&] { device_->ReleaseSwapChain(); }},
  };
  uint8_t red = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    red += 40;
    const float colour[4] = {red / 255.0f, 0.25f, 0.75f, 1};
    device_->ClearRenderTarget(device_->GetBackBufferTarget(), colour);
    ASSERT_EQ(device_->Present(0), gpu::Result::kOk);
    c.next();
    ASSERT_TRUE(ShownPixel(window_->sdl_window(), 0, 0, &shown));
    EXPECT_EQ(shown, static_cast<uint32_t>(red << 16 | 64 << 8 | 191));
  }
  device_->DestroyView(drawn_view);
  device_->DestroyTexture(drawn);
  device_->DestroyProgram(sampling);
}

TEST_F(DeviceTest, MinimisedWindowPresentsNothing) {
  ASSERT_EQ(device_->CreateSwapChain({kSize, kSize, false}), gpu::Result::kOk);
  SDL_MinimizeWindow(window_->sdl_window());
  SDL_PumpEvents();
  if (!window_->IsMinimized()) GTEST_SKIP() << "this video driver does not minimise windows";
  EXPECT_EQ(device_->Present(1), gpu::Result::kOccluded);
  SDL_RestoreWindow(window_->sdl_window());
  SDL_PumpEvents();
  EXPECT_EQ(device_->Present(1), gpu::Result::kOk);
}

}  // namespace
}  // namespace gputest
