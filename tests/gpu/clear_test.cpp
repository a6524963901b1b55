// Clears affect the whole view whatever the scissor, viewport and write masks.
#include <cstring>
#include <functional>

#include "gpu_fixture.h"

namespace gputest {
namespace {

class ClearTest : public GlFixture, public ::testing::WithParamInterface<Target> {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (GetParam() == Target::kBackBuffer) TargetTheBackBuffer();
  }
};
INSTANTIATE_TEST_SUITE_P(Targets, ClearTest, ::testing::Values(Target::kTexture, Target::kBackBuffer),
                         TargetName);

// A bound target is cleared through the framebuffer it is drawn in; the
// masks the clear lifts come back for the draws after it.
TEST_P(ClearTest, ColourClearIgnoresScissorViewportAndWriteMask) {
  gpu::RasterizerDesc raster;
  raster.scissor_enable = true;
  gpu::RasterizerStateHandle scissored;
  ASSERT_EQ(device_->CreateRasterizerState(raster, &scissored), gpu::Result::kOk);
  gpu::BlendDesc blend;
  blend.target[0].write_mask = 0;
  gpu::BlendStateHandle no_writes;
  ASSERT_EQ(device_->CreateBlendState(blend, &no_writes), gpu::Result::kOk);

  device_->SetRenderTargets(1, &target_view_, {});
  device_->SetRasterizerState(scissored);
  device_->SetScissorRect({2, 2, 4, 4});
  device_->SetViewport({8, 8, 4, 4, 0, 1});
  device_->SetBlendState(no_writes, nullptr, 0xFFFFFFFF);
  const float green[4] = {0, 1, 0, 1};
  device_->ClearRenderTarget(target_view_, green);
  for (uint32_t p : ReadAll(target_, kSize, kSize)) ASSERT_EQ(p, Rgba(0, 255, 0));

  // The masks still hold for draws afterwards: the scissor, then (with the
  // scissor off) the write mask, then neither.
  const std::vector<ColorVertex> red = {
      {-1, 1, 0, Rgba(255, 0, 0)}, {3, 1, 0, Rgba(255, 0, 0)}, {-1, -3, 0, Rgba(255, 0, 0)}};
  device_->SetBlendState({}, nullptr, 0xFFFFFFFF);
  DrawColored(red);
  EXPECT_EQ(Pixel(9, 9), Rgba(0, 255, 0));
  device_->SetRasterizerState({});
  device_->SetBlendState(no_writes, nullptr, 0xFFFFFFFF);
  device_->ClearRenderTarget(target_view_, green);
  DrawColored(red);
  EXPECT_EQ(Pixel(9, 9), Rgba(0, 255, 0));
  device_->SetBlendState({}, nullptr, 0xFFFFFFFF);
  DrawColored(red);
  EXPECT_EQ(Pixel(9, 9), Rgba(255, 0, 0));
  EXPECT_EQ(Pixel(2, 2), Rgba(0, 255, 0));  // outside the viewport
}

// A target that is not bound is cleared alone, the bound one kept.
TEST_P(ClearTest, ClearingAnUnboundTargetLeavesTheBoundOne) {
  gpu::TextureDesc desc;
  desc.width = desc.height = 8;
  desc.bind = gpu::kBindRenderTarget;
  gpu::TextureHandle other;
  gpu::RenderTargetViewHandle other_view;
  ASSERT_EQ(device_->CreateTexture(desc, &other), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(other, 0, &other_view), gpu::Result::kOk);
  BindTarget(Rgba(0, 0, 255));
  const float red[4] = {1, 0, 0, 1};
  device_->ClearRenderTarget(other_view, red);
  EXPECT_EQ(PixelOf(other, 7, 7), Rgba(255, 0, 0));
  EXPECT_EQ(Pixel(7, 7), Rgba(0, 0, 255));
  // Drawing still reaches the bound target.
  DrawColored({{-1, 1, 0, Rgba(0, 255, 0)}, {3, 1, 0, Rgba(0, 255, 0)}, {-1, -3, 0, Rgba(0, 255, 0)}});
  EXPECT_EQ(Pixel(7, 7), Rgba(0, 255, 0));
  EXPECT_EQ(PixelOf(other, 7, 7), Rgba(255, 0, 0));
}

// A texture's whole clear waits until something uses the texture: whatever
// uses it first (a draw into it that blends, a draw that samples it, a
// read-back, an upload of part of it) sees the clear as given at once, and
// a clear made while one waits replaces it. A resolve into it writes it
// whole instead.
using WaitingClearTest = GlFixture;

TEST_F(WaitingClearTest, WhatTheFirstUseOfTheTextureSees) {
  const char* sample_ps = R"(#version 450
in vec4 v_color;
layout(binding = 0) uniform sampler2D tex;
out vec4 out_color;
void main() { out_color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }
)";
  const gpu::ProgramHandle sampling = MakeProgram(kColorVs, sample_ps);
  gpu::BlendDesc add;
  add.target[0].enable = true;
  add.target[0].dest = gpu::BlendFactor::kOne;
  add.target[0].dest_alpha = gpu::BlendFactor::kOne;
  gpu::BlendStateHandle adding;
  ASSERT_EQ(device_->CreateBlendState(add, &adding), gpu::Result::kOk);
  const uint32_t first = Rgba(200, 10, 10, 60), cleared = Rgba(20, 40, 60, 128), drawn = Rgba(100, 0, 0, 0);
  const std::vector<ColorVertex> whole = {{-1, 1, 0, drawn}, {3, 1, 0, drawn}, {-1, -3, 0, drawn}};

