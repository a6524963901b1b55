// Texture stages, the render-target stack and the two special textures (the
// empty-stage texture bound where a stage has none, and the window-sized
// screen texture every frame is drawn into).
#include <cstring>

#include "core/errors/console.h"
#include "gfx/display/display.h"
#include "gfx/images/texture_internal.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/state_cache.h"
#include "platform/gpu/device.h"

namespace {

struct TargetLevel {
  D3DTexture* colour[gpu::kMaxRenderTargets] = {};
  D3DTexture* depth = nullptr;
};

struct Bindings {
  D3DTexture* stage[kSamplerStageCount] = {};
  TargetLevel levels[kRenderTargetLevels];
  int level = 0;
  D3DTexture* empty_stage = nullptr;
  D3DTexture* screen = nullptr;
  int swaps = 0;
  // While a frame is drawn straight into the window, the screen's own
  // objects wait here and the screen names the window's buffers.
  D3DTextureObjects* screen_own = nullptr;
  D3DTextureObjects window;
  // The last present copied the screen plainly (no shader, no fog).
  bool plain_present = false;
  // The application surface whose pixels live in the window (see
  // GR_D3D_AppSurfaceToWindow): its own objects wait here meanwhile.
  AppSurfaceWhere app_where = AppSurfaceWhere::kOwn;
  D3DTexture* app = nullptr;
  D3DTextureObjects* app_own = nullptr;
  D3DTextureObjects app_window;
  float app_under[4] = {};
  bool window_direct = true;
  WindowDirectCounts counts;
  // Frames left before the window is tried again after the surface had to
  // take its pixels back: a game that reads it, or draws on the window over
  // it, keeps its surface rather than paying for two copies a frame.
  int cooldown = 0;
};

Bindings& B() {
  static Bindings b;
  return b;
}

// The empty-stage texture's view (made when missing, resolved when pending).
gpu::ShaderResourceViewHandle EmptyView() {
  D3DTexture* empty = B().empty_stage;
  if (empty == nullptr) return {};
  GR_D3D_EnsureTexture(empty, true, -1);
  return empty->objects ? empty->objects->view : gpu::ShaderResourceViewHandle{};
}

void BindEmpty(gpu::Device* device, int stage) {
  B().stage[stage] = nullptr;
  D3DStateCache_SetStageBound(stage, false);
  device->SetShaderResource(stage, EmptyView());
  ++B().swaps;
}

}  // namespace

void Textures_CountSwap() {
  ++B().swaps;
}
int GR_D3D_TextureSwaps() {
  return B().swaps;
}

void RenderTargets_Forget(const D3DTexture* t) {
  for (TargetLevel& level : B().levels) {
    for (D3DTexture*& c : level.colour) {
      if (c == t) c = nullptr;
    }
    if (level.depth == t) level.depth = nullptr;
  }
}

bool RenderTargets_IsBound(const D3DTexture* t) {
  for (int l = 0; l <= B().level; ++l) {
    for (D3DTexture* c : B().levels[l].colour) {
      if (c == t) return true;
    }
  }
  return false;
}

void Stages_Unbind(const D3DTexture* t) {
  for (int stage = 0; stage < kSamplerStageCount; ++stage) {
    if (B().stage[stage] != t) continue;
    g_RenderStateManager.SetTexture(stage, nullptr);
    GR_D3D_BindTexture(stage, nullptr, false);
  }
}

void Stages_Forget(const D3DTexture* t) {
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return;
  for (int stage = 0; stage < kSamplerStageCount; ++stage) {
    if (B().stage[stage] == t) BindEmpty(device, stage);
  }
}

void GR_D3D_SetTexture(int stage, D3DTexture* texture) {
  g_RenderStateManager.SetTexture(stage, texture);
  GR_D3D_BindTexture(stage, texture, false);
}

