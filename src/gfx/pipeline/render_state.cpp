#include "gfx/pipeline/render_state.h"

#include <bit>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/state_cache.h"

RenderStateManager g_RenderStateManager;

const StateKey RenderStateKeys[18] = {
    {"blendenable", 12, false},    {"ztestenable", 1, false},     {"zfunc", 9, false},
    {"zwriteenable", 4, false},    {"fogenable", 13, false},      {"fogcolor", 15, false},
    {"fogstart", 17, true},        {"fogend", 18, true},          {"cullmode", 8, false},
    {"srcblend", 6, false},        {"destblend", 7, false},       {"srcblendalpha", 34, false},
    {"destblendalpha", 35, false}, {"sepalphaenable", 33, false}, {"colorwriteenable", 24, false},
    {"alphatestenable", 5, false}, {"alphatestref", 10, false},   {"alphatestfunc", 11, false},
};

const StateKey SamplerStateKeys[10] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false},
};

int32_t RenderState_FloatBits(float value) {
  return std::bit_cast<int32_t>(value);
}

float RenderState_BitsFloat(int32_t bits) {
  return std::bit_cast<float>(bits);
}

namespace {

// The defaults must be constant-initialised: the global manager above is
// made (and reset to them) during dynamic initialisation.
constexpr int32_t Bits(float value) {
  return std::bit_cast<int32_t>(value);
}

// Kind 0 has no default: it keeps whatever was applied.
constexpr int32_t kRenderDefaults[kRenderStateCount] = {
    0,          0, 3, 2, 1, 0, 5,  6, 0, 4, 0, 5, 1, 0,  0,  0, 1, Bits(0.0f),
    Bits(1.0f), 0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, -1, -1, 0, 5, 6,
};

constexpr int32_t kSamplerDefaults[kSamplerKindCount] = {
    1, 1, 1, 1, 1, Bits(0.0f), Bits(16.0f), Bits(0.0f), 16, 2,
};

bool BitSet(const uint64_t words[2], int index) {
  return (words[index >> 6] >> (index & 63)) & 1;
}

void SetBit(uint64_t words[2], int index, bool on) {
  uint64_t bit = uint64_t{1} << (index & 63);
  if (on)
    words[index >> 6] |= bit;
  else
    words[index >> 6] &= ~bit;
}

}  // namespace

void RenderStateManager::Reset() {
  renderDirty = ~uint64_t{0};
  samplerDirty[0] = samplerDirty[1] = ~uint64_t{0};
  for (int k = 1; k < kRenderStateCount; ++k) appliedRender[k] = requestedRender[k] = kRenderDefaults[k];
  requestedRender[0] = appliedRender[0];
  for (int i = 0; i < kSamplerStateCount; ++i) {
    appliedSampler[i] = requestedSampler[i] = kSamplerDefaults[i % kSamplerKindCount];
  }
  for (D3DTexture*& t : stageTexture) t = nullptr;
  RecomputeAnyDirty();
}

void RenderStateManager::RecomputeAnyDirty() {
  anyDirty = static_cast<int64_t>(renderDirty | ((samplerDirty[0] | samplerDirty[1]) != 0 ? 1 : 0));
}

void RenderStateManager::SetRenderState(int kind, int32_t value) {
  if (kind < 0 || kind >= kRenderStateCount || value == requestedRender[kind]) return;
  uint64_t bit = uint64_t{1} << kind;
  if (value != appliedRender[kind])
    renderDirty |= bit;
  else
    renderDirty &= ~bit;
  requestedRender[kind] = value;
  RecomputeAnyDirty();
}

void RenderStateManager::SetSamplerIndex(int index, int32_t value) {
  if (value == requestedSampler[index]) return;
  SetBit(samplerDirty, index, value != appliedSampler[index]);
  requestedSampler[index] = value;
  RecomputeAnyDirty();
}

void RenderStateManager::SetSamplerState(int stage, int kind, int32_t value) {
  if (stage < 0 || stage >= kSamplerStageCount || kind < 0 || kind >= kSamplerKindCount) return;
  SetSamplerIndex(stage * kSamplerKindCount + kind, value);
}

int32_t RenderStateManager::GetRenderState(int kind) const {
  return kind >= 0 && kind < kRenderStateCount ? requestedRender[kind] : 0;
}

int32_t RenderStateManager::GetSamplerState(int stage, int kind) const {
  if (stage < 0 || stage >= kSamplerStageCount || kind < 0 || kind >= kSamplerKindCount) return 0;
  return requestedSampler[stage * kSamplerKindCount + kind];
}

