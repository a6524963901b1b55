// A filter host's "layer_begin" and "layer_end": the filter shader runs over
// one layer's drawing (single-layer mode: the layer is drawn into a pooled
// surface that is then drawn through the shader onto the layer's target) or
// over everything drawn so far on the current target (whole-target mode:
// the target is drawn through the shader into a pooled surface that then
// replaces the target's content). Every state changed is restored after.
#include <algorithm>
#include <cmath>

#include "core/objects/array.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "effects/effects_manager.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"
#include "world/effects/layer_effects.h"
#include "world/events/event_dispatch.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/surface_targets.h"

namespace {

enum BuiltinUniform { kVTime, kPTime, kSurfaceDimensions, kSurfaceTexelSize, kCamOffset, kPreMultiplyAlpha };

constexpr int32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;

bool InDrawEvent() {
  const CurrentEventState& e = Event_Current();
  return e.type == 8 && e.number == 0;
}

bool SingleLayerOnly(FilterHost* host) {
  const RValue* v = Struct_FindMember(host, "tqAffectsSingleLayerOnly", nullptr);
  if (!v) return false;
  switch (v->Kind()) {
    case VALUE_INT32:
      return v->i32 != 0;
    case VALUE_INT64:
      return v->i64 != 0;
    case VALUE_REAL:
    case VALUE_BOOL:
      return v->real > 0.5;
    default:
      return false;
  }
}

void TargetSize(int32_t* w, int32_t* h) {
  const int32_t target = GR_Surface_GetTarget();
  if (target != -1) {
    *w = GR_Surface_GetWidth(target);
    *h = GR_Surface_GetHeight(target);
  } else {
    *w = g_Display.swap_width;
    *h = g_Display.swap_height;
  }
}

Matrix44 YFlip() {
  Matrix44 m = Matrix44::Identity();
  m.m[1][1] = -1;
  return m;
}

void ApplyDefaultCamera(const Matrix44& view, const Matrix44& projection) {
  if (CCamera* camera = Camera_Manager().GetDefaultCamera()) {
    camera->SetViewMat(view);
    camera->SetProjMat(projection);
    camera->Apply();
  }
}

float Reciprocal(float v) {
  return v < 1 ? 0.0f : 1.0f / v;
}

void SetFloats(int32_t handle, float a, float b) {
  const float v[4] = {a, b, 0, 0};
  if (handle != -1) Shader_SetUniformF(handle, 2, v);
}

double NumberOf(const RValue& v) {
  switch (v.Kind()) {
    case VALUE_INT32:
      return v.i32;
    case VALUE_INT64:
      return static_cast<double>(v.i64);
    case VALUE_REAL:
    case VALUE_BOOL:
      return v.real;
    default:
      return 0;
  }
}

void UploadArray(const EffectParam& p, int32_t handle, const RValueArray* a) {
  // The whole array goes to the setter, which refuses one too long for the
  // uniform with its script error.
  const int32_t n = a->length;
  if (n <= 0) return;
  if (p.type == kEffectParamFloat) {
    std::vector<float> values(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) values[k] = static_cast<float>(NumberOf(a->items[k]));
    Shader_SetUniformFArray(handle, n, values.data());
  } else if (p.type == kEffectParamInt || p.type == kEffectParamBool) {
    std::vector<int32_t> values(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) values[k] = static_cast<int32_t>(NumberOf(a->items[k]));
    Shader_SetUniformIArray(handle, n, values.data());
  }
}

void BindSampler(FilterHost* host, size_t k, const EffectParam& p, const RValue& value) {
  const int32_t reg = host->paramHandles[k];
  const int32_t index = static_cast<int32_t>(NumberOf(value));
  CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
  if (!sprite || sprite->type == SPRITE_TYPE_VECTOR || sprite->type == SPRITE_TYPE_SKELETON) return;
  Shader_SetTextureStage(reg, sprite->GetFrameTexture(0));
  const float w = static_cast<float>(sprite->width), h = static_cast<float>(sprite->height);
  SetFloats(host->dimensionHandles[k], w, h);
  SetFloats(host->texelSizeHandles[k], Reciprocal(w), Reciprocal(h));
  if (reg < 0 || reg >= kSamplerStageCount) return;
  g_RenderStateManager.SetSamplerState(reg, kSS_AddressU, p.repeat ? 0 : 1);
  g_RenderStateManager.SetSamplerState(reg, kSS_AddressV, p.repeat ? 0 : 1);
  g_RenderStateManager.SetSamplerState(reg, kSS_MagFilter, p.filter ? 1 : 0);
  g_RenderStateManager.SetSamplerState(reg, kSS_MinFilter, p.filter ? 1 : 0);
}

void UploadParameters(FilterHost* host) {
  const std::vector<EffectParam>& params = host->info->params;
  for (size_t k = 0; k < params.size() && k < host->paramHandles.size(); ++k) {
    const EffectParam& p = params[k];
    const RValue* value = Struct_FindMember(host, p.name.c_str(), nullptr);
    if (!value) continue;
    const int32_t handle = host->paramHandles[k];
    if (p.type == kEffectParamSampler) {
      BindSampler(host, k, p, *value);
    } else if (value->Kind() == VALUE_ARRAY && value->array) {
      UploadArray(p, handle, value->array);
    } else if (p.type == kEffectParamFloat) {
      const float f[4] = {static_cast<float>(NumberOf(*value)), 0, 0, 0};
      Shader_SetUniformF(handle, 1, f);
    } else if (p.type == kEffectParamInt || p.type == kEffectParamBool) {
      const double d[4] = {NumberOf(*value), 0, 0, 0};
      Shader_SetUniformI(handle, 1, d);
    }
  }
}

void UploadBuiltins(FilterHost* host, int32_t w, int32_t h, float camX, float camY, bool single) {
  const int32_t* u = host->builtinHandles;
  const float seconds[4] = {static_cast<float>(host->elapsedTime) / 1000000.0f, 0, 0, 0};
  if (u[kVTime] != -1) Shader_SetUniformF(u[kVTime], 1, seconds);
  if (u[kPTime] != -1) Shader_SetUniformF(u[kPTime], 1, seconds);
  SetFloats(u[kSurfaceDimensions], static_cast<float>(w), static_cast<float>(h));
  SetFloats(u[kSurfaceTexelSize], Reciprocal(static_cast<float>(w)), Reciprocal(static_cast<float>(h)));
  SetFloats(u[kCamOffset], camX, camY);
  const float premultiplied[4] = {single ? 1.0f : 0.0f, 0, 0, 0};
  if (u[kPreMultiplyAlpha] != -1) Shader_SetUniformF(u[kPreMultiplyAlpha], 1, premultiplied);
}

void SetIdentityMatrices() {
  const Matrix44 identity = Matrix44::Identity();
  GR_D3D_SetMatrices(&identity, &identity, &identity);
}

// The source surface's full size mapped onto the whole target.
void DrawWhole(int32_t surface, int32_t w, int32_t h) {
  GR_Surface_Draw(surface, -1, 1, 2.0f / static_cast<float>(w), -2.0f / static_cast<float>(h), 0, 0xFFFFFF,
                  1);
  GR_Batch_Flush();
}

}  // namespace

