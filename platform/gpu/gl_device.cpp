// Creation of the OpenGL back end, its capabilities and device loss.
#include "platform/gpu/gl_device.h"

#include <cstdio>
#include <cstring>

#include "platform/window.h"

namespace gpu {
namespace {

void CopyText(char* dest, size_t size, const GLubyte* text) {
  std::snprintf(dest, size, "%s", text ? reinterpret_cast<const char*>(text) : "");
}

uint32_t VendorId(const char* vendor, const char* renderer) {
  auto has = [&](const char* word) { return std::strstr(vendor, word) || std::strstr(renderer, word); };
  if (has("NVIDIA")) return 0x10DE;
  if (has("AMD") || has("ATI")) return 0x1002;
  if (has("Intel")) return 0x8086;
  return 0;
}

}  // namespace

bool GlDevice::Init(std::string* error) {
  const char* missing = nullptr;
  if (!gl_.Load(&missing)) {
    if (error) *error = std::string("OpenGL entry point missing: ") + missing;
    return false;
  }
  ReadCaps();
  // Direct3D's conventions: depth 0..1, clip-space top in row 0 of the target.
  gl_.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  gl_.CreateFramebuffers(1, &draw_fbo_);
  gl_.CreateFramebuffers(1, &scratch_read_fbo_);
  gl_.CreateFramebuffers(1, &scratch_draw_fbo_);
  // A window of one buffer (an off-screen surface) is drawn and read through
  // its front buffer; GL's default of the back one reaches nothing there. A
  // double-buffered window keeps GL's defaults. (Asked while framebuffer 0 is
  // bound: the answer is the bound framebuffer's.)
  GLint double_buffered = 1;
  gl_.GetIntegerv(GL_DOUBLEBUFFER, &double_buffered);
  if (!double_buffered) {
    gl_.NamedFramebufferDrawBuffer(0, GL_FRONT);
    gl_.NamedFramebufferReadBuffer(0, GL_FRONT);
  }
  GLint alpha_bits = 0, depth_bits = 0, stencil_bits = 0;
  gl_.GetNamedFramebufferAttachmentParameteriv(0, double_buffered ? GL_BACK_LEFT : GL_FRONT_LEFT,
                                               GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha_bits);
  gl_.GetNamedFramebufferAttachmentParameteriv(0, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                               &depth_bits);
  gl_.GetNamedFramebufferAttachmentParameteriv(0, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                               &stencil_bits);
  // A window of one buffer keeps its pixels across a present, as a target
  // does; one of two may (a swap that copies), which its first presents
  // find out.
  const bool fits = alpha_bits == 8 && depth_bits == 24 && stencil_bits == 8;
  window_holds_target_ = fits && !double_buffered;
  keep_probes_left_ = fits && double_buffered ? kKeepProbes : 0;
  leave_swaps_ = adapter_.software && double_buffered;
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  default_sampler_ = MakeSampler(SamplerDesc{});
  for (int stage = 0; stage < kTextureStages; ++stage) SetSampler(stage, {});
  SetBlendState({}, nullptr, 0xFFFFFFFF);
  SetDepthStencilState({}, 0);
  SetRasterizerState({});
  if (TakeGlError() != Result::kOk) {
    if (error) *error = "OpenGL refused the device set-up";
    return false;
  }
  return true;
}

void GlDevice::ReadCaps() {
  CopyText(adapter_.description, sizeof adapter_.description, gl_.GetString(GL_RENDERER));
  CopyText(adapter_.vendor, sizeof adapter_.vendor, gl_.GetString(GL_VENDOR));
  CopyText(adapter_.version, sizeof adapter_.version, gl_.GetString(GL_VERSION));
  adapter_.vendor_id = VendorId(adapter_.vendor, adapter_.description);
  for (const char* cpu : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer"})
    if (std::strstr(adapter_.description, cpu)) adapter_.software = true;
  GLint max_size = 0;
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // Feature level 11_0 promises 16384; a driver that offers less says so.
  caps_.max_texture_size = max_size < 16384 ? max_size : 16384;
  caps_.block_compression = gl_.HasExtension("GL_EXT_texture_compression_s3tc");
  anisotropy_ = gl_.HasExtension("GL_EXT_texture_filter_anisotropic") ||
                gl_.HasExtension("GL_ARB_texture_filter_anisotropic");
  formats_.Query(gl_, caps_.block_compression);
}

GlDevice::~GlDevice() {
  if (!draw_fbo_) return;  // Init failed before anything was made
  GiveLeftSwap();
  ReleaseSwapChain();
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl_.BindVertexArray(0);
  gl_.UseProgram(0);
  textures_.ForEach([&](TextureHandle, GlTexture& t) { gl_.DeleteTextures(1, &t.name); });
  buffers_.ForEach([&](BufferHandle, GlBuffer& b) { gl_.DeleteBuffers(1, &b.name); });
  vertex_shaders_.ForEach([&](VertexShaderHandle, GlShader& s) { gl_.DeleteShader(s.name); });
  pixel_shaders_.ForEach([&](PixelShaderHandle, GlShader& s) { gl_.DeleteShader(s.name); });
  programs_.ForEach([&](ProgramHandle, GlProgram& p) { gl_.DeleteProgram(p.name); });
  layouts_.ForEach([&](InputLayoutHandle, GlInputLayout& l) { gl_.DeleteVertexArrays(1, &l.vao); });
  samplers_.ForEach([&](SamplerStateHandle, GlSampler& s) { gl_.DeleteSamplers(1, &s.name); });
  gl_.DeleteSamplers(1, &default_sampler_);
  GLuint fbos[] = {draw_fbo_, scratch_read_fbo_, scratch_draw_fbo_};
  gl_.DeleteFramebuffers(3, fbos);
  if (hand_over_fence_ != nullptr) gl_.DeleteSync(hand_over_fence_);
}

uint32_t GlDevice::CheckMultisampleQualityLevels(Format format, int sample_count) const {
  if (sample_count < 1 || sample_count > 31) return 0;
  if (sample_count == 1) return format == Format::kUnknown ? 0 : 1;
  return (formats_.sample_counts(format) >> sample_count) & 1u;
}

uint32_t GlDevice::CheckFormatSupport(Format format) const {
  return formats_.support(format);
}

Result GlDevice::TakeGlError() {
  Result r = Result::kOk;
  for (GLenum e = gl_.GetError(); e != GL_NO_ERROR; e = gl_.GetError())
    if (r == Result::kOk) r = e == GL_OUT_OF_MEMORY ? Result::kOutOfMemory : Result::kInvalidArg;
  return r;
}

Result GlDevice::TakeHotPathGlError() {
#if defined(NDEBUG) && !defined(KK_SANITIZE_BUILD)
  return Result::kOk;
#else
  return TakeGlError();
#endif
}

std::unique_ptr<Device> CreateNoopDevice();

std::unique_ptr<Device> CreateDevice(Backend backend, platform::Window* window, Result* result,
                                     std::string* error) {
  if (result) *result = Result::kOk;
  if (backend == Backend::kNoop) return CreateNoopDevice();
  if (!window) {
    if (result) *result = Result::kInvalidArg;
    if (error) *error = "an OpenGL device needs a window";
    return nullptr;
  }
  window->MakeCurrent();
  auto device = std::make_unique<GlDevice>(window);
  if (!device->Init(error)) {
    if (result) *result = Result::kUnsupported;
    return nullptr;
  }
  return device;
}

}  // namespace gpu