void GR_D3D_BindTexture(int stage, D3DTexture* t, bool force) {
  if (stage < 0 || stage >= kSamplerStageCount) return;
  Bindings& b = B();
  if (!force) {
    if (b.stage[stage] == t) return;
    if (b.level > 0 && t != nullptr) {
      // A target in slot 0 is also the level's depth record: the colour
      // check comes first so that such a surface is named as one.
      const TargetLevel& level = b.levels[b.level];
      for (D3DTexture* c : level.colour) {
        if (c == t) {
          DebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
          return;
        }
      }
      if (level.depth == t) {
        DebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
        return;
      }
    }
  }
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return;
  if (t == nullptr) return BindEmpty(device, stage);
  if (b.stage[stage] == nullptr) D3DStateCache_MarkDirty(kCacheSampler0 << stage);
  b.stage[stage] = t;
  D3DStateCache_SetStageBound(stage, true);
  GR_D3D_EnsureTexture(t, true, g_RenderStateManager.GetAppliedSamplerState(stage, kSS_MipEnable));
  if (t->objects != nullptr && t->objects->view.valid()) {
    device->SetShaderResource(stage, t->objects->view);
  } else {
    b.stage[stage] = nullptr;
    device->SetShaderResource(stage, EmptyView());
  }
  ++b.swaps;
}

void Stages_Reset() {
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return;
  for (int stage = 0; stage < kSamplerStageCount; ++stage) BindEmpty(device, stage);
}

void GR_D3D_ResetStageTextures() {
  Stages_Reset();
}

bool GR_D3D_PushRenderTargets() {
  Bindings& b = B();
  if (b.level >= kRenderTargetLevels - 1) return false;
  b.levels[b.level + 1] = b.levels[b.level];
  ++b.level;
  return true;
}

bool GR_D3D_PopRenderTargets() {
  GR_Batch_Flush();
  if (B().level > 0) --B().level;
  GR_D3D_ApplyRenderTargets();
  return true;
}

bool GR_D3D_SetRenderTarget(int slot, D3DTexture* t) {
  GR_Batch_Flush();
  if (slot < 0 || slot >= gpu::kMaxRenderTargets) return false;
  TargetLevel& level = B().levels[B().level];
  level.colour[slot] = t;
  if (slot == 0) level.depth = t;
  GR_D3D_ApplyRenderTargets();
  return true;
}

D3DTexture* GR_D3D_GetRenderTarget(int slot) {
  return slot >= 0 && slot < gpu::kMaxRenderTargets ? B().levels[B().level].colour[slot] : nullptr;
}

int GR_D3D_RenderTargetLevel() {
  return B().level;
}

void GR_D3D_ApplyRenderTargets() {
  gpu::Device* device = GR_D3D_Device();
  if (device == nullptr) return;
  const TargetLevel& level = B().levels[B().level];
  // A parked surface set as a target again outside its frame's drawing
  // takes its own storage first.
  if (B().app_where == AppSurfaceWhere::kParked) {
    for (D3DTexture* c : level.colour)
      if (c != nullptr && c == B().app) GR_D3D_AppSurfaceToOwn();
  }
  gpu::RenderTargetViewHandle views[gpu::kMaxRenderTargets];
  bool any = false;
  for (int slot = 0; slot < gpu::kMaxRenderTargets; ++slot) {
    D3DTexture* t = level.colour[slot];
    if (t == nullptr) continue;
    GR_D3D_EnsureTexture(t, false, -1);
    if (t->objects != nullptr) {
      if (t->objects->flags & kObjHasTwin) t->objects->flags |= kObjResolvePending;
      views[slot] = t->objects->target_view;
      any = any || views[slot].valid();
    }
    for (int stage = 0; stage < kSamplerStageCount; ++stage) {
      if (B().stage[stage] == t) GR_D3D_BindTexture(stage, nullptr, true);
    }
  }
  gpu::DepthStencilViewHandle depth;
  if (level.depth != nullptr) {
    GR_D3D_EnsureTexture(level.depth, false, -1);
    if (level.depth->objects != nullptr) depth = level.depth->objects->depth_view;
  }
  if (!any && !depth.valid()) views[0] = device->GetBackBufferTarget();
  device->SetRenderTargets(gpu::kMaxRenderTargets, views, depth);
}

