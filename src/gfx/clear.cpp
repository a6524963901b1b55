// Clearing the bound targets: the whole target at once, or, when the
// viewport covers only part of it, by drawing a quad over the viewport.
#include "gfx/batch.h"
#include "gfx/display.h"
#include "gfx/render_state.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "gfx/transform.h"
#include "platform/gpu/device.h"

namespace {

struct ClearTargets {
  D3DTexture* records[gpu::kMaxRenderTargets] = {};
  gpu::RenderTargetViewHandle views[gpu::kMaxRenderTargets];
  int count = 0;
  gpu::DepthStencilViewHandle depth;
  int width = 0, height = 0;
};

ClearTargets CurrentTargets() {
  ClearTargets t;
  for (int slot = 0; slot < gpu::kMaxRenderTargets; ++slot) {
    D3DTexture* r = GR_D3D_GetRenderTarget(slot);
    if (r == nullptr) continue;
    GR_D3D_EnsureTexture(r, false, -1);
    if (r->objects == nullptr) continue;
    t.records[t.count] = r;
    t.views[t.count++] = r->objects->target_view;
    if (slot == 0 && r->objects->depth_view.valid()) t.depth = r->objects->depth_view;
  }
  GR_D3D_RenderTargetSize(&t.width, &t.height);
  if (t.count == 0) t.views[t.count++] = GR_D3D_Device()->GetBackBufferTarget();
  return t;
}

void DrawClearQuad(uint32_t colour, float depth) {
  auto* v =
      reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleStrip, nullptr, kVertexColour, 4));
  v[0] = {-1, -1, depth, colour};
  v[1] = {-1, 1, depth, colour};
  v[2] = {1, -1, depth, colour};
  v[3] = {1, 1, depth, colour};
  GR_Batch_Flush();
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr || flags == 0) return;
  // Vertices already queued belong before the clear.
  GR_Batch_Flush();
  ClearTargets targets = CurrentTargets();
  DeviceViewport vp = Transform_GetDeviceViewport();
  if (vp.x == 0 && vp.y == 0 && vp.w == targets.width && vp.h == targets.height) {
    D3DStateCache_SaveValues();
    D3DStateCache_SetRenderValue(kRS_ColorWriteEnable, 15);
    if (flags & 1) {
      const float rgba[4] = {(colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                             ((colour >> 16) & 0xFF) / 255.0f, ((colour >> 24) & 0xFF) / 255.0f};
      for (int i = 0; i < targets.count; ++i) device->ClearRenderTarget(targets.views[i], rgba);
    }
    if ((flags & 2) && targets.depth.valid()) {
      device->ClearDepthStencil(targets.depth, gpu::kClearDepth | gpu::kClearStencil, depth,
                                static_cast<uint8_t>(stencil));
    }
    D3DStateCache_RestoreValues();
    return;
  }
  Matrix44 saved[3];
  for (int i = 0; i < 3; ++i) GR_D3D_GetMatrix(i, &saved[i]);
  for (int i = 0; i < 3; ++i) GR_D3D_SetMatrix(i, Matrix44::Identity());
  D3DStateCache_SaveValues();
  D3DStateCache_SetRenderValue(kRS_CullMode, 0);
  D3DStateCache_SetRenderValue(kRS_AlphaTestEnable, 0);
  D3DStateCache_SetRenderValue(kRS_BlendEnable, 0);
  D3DStateCache_SetRenderValue(kRS_ColorWriteEnable, (flags & 1) ? 15 : 0);
  if (flags & 2) {
    D3DStateCache_SetRenderValue(kRS_ZTestEnable, 1);
    D3DStateCache_SetRenderValue(kRS_ZFunc, 8);
    D3DStateCache_SetRenderValue(kRS_ZWriteEnable, 1);
  } else {
    D3DStateCache_SetRenderValue(kRS_ZTestEnable, 0);
  }
  bool several = targets.count > 1;
  if (several) GR_D3D_PushRenderTargets();
  int shader = GR_D3D_SuspendShader();
  if (several) {
    for (int i = 0; i < targets.count; ++i) {
      GR_D3D_SetRenderTarget(0, targets.records[i]);
      for (int slot = 1; slot < gpu::kMaxRenderTargets; ++slot) GR_D3D_SetRenderTarget(slot, nullptr);
      DrawClearQuad(colour, depth);
    }
    GR_D3D_PopRenderTargets();
  } else {
    DrawClearQuad(colour, depth);
  }
  for (int i = 0; i < 3; ++i) GR_D3D_SetMatrix(i, saved[i]);
  D3DStateCache_RestoreValues();
  GR_D3D_ResumeShader(shader);
}