void FilterHost::LayerBegin(int32_t) {
  FilterHost* host = this;
  if (!InDrawEvent() || !SingleLayerOnly(host)) return;
  int32_t w = 0, h = 0;
  TargetSize(&w, &h);
  if (w <= 0 || h <= 0) return;
  // Without a surface of its own the layer draws unfiltered: nothing is
  // cleared or saved that layer_end would not put back.
  const int32_t temp = EffectsManager::GetTempSurface(w, h);
  if (temp < 0) return;
  host->tempSurface = temp;
  GR_D3D_GetMatrix(kMatrixWorld, &host->savedWorld);
  GR_D3D_GetMatrix(kMatrixView, &host->savedView);
  Matrix44 projection;
  GR_D3D_GetMatrix(kMatrixProjection, &projection);
  Matrix_Multiply(&host->savedProjection, projection, YFlip());
  GR_Surface_SetTarget(0, host->tempSurface);
  GR_D3D_Clear(0, 1.0f, 0, 1);
  GR_D3D_SetMatrix(kMatrixWorld, host->savedWorld);
  ApplyDefaultCamera(host->savedView, host->savedProjection);
  RenderStateManager& rs = g_RenderStateManager;
  rs.PushStates();
  // Layers drawn with ordinary alpha blending keep a premultiplied alpha in
  // the surface, so that it composites once more without darkening.
  if (rs.GetRenderState(kRS_SepAlphaEnable) == 0 && rs.GetRenderState(kRS_SrcBlend) == kBlendSrcAlpha &&
      rs.GetRenderState(kRS_DestBlend) == kBlendInvSrcAlpha) {
    rs.SetRenderState(kRS_SepAlphaEnable, 1);
    rs.SetRenderState(kRS_SrcBlendAlpha, kBlendInvDestAlpha);
    rs.SetRenderState(kRS_DestBlendAlpha, kBlendOne);
  }
}