void GR_D3D_RenderTargetSize(int* width, int* height) {
  D3DTexture* first = B().levels[B().level].colour[0];
  for (D3DTexture* c : B().levels[B().level].colour) {
    if (c != nullptr) {
      first = c;
      break;
    }
  }
  if (first != nullptr) {
    *width = first->width;
    *height = first->height;
  } else {
    *width = g_Display.window_width;
    *height = g_Display.window_height;
  }
}

void GR_D3D_CreateEmptyStageTexture() {
  D3DTexture* t = GR_D3D_NewTexture(16, 16, 1, 0, kSurfaceRGBA8);
  uint8_t white[16 * 16 * 4];
  std::memset(white, 0xFF, sizeof(white));
  Graphics::CopySurface(t, 0, 16, 16, white, sizeof(white), kSurfaceRGBA8);
  B().empty_stage = t;
}

void GR_D3D_CreateScreenTexture() {
  int w = g_Display.window_width > 0 ? g_Display.window_width : 1;
  int h = g_Display.window_height > 0 ? g_Display.window_height : 1;
  D3DTexture* t = GR_D3D_NewTexture(w, h, 1, kNewRenderTarget | kNewWithDepth | kNewKeep, kSurfaceRGBA8);
  B().screen = t;
  GR_D3D_EnsureTexture(t, true, -1);
}

namespace {

void FreeSpecial(D3DTexture** slot) {
  D3DTexture* t = *slot;
  *slot = nullptr;
  if (t == nullptr) return;
  RenderTargets_Forget(t);
  GR_D3D_FreeTexture(t);
}

}  // namespace

void GR_D3D_RecreateScreenTexture() {
  GR_D3D_ReturnScreenTexture(false);
  FreeSpecial(&B().screen);
  GR_D3D_CreateScreenTexture();
}

void GR_D3D_FreeSpecialTextures() {
  GR_D3D_ReturnScreenTexture(false);
  FreeSpecial(&B().empty_stage);
  FreeSpecial(&B().screen);
}

void GR_D3D_RecreateSpecialTextures() {
  GR_D3D_FreeSpecialTextures();
  GR_D3D_CreateEmptyStageTexture();
  GR_D3D_CreateScreenTexture();
}

D3DTexture* GR_D3D_ScreenTexture() {
  return B().screen;
}

namespace {

// The screen's colour and depth from its own texture into the window, or
// back, so that the frames on the other path go on from what these left (a
// game may depth-test against them). Without a depth buffer to carry, the
// colour alone.
void CopyScreen(gpu::Device* device, const D3DTexture* screen, const D3DTextureObjects* own,
                bool intoWindow) {
  GR_Batch_Flush();
  const gpu::TextureHandle depth = (screen->flags & kTexHasDepth) ? own->depth : gpu::TextureHandle{};
  GR_D3D_CHECK(device->CopyWithWindow(own->texture, depth, intoWindow), "GR_D3D_Context->CopyResource");
}

}  // namespace

void GR_D3D_ChooseScreenTarget() {
  Bindings& b = B();
  D3DTexture* screen = b.screen;
  gpu::Device* device = GR_D3D_Device();
  if (screen == nullptr || device == nullptr) return;
  D3DTextureObjects* own = b.screen_own != nullptr ? b.screen_own : screen->objects;
  const gpu::TextureHandle back = device->GetBackBuffer();
  const gpu::TextureDesc* desc = device->GetTextureDesc(back);
  const gpu::DepthStencilViewHandle depth = device->GetBackBufferDepth();
  const bool want = b.plain_present && g_Display.anti_aliasing < 1 && own != nullptr &&
                    !(own->flags & kObjHasTwin) && desc != nullptr && desc->format == gpu::Format::kRGBA8 &&
                    desc->width == screen->width && desc->height == screen->height && depth.valid();
  if (!want) return GR_D3D_ReturnScreenTexture(true);
  if (b.screen_own == nullptr) CopyScreen(device, screen, own, true);
  // Made afresh each frame: a resized swap chain has new handles.
  D3DTextureObjects& w = b.window;
  w = D3DTextureObjects{};
  w.desc = *desc;
  w.texture = back;
  w.target_view = device->GetBackBufferTarget();
  if (screen->flags & kTexHasDepth) w.depth_view = depth;
  b.screen_own = own;
  screen->objects = &w;
}

