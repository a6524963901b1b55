#pragma once
// The state-object cache: the layer between the render-state manager and the
// GPU layer. It keeps a value for every state kind that has an effect, groups
// them by the state object or constant buffer they feed, and just before each
// draw remakes the objects of the dirty groups and uploads the built-in
// shaders' constants.
#include <cstdint>

#include "platform/gpu/types.h"

enum StateCacheGroup : uint32_t {
  kCacheMatrices = 0x1,
  kCacheBlend = 0x2,
  kCacheDepthStencil = 0x4,
  kCacheRasterizer = 0x8,
  kCacheSampler0 = 0x10,  // << stage
  kCacheSamplers = 0xFF0,
  kCachePixelMaterial = 0x1000,
  kCacheVertexMaterial = 0x2000,
  kCacheLighting = 0x4000,
  kCacheAllStates = 0x3FFE,
  kCacheBuiltinConstants = 0x7001,
};

// One light as the lighting builtins keep it.
struct CacheLight {
  bool enabled = false;
  int type = 0;  // 0 directional, 1 point
  float x = 0, y = 0, z = 0;
  float range = 0;
  uint32_t colour = 0;  // red in the low byte
};

void D3DStateCache_SetRenderValue(int kind, int32_t value);
void D3DStateCache_SetSamplerValue(int stage, int kind, int32_t value);
void D3DStateCache_ResetValues();
void D3DStateCache_SaveValues();
void D3DStateCache_RestoreValues();
void D3DStateCache_Flush(bool fixedFunction);
void D3DStateCache_Release();

void D3DStateCache_MarkDirty(uint32_t groups);
uint32_t D3DStateCache_DirtyGroups();
// The texture code tells the cache whether a stage has a texture: only then
// does a sampler value change mark the stage dirty.
void D3DStateCache_SetStageBound(int stage, bool bound);
// The game data's header (major) version, which the runner's reading of the
// header sets (2 at start); 2 and above is the newer format. Game data of
// header version 1 or less ties depth writes to the depth test, and the
// display restores its states one by one.
void D3DStateCache_SetHeaderVersion(int version);
int D3DStateCache_HeaderVersion();
// The eight lights and the ambient colour of the lighting builtins.
void D3DStateCache_SetLight(int index, const CacheLight& light);
void D3DStateCache_SetAmbient(uint32_t colour);
bool D3DStateCache_LightingOn();
const CacheLight& D3DStateCache_GetLight(int index);  // index 0..7
uint32_t D3DStateCache_GetAmbient();
bool D3DStateCache_AlphaTestOrFogOn();

// Translation of the render-state numbers (exposed for tests).
gpu::BlendFactor D3DStateCache_ColourFactor(int value);
gpu::BlendFactor D3DStateCache_AlphaFactor(int value);
gpu::Comparison D3DStateCache_Comparison(int value);
gpu::StencilOp D3DStateCache_StencilOp(int value);
gpu::CullMode D3DStateCache_CullMode(int value);
gpu::FillMode D3DStateCache_FillMode(int value);