int32_t RenderStateManager::GetAppliedSamplerState(int stage, int kind) const {
  if (stage < 0 || stage >= kSamplerStageCount || kind < 0 || kind >= kSamplerKindCount) return 0;
  return appliedSampler[stage * kSamplerKindCount + kind];
}

void RenderStateManager::SetTexture(int stage, D3DTexture* texture) {
  if (stage >= 0 && stage < kSamplerStageCount) stageTexture[stage] = texture;
}

void RenderStateManager::ForgetTexture(const D3DTexture* texture) {
  for (D3DTexture*& t : stageTexture) {
    if (t == texture) t = nullptr;
  }
  for (int level = 0; level < depth; ++level) {
    for (D3DTexture*& t : stack[level].textures) {
      if (t == texture) t = nullptr;
    }
  }
}

void RenderStateManager::ApplyDirty() {
  if (renderDirty != 0) {
    for (int k = 0; k < kRenderStateCount; ++k) {
      if (!((renderDirty >> k) & 1)) continue;
      D3DStateCache_SetRenderValue(k, requestedRender[k]);
      appliedRender[k] = requestedRender[k];
    }
    renderDirty = 0;
  }
  if ((samplerDirty[0] | samplerDirty[1]) != 0) {
    for (int i = 0; i < kSamplerStateCount; ++i) {
      if (!BitSet(samplerDirty, i)) continue;
      D3DStateCache_SetSamplerValue(i / kSamplerKindCount, i % kSamplerKindCount, requestedSampler[i]);
      appliedSampler[i] = requestedSampler[i];
    }
    samplerDirty[0] = samplerDirty[1] = 0;
  }
  anyDirty = 0;
}

void RenderStateManager::Flush() {
  renderDirty = ~uint64_t{0} >> (64 - kRenderStateCount);
  samplerDirty[0] = ~uint64_t{0};
  samplerDirty[1] = ~uint64_t{0} >> (128 - kSamplerStateCount);
  ApplyDirty();
}

void RenderStateManager::PushStates() {
  StackEntry& entry = stack[depth];
  std::memcpy(entry.render, requestedRender, sizeof(entry.render));
  std::memcpy(entry.sampler, requestedSampler, sizeof(entry.sampler));
  std::memcpy(entry.textures, stageTexture, sizeof(entry.textures));
  if (depth < kStateStackSize - 1)
    ++depth;
  else
    DebugConsole->Output("GPU state stack has run out of space\n");
}

void RenderStateManager::PopStates(bool restoreTextures) {
  if (depth > 0)
    --depth;
  else
    DebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
  const StackEntry& entry = stack[depth];
  for (int k = 0; k < kRenderStateCount; ++k) SetRenderState(k, entry.render[k]);
  for (int i = 0; i < kSamplerStateCount; ++i) SetSamplerIndex(i, entry.sampler[i]);
  if (restoreTextures) {
    GR_Batch_Flush();
    for (int stage = 0; stage < kSamplerStageCount; ++stage) GR_D3D_SetTexture(stage, entry.textures[stage]);
  }
}

int32_t RenderStateManager::PeekPrevState(int kind) const {
  if (depth < 1) {
    DebugConsole->Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    return 0;
  }
  if (kind < 0 || kind >= kRenderStateCount) return 0;
  return stack[depth - 1].render[kind];
}

int RenderStateManager::WriteStates(IBuffer* buffer) const {
  // The host is little-endian, as the buffer's words are.
  buffer->Write(&requestedRender[1], static_cast<int32_t>(sizeof(int32_t)), kRenderStateCount - 1);
  return kRenderStateCount - 1;
}

void GR_D3D_SetBlendMode(int mode) {
  int32_t src = 5, dest = 6;
  switch (mode) {
    case 1:
      dest = 2;
      break;
    case 2:
      dest = 4;
      break;
    case 3:
      src = 1;
      dest = 4;
      break;
    default:
      break;
  }
  g_RenderStateManager.SetRenderState(kRS_SrcBlend, src);
  g_RenderStateManager.SetRenderState(kRS_DestBlend, dest);
  g_RenderStateManager.SetRenderState(kRS_SrcBlendAlpha, src);
  g_RenderStateManager.SetRenderState(kRS_DestBlendAlpha, dest);
}

void GR_D3D_SetLighting(bool on) {
  g_RenderStateManager.SetRenderState(kRS_LightingEnable, on ? 1 : 0);
}