bool GR_D3D_ScreenIsWindow() {
  return B().screen_own != nullptr;
}

void GR_D3D_ReturnScreenTexture(bool keepPixels) {
  Bindings& b = B();
  if (b.screen_own == nullptr) return;
  GR_D3D_AppSurfaceToOwn();
  gpu::Device* device = GR_D3D_Device();
  if (keepPixels && device != nullptr) CopyScreen(device, b.screen, b.screen_own, false);
  b.screen->objects = b.screen_own;
  b.screen_own = nullptr;
  if (RenderTargets_IsBound(b.screen)) GR_D3D_ApplyRenderTargets();
}

void GR_D3D_NotePresentCopy(bool plain) {
  B().plain_present = plain;
}
D3DTexture* GR_D3D_EmptyStageTexture() {
  return B().empty_stage;
}

// The application surface straight in the window.
//
// While the surface's copy to the window would change no pixel, the frame is
// drawn into the window itself and the copy is not made: on a software
// rasteriser any draw that samples a texture first finishes every scene
// drawn into it, so the copy made each frame wait for the whole picture.
// The invariant while the surface is parked in the window: the window's
// colour is the surface's and also what the window would show after the
// copy; the window's depth and stencil are the surface's, and the window's
// own would be the clear under the copy (1 and 0). So anything that reads
// the surface, sets it as a target outside its frame's drawing, frees or
// resizes it, or writes the window (which would overwrite the surface)
// first gives the surface its pixels back (one copy, a wait) and the window
// its own depth.
namespace {

bool HasTarget(const TargetLevel& level, const D3DTexture* t) {
  for (const D3DTexture* c : level.colour)
    if (c == t) return true;
  return false;
}

bool WindowTargeted(const TargetLevel& level) {
  D3DTexture* screen = B().screen;
  bool any = false;
  for (const D3DTexture* c : level.colour) {
    if (c == nullptr) continue;
    if (c == screen) return true;
    any = true;
  }
  return !any && level.depth == nullptr;
}

// The window's buffers named as the surface's objects.
bool MakeWindowObjects(gpu::Device* device, D3DTextureObjects* w) {
  const gpu::TextureHandle back = device->GetBackBuffer();
  const gpu::TextureDesc* desc = device->GetTextureDesc(back);
  if (desc == nullptr) return false;
  *w = D3DTextureObjects{};
  w->desc = *desc;
  w->texture = back;
  w->target_view = device->GetBackBufferTarget();
  w->depth_view = device->GetBackBufferDepth();
  return w->target_view.valid() && w->depth_view.valid();
}

}  // namespace

void GR_D3D_SetWindowDirect(bool on) {
  if (!on) GR_D3D_AppSurfaceToOwn();
  B().window_direct = on;
  B().cooldown = 0;
}

WindowDirectCounts GR_D3D_WindowDirectCounts() {
  return B().counts;
}

AppSurfaceWhere GR_D3D_AppSurfaceWhere() {
  return B().app_where;
}

