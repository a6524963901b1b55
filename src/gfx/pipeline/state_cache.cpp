#include "gfx/pipeline/state_cache.h"

#include <cfloat>
#include <cstring>

#include "gfx/display/display.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"
#include "platform/gpu/device.h"

namespace {

struct CacheValues {
  int32_t src_colour = 2, dest_colour = 1, src_alpha = 2, dest_alpha = 1;
  int32_t write_mask = 15;
  bool blend = false;
  bool depth_test = true;
  int32_t depth_func = 4;
  bool depth_write = true;
  bool lighting = true;
  int32_t cull = 0;
  int32_t fill = 3;
  bool alpha_test = false;
  int32_t alpha_ref = 0;
  bool fog = false;
  uint32_t fog_colour = 0;
  float fog_start = 0.0f, fog_end = 1.0f;
  bool stencil = false;
  int32_t stencil_ref = 0, stencil_read = -1, stencil_write = -1;
  int32_t stencil_func = 8, stencil_fail = 1, stencil_depth_fail = 1, stencil_pass = 1;
  int32_t mag[kSamplerStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
  int32_t min[kSamplerStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
  int32_t mip[kSamplerStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
  int32_t address_u[kSamplerStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
  int32_t address_v[kSamplerStageCount] = {1, 1, 1, 1, 1, 1, 1, 1};
  float min_mip[kSamplerStageCount] = {};
  float max_mip[kSamplerStageCount] = {16, 16, 16, 16, 16, 16, 16, 16};
  float mip_bias[kSamplerStageCount] = {};
  int32_t max_aniso[kSamplerStageCount] = {16, 16, 16, 16, 16, 16, 16, 16};
};

// The lights and the ambient colour as the fixed-function shaders take them.
struct BackendLightState {
  CacheLight lights[8];
  uint32_t ambient = 0;
};

struct StateCache {
  uint32_t dirty = ~0u;
  CacheValues values;
  CacheValues saved;
  bool stage_bound[kSamplerStageCount] = {};
  int header_version = 2;
  BackendLightState backendLights;
  gpu::BlendStateHandle blend;
  gpu::DepthStencilStateHandle depth;
  gpu::RasterizerStateHandle rasterizer;
  gpu::SamplerStateHandle samplers[kSamplerStageCount];
  gpu::SamplerDesc sampler_descs[kSamplerStageCount];  // what each of samplers was made from
  gpu::BufferHandle matrices, vertex_material, lighting, pixel_material;
};

StateCache& Cache() {
  static StateCache cache;
  return cache;
}

void MarkBlend() {
  Cache().dirty |= kCacheBlend;
}
void MarkDepth() {
  Cache().dirty |= kCacheDepthStencil;
}
void MarkRaster() {
  Cache().dirty |= kCacheRasterizer;
}
void MarkPixel() {
  Cache().dirty |= kCachePixelMaterial;
}
void MarkVertex() {
  Cache().dirty |= kCacheVertexMaterial;
}

float Byte(uint32_t colour, int index) {
  return static_cast<float>((colour >> (8 * index)) & 0xFF) / 255.0f;
}

// Makes a constant buffer on first need and writes it whole.
void Upload(gpu::BufferHandle* buffer, const void* data, uint32_t size, int slot, gpu::ShaderStage stage) {
  gpu::Device* device = GR_D3D_Device();
  if (!buffer->valid()) {
    gpu::BufferDesc desc;
    desc.size = size;
    desc.bind = gpu::kBindConstantBuffer;
    GR_D3D_CHECK(device->CreateBuffer(desc, nullptr, buffer), "GR_D3D_Device->CreateBuffer");
    if (!buffer->valid()) return;
  }
  device->UpdateBuffer(*buffer, 0, data, size);
  device->SetConstantBuffer(stage, slot, *buffer);
}

void UploadMatrices() {
  const Matrix44* m = GR_D3D_GetMatrices();
  Matrix44 block[3] = {m[kMatrixWorld], m[kMatrixWorldView], m[kMatrixWorldViewProjection]};
  Upload(&Cache().matrices, block, sizeof(block), 0, gpu::ShaderStage::kVertex);
}

void UploadVertexMaterial() {
  const CacheValues& v = Cache().values;
  struct {
    int32_t lighting, fog;
    float fog_start, rcp_fog_range;
  } block = {v.lighting, v.fog, v.fog_start,
             v.fog_end - v.fog_start > 0.0f ? 1.0f / (v.fog_end - v.fog_start) : 1.0f};
  Upload(&Cache().vertex_material, &block, sizeof(block), 1, gpu::ShaderStage::kVertex);
}

void UploadLighting() {
  struct Entry {
    float v[4];
    float colour[4];
  };
  struct {
    float ambient[4];
    Entry directional[8];
    Entry point[8];
  } block;
  const StateCache& c = Cache();
  for (int i = 0; i < 4; ++i) block.ambient[i] = Byte(c.backendLights.ambient, i);
  const Entry unused = {{0, 1, 0, 1}, {0, 0, 0, 0}};
  for (int i = 0; i < 8; ++i) {
    const CacheLight& l = c.backendLights.lights[i];
    Entry lit = {{l.x, l.y, l.z, 0.0f},
                 {Byte(l.colour, 0), Byte(l.colour, 1), Byte(l.colour, 2), Byte(l.colour, 3)}};
    block.directional[i] = l.enabled && l.type == 0 ? lit : unused;
    lit.v[3] = l.range;
    block.point[i] = l.enabled && l.type == 1 ? lit : unused;
  }
  static_assert(sizeof(block) == 528);
  Upload(&Cache().lighting, &block, sizeof(block), 2, gpu::ShaderStage::kVertex);
}

void UploadPixelMaterial() {
  const CacheValues& v = Cache().values;
  struct {
    int32_t fog;
    float fog_colour[3];
    int32_t alpha_test;
    float alpha_ref;
    float pad[2];
  } block = {v.fog,
             {Byte(v.fog_colour, 0), Byte(v.fog_colour, 1), Byte(v.fog_colour, 2)},
             v.alpha_test,
             static_cast<float>(v.alpha_ref) / 255.0f,
             {0, 0}};
  static_assert(sizeof(block) == 32);
  Upload(&Cache().pixel_material, &block, sizeof(block), 0, gpu::ShaderStage::kPixel);
}

void FlushBlend() {
  StateCache& c = Cache();
  gpu::Device* device = GR_D3D_Device();
  device->DestroyState(c.blend);
  c.blend = {};
  gpu::BlendDesc desc;
  gpu::RenderTargetBlend& t = desc.target[0];
  t.enable = c.values.blend;
  t.src = D3DStateCache_ColourFactor(c.values.src_colour);
  t.dest = D3DStateCache_ColourFactor(c.values.dest_colour);
  t.src_alpha = D3DStateCache_AlphaFactor(c.values.src_alpha);
  t.dest_alpha = D3DStateCache_AlphaFactor(c.values.dest_alpha);
  t.write_mask = static_cast<uint8_t>(c.values.write_mask & 0xF);
  GR_D3D_CHECK(device->CreateBlendState(desc, &c.blend), "GR_D3D_Device->CreateBlendState");
  const float factor[4] = {0, 0, 0, 0};
  device->SetBlendState(c.blend, factor, 0xFFFFFFFFu);
}

void FlushDepthStencil() {
  StateCache& c = Cache();
  const CacheValues& v = c.values;
  gpu::Device* device = GR_D3D_Device();
  device->DestroyState(c.depth);
  c.depth = {};
  gpu::DepthStencilDesc desc;
  desc.depth_enable = v.depth_test;
  desc.depth_write = v.depth_write;
  desc.depth_func = D3DStateCache_Comparison(v.depth_func);
  desc.stencil_enable = v.stencil;
  desc.stencil_read_mask = static_cast<uint8_t>(v.stencil_read & 0xFF);
  desc.stencil_write_mask = static_cast<uint8_t>(v.stencil_write & 0xFF);
  desc.front = {D3DStateCache_StencilOp(v.stencil_fail), D3DStateCache_StencilOp(v.stencil_depth_fail),
                D3DStateCache_StencilOp(v.stencil_pass), D3DStateCache_Comparison(v.stencil_func)};
  desc.back = desc.front;
  GR_D3D_CHECK(device->CreateDepthStencilState(desc, &c.depth), "GR_D3D_Device->CreateDepthStencilState");
  device->SetDepthStencilState(c.depth, static_cast<uint32_t>(v.stencil_ref));
}

void FlushRasterizer() {
  StateCache& c = Cache();
  gpu::Device* device = GR_D3D_Device();
  device->DestroyState(c.rasterizer);
  c.rasterizer = {};
  gpu::RasterizerDesc desc;
  desc.fill = D3DStateCache_FillMode(c.values.fill);
  desc.cull = D3DStateCache_CullMode(c.values.cull);
  desc.scissor_enable = true;
  GR_D3D_CHECK(device->CreateRasterizerState(desc, &c.rasterizer), "GR_D3D_Device->CreateRasterizerState");
  device->SetRasterizerState(c.rasterizer);
}

void FlushSamplers() {
  StateCache& c = Cache();
  const CacheValues& v = c.values;
  gpu::Device* device = GR_D3D_Device();
  for (int stage = 0; stage < kSamplerStageCount; ++stage) {
    uint32_t bit = kCacheSampler0 << stage;
    if (!(c.dirty & bit)) continue;
    gpu::SamplerDesc desc;
    if (v.mip[stage] == 2) {
      desc.filter = gpu::kFilterAnisotropic;
    } else {
      uint32_t filter = 0;
      if (v.min[stage] == 1) filter |= gpu::kFilterMinLinear;
      if (v.mag[stage] == 1) filter |= gpu::kFilterMagLinear;
      if (v.mip[stage] == 1) filter |= gpu::kFilterMipLinear;
      desc.filter = filter;
    }
    desc.address_u = v.address_u[stage] != 0 ? gpu::TextureAddress::kClamp : gpu::TextureAddress::kWrap;
    desc.address_v = v.address_v[stage] != 0 ? gpu::TextureAddress::kClamp : gpu::TextureAddress::kWrap;
    desc.address_w = gpu::TextureAddress::kClamp;
    desc.mip_lod_bias = v.mip_bias[stage];
    desc.max_anisotropy = static_cast<uint32_t>(v.max_aniso[stage] < 1 ? 1 : v.max_aniso[stage]);
    desc.min_lod = v.min_mip[stage];
    desc.max_lod = v.max_mip[stage];
    c.dirty &= ~bit;
    // A stage marked for a texture bound anew mostly asks for the sampler it
    // has: that one is bound again rather than made again.
    if (c.samplers[stage].valid() && std::memcmp(&desc, &c.sampler_descs[stage], sizeof desc) == 0) {
      device->SetSampler(stage, c.samplers[stage]);
      continue;
    }
    device->DestroyState(c.samplers[stage]);
    c.samplers[stage] = {};
    c.sampler_descs[stage] = desc;
    GR_D3D_CHECK(device->CreateSamplerState(desc, &c.samplers[stage]), "");
    device->SetSampler(stage, c.samplers[stage]);
  }
}

}  // namespace

gpu::BlendFactor D3DStateCache_ColourFactor(int value) {
  if ((value >= 2 && value <= 11) || value == 14 || value == 15) return static_cast<gpu::BlendFactor>(value);
  return gpu::BlendFactor::kZero;
}

gpu::BlendFactor D3DStateCache_AlphaFactor(int value) {
  switch (value) {
    case 2:
      return gpu::BlendFactor::kOne;
    case 3:
    case 5:
      return gpu::BlendFactor::kSrcAlpha;
    case 4:
    case 6:
      return gpu::BlendFactor::kInvSrcAlpha;
    case 7:
    case 9:
      return gpu::BlendFactor::kDestAlpha;
    case 8:
    case 10:
      return gpu::BlendFactor::kInvDestAlpha;
    case 11:
    case 14:
    case 15:
      return static_cast<gpu::BlendFactor>(value);
    default:
      return gpu::BlendFactor::kZero;
  }
}

gpu::Comparison D3DStateCache_Comparison(int value) {
  return value >= 1 && value <= 7 ? static_cast<gpu::Comparison>(value) : gpu::Comparison::kAlways;
}

gpu::StencilOp D3DStateCache_StencilOp(int value) {
  return value >= 2 && value <= 8 ? static_cast<gpu::StencilOp>(value) : gpu::StencilOp::kKeep;
}

gpu::CullMode D3DStateCache_CullMode(int value) {
  if (value == 1) return gpu::CullMode::kFront;
  if (value == 2) return gpu::CullMode::kBack;
  return gpu::CullMode::kNone;
}

gpu::FillMode D3DStateCache_FillMode(int value) {
  return value == 1 || value == 2 ? gpu::FillMode::kWireframe : gpu::FillMode::kSolid;
}

void D3DStateCache_SetRenderValue(int kind, int32_t value) {
  CacheValues& v = Cache().values;
  bool on = value != 0;
  switch (kind) {
    case kRS_ZTestEnable:
      v.depth_test = on;
      if (D3DStateCache_HeaderVersion() <= 1) v.depth_write = on;
      return MarkDepth();
    case kRS_ZWriteEnable:
      v.depth_write = on;
      return MarkDepth();
    case kRS_ZFunc:
      v.depth_func = value;
      return MarkDepth();
    case kRS_StencilEnable:
      v.stencil = on;
      return MarkDepth();
    case kRS_StencilFail:
      v.stencil_fail = value;
      return MarkDepth();
    case kRS_StencilZFail:
      v.stencil_depth_fail = value;
      return MarkDepth();
    case kRS_StencilPass:
      v.stencil_pass = value;
      return MarkDepth();
    case kRS_StencilFunc:
      v.stencil_func = value;
      return MarkDepth();
    case kRS_StencilRef:
      v.stencil_ref = value;
      return MarkDepth();
    case kRS_StencilMask:
      v.stencil_read = value;
      return MarkDepth();
    case kRS_StencilWriteMask:
      v.stencil_write = value;
      return MarkDepth();
    case kRS_FillMode:
      v.fill = value;
      return MarkRaster();
    case kRS_CullMode:
      v.cull = value;
      return MarkRaster();
    case kRS_SrcBlend:
      v.src_colour = value;
      return MarkBlend();
    case kRS_DestBlend:
      v.dest_colour = value;
      return MarkBlend();
    case kRS_BlendEnable:
      v.blend = on;
      return MarkBlend();
    case kRS_ColorWriteEnable:
      v.write_mask = value;
      return MarkBlend();
    case kRS_SrcBlendAlpha:
      v.src_alpha = value;
      return MarkBlend();
    case kRS_DestBlendAlpha:
      v.dest_alpha = value;
      return MarkBlend();
    case kRS_AlphaTestEnable:
      v.alpha_test = on;
      return MarkPixel();
    case kRS_AlphaTestRef:
      v.alpha_ref = value;
      return MarkPixel();
    case kRS_FogColor:
      v.fog_colour = static_cast<uint32_t>(value);
      return MarkPixel();
    case kRS_FogStart:
      v.fog_start = RenderState_BitsFloat(value);
      return MarkVertex();
    case kRS_FogEnd:
      v.fog_end = RenderState_BitsFloat(value);
      return MarkVertex();
    case kRS_LightingEnable:
      v.lighting = on;
      return MarkVertex();
    case kRS_FogEnable:
      v.fog = on;
      MarkPixel();
      return MarkVertex();
    default:
      return;
  }
}

void D3DStateCache_SetSamplerValue(int stage, int kind, int32_t value) {
  if (stage < 0 || stage >= kSamplerStageCount || kind < 0 || kind > kSS_MaxAniso) return;
  CacheValues& v = Cache().values;
  switch (kind) {
    case kSS_MagFilter:
      v.mag[stage] = value;
      break;
    case kSS_MinFilter:
      v.min[stage] = value;
      break;
    case kSS_AddressU:
      v.address_u[stage] = value;
      break;
    case kSS_AddressV:
      v.address_v[stage] = value;
      break;
    case kSS_MipFilter:
      v.mip[stage] = value;
      break;
    case kSS_MinMip:
      v.min_mip[stage] = RenderState_BitsFloat(value);
      break;
    case kSS_MaxMip:
      v.max_mip[stage] = RenderState_BitsFloat(value);
      break;
    case kSS_MipBias:
      v.mip_bias[stage] = RenderState_BitsFloat(value);
      break;
    case kSS_MaxAniso:
      v.max_aniso[stage] = value;
      break;
  }
  if (Cache().stage_bound[stage]) Cache().dirty |= kCacheSampler0 << stage;
}

void D3DStateCache_ResetValues() {
  CacheValues& v = Cache().values;
  v.src_colour = v.src_alpha = 2;
  v.dest_colour = v.dest_alpha = 1;
  v.blend = false;
  v.depth_test = true;
  v.cull = 0;
  v.lighting = true;
  v.fill = 3;
  Cache().dirty |= kCacheAllStates;
}

void D3DStateCache_SaveValues() {
  Cache().saved = Cache().values;
}

void D3DStateCache_RestoreValues() {
  Cache().values = Cache().saved;
  Cache().dirty |= kCacheAllStates;
}

void D3DStateCache_MarkDirty(uint32_t groups) {
  Cache().dirty |= groups;
}
uint32_t D3DStateCache_DirtyGroups() {
  return Cache().dirty;
}

void D3DStateCache_SetStageBound(int stage, bool bound) {
  if (stage >= 0 && stage < kSamplerStageCount) Cache().stage_bound[stage] = bound;
}

void D3DStateCache_SetHeaderVersion(int version) {
  Cache().header_version = version;
}

int D3DStateCache_HeaderVersion() {
  return Cache().header_version;
}

void D3DStateCache_SetLight(int index, const CacheLight& light) {
  if (index < 0 || index >= 8) return;
  Cache().backendLights.lights[index] = light;
  Cache().dirty |= kCacheLighting;
}

void D3DStateCache_SetAmbient(uint32_t colour) {
  Cache().backendLights.ambient = colour;
  Cache().dirty |= kCacheLighting;
}

const CacheLight& D3DStateCache_GetLight(int index) {
  return Cache().backendLights.lights[index & 7];
}

uint32_t D3DStateCache_GetAmbient() {
  return Cache().backendLights.ambient;
}

bool D3DStateCache_LightingOn() {
  return Cache().values.lighting;
}
bool D3DStateCache_AlphaTestOrFogOn() {
  return Cache().values.alpha_test || Cache().values.fog;
}

void D3DStateCache_Flush(bool fixedFunction) {
  StateCache& c = Cache();
  if (c.dirty == 0 || GR_D3D_Device() == nullptr) return;
  if (fixedFunction) {
    if (c.dirty & kCacheMatrices) UploadMatrices();
    if (c.dirty & kCacheVertexMaterial) UploadVertexMaterial();
    if (c.dirty & kCacheLighting) UploadLighting();
    if (c.dirty & kCachePixelMaterial) UploadPixelMaterial();
    c.dirty &= ~kCacheBuiltinConstants;
  }
  if (c.dirty & kCacheBlend) FlushBlend();
  if (c.dirty & kCacheDepthStencil) FlushDepthStencil();
  if (c.dirty & kCacheRasterizer) FlushRasterizer();
  if (c.dirty & kCacheSamplers) FlushSamplers();
  c.dirty &= kCacheBuiltinConstants;
}

void D3DStateCache_Release() {
  StateCache& c = Cache();
  if (gpu::Device* device = GR_D3D_Device()) {
    device->DestroyState(c.blend);
    device->DestroyState(c.depth);
    device->DestroyState(c.rasterizer);
    for (gpu::SamplerStateHandle& s : c.samplers) device->DestroyState(s);
    for (gpu::BufferHandle* b : {&c.matrices, &c.vertex_material, &c.lighting, &c.pixel_material}) {
      device->DestroyBuffer(*b);
    }
  }
  c.blend = {};
  c.depth = {};
  c.rasterizer = {};
  for (gpu::SamplerStateHandle& s : c.samplers) s = {};
  c.matrices = c.vertex_material = c.lighting = c.pixel_material = {};
  c.dirty = ~0u;
}