void FilterHost::LayerEnd(int32_t) {
  FilterHost* host = this;
  if (!InDrawEvent() || GR_Surface_GetTarget() == -1) return;
  const int32_t target = GR_Surface_GetTarget();
  const int32_t w = GR_Surface_GetWidth(target), h = GR_Surface_GetHeight(target);
  if (w <= 0 || h <= 0) return;
  RenderStateManager& rs = g_RenderStateManager;
  const bool single = host->tempSurface != -1;
  // A single-layer filter whose layer_begin took no surface leaves its layer
  // unfiltered; the whole target holds earlier layers it must not touch.
  if (!single && SingleLayerOnly(host)) return;
  int32_t source = target, whole = -1;
  if (single) {
    rs.PopStates(false);
    GR_Surface_ResetTarget();
    GR_D3D_SetMatrix(kMatrixWorld, host->savedWorld);
    ApplyDefaultCamera(host->savedView, host->savedProjection);
    source = host->tempSurface;
  } else {
    whole = EffectsManager::GetTempSurface(w, h);
    if (whole < 0) return;  // the target stays as drawn, unfiltered
  }
  ShaderAsset* rememberedShader = Shader_Current();
  rs.PushStates();
  Matrix44 world, view, projection;
  GR_D3D_GetMatrix(kMatrixWorld, &world);
  GR_D3D_GetMatrix(kMatrixView, &view);
  GR_D3D_GetMatrix(kMatrixProjection, &projection);
  const float depth = GR_GetDepth();
  const CCamera* camera = Camera_Manager().GetActiveCamera();
  const float camX = camera ? camera->GetViewX() : 0, camY = camera ? camera->GetViewY() : 0;
  if (!single) GR_Surface_SetTarget(0, whole);
  Shader_SetPending(host->shader);
  Shader_ApplyPending();
  rs.SetRenderState(kRS_ZTestEnable, 0);
  rs.SetRenderState(kRS_ZWriteEnable, 0);
  rs.SetRenderState(kRS_BlendEnable, 0);
  rs.SetRenderState(kRS_ColorWriteEnable, 15);
  rs.SetRenderState(kRS_CullMode, 0);
  SetIdentityMatrices();
  UploadBuiltins(host, w, h, camX, camY, single);
  UploadParameters(host);
  if (single) {
    rs.SetRenderState(kRS_BlendEnable, 1);
    rs.SetRenderState(kRS_SepAlphaEnable, 0);
    rs.SetRenderState(kRS_SrcBlend, kBlendOne);
    rs.SetRenderState(kRS_DestBlend, kBlendInvSrcAlpha);
  }
  GR_SetDepth(0);
  DrawWhole(source, w, h);
  if (single) {
    EffectsManager::ReleaseTempSurface(host->tempSurface);
    host->tempSurface = -1;
  } else {
    GR_Surface_ResetTarget();
    SetIdentityMatrices();
    Shader_SetPending(nullptr);
    Shader_ApplyPending();
    DrawWhole(whole, w, h);
    EffectsManager::ReleaseTempSurface(whole);
  }
  rs.PopStates(false);
  Shader_SetPending(rememberedShader);
  Shader_ApplyPending();
  GR_SetDepth(depth);
  GR_D3D_SetMatrices(&world, &view, &projection);
}
