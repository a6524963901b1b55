// Every texture format survives an upload and a read-back; rectangles and
// row pitches are honoured and bad rectangles refused.
#include <cstring>
#include <string>
#include <vector>

#include "gpu_fixture.h"

namespace gputest {
namespace {

using FormatsTest = GlFixture;

// Bytes that are valid values of the format (no NaN patterns for the float
// formats, which a driver may canonicalise).
std::vector<uint8_t> Pattern(gpu::Format format, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  if (format == gpu::Format::kR16F || format == gpu::Format::kRGBA16F) {
    for (uint32_t i = 0; i < size / 2; ++i) {
      uint16_t half = static_cast<uint16_t>(0x3C00 + i * 7);  // 1.0 and up
      std::memcpy(&bytes[i * 2], &half, 2);
    }
  } else if (format == gpu::Format::kR32F || format == gpu::Format::kRGBA32F) {
    for (uint32_t i = 0; i < size / 4; ++i) {
      float f = 0.25f * i - 3.0f;
      std::memcpy(&bytes[i * 4], &f, 4);
    }
  } else {
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  return bytes;
}

TEST_F(FormatsTest, EveryColourFormatRoundTrips) {
  const gpu::Format formats[] = {gpu::Format::kRGBA8,   gpu::Format::kR16F,    gpu::Format::kR32F,
                                 gpu::Format::kRGBA4,   gpu::Format::kR8,      gpu::Format::kRG8,
                                 gpu::Format::kRGBA16F, gpu::Format::kRGBA32F, gpu::Format::kDXT1,
                                 gpu::Format::kDXT3,    gpu::Format::kDXT5};
  for (gpu::Format format : formats) {
    SCOPED_TRACE(gpu::FormatName(format));
    gpu::TextureDesc desc;
    desc.width = desc.height = 8;
    desc.format = format;
    gpu::TextureHandle texture;
    ASSERT_EQ(device_->CreateTexture(desc, &texture), gpu::Result::kOk);
    uint32_t size = gpu::FormatRectBytes(format, 8, 8);
    std::vector<uint8_t> in = Pattern(format, size);
    uint32_t pitch = gpu::IsBlockCompressed(format) ? size / 2 : size / 8;
    ASSERT_EQ(device_->UpdateTexture(texture, 0, {0, 0, 8, 8}, in.data(), pitch), gpu::Result::kOk);
    std::vector<uint8_t> out(size, 0xEE);
    ASSERT_EQ(device_->ReadTexture(texture, 0, {0, 0, 8, 8}, out.data(), size), gpu::Result::kOk);
    EXPECT_EQ(in, out);
    device_->DestroyTexture(texture);
  }
}

TEST_F(FormatsTest, SubRectangleUploadHonoursRowPitch) {
  gpu::TextureDesc desc;
  desc.width = desc.height = 8;
  gpu::TextureHandle texture;
  ASSERT_EQ(device_->CreateTexture(desc, &texture), gpu::Result::kOk);
  std::vector<uint32_t> zero(64, 0);
  ASSERT_EQ(device_->UpdateTexture(texture, 0, {0, 0, 8, 8}, zero.data(), 32), gpu::Result::kOk);
  // A 3 x 2 rectangle at (2, 5) from rows 5 texels (20 bytes) apart.
  const uint32_t src[10] = {1, 2, 3, 0xBAD, 0xBAD, 4, 5, 6, 0xBAD, 0xBAD};
  ASSERT_EQ(device_->UpdateTexture(texture, 0, {2, 5, 5, 7}, src, 20), gpu::Result::kOk);
  std::vector<uint32_t> all = ReadAll(texture, 8, 8);
  EXPECT_EQ(all[5 * 8 + 2], 1u);
  EXPECT_EQ(all[5 * 8 + 4], 3u);
  EXPECT_EQ(all[6 * 8 + 2], 4u);
  EXPECT_EQ(all[6 * 8 + 4], 6u);
  EXPECT_EQ(all[5 * 8 + 5], 0u);
  EXPECT_EQ(all[4 * 8 + 2], 0u);
  uint32_t part[4] = {};
  ASSERT_EQ(device_->ReadTexture(texture, 0, {3, 5, 5, 7}, part, sizeof part), gpu::Result::kOk);
  EXPECT_EQ(part[0], 2u);
  EXPECT_EQ(part[3], 6u);
}

// Rows that lie a whole number of texels (or blocks) apart, rows whose
// pitch splits a texel, and tightly packed rows all land in place; the
// tight upload after the padded ones shows no row stride outlives its call.
TEST_F(FormatsTest, AnyRowPitchUploadsTheRectangle) {
  const gpu::Format formats[] = {gpu::Format::kRGBA8,   gpu::Format::kRG8,  gpu::Format::kR16F,
                                 gpu::Format::kRGBA32F, gpu::Format::kDXT1, gpu::Format::kDXT5};
  for (gpu::Format format : formats) {
    bool blocks = gpu::IsBlockCompressed(format);
    gpu::Rect rect = blocks ? gpu::Rect{4, 0, 8, 8} : gpu::Rect{1, 2, 6, 7};
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    uint32_t size = gpu::FormatRectBytes(format, width, height);
    uint32_t rows = blocks ? static_cast<uint32_t>(height / 4) : static_cast<uint32_t>(height);
    uint32_t row_bytes = size / rows, unit = gpu::FormatUnitBytes(format);
    gpu::TextureDesc desc;
    desc.width = desc.height = 8;
    desc.format = format;
    gpu::TextureHandle texture;
    ASSERT_EQ(device_->CreateTexture(desc, &texture), gpu::Result::kOk);
    for (uint32_t pad : {3 * unit, unit + 1, 0u}) {
      SCOPED_TRACE(std::string(gpu::FormatName(format)) + " pad " + std::to_string(pad));
      // The tight upload takes the pattern's second half, so it differs
      // from what the padded ones left.
      std::vector<uint8_t> in = Pattern(format, size * 2);
      if (pad == 0) in.erase(in.begin(), in.begin() + size);
      in.resize(size);
      uint32_t pitch = row_bytes + pad;
      std::vector<uint8_t> src(static_cast<size_t>(pitch) * rows, 0xEE);
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(&src[static_cast<size_t>(r) * pitch], &in[static_cast<size_t>(r) * row_bytes], row_bytes);
      ASSERT_EQ(device_->UpdateTexture(texture, 0, rect, src.data(), pitch), gpu::Result::kOk);
      std::vector<uint8_t> out(size, 0);
      ASSERT_EQ(device_->ReadTexture(texture, 0, rect, out.data(), size), gpu::Result::kOk);
      EXPECT_EQ(in, out);
    }
    device_->DestroyTexture(texture);
  }
}

TEST_F(FormatsTest, MipLevelsAreAddressedSeparately) {
  gpu::TextureDesc desc;
  desc.width = 4;
  desc.height = 2;
  desc.mip_levels = 3;  // 4x2, 2x1, 1x1
  gpu::TextureHandle texture;
  ASSERT_EQ(device_->CreateTexture(desc, &texture), gpu::Result::kOk);
  const uint32_t level2 = 0x12345678;
  ASSERT_EQ(device_->UpdateTexture(texture, 2, {0, 0, 1, 1}, &level2, 4), gpu::Result::kOk);
  uint32_t out = 0;
  ASSERT_EQ(device_->ReadTexture(texture, 2, {0, 0, 1, 1}, &out, 4), gpu::Result::kOk);
  EXPECT_EQ(out, level2);
  EXPECT_EQ(device_->UpdateTexture(texture, 1, {0, 0, 2, 2}, &level2, 8), gpu::Result::kInvalidArg);
  desc.mip_levels = 4;  // more than 4 x 2 has
  gpu::TextureHandle too_many;
  EXPECT_EQ(device_->CreateTexture(desc, &too_many), gpu::Result::kInvalidArg);
}

TEST_F(FormatsTest, BadRectanglesAndSizesAreRefused) {
  gpu::TextureDesc desc;
  desc.width = desc.height = 8;
  desc.format = gpu::Format::kDXT1;
  gpu::TextureHandle dxt;
  ASSERT_EQ(device_->CreateTexture(desc, &dxt), gpu::Result::kOk);
  uint8_t block[32] = {};
  struct Case {
    const char* name;
    gpu::Rect rect;
  } cases[] = {
      {"outside", {4, 4, 12, 8}},
      {"empty", {4, 4, 4, 8}},
      {"negative", {-4, 0, 4, 4}},
      {"off a block edge", {2, 0, 6, 4}},
      {"ends inside a block", {0, 0, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device_->UpdateTexture(dxt, 0, c.rect, block, 16), gpu::Result::kInvalidArg);
    EXPECT_EQ(device_->ReadTexture(dxt, 0, c.rect, block, sizeof block), gpu::Result::kInvalidArg);
  }
  uint8_t small[4];
  EXPECT_EQ(device_->ReadTexture(target_, 0, {0, 0, 2, 1}, small, sizeof small), gpu::Result::kInvalidArg);

  gpu::TextureHandle t;
  desc.format = gpu::Format::kRGBA8;
  desc.width = 16385;
  EXPECT_EQ(device_->CreateTexture(desc, &t), gpu::Result::kInvalidArg);
  EXPECT_FALSE(t.valid());
  desc.width = 0;
  EXPECT_EQ(device_->CreateTexture(desc, &t), gpu::Result::kInvalidArg);
}

TEST_F(FormatsTest, SupportBitsFollowTheFormat) {
  const uint32_t drawable =
      gpu::kSupportTexture2D | gpu::kSupportShaderSample | gpu::kSupportRenderTarget | gpu::kSupportBlendable;
  EXPECT_EQ(device_->CheckFormatSupport(gpu::Format::kRGBA8) & drawable, drawable);
  EXPECT_EQ(device_->CheckFormatSupport(gpu::Format::kR8) & drawable, drawable);
  EXPECT_EQ(device_->CheckFormatSupport(gpu::Format::kDXT5) & gpu::kSupportRenderTarget, 0u);
  EXPECT_NE(device_->CheckFormatSupport(gpu::Format::kD24S8) & gpu::kSupportDepthStencil, 0u);
  EXPECT_EQ(device_->CheckFormatSupport(gpu::Format::kUnknown), 0u);
  // A block format cannot be a render target.
  gpu::TextureDesc desc;
  desc.width = desc.height = 4;
  desc.format = gpu::Format::kDXT1;
  desc.bind = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  gpu::TextureHandle t;
  EXPECT_EQ(device_->CreateTexture(desc, &t), gpu::Result::kInvalidArg);
}

}  // namespace
}  // namespace gputest
