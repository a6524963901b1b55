// Blend, depth-stencil, rasterizer and sampler state objects of the OpenGL
// back end. The first three are descriptions applied as GL state when bound;
// samplers are GL sampler objects bound to the texture unit of their stage.
#include "platform/gpu/gl_device.h"

namespace gpu {
namespace {

GLenum GlBlendFactor(BlendFactor f) {
  switch (f) {
    case BlendFactor::kZero:
      return GL_ZERO;
    case BlendFactor::kOne:
      return GL_ONE;
    case BlendFactor::kSrcColor:
      return GL_SRC_COLOR;
    case BlendFactor::kInvSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::kSrcAlpha:
      return GL_SRC_ALPHA;
    case BlendFactor::kInvSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::kDestAlpha:
      return GL_DST_ALPHA;
    case BlendFactor::kInvDestAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::kDestColor:
      return GL_DST_COLOR;
    case BlendFactor::kInvDestColor:
      return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::kSrcAlphaSat:
      return GL_SRC_ALPHA_SATURATE;
    case BlendFactor::kBlendFactor:
      return GL_CONSTANT_COLOR;
    case BlendFactor::kInvBlendFactor:
      return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  return GL_ZERO;
}

GLenum GlBlendOp(BlendOp op) {
  switch (op) {
    case BlendOp::kAdd:
      return GL_FUNC_ADD;
    case BlendOp::kSubtract:
      return GL_FUNC_SUBTRACT;
    case BlendOp::kRevSubtract:
      return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::kMin:
      return GL_MIN;
    case BlendOp::kMax:
      return GL_MAX;
  }
  return GL_FUNC_ADD;
}

GLenum GlComparison(Comparison c) {
  switch (c) {
    case Comparison::kNever:
      return GL_NEVER;
    case Comparison::kLess:
      return GL_LESS;
    case Comparison::kEqual:
      return GL_EQUAL;
    case Comparison::kLessEqual:
      return GL_LEQUAL;
    case Comparison::kGreater:
      return GL_GREATER;
    case Comparison::kNotEqual:
      return GL_NOTEQUAL;
    case Comparison::kGreaterEqual:
      return GL_GEQUAL;
    case Comparison::kAlways:
      return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum GlStencilOp(StencilOp op) {
  switch (op) {
    case StencilOp::kKeep:
      return GL_KEEP;
    case StencilOp::kZero:
      return GL_ZERO;
    case StencilOp::kReplace:
      return GL_REPLACE;
    case StencilOp::kIncrSat:
      return GL_INCR;
    case StencilOp::kDecrSat:
      return GL_DECR;
    case StencilOp::kInvert:
      return GL_INVERT;
    case StencilOp::kIncr:
      return GL_INCR_WRAP;
    case StencilOp::kDecr:
      return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

GLenum GlAddress(TextureAddress a) {
  switch (a) {
    case TextureAddress::kWrap:
      return GL_REPEAT;
    case TextureAddress::kMirror:
      return GL_MIRRORED_REPEAT;
    case TextureAddress::kClamp:
      return GL_CLAMP_TO_EDGE;
    case TextureAddress::kBorder:
      return GL_CLAMP_TO_BORDER;
    case TextureAddress::kMirrorOnce:
      return GL_MIRROR_CLAMP_TO_EDGE;
  }
  return GL_CLAMP_TO_EDGE;
}

// Every filter samples between mip levels in some way, as the interface it
// stands in for does; a texture of one level is unaffected.
GLenum GlMinFilter(uint32_t filter) {
  bool min_linear = filter & kFilterMinLinear, mip_linear = filter & kFilterMipLinear;
  if (min_linear) return mip_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  return mip_linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

void FaceStencil(const GlApi& gl, GLenum face, const StencilFace& f, uint32_t ref, uint8_t read_mask) {
  gl.StencilFuncSeparate(face, GlComparison(f.func), static_cast<GLint>(ref), read_mask);
  gl.StencilOpSeparate(face, GlStencilOp(f.fail), GlStencilOp(f.depth_fail), GlStencilOp(f.pass));
}

}  // namespace

Result GlDevice::CreateBlendState(const BlendDesc& desc, BlendStateHandle* out) {
  if (lost_) return (*out = {}), Result::kDeviceRemoved;
  *out = blend_states_.Add(desc);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilStateHandle* out) {
  if (lost_) return (*out = {}), Result::kDeviceRemoved;
  *out = depth_states_.Add(desc);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateRasterizerState(const RasterizerDesc& desc, RasterizerStateHandle* out) {
  if (lost_) return (*out = {}), Result::kDeviceRemoved;
  *out = raster_states_.Add(desc);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateSamplerState(const SamplerDesc& desc, SamplerStateHandle* out) {
  if (lost_) return (*out = {}), Result::kDeviceRemoved;
  if (desc.max_anisotropy < 1 || desc.max_anisotropy > 16) return (*out = {}), Result::kInvalidArg;
  GLuint name = MakeSampler(desc);
  *out = samplers_.Add(GlSampler{name});
  if (!out->valid()) gl_.DeleteSamplers(1, &name);
  return out->valid() ? Result::kOk : Result::kOutOfMemory;
}

GLuint GlDevice::MakeSampler(const SamplerDesc& d) {
  GLuint s = 0;
  gl_.CreateSamplers(1, &s);
  bool aniso = (d.filter & kFilterAnisotropic) == kFilterAnisotropic;
  gl_.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, aniso ? GL_LINEAR_MIPMAP_LINEAR : GlMinFilter(d.filter));
  gl_.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER,
                        aniso || (d.filter & kFilterMagLinear) ? GL_LINEAR : GL_NEAREST);
  gl_.SamplerParameteri(s, GL_TEXTURE_WRAP_S, GlAddress(d.address_u));
  gl_.SamplerParameteri(s, GL_TEXTURE_WRAP_T, GlAddress(d.address_v));
  gl_.SamplerParameteri(s, GL_TEXTURE_WRAP_R, GlAddress(d.address_w));
  gl_.SamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d.mip_lod_bias);
  gl_.SamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.min_lod);
  gl_.SamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.max_lod);
  gl_.SamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, d.border_color);
  if (aniso && anisotropy_)
    gl_.SamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(d.max_anisotropy));
  return s;
}

void GlDevice::DestroyState(SamplerStateHandle state) {
  if (GlSampler* s = samplers_.Get(state)) gl_.DeleteSamplers(1, &s->name);
  samplers_.Remove(state);
}

void GlDevice::SetBlendState(BlendStateHandle state, const float blend_factor[4], uint32_t sample_mask) {
  const BlendDesc* d = blend_states_.Get(state);
  ApplyBlend(d ? *d : BlendDesc{});
  static const float kOnes[4] = {1, 1, 1, 1};
  const float* f = blend_factor ? blend_factor : kOnes;
  gl_.BlendColor(f[0], f[1], f[2], f[3]);
  if (sample_mask == 0xFFFFFFFF) {
    gl_.Disable(GL_SAMPLE_MASK);
  } else {
    gl_.Enable(GL_SAMPLE_MASK);
    gl_.SampleMaski(0, sample_mask);
  }
}

void GlDevice::ApplyBlend(const BlendDesc& d) {
  blend_ = d;
  if (d.alpha_to_coverage)
    gl_.Enable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else
    gl_.Disable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  for (GLuint i = 0; i < kMaxRenderTargets; ++i) {
    const RenderTargetBlend& t = d.independent_blend ? d.target[i] : d.target[0];
    if (t.enable)
      gl_.Enablei(GL_BLEND, i);
    else
      gl_.Disablei(GL_BLEND, i);
    gl_.BlendFuncSeparatei(i, GlBlendFactor(t.src), GlBlendFactor(t.dest), GlBlendFactor(t.src_alpha),
                           GlBlendFactor(t.dest_alpha));
    gl_.BlendEquationSeparatei(i, GlBlendOp(t.op), GlBlendOp(t.op_alpha));
    gl_.ColorMaski(i, t.write_mask & kWriteRed, t.write_mask & kWriteGreen, t.write_mask & kWriteBlue,
                   t.write_mask & kWriteAlpha);
  }
}

void GlDevice::SetDepthStencilState(DepthStencilStateHandle state, uint32_t stencil_ref) {
  const DepthStencilDesc* d = depth_states_.Get(state);
  ApplyDepthStencil(d ? *d : DepthStencilDesc{}, stencil_ref);
}

void GlDevice::ApplyDepthStencil(const DepthStencilDesc& d, uint32_t stencil_ref) {
  depth_enable_ = d.depth_enable;
  stencil_enable_ = d.stencil_enable;
  ApplyDepthStencilTests();
  gl_.DepthMask(d.depth_write ? GL_TRUE : GL_FALSE);
  gl_.DepthFunc(GlComparison(d.depth_func));
  FaceStencil(gl_, GL_FRONT, d.front, stencil_ref, d.stencil_read_mask);
  FaceStencil(gl_, GL_BACK, d.back, stencil_ref, d.stencil_read_mask);
  gl_.StencilMaskSeparate(GL_FRONT_AND_BACK, d.stencil_write_mask);
  depth_write_ = d.depth_write;
  stencil_write_mask_ = d.stencil_write_mask;
}

// The back buffer bound without the window's depth view has no depth or
// stencil buffer: what the window's framebuffer carries is left out of its
// tests then.
void GlDevice::ApplyDepthStencilTests() {
  bool has_depth = !window_bound_ || window_depth_bound_;
  if (depth_enable_ && has_depth)
    gl_.Enable(GL_DEPTH_TEST);
  else
    gl_.Disable(GL_DEPTH_TEST);
  if (stencil_enable_ && has_depth)
    gl_.Enable(GL_STENCIL_TEST);
  else
    gl_.Disable(GL_STENCIL_TEST);
}

void GlDevice::SetRasterizerState(RasterizerStateHandle state) {
  const RasterizerDesc* d = raster_states_.Get(state);
  ApplyRasterizer(d ? *d : RasterizerDesc{});
}

// With the clip origin at the upper left, GL sees the window upside down
// relative to the target's rows, so clockwise on the target is GL_CW (GL
// turns its facing with the origin, so the window's framebuffer agrees).
void GlDevice::ApplyRasterizer(const RasterizerDesc& d) {
  gl_.PolygonMode(GL_FRONT_AND_BACK, d.fill == FillMode::kWireframe ? GL_LINE : GL_FILL);
  if (d.cull == CullMode::kNone) {
    gl_.Disable(GL_CULL_FACE);
  } else {
    gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(d.cull == CullMode::kFront ? GL_FRONT : GL_BACK);
  }
  gl_.FrontFace(d.front_counter_clockwise ? GL_CCW : GL_CW);
  if (d.depth_bias != 0 || d.slope_scaled_depth_bias != 0.0f) {
    gl_.Enable(GL_POLYGON_OFFSET_FILL);
    gl_.PolygonOffset(d.slope_scaled_depth_bias, static_cast<float>(d.depth_bias));
  } else {
    gl_.Disable(GL_POLYGON_OFFSET_FILL);
  }
  if (d.depth_clip)
    gl_.Disable(GL_DEPTH_CLAMP);
  else
    gl_.Enable(GL_DEPTH_CLAMP);
  if (d.scissor_enable)
    gl_.Enable(GL_SCISSOR_TEST);
  else
    gl_.Disable(GL_SCISSOR_TEST);
  scissor_enable_ = d.scissor_enable;
}

void GlDevice::SetSampler(int stage, SamplerStateHandle state) {
  if (stage < 0 || stage >= kTextureStages) return;
  const GlSampler* s = samplers_.Get(state);
  gl_.BindSampler(static_cast<GLuint>(stage), s ? s->name : default_sampler_);
}

void GlDevice::SetShaderResource(int stage, ShaderResourceViewHandle view) {
  if (stage < 0 || stage >= kTextureStages) return;
  const GlView* v = srvs_.Get(view);
  const GlTexture* t = ViewTexture(v);
  stage_textures_[stage] = t ? v->texture : TextureHandle{};
  gl_.BindTextureUnit(static_cast<GLuint>(stage), t ? t->name : 0);
}

}  // namespace gpu
