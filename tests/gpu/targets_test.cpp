// Several render targets at once, and the sampler state a texture is read with.
#include "gpu_fixture.h"
#include "quad_batch.h"

namespace gputest {
namespace {

using TargetsTest = GlFixture;

const char* kTwoOutputsPs = R"(#version 450
in vec4 v_color;
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() { first = v_color; second = vec4(1.0) - v_color; }
)";

TEST_F(TargetsTest, PixelShaderWritesEveryBoundTarget) {
  gpu::TextureDesc desc;
  desc.width = desc.height = kSize;
  desc.bind = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  gpu::TextureHandle second;
  gpu::RenderTargetViewHandle views[2] = {target_view_, {}};
  ASSERT_EQ(device_->CreateTexture(desc, &second), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(second, 0, &views[1]), gpu::Result::kOk);
  gpu::VertexShaderHandle vs;
  gpu::ProgramHandle two = MakeProgram(kColorVs, kTwoOutputsPs, &vs);
  const gpu::InputElement elements[] = {
      {"POSITION", 0, gpu::ElementFormat::kFloat3, 0},
      {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 12},
  };
  gpu::InputLayoutHandle layout;
  ASSERT_EQ(device_->CreateInputLayout(elements, 2, vs, &layout, nullptr), gpu::Result::kOk);

  const float black[4] = {0, 0, 0, 0};
  device_->ClearRenderTarget(views[0], black);
  device_->ClearRenderTarget(views[1], black);
  device_->SetRenderTargets(2, views, {});
  device_->SetViewport({0, 0, kSize, kSize, 0, 1});
  const uint32_t c = Rgba(255, 0, 255, 255);
  const ColorVertex tri[3] = {{-1, 1, 0, c}, {3, 1, 0, c}, {-1, -3, 0, c}};
  gpu::BufferDesc vb;
  vb.size = sizeof tri;
  gpu::BufferHandle buffer;
  ASSERT_EQ(device_->CreateBuffer(vb, tri, &buffer), gpu::Result::kOk);
  device_->SetProgram(two);
  device_->SetInputLayout(layout);
  device_->SetVertexBuffer(buffer, sizeof(ColorVertex), 0);
  device_->Draw(gpu::Topology::kTriangleList, 3, 0);
  EXPECT_EQ(PixelOf(target_, 7, 7), c);
  EXPECT_EQ(PixelOf(second, 7, 7), Rgba(0, 255, 0, 0));

  // Back to one target: the second is left alone.
  device_->ClearRenderTarget(views[1], black);
  device_->SetRenderTargets(1, views, {});
  device_->Draw(gpu::Topology::kTriangleList, 3, 0);
  EXPECT_EQ(PixelOf(second, 7, 7), Rgba(0, 0, 0, 0));
}

TEST_F(TargetsTest, SamplerAddressModesWrapOrClamp) {
  gpu::VertexShaderHandle vs;
  gpu::ProgramHandle textured =
      MakeProgram(quad_batch_detail::kTexturedVs, quad_batch_detail::kTexturedPs, &vs);
  const gpu::InputElement elements[] = {
      {"TEXCOORD", 0, gpu::ElementFormat::kFloat2, 0},
      {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 8},
      {"POSITION", 0, gpu::ElementFormat::kFloat3, 12},
  };
  gpu::InputLayoutHandle layout;
  ASSERT_EQ(device_->CreateInputLayout(elements, 3, vs, &layout, nullptr), gpu::Result::kOk);
  gpu::TextureDesc desc;
  desc.width = 2;
  desc.height = 1;
  const uint32_t texels[2] = {Rgba(255, 0, 0), Rgba(0, 255, 0)};
  gpu::TextureHandle texture;
  gpu::ShaderResourceViewHandle view;
  ASSERT_EQ(device_->CreateTexture(desc, &texture), gpu::Result::kOk);
  ASSERT_EQ(device_->UpdateTexture(texture, 0, {0, 0, 2, 1}, texels, 8), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateShaderResourceView(texture, &view), gpu::Result::kOk);
  // Every pixel samples u = 1.25: wrapped that is the red texel, clamped the green one.
  const TexturedVertex tri[3] = {{1.25f, 0.5f, 0xFFFFFFFF, -1, 1, 0},
                                 {1.25f, 0.5f, 0xFFFFFFFF, 3, 1, 0},
                                 {1.25f, 0.5f, 0xFFFFFFFF, -1, -3, 0}};
  gpu::BufferDesc vb;
  vb.size = sizeof tri;
  gpu::BufferHandle buffer;
  ASSERT_EQ(device_->CreateBuffer(vb, tri, &buffer), gpu::Result::kOk);
  struct Case {
    gpu::TextureAddress address;
    uint32_t expected;
  } cases[] = {{gpu::TextureAddress::kWrap, texels[0]}, {gpu::TextureAddress::kClamp, texels[1]}};
  for (const Case& c : cases) {
    gpu::SamplerDesc sd;
    sd.filter = gpu::kFilterPoint;
    sd.address_u = c.address;
    gpu::SamplerStateHandle sampler;
    ASSERT_EQ(device_->CreateSamplerState(sd, &sampler), gpu::Result::kOk);
    BindTarget();
    device_->SetProgram(textured);
    device_->SetInputLayout(layout);
    device_->SetShaderResource(0, view);
    device_->SetSampler(0, sampler);
    device_->SetVertexBuffer(buffer, sizeof(TexturedVertex), 0);
    device_->Draw(gpu::Topology::kTriangleList, 3, 0);
    EXPECT_EQ(Pixel(9, 9), c.expected) << static_cast<int>(c.address);
    device_->DestroyState(sampler);
  }
}

}  // namespace
}  // namespace gputest
