#include "platform/gpu/gl_formats.h"

namespace gpu {
namespace {

// One row per Format, in its order. kRGBA4 travels as BGRA with the reversed
// packed type, which puts blue in the low four bits as the format promises.
constexpr GlFormat kGlFormats[] = {
    {0, 0, 0},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
};
static_assert(sizeof(kGlFormats) / sizeof(kGlFormats[0]) == static_cast<size_t>(Format::kCount));

bool Full(const GlApi& gl, GLenum target, GLenum internal, GLenum what) {
  GLint v = 0;
  gl.GetInternalformativ(target, internal, what, 1, &v);
  return v == GL_FULL_SUPPORT;
}

uint32_t SampleCounts(const GlApi& gl, GLenum internal) {
  GLint n = 0;
  gl.GetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internal, GL_NUM_SAMPLE_COUNTS, 1, &n);
  GLint counts[16] = {};
  if (n > 16) n = 16;
  if (n > 0) gl.GetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internal, GL_SAMPLES, n, counts);
  uint32_t mask = 1u << 1;
  for (GLint i = 0; i < n; ++i)
    if (counts[i] > 1 && counts[i] < 32) mask |= 1u << counts[i];
  return mask;
}

}  // namespace

const GlFormat& GlFormatOf(Format f) {
  size_t i = static_cast<size_t>(f);
  return kGlFormats[i < static_cast<size_t>(Format::kCount) ? i : 0];
}

void GlFormatTable::Query(const GlApi& gl, bool block_compression) {
  for (size_t i = 1; i < static_cast<size_t>(Format::kCount); ++i) {
    Format f = static_cast<Format>(i);
    GLenum internal = kGlFormats[i].internal;
    uint32_t bits = 0;
    if (IsBlockCompressed(f)) {
      if (block_compression) bits = kSupportTexture2D | kSupportShaderSample;
    } else if (f == Format::kD24S8) {
      bits = kSupportTexture2D | kSupportDepthStencil;
    } else {
      bits = kSupportTexture2D | kSupportShaderSample;
      if (Full(gl, GL_TEXTURE_2D, internal, GL_FRAMEBUFFER_RENDERABLE)) bits |= kSupportRenderTarget;
      if (Full(gl, GL_TEXTURE_2D, internal, GL_FRAMEBUFFER_BLEND)) bits |= kSupportBlendable;
    }
    uint32_t counts = 1u << 1;
    if (bits & (kSupportRenderTarget | kSupportDepthStencil)) counts = SampleCounts(gl, internal);
    if (counts > (1u << 1)) bits |= kSupportMultisampleRenderTarget;
    if (counts > (1u << 1) && f != Format::kD24S8) bits |= kSupportMultisampleResolve;
    support_[i] = bits;
    samples_[i] = counts;
  }
}

}  // namespace gpu
