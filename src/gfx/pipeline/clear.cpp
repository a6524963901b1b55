// Clearing the bound targets: the whole target at once, or, when the
// viewport covers only part of it, by drawing a quad over the viewport. And
// the copy of a texture that holds one colour over a whole target, done as a
// clear.
#include <cmath>

#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/images/texture_internal.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"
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
  RenderTargets_BeforeDraw();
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

namespace {

// Where the current transform and viewport put a point, in target pixels;
// false where it falls outside the depth range or behind the eye.
bool ToTarget(float x, float y, float z, const DeviceViewport& vp, float* px, float* py) {
  const Matrix44& m = GR_D3D_GetMatrices()[kMatrixWorldViewProjection];
  const float cx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
  const float cy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
  const float cz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
  const float cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
  if (!(cw > 0) || !(cz >= 0) || !(cz <= cw)) return false;
  *px = static_cast<float>(vp.x) + (cx / cw + 1) * 0.5f * static_cast<float>(vp.w);
  *py = static_cast<float>(vp.y) + (1 - cy / cw) * 0.5f * static_cast<float>(vp.h);
  return true;
}

bool Near(float a, float b) {
  return std::fabs(a - b) <= 0.25f;
}

}  // namespace

namespace {

// The copy's pixels are the texels as they are: no blend, alpha test, fog,
// user shader or masked channel, and one RGBA8 target that is not the
// source, its viewport the whole target.
bool PlainCopyOntoWholeTarget(const D3DTexture* source, int* tw, int* th) {
  if (GR_D3D_Device() == nullptr || source == nullptr || source->objects == nullptr ||
      source->format != kSurfaceRGBA8)
    return false;
  const RenderStateManager& rs = g_RenderStateManager;
  if (rs.GetRenderState(kRS_BlendEnable) != 0 || rs.GetRenderState(kRS_AlphaTestEnable) != 0 ||
      rs.GetRenderState(kRS_FogEnable) != 0 || rs.GetRenderState(kRS_ColorWriteEnable) != 15 ||
      Shader_Current() != nullptr)
    return false;
  D3DTexture* target = GR_D3D_GetRenderTarget(0);
  if (target == nullptr || target == source || target->format != kSurfaceRGBA8) return false;
  for (int slot = 1; slot < gpu::kMaxRenderTargets; ++slot)
    if (GR_D3D_GetRenderTarget(slot) != nullptr) return false;
  GR_D3D_RenderTargetSize(tw, th);
  const DeviceViewport vp = Transform_GetDeviceViewport();
  return vp.x == 0 && vp.y == 0 && vp.w == *tw && vp.h == *th;
}

}  // namespace

bool GR_D3D_DrawAsClear(D3DTexture* source, float x, float y, float w, float h) {
  int tw = 0, th = 0;
  if (!PlainCopyOntoWholeTarget(source, &tw, &th)) return false;
  float rgba[4];
  if (!GR_D3D_Device()->GetClearColour(source->objects->texture, rgba)) return false;
  // A colour of whole bytes, as the clear below gives.
  uint32_t colour = 0;
  for (int i = 0; i < 4; ++i) {
    const long byte = std::lround(rgba[i] * 255.0f);
    if (byte < 0 || byte > 255 || static_cast<float>(byte) / 255.0f != rgba[i]) return false;
    colour |= static_cast<uint32_t>(byte) << (8 * i);
  }
  // The quad covers every pixel centre of the target (the viewport, and with
  // it the scissor, being the whole target).
  const DeviceViewport vp = Transform_GetDeviceViewport();
  const float xs[2] = {x, x + w}, ys[2] = {y, y + h};
  const float z = GR_GetDepth();
  for (float cx : xs) {
    for (float cy : ys) {
      float px, py;
      if (!ToTarget(cx, cy, z, vp, &px, &py)) return false;
      if (!(Near(px, 0) || Near(px, static_cast<float>(tw))) ||
          !(Near(py, 0) || Near(py, static_cast<float>(th))))
        return false;
    }
  }
  float ax, ay, bx, by;
  ToTarget(xs[0], ys[0], z, vp, &ax, &ay);
  ToTarget(xs[1], ys[1], z, vp, &bx, &by);
  if (Near(ax, bx) || Near(ay, by)) return false;
  float cx, cy;
  ToTarget(xs[0], ys[1], z, vp, &cx, &cy);
  if (!Near(cx, ax) || !Near(cy, by)) return false;  // turned a quarter: not the rectangle
  GR_D3D_Clear(colour, 1.0f, 0, 1);
  return true;
}

bool GR_D3D_CopyIsIdentity(D3DTexture* source, float x, float y, float w, float h) {
  int tw = 0, th = 0;
  if (!PlainCopyOntoWholeTarget(source, &tw, &th) || source->width != tw || source->height != th)
    return false;
  // Each texel lands on its own pixel, upright: the corners on the target's
  // own, to well within a pixel's filtering.
  const DeviceViewport vp = Transform_GetDeviceViewport();
  const float z = GR_GetDepth();
  const float corners[3][4] = {
      {x, y, 0, 0}, {x + w, y, static_cast<float>(tw), 0}, {x, y + h, 0, static_cast<float>(th)}};
  for (const auto& c : corners) {
    float px, py;
    if (!ToTarget(c[0], c[1], z, vp, &px, &py) || std::fabs(px - c[2]) > 1e-3f ||
        std::fabs(py - c[3]) > 1e-3f)
      return false;
  }
  return true;
}
