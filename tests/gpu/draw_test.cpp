// Draws: a large batch of textured quads in one call, every topology, blend
// states and appending to a dynamic buffer without overwriting.
#include <cmath>

#include "gpu_fixture.h"
#include "quad_batch.h"

namespace gputest {
namespace {

using DrawTest = GlFixture;

constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kBlack = Rgba(0, 0, 0);

// Clip-space coordinates of the centre of pixel (x, y) of the 64 x 64 target.
float Cx(float x) {
  return (x + 0.5f) / 32.0f - 1.0f;
}
float Cy(float y) {
  return 1.0f - (y + 0.5f) / 32.0f;
}

TEST_F(DrawTest, TenThousandTexturedQuadsInOneDraw) {
  // 100 x 100 quads of 2 x 2 pixels over a 200 x 200 target: each quad shows
  // the whole 2 x 2 texture, its top row (the first row of the data) on top.
  gpu::TextureDesc desc;
  desc.width = desc.height = 200;
  desc.bind = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  gpu::TextureHandle big;
  gpu::RenderTargetViewHandle big_view;
  ASSERT_EQ(device_->CreateTexture(desc, &big), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(big, 0, &big_view), gpu::Result::kOk);
  const float black[4] = {0, 0, 0, 1};
  device_->ClearRenderTarget(big_view, black);
  device_->SetRenderTargets(1, &big_view, {});
  device_->SetViewport({0, 0, 200, 200, 0, 1});

  QuadBatch batch;
  std::string error;
  ASSERT_TRUE(batch.Init(device_.get(), 100, 100, &error)) << error;
  EXPECT_EQ(batch.vertex_count(), 60000u);
  batch.Draw();

  std::vector<uint32_t> pixels = ReadAll(big, 200, 200);
  const uint32_t expected[4] = {kRed, Rgba(0, 255, 0), Rgba(0, 0, 255), Rgba(255, 255, 255)};
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) wrong += pixels[y * 200 + x] != expected[(y % 2) * 2 + x % 2];
  EXPECT_EQ(wrong, 0);
  batch.Release();
}

TEST_F(DrawTest, EveryTopologyDraws) {
  gpu::RasterizerDesc no_cull;
  no_cull.cull = gpu::CullMode::kNone;
  gpu::RasterizerStateHandle raster;
  ASSERT_EQ(device_->CreateRasterizerState(no_cull, &raster), gpu::Result::kOk);
  device_->SetRasterizerState(raster);
  struct Case {
    const char* name;
    gpu::Topology topology;
    std::vector<ColorVertex> vertices;
    std::vector<std::pair<int, int>> lit, dark;
  } cases[] = {
      {"points",
       gpu::Topology::kPointList,
       {{Cx(5), Cy(7), 0, kRed}, {Cx(40), Cy(2), 0, kRed}},
       {{5, 7}, {40, 2}},
       {{6, 7}, {5, 8}}},
      {"lines",
       gpu::Topology::kLineList,
       {{-1, Cy(10), 0, kRed}, {1, Cy(10), 0, kRed}},
       {{3, 10}, {60, 10}},
       {{3, 12}}},
      {"line strip",
       gpu::Topology::kLineStrip,
       {{Cx(2), Cy(2), 0, kRed}, {Cx(50), Cy(2), 0, kRed}, {Cx(50), Cy(40), 0, kRed}},
       {{20, 2}, {50, 20}},
       {{20, 20}}},
      {"triangle strip",
       gpu::Topology::kTriangleStrip,
       {{-1, 1, 0, kRed}, {1, 1, 0, kRed}, {-1, -1, 0, kRed}, {1, -1, 0, kRed}},
       {{0, 0}, {63, 63}, {63, 0}, {0, 63}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BindTarget();
    DrawColored(c.vertices, c.topology);
    for (auto [x, y] : c.lit) EXPECT_EQ(Pixel(x, y), kRed) << x << "," << y;
    for (auto [x, y] : c.dark) EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
  }
}

TEST_F(DrawTest, AlphaBlendMixesWithTheTarget) {
  gpu::BlendDesc desc;
  desc.target[0].enable = true;
  desc.target[0].src = gpu::BlendFactor::kSrcAlpha;
  desc.target[0].dest = gpu::BlendFactor::kInvSrcAlpha;
  gpu::BlendStateHandle blend;
  ASSERT_EQ(device_->CreateBlendState(desc, &blend), gpu::Result::kOk);
  BindTarget(Rgba(0, 0, 255));
  device_->SetBlendState(blend, nullptr, 0xFFFFFFFF);
  const uint32_t half_red = Rgba(255, 0, 0, 128);
  DrawColored({{-1, 1, 0, half_red}, {3, 1, 0, half_red}, {-1, -3, 0, half_red}});
  uint32_t p = Pixel(3, 3);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 127, 2);
}

TEST_F(DrawTest, NoOverwriteMapKeepsWhatQueuedDrawsRead) {
  BindTarget();
  const uint32_t red = kRed, green = Rgba(0, 255, 0);
  void* data = nullptr;
  ASSERT_EQ(device_->MapBuffer(scratch_vb_, gpu::MapMode::kWriteDiscard, &data), gpu::Result::kOk);
  auto* v = static_cast<ColorVertex*>(data);
  v[0] = {-1, 1, 0, red}, v[1] = {0, 1, 0, red}, v[2] = {-1, 0, 0, red};  // top-left quadrant
  device_->UnmapBuffer(scratch_vb_);
  device_->SetProgram(color_program_);
  device_->SetInputLayout(color_layout_);
  device_->SetVertexBuffer(scratch_vb_, sizeof(ColorVertex), 0);
  device_->Draw(gpu::Topology::kTriangleList, 3, 0);

  ASSERT_EQ(device_->MapBuffer(scratch_vb_, gpu::MapMode::kWriteNoOverwrite, &data), gpu::Result::kOk);
  v = static_cast<ColorVertex*>(data);
  v[3] = {0, 0, 0, green}, v[4] = {1, 0, 0, green}, v[5] = {0, -1, 0, green};  // bottom-right quadrant
  device_->UnmapBuffer(scratch_vb_);
  device_->SetVertexBuffer(scratch_vb_, sizeof(ColorVertex), 3 * sizeof(ColorVertex));
  device_->Draw(gpu::Topology::kTriangleList, 3, 0);

  EXPECT_EQ(Pixel(2, 2), red);
  EXPECT_EQ(Pixel(34, 34), green);
  void* twice = nullptr;
  ASSERT_EQ(device_->MapBuffer(scratch_vb_, gpu::MapMode::kWriteDiscard, &twice), gpu::Result::kOk);
  EXPECT_EQ(device_->MapBuffer(scratch_vb_, gpu::MapMode::kWriteDiscard, &twice), gpu::Result::kInvalidArg);
  EXPECT_EQ(device_->UpdateBuffer(scratch_vb_, 0, v, sizeof(ColorVertex)), gpu::Result::kInvalidArg);
  device_->UnmapBuffer(scratch_vb_);

  // A dynamic buffer also takes a plain update once it is not mapped.
  const ColorVertex blue[3] = {
      {-1, 1, 0, Rgba(0, 0, 255)}, {3, 1, 0, Rgba(0, 0, 255)}, {-1, -3, 0, Rgba(0, 0, 255)}};
  ASSERT_EQ(device_->UpdateBuffer(scratch_vb_, 0, blue, sizeof blue), gpu::Result::kOk);
  device_->SetVertexBuffer(scratch_vb_, sizeof(ColorVertex), 0);
  device_->Draw(gpu::Topology::kTriangleList, 3, 0);
  EXPECT_EQ(Pixel(34, 34), Rgba(0, 0, 255));
}

}  // namespace
}  // namespace gputest