  gpu::TextureDesc desc;
  desc.width = desc.height = kSize;
  desc.bind = gpu::kBindRenderTarget | gpu::kBindShaderResource;
  gpu::TextureHandle t;
  gpu::RenderTargetViewHandle view;
  gpu::ShaderResourceViewHandle srv;
  ASSERT_EQ(device_->CreateTexture(desc, &t), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(t, 0, &view), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateShaderResourceView(t, &srv), gpu::Result::kOk);
  auto rgba = [](uint32_t c) {
    return std::vector<float>{(c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
                              (c >> 24) / 255.0f};
  };
  struct Case {
    const char* name;
    std::function<void()> use;
    uint32_t at_5_5, at_0_0;
  };
  const uint32_t texel = Rgba(1, 2, 3, 4);
  const Case cases[] = {
      {"read back", [] {}, cleared, cleared},
      {"drawn into, blending with it",
       [&] {
         device_->SetRenderTargets(1, &view, {});
         device_->SetViewport({0, 0, kSize, kSize, 0, 1});
         device_->SetBlendState(adding, nullptr, 0xFFFFFFFF);
         DrawColored(whole);
         device_->SetBlendState({}, nullptr, 0xFFFFFFFF);
       },
       Rgba(120, 40, 60, 128), Rgba(120, 40, 60, 128)},
      {"sampled into another target",
       [&] {
         BindTarget(Rgba(0, 0, 0));
         device_->SetShaderResource(0, srv);
         DrawColored(whole, gpu::Topology::kTriangleList, sampling);
         device_->SetShaderResource(0, {});
         // What the draw sampled, read from its target.
         EXPECT_EQ(Pixel(5, 5), cleared);
         EXPECT_EQ(Pixel(kSize - 1, kSize - 1), cleared);
       },
       cleared, cleared},
      {"written in part",
       [&] {
         device_->UpdateTexture(t, 0, {0, 0, 1, 1}, &texel, 4);
       },
       cleared, texel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bound elsewhere while it is cleared, so that nothing else gives the clear.
    BindTarget(Rgba(9, 9, 9));
    device_->ClearRenderTarget(view, rgba(first).data());
    device_->ClearRenderTarget(view, rgba(cleared).data());
    c.use();
    EXPECT_EQ(PixelOf(t, 5, 5), c.at_5_5);
    EXPECT_EQ(PixelOf(t, 0, 0), c.at_0_0);
  }

  // A resolve writes the whole texture: the clear waiting there is gone.
  desc.sample_count = 4;
  desc.bind = gpu::kBindRenderTarget;
  gpu::TextureHandle many;
  gpu::RenderTargetViewHandle many_view;
  ASSERT_EQ(device_->CreateTexture(desc, &many), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(many, 0, &many_view), gpu::Result::kOk);
  device_->ClearRenderTarget(many_view, rgba(first).data());
  device_->ClearRenderTarget(view, rgba(cleared).data());
  ASSERT_EQ(device_->ResolveTexture(t, many), gpu::Result::kOk);
  EXPECT_EQ(PixelOf(t, 5, 5), first);
}

class DepthClearTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    gpu::TextureDesc desc;
    desc.width = desc.height = 8;
    desc.format = gpu::Format::kD24S8;
    desc.bind = gpu::kBindDepthStencil;
    ASSERT_EQ(device_->CreateTexture(desc, &depth_), gpu::Result::kOk);
    ASSERT_EQ(device_->CreateDepthStencilView(depth_, &depth_view_), gpu::Result::kOk);
    // Writes of depth and stencil switched off, as a clear must not care.
    gpu::DepthStencilDesc ds;
    ds.depth_write = false;
    ds.stencil_enable = true;
    ds.stencil_write_mask = 0;
    gpu::DepthStencilStateHandle state;
    ASSERT_EQ(device_->CreateDepthStencilState(ds, &state), gpu::Result::kOk);
    device_->SetDepthStencilState(state, 0);
  }
  uint32_t DepthWord(int x, int y) {
    uint32_t word = 0;
    EXPECT_EQ(device_->ReadTexture(depth_, 0, {x, y, x + 1, y + 1}, &word, 4), gpu::Result::kOk);
    return word;
  }
  gpu::TextureHandle depth_;
  gpu::DepthStencilViewHandle depth_view_;
};

