#include "gpu_fixture.h"

#include <cstring>

namespace gputest {

std::unique_ptr<platform::Window> SmallWindow(int size) {
  platform::WindowDesc desc;
  desc.width = size;
  desc.height = size;
  desc.visible = false;
  std::string error;
  auto window = platform::Window::Create(desc, &error);
  EXPECT_NE(window, nullptr) << error;
  return window;
}

void GlFixture::SetUp() {
  window_ = SmallWindow(kSize);
  ASSERT_NE(window_, nullptr);
  gpu::Result result;
  std::string error;
  device_ = gpu::CreateDevice(gpu::Backend::kOpenGL, window_.get(), &result, &error);
  ASSERT_NE(device_, nullptr) << error;
  MakeDeviceObjects();
}

void GlFixture::MakeDeviceObjects() {
  gpu::TextureDesc desc;
  desc.width = desc.height = kSize;
  desc.bind = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  ASSERT_EQ(device_->CreateTexture(desc, &target_), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateRenderTargetView(target_, 0, &target_view_), gpu::Result::kOk);

  color_program_ = MakeProgram(kColorVs, kColorPs, &color_vs_);
  const gpu::InputElement elements[] = {
      {"POSITION", 0, gpu::ElementFormat::kFloat3, 0},
      {"COLOR", 0, gpu::ElementFormat::kUByte4Norm, 12},
  };
  std::string log;
  ASSERT_EQ(device_->CreateInputLayout(elements, 2, color_vs_, &color_layout_, &log), gpu::Result::kOk)
      << log;
  gpu::BufferDesc vb;
  vb.size = 64 * 1024;
  vb.usage = gpu::BufferUsage::kDynamic;
  ASSERT_EQ(device_->CreateBuffer(vb, nullptr, &scratch_vb_), gpu::Result::kOk);
}

void GlFixture::TargetTheBackBuffer() {
  ASSERT_EQ(device_->CreateSwapChain({0, 0, false}), gpu::Result::kOk);
  device_->DestroyView(target_view_);
  device_->DestroyTexture(target_);
  target_ = device_->GetBackBuffer();
  target_view_ = device_->GetBackBufferTarget();
}

void GlFixture::PresentUntilTheWindowIsKnown() {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(device_->Present(0), gpu::Result::kOk);
}

void GlFixture::TearDown() {
  device_.reset();
  window_.reset();
}

gpu::ProgramHandle GlFixture::MakeProgram(const char* vs, const char* ps, gpu::VertexShaderHandle* vs_out) {
  gpu::VertexShaderHandle v;
  gpu::PixelShaderHandle p;
  gpu::ProgramHandle program;
  std::string log;
  EXPECT_EQ(device_->CreateVertexShader(vs, &v, &log), gpu::Result::kOk) << log;
  EXPECT_EQ(device_->CreatePixelShader(ps, &p, &log), gpu::Result::kOk) << log;
  EXPECT_EQ(device_->CreateProgram(v, p, &program, &log), gpu::Result::kOk) << log;
  if (vs_out) *vs_out = v;
  return program;
}

void GlFixture::DrawColored(const std::vector<ColorVertex>& vertices, gpu::Topology topology,
                            gpu::ProgramHandle program) {
  void* data = nullptr;
  ASSERT_EQ(device_->MapBuffer(scratch_vb_, gpu::MapMode::kWriteDiscard, &data), gpu::Result::kOk);
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(ColorVertex));
  device_->UnmapBuffer(scratch_vb_);
  device_->SetProgram(program.valid() ? program : color_program_);
  device_->SetInputLayout(color_layout_);
  device_->SetVertexBuffer(scratch_vb_, sizeof(ColorVertex), 0);
  device_->Draw(topology, static_cast<uint32_t>(vertices.size()), 0);
}

void GlFixture::BindTarget(uint32_t clear_rgba) {
  device_->SetRenderTargets(1, &target_view_, {});
  device_->SetViewport({0, 0, kSize, kSize, 0, 1});
  const float c[4] = {(clear_rgba & 0xFF) / 255.0f, ((clear_rgba >> 8) & 0xFF) / 255.0f,
                      ((clear_rgba >> 16) & 0xFF) / 255.0f, (clear_rgba >> 24) / 255.0f};
  device_->ClearRenderTarget(target_view_, c);
}

uint32_t GlFixture::PixelOf(gpu::TextureHandle texture, int x, int y) {
  uint32_t pixel = 0;
  EXPECT_EQ(device_->ReadTexture(texture, 0, {x, y, x + 1, y + 1}, &pixel, sizeof pixel), gpu::Result::kOk);
  return pixel;
}

std::vector<uint32_t> GlFixture::ReadAll(gpu::TextureHandle texture, int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  EXPECT_EQ(device_->ReadTexture(texture, 0, {0, 0, width, height}, pixels.data(),
                                 static_cast<uint32_t>(pixels.size() * 4)),
            gpu::Result::kOk);
  return pixels;
}

}  // namespace gputest
