// The no-op back end needs no window: it hands out checked handles, mappable
// buffer memory and zeroed read-backs, and honours the device-loss hook.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/device.h"

namespace {

class NoopDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::Result result;
    device_ = gpu::CreateDevice(gpu::Backend::kNoop, nullptr, &result, nullptr);
    ASSERT_NE(device_, nullptr);
    ASSERT_EQ(result, gpu::Result::kOk);
  }
  std::unique_ptr<gpu::Device> device_;
};

TEST_F(NoopDeviceTest, ResourcesAreCheckedHandles) {
  EXPECT_EQ(device_->backend(), gpu::Backend::kNoop);
  gpu::TextureDesc desc;
  desc.width = 8;
  desc.height = 4;
  gpu::TextureHandle t;
  ASSERT_EQ(device_->CreateTexture(desc, &t), gpu::Result::kOk);
  ASSERT_NE(device_->GetTextureDesc(t), nullptr);
  EXPECT_EQ(device_->GetTextureDesc(t)->width, 8);
  uint32_t pixels[4] = {1, 2, 3, 4};
  EXPECT_EQ(device_->ReadTexture(t, 0, {0, 0, 2, 2}, pixels, sizeof pixels), gpu::Result::kOk);
  EXPECT_EQ(pixels[3], 0u);
  device_->DestroyTexture(t);
  EXPECT_EQ(device_->GetTextureDesc(t), nullptr);
  EXPECT_EQ(device_->ReadTexture(t, 0, {0, 0, 2, 2}, pixels, sizeof pixels), gpu::Result::kInvalidArg);
  gpu::ShaderResourceViewHandle view;
  EXPECT_EQ(device_->CreateShaderResourceView(t, &view), gpu::Result::kInvalidArg);
}

TEST_F(NoopDeviceTest, BuffersMapToRealMemory) {
  gpu::BufferDesc desc;
  desc.size = 64;
  desc.usage = gpu::BufferUsage::kDynamic;
  gpu::BufferHandle b;
  ASSERT_EQ(device_->CreateBuffer(desc, nullptr, &b), gpu::Result::kOk);
  void* data = nullptr;
  ASSERT_EQ(device_->MapBuffer(b, gpu::MapMode::kWriteDiscard, &data), gpu::Result::kOk);
  std::memset(data, 0xAB, 64);
  device_->UnmapBuffer(b);
  device_->DestroyBuffer(b);
  EXPECT_EQ(device_->MapBuffer(b, gpu::MapMode::kWriteDiscard, &data), gpu::Result::kInvalidArg);
  EXPECT_EQ(data, nullptr);
}

TEST_F(NoopDeviceTest, PresentsAndLosesTheDeviceOnRequest) {
  EXPECT_EQ(device_->Present(0), gpu::Result::kInvalidArg);
  ASSERT_EQ(device_->CreateSwapChain({32, 16, false}), gpu::Result::kOk);
  ASSERT_NE(device_->GetTextureDesc(device_->GetBackBuffer()), nullptr);
  EXPECT_TRUE(device_->GetBackBufferTarget().valid());
  EXPECT_EQ(device_->Present(1), gpu::Result::kOk);
  EXPECT_EQ(device_->GetContainingOutput(), gpu::Result::kNotCurrentlyAvailable);
  device_->SimulateDeviceLost();
  EXPECT_EQ(device_->Present(1), gpu::Result::kDeviceRemoved);
  EXPECT_EQ(device_->GetDeviceRemovedReason(), gpu::Result::kDeviceRemoved);
  gpu::VertexShaderHandle vs;
  EXPECT_EQ(device_->CreateVertexShader("", &vs, nullptr), gpu::Result::kDeviceRemoved);
}

TEST(GpuTypes, FormatSizesAndResultCodes) {
  EXPECT_EQ(gpu::FormatRectBytes(gpu::Format::kRGBA8, 3, 2), 24u);
  EXPECT_EQ(gpu::FormatRectBytes(gpu::Format::kDXT1, 5, 4), 16u);  // two blocks
  EXPECT_EQ(gpu::FormatRectBytes(gpu::Format::kDXT5, 4, 4), 16u);
  EXPECT_EQ(gpu::FormatRectBytes(gpu::Format::kRGBA32F, 1, 1), 16u);
  EXPECT_EQ(gpu::FormatRectBytes(gpu::Format::kR8, 0, 4), 0u);
  EXPECT_EQ(static_cast<uint32_t>(gpu::Result::kDeviceRemoved), 0x887A0005u);
  EXPECT_TRUE(gpu::Succeeded(gpu::Result::kOccluded));
  EXPECT_TRUE(gpu::Failed(gpu::Result::kNotCurrentlyAvailable));
}

}  // namespace