// Read-back words hold depth in bits 0-23 and stencil in bits 24-31.
TEST_F(DepthClearTest, ClearsDepthAndStencilSeparatelyOrTogether) {
  device_->ClearDepthStencil(depth_view_, gpu::kClearDepth | gpu::kClearStencil, 1.0f, 0x5A);
  EXPECT_EQ(DepthWord(0, 0), 0x5AFFFFFFu);
  EXPECT_EQ(DepthWord(7, 7), 0x5AFFFFFFu);
  device_->ClearDepthStencil(depth_view_, gpu::kClearDepth, 0.0f, 0x11);
  EXPECT_EQ(DepthWord(3, 3), 0x5A000000u);
  device_->ClearDepthStencil(depth_view_, gpu::kClearStencil, 1.0f, 0x22);
  EXPECT_EQ(DepthWord(3, 3), 0x22000000u);
}

TEST_F(DepthClearTest, DepthTestUsesTheClearedBuffer) {
  device_->ClearDepthStencil(depth_view_, gpu::kClearDepth | gpu::kClearStencil, 0.5f, 0);
  gpu::DepthStencilDesc ds;  // depth test "less", writes on
  gpu::DepthStencilStateHandle state;
  ASSERT_EQ(device_->CreateDepthStencilState(ds, &state), gpu::Result::kOk);
  device_->SetDepthStencilState(state, 0);
  BindTarget();
  device_->SetRenderTargets(1, &target_view_, depth_view_);
  const uint32_t red = Rgba(255, 0, 0), blue = Rgba(0, 0, 255);
  DrawColored({{-1, 1, 0.75f, red}, {3, 1, 0.75f, red}, {-1, -3, 0.75f, red}});  // behind: hidden
  EXPECT_EQ(Pixel(2, 2), Rgba(0, 0, 0));
  DrawColored({{-1, 1, 0.25f, blue}, {3, 1, 0.25f, blue}, {-1, -3, 0.25f, blue}});  // in front: drawn
  EXPECT_EQ(Pixel(2, 2), blue);
  EXPECT_NEAR(static_cast<double>(DepthWord(2, 2) & 0xFFFFFF), 0x400000, 1);  // 0.25 written
  // Cleared again while bound: what was behind now shows.
  device_->ClearDepthStencil(depth_view_, gpu::kClearDepth, 1.0f, 0);
  EXPECT_EQ(DepthWord(2, 2) & 0xFFFFFF, 0xFFFFFFu);
  DrawColored({{-1, 1, 0.75f, red}, {3, 1, 0.75f, red}, {-1, -3, 0.75f, red}});
  EXPECT_EQ(Pixel(2, 2), red);
}