bool GR_D3D_AppSurfaceToWindow(D3DTexture* surface, uint32_t under) {
  Bindings& b = B();
  gpu::Device* device = GR_D3D_Device();
  if (b.cooldown > 0) --b.cooldown;
  if (b.app_where == AppSurfaceWhere::kDrawing) GR_D3D_AppSurfaceToOwn();
  if (b.app_where == AppSurfaceWhere::kParked && b.app != surface) GR_D3D_AppSurfaceToOwn();
  const D3DTexture* screen = b.screen;
  const bool fits = b.window_direct && b.cooldown == 0 && device != nullptr && surface != nullptr &&
                    screen != nullptr && GR_D3D_ScreenIsWindow() && g_Display.anti_aliasing < 1 &&
                    surface->format == kSurfaceRGBA8 && (surface->flags & kTexHasDepth) &&
                    (screen->flags & kTexHasDepth) && surface->width == screen->width &&
                    surface->height == screen->height;
  if (!fits) {
    GR_D3D_AppSurfaceToOwn();
    return false;
  }
  if (b.app_where == AppSurfaceWhere::kOwn) {
    GR_D3D_EnsureTexture(surface, false, -1);
    D3DTextureObjects* own = surface->objects;
    D3DTextureObjects window;
    if (own == nullptr || (own->flags & kObjHasTwin) || !own->depth.valid() ||
        !MakeWindowObjects(device, &window))
      return false;
    const gpu::TextureDesc* desc = device->GetTextureDesc(window.texture);
    if (desc == nullptr || desc->width != surface->width || desc->height != surface->height ||
        desc->format != gpu::Format::kRGBA8)
      return false;
    // The surface's pixels so far, for the draws that do not clear first.
    GR_Batch_Flush();
    if (gpu::Failed(device->CopyWithWindow(own->texture, own->depth, true))) return false;
    b.app = surface;
    b.app_own = own;
    b.app_window = window;
    surface->objects = &b.app_window;
  }
  for (int i = 0; i < 4; ++i) b.app_under[i] = static_cast<float>((under >> (8 * i)) & 0xFF) / 255.0f;
  b.app_where = AppSurfaceWhere::kDrawing;
  ++b.counts.started;
  return true;
}

void GR_D3D_AppSurfaceCopied(bool unchanged) {
  Bindings& b = B();
  if (b.app_where != AppSurfaceWhere::kDrawing) return;
  if (!unchanged) return GR_D3D_AppSurfaceToOwn();
  b.app_where = AppSurfaceWhere::kParked;
  ++b.counts.copies_left_out;
}

void GR_D3D_AppSurfaceToOwn() {
  Bindings& b = B();
  if (b.app_where == AppSurfaceWhere::kOwn) return;
  const bool drawing = b.app_where == AppSurfaceWhere::kDrawing;
  b.app_where = AppSurfaceWhere::kOwn;
  b.cooldown = 120;
  D3DTexture* s = b.app;
  b.app = nullptr;
  if (s == nullptr || b.app_own == nullptr) return;
  s->objects = b.app_own;
  b.app_own = nullptr;
  gpu::Device* device = GR_D3D_Device();
  // A lost device keeps no pixels to copy; its objects are all made again.
  if (device == nullptr || device->GetDeviceRemovedReason() != gpu::Result::kOk) return;
  // Device work only: this runs inside a batch's draw too.
  GR_D3D_CHECK(device->CopyWithWindow(s->objects->texture, s->objects->depth, false),
               "GR_D3D_Context->CopyResource");
  // The window as it would be under the copy: its own clear while the frame
  // is still drawn (parked, its colour is the copy's already), and the
  // clear's depth either way.
  if (drawing) device->ClearRenderTarget(b.app_window.target_view, b.app_under);
  device->ClearDepthStencil(b.app_window.depth_view, gpu::kClearDepth | gpu::kClearStencil, 1.0f, 0);
  if (RenderTargets_IsBound(s)) GR_D3D_ApplyRenderTargets();
}

void RenderTargets_BeforeUse(const D3DTexture* t) {
  if (B().app_where != AppSurfaceWhere::kOwn && t != nullptr && (t == B().app || t == B().screen))
    GR_D3D_AppSurfaceToOwn();
}

void RenderTargets_BeforeDraw() {
  Bindings& b = B();
  if (b.app_where == AppSurfaceWhere::kOwn) return;
  const TargetLevel& level = b.levels[b.level];
  if (WindowTargeted(level) || (b.app_where == AppSurfaceWhere::kParked && HasTarget(level, b.app)))
    GR_D3D_AppSurfaceToOwn();
}
