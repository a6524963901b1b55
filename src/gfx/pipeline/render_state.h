#pragma once
// The render-state manager: every GPU state change above the GPU layer is a
// request here. Requested values are compared with the values last handed to
// the state-object cache (the applied values); a kind whose request differs
// is dirty. The vertex batch draws what it holds before queuing more vertices
// while anything is dirty, and applies the dirty kinds after drawing, so
// vertices always draw with the states current when they were queued.
#include <cstdint>

class IBuffer;
struct D3DTexture;

constexpr int kRenderStateCount = 36;
constexpr int kSamplerStageCount = 8;
constexpr int kSamplerKindCount = 10;
constexpr int kSamplerStateCount = kSamplerStageCount * kSamplerKindCount;
constexpr int kStateStackSize = 32;

enum RenderStateKind : int {
  kRS_ZTestEnable = 1,
  kRS_FillMode = 2,
  kRS_ZWriteEnable = 4,
  kRS_AlphaTestEnable = 5,
  kRS_SrcBlend = 6,
  kRS_DestBlend = 7,
  kRS_CullMode = 8,
  kRS_ZFunc = 9,
  kRS_AlphaTestRef = 10,
  kRS_AlphaTestFunc = 11,
  kRS_BlendEnable = 12,
  kRS_FogEnable = 13,
  kRS_FogColor = 15,
  kRS_FogStart = 17,
  kRS_FogEnd = 18,
  kRS_LightingEnable = 21,
  kRS_ColorWriteEnable = 24,
  kRS_StencilEnable = 25,
  kRS_StencilFail = 26,
  kRS_StencilZFail = 27,
  kRS_StencilPass = 28,
  kRS_StencilFunc = 29,
  kRS_StencilRef = 30,
  kRS_StencilMask = 31,
  kRS_StencilWriteMask = 32,
  kRS_SepAlphaEnable = 33,
  kRS_SrcBlendAlpha = 34,
  kRS_DestBlendAlpha = 35,
};

enum SamplerStateKind : int {
  kSS_MagFilter = 0,
  kSS_MinFilter = 1,
  kSS_AddressU = 2,
  kSS_AddressV = 3,
  kSS_MipFilter = 4,
  kSS_MinMip = 5,
  kSS_MaxMip = 6,
  kSS_MipBias = 7,
  kSS_MaxAniso = 8,
  kSS_MipEnable = 9,
};

// The names the GPU-state builtins address kinds by.
struct StateKey {
  const char* name;
  int kind;
  bool is_float;
};
extern const StateKey RenderStateKeys[18];
extern const StateKey SamplerStateKeys[10];

// The word of a float kind holds the float's bits.
int32_t RenderState_FloatBits(float value);
float RenderState_BitsFloat(int32_t bits);

class RenderStateManager {
 public:
  RenderStateManager() { Reset(); }

  void Reset();
  void SetRenderState(int kind, int32_t value);
  void SetSamplerState(int stage, int kind, int32_t value);
  int32_t GetRenderState(int kind) const;
  int32_t GetSamplerState(int stage, int kind) const;
  int32_t GetAppliedSamplerState(int stage, int kind) const;
  void SetTexture(int stage, D3DTexture* texture);
  D3DTexture* GetTexture(int stage) const {
    return stage >= 0 && stage < kSamplerStageCount ? stageTexture[stage] : nullptr;
  }
  void ForgetTexture(const D3DTexture* texture);
  void ApplyDirty();
  void Flush();
  void PushStates();
  void PopStates(bool restoreTextures);
  int32_t PeekPrevState(int kind) const;
  // Writes requested kinds 1..35 as little-endian int32; answers 35.
  int WriteStates(IBuffer* buffer) const;

  bool AnyDirty() const { return anyDirty != 0; }
  uint64_t RenderDirtyMask() const { return renderDirty; }
  uint64_t SamplerDirtyMask(int word) const { return samplerDirty[word & 1]; }
  int Depth() const { return depth; }

 private:
  struct StackEntry {
    int32_t render[kRenderStateCount];
    int32_t sampler[kSamplerStateCount];
    D3DTexture* textures[kSamplerStageCount];
  };
  void SetSamplerIndex(int index, int32_t value);
  void RecomputeAnyDirty();

  uint64_t renderDirty = 0;
  uint64_t samplerDirty[2] = {0, 0};
  int32_t appliedRender[kRenderStateCount] = {};
  int32_t appliedSampler[kSamplerStateCount] = {};
  D3DTexture* stageTexture[kSamplerStageCount] = {};
  int32_t requestedRender[kRenderStateCount] = {};
  int32_t requestedSampler[kSamplerStateCount] = {};
  int64_t anyDirty = 0;
  StackEntry stack[kStateStackSize] = {};
  int32_t depth = 0;
};

extern RenderStateManager g_RenderStateManager;

// Source and destination factors, colour and alpha alike: 1 add, 2 max,
// 3 subtract, anything else normal.
void GR_D3D_SetBlendMode(int mode);
void GR_D3D_SetLighting(bool on);