// A depth clear waits through draws that leave depth alone (the test off)
// and is there for the first draw that tests against it.
TEST_F(DepthClearTest, AWaitingDepthClearHoldsForTheFirstTestedDraw) {
  BindTarget();
  device_->SetRenderTargets(1, &target_view_, depth_view_);
  device_->ClearDepthStencil(depth_view_, gpu::kClearDepth | gpu::kClearStencil, 1.0f, 0);
  device_->ClearDepthStencil(depth_view_, gpu::kClearDepth, 0.5f, 0);
  gpu::DepthStencilDesc off;
  off.depth_enable = false;
  gpu::DepthStencilStateHandle untested, less;
  ASSERT_EQ(device_->CreateDepthStencilState(off, &untested), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateDepthStencilState(gpu::DepthStencilDesc{}, &less), gpu::Result::kOk);
  const uint32_t red = Rgba(255, 0, 0), blue = Rgba(0, 0, 255);
  device_->SetDepthStencilState(untested, 0);
  DrawColored({{-1, 1, 0.75f, red}, {3, 1, 0.75f, red}, {-1, -3, 0.75f, red}});
  EXPECT_EQ(Pixel(2, 2), red);
  device_->SetDepthStencilState(less, 0);
  DrawColored({{-1, 1, 0.75f, blue}, {3, 1, 0.75f, blue}, {-1, -3, 0.75f, blue}});  // behind 0.5: hidden
  EXPECT_EQ(Pixel(2, 2), red);
  DrawColored({{-1, 1, 0.25f, blue}, {3, 1, 0.25f, blue}, {-1, -3, 0.25f, blue}});
  EXPECT_EQ(Pixel(2, 2), blue);
  EXPECT_NEAR(static_cast<double>(DepthWord(7, 7) & 0xFFFFFF), 0x400000, 1);  // 0.25 written
  EXPECT_EQ(DepthWord(7, 7) >> 24, 0u);  // the stencil's clear kept beside the later depth one
}

// The window's own depth buffer goes with its back buffer: cleared, tested
// and written like a texture's, and cleared again while bound.
TEST_F(DepthClearTest, TheWindowsDepthBufferGoesWithTheBackBuffer) {
  TargetTheBackBuffer();
  PresentUntilTheWindowIsKnown();
  gpu::DepthStencilViewHandle window_depth = device_->GetBackBufferDepth();
  if (!window_depth.valid()) GTEST_SKIP() << "this window has no 24-bit depth and 8-bit stencil buffer";
  device_->SetDepthStencilState({}, 0);  // depth test "less", writes on
  BindTarget();
  device_->ClearDepthStencil(window_depth, gpu::kClearDepth | gpu::kClearStencil, 0.5f, 0);
  device_->SetRenderTargets(1, &target_view_, window_depth);
  const uint32_t red = Rgba(255, 0, 0), blue = Rgba(0, 0, 255);
  DrawColored({{-1, 1, 0.75f, red}, {3, 1, 0.75f, red}, {-1, -3, 0.75f, red}});  // behind: hidden
  EXPECT_EQ(Pixel(2, 2), Rgba(0, 0, 0));
  DrawColored({{-1, 1, 0.25f, blue}, {3, 1, 0.25f, blue}, {-1, -3, 0.25f, blue}});
  EXPECT_EQ(Pixel(2, 2), blue);
  DrawColored({{-1, 1, 0.4f, red}, {3, 1, 0.4f, red}, {-1, -3, 0.4f, red}});  // behind the blue written
  EXPECT_EQ(Pixel(2, 2), blue);
  device_->ClearDepthStencil(window_depth, gpu::kClearDepth, 1.0f, 0);
  DrawColored({{-1, 1, 0.75f, red}, {3, 1, 0.75f, red}, {-1, -3, 0.75f, red}});
  EXPECT_EQ(Pixel(2, 2), red);
  // A depth texture cannot join the window's framebuffer: bound with it, the
  // back buffer draws as without depth.
  device_->ClearDepthStencil(depth_view_, gpu::kClearDepth, 0.0f, 0);
  device_->SetRenderTargets(1, &target_view_, depth_view_);
  DrawColored({{-1, 1, 0.9f, blue}, {3, 1, 0.9f, blue}, {-1, -3, 0.9f, blue}});
  EXPECT_EQ(Pixel(2, 2), blue);
}

}  // namespace
}  // namespace gputest
