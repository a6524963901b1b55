#include "draw/graphics/surface.h"

#include <cstring>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/id_table.h"
#include "draw/textures/texture_quads.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/display/display_mode.h"
#include "gfx/images/bitmap.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"

namespace {

struct SurfaceState {
  CHash<Surface> SurfaceTable{128};
  int NextSurfaceId = 0;
  int applicationId = kNoApplicationSurface;
  int applicationWidth = -1, applicationHeight = -1;
  int requestedWidth = 0, requestedHeight = 0;
  bool resizePending = false;
  bool depthEnabled = true;
  int SurfaceTargets[kSurfaceSlots] = {-1, -1, -1, -1};
  SurfaceStackEntry SurfaceStack[kSurfaceStackSize] = {};
  int depth = 0;
};

SurfaceState& S() {
  static SurfaceState* state = new SurfaceState();
  return *state;
}

}  // namespace

void GR_Surface_ForgetRecords() {
  for (int32_t b = 0; b <= S().SurfaceTable.mask; ++b) {
    while (S().SurfaceTable.buckets[b].first != nullptr) {
      Surface* record = nullptr;
      S().SurfaceTable.Remove(S().SurfaceTable.buckets[b].first->key, &record);
      KK_FREE(record);
    }
  }
  S().applicationId = kNoApplicationSurface;
}

bool GR_Surface_DisplayCountdownStep() {
  if (g_Display.displayResetCountdown == 1) GR_Surface_FreeAll();
  return GR_Display_CountdownStep();
}

void GR_Surface_AfterDeviceChange() {
  if (!g_Display.targets_lost) return;
  g_Display.targets_lost = false;
  GR_Surface_FreeAll();
}

int& GR_Surface_ApplicationId() {
  return S().applicationId;
}

void GR_Surface_ApplicationSize(int* width, int* height) {
  *width = S().applicationWidth;
  *height = S().applicationHeight;
}

void GR_Surface_RequestApplicationResize(int width, int height) {
  S().requestedWidth = width;
  S().requestedHeight = height;
  S().resizePending = true;
}

bool GR_Surface_TakeApplicationResize(int* width, int* height) {
  if (!S().resizePending) return false;
  S().resizePending = false;
  *width = S().requestedWidth;
  *height = S().requestedHeight;
  return true;
}

bool& SurfaceDepthEnabled() {
  return S().depthEnabled;
}

int GR_Surface_Count() {
  return S().SurfaceTable.count;
}

bool GR_Surface_IsValidFormat(int format) {
  return format == kSurfaceRGBA8 || (format >= kSurfaceR16F && format <= kSurfaceRGBA32F);
}

const char* GR_Surface_FormatName(int format) {
  switch (format) {
    case kSurfaceRGBA8:
      return "surface_rgba8unorm";
    case kSurfaceR16F:
      return "surface_r16float";
    case kSurfaceR32F:
      return "surface_r32float";
    case kSurfaceRGBA4:
      return "surface_rgba4unorm";
    case kSurfaceR8:
      return "surface_r8unorm";
    case kSurfaceRG8:
      return "surface_rg8unorm";
    case kSurfaceRGBA16F:
      return "surface_rgba16float";
    case kSurfaceRGBA32F:
      return "surface_rgba32float";
    default:
      return "surface_unknown";
  }
}

int GR_Surface_Create(int width, int height, int id, int format) {
  SurfaceState& s = S();
  Surface* record = nullptr;
  // The drawing pass marks the application surface it is about to make with
  // id -1: the new surface is the application's, whatever id it gets.
  const bool application = id == s.applicationId;
  if (id == -1) {
    id = s.NextSurfaceId;
    while (s.SurfaceTable.Find(id) != nullptr) ++id;
    s.NextSurfaceId = id + 1;
    record = static_cast<Surface*>(KK_CALLOC(sizeof(Surface)));
    record->id = id;
    record->textureId = -1;
    s.SurfaceTable.Insert(id, record);
  } else {
    record = s.SurfaceTable.Find(id);
    if (record == nullptr) return -1;
  }
  const int texture = GR_Texture_CreateSurface(width, height, true, 0, format);
  if (texture >= 0) {
    record->textureId = texture;
    record->width = width;
    record->height = height;
    if (application) {
      s.applicationWidth = width;
      s.applicationHeight = height;
    }
    return id;
  }
  if (application) s.applicationWidth = s.applicationHeight = 1;
  s.SurfaceTable.Remove(id, &record);
  KK_FREE(record);
  return -1;
}

Surface* GR_Surface_Get(int id) {
  return S().SurfaceTable.Find(id);
}

bool GR_Surface_Exists(int id) {
  return GR_Surface_Get(id) != nullptr;
}

int GR_Surface_GetWidth(int id) {
  if (id == S().applicationId) return S().applicationWidth;
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? s->width : -1;
}

int GR_Surface_GetHeight(int id) {
  if (id == S().applicationId) return S().applicationHeight;
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? s->height : -1;
}

int GR_Surface_GetTexture(int id) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? s->textureId : -1;
}

int GR_Surface_GetFormat(int id) {
  const Surface* s = GR_Surface_Get(id);
  if (s == nullptr) return 0;
  const D3DTexture* t = GR_Texture_GetD3D(s->textureId);
  return t != nullptr ? t->format : 0;
}

Surface* GR_Surface_ReleaseTexture(int id) {
  Surface* s = GR_Surface_Get(id);
  if (s == nullptr) return nullptr;
  for (int slot = 0; slot < kSurfaceSlots; ++slot) {
    if (S().SurfaceTargets[slot] == id) {
      GR_Surface_ResetTargetNoCamera();
      break;
    }
  }
  if (s->textureId >= 0) GR_Texture_Free(s->textureId);
  return s;
}

void GR_Surface_Free(int id, bool force) {
  if (id == S().applicationId && !force) return;
  if (!GR_Surface_Exists(id)) return;
  GR_Batch_Flush();
  GR_Surface_ReleaseTexture(id);
  Surface* record = nullptr;
  if (S().SurfaceTable.Remove(id, &record)) KK_FREE(record);
}

void GR_Surface_FreeAll() {
  SurfaceState& s = S();
  for (int32_t b = 0; b <= s.SurfaceTable.mask; ++b) {
    for (auto* e = s.SurfaceTable.buckets[b].first; e != nullptr; e = e->next) {
      if (e->value != nullptr && e->value->textureId >= 0) GR_Texture_Free(e->value->textureId);
    }
  }
  GR_Surface_ForgetRecords();
}

bool GR_Surface_IsOnStack(int id) {
  for (int t : S().SurfaceTargets) {
    if (t == id) return true;
  }
  for (int i = 0; i < S().depth; ++i) {
    for (int t : S().SurfaceStack[i].targets) {
      if (t == id) return true;
    }
  }
  return false;
}

bool GR_Surface_Resize(int id, int width, int height) {
  if (GR_Surface_IsOnStack(id)) {
    Error_Report(
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
        "surface stack.");
    return false;
  }
  Surface* s = GR_Surface_Get(id);
  if (s == nullptr) return false;
  GR_Batch_Flush();
  GR_Surface_ReleaseTexture(id);
  s->textureId = -1;
  s->width = 0;
  if (id == S().applicationId) S().applicationWidth = S().applicationHeight = 1;
  return GR_Surface_Create(width, height, id, kSurfaceRGBA8) >= 0;
}

SurfaceSavedView GR_Surface_CurrentView() {
  SurfaceSavedView saved;
  const ViewArea v = GR_D3D_GetViewArea();
  saved.area[0] = v.x, saved.area[1] = v.y, saved.area[2] = v.w, saved.area[3] = v.h, saved.area[4] = v.angle;
  GR_D3D_GetMatrix(kMatrixView, &saved.view);
  GR_D3D_GetMatrix(kMatrixProjection, &saved.projection);
  return saved;
}

SurfacePush GR_Surface_PushTarget(int slot, int id, const SurfaceSavedView& saved) {
  SurfaceState& s = S();
  if (slot < 0 || slot >= kSurfaceSlots) return SurfacePush::kRefused;
  const bool changed = id != s.SurfaceTargets[slot];
  if (changed) {
    if (GR_D3D_Device() == nullptr) return SurfacePush::kRefused;
    GR_Batch_Flush();
  }
  const Surface* surface = GR_Surface_Get(id);
  if (surface == nullptr) {
    Error_Report("Trying to set a surface target that does not exist.");
    return SurfacePush::kRefused;
  }
  D3DTexture* texture = GR_Texture_GetD3D(surface->textureId);
  if (texture == nullptr) return SurfacePush::kRefused;

  if (slot > 0) {
    if (!changed) return SurfacePush::kOtherSlot;
    s.SurfaceTargets[slot] = id;
    return GR_D3D_SetRenderTarget(slot, texture) ? SurfacePush::kOtherSlot : SurfacePush::kRefused;
  }

  if (s.depth >= kSurfaceStackSize) {
    Error_Report(
        "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return SurfacePush::kRefused;
  }
  SurfaceStackEntry& e = s.SurfaceStack[s.depth];
  GR_D3D_GetViewPort(&e.viewportX, &e.viewportY, &e.viewportW, &e.viewportH);
  e.viewX = saved.area[0], e.viewY = saved.area[1], e.viewW = saved.area[2], e.viewH = saved.area[3];
  e.viewAngle = saved.area[4];
  e.view = saved.view;
  e.projection = saved.projection;
  e.camera = saved.camera;
  e.cullingOff = ViewCullingOff;
  std::memcpy(e.targets, s.SurfaceTargets, sizeof(e.targets));
  ++s.depth;
  if (!changed) return SurfacePush::kSameTarget;

  if (!GR_D3D_PushRenderTargets()) {
    Error_Report(
        "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return SurfacePush::kRefused;
  }
  GR_D3D_SetRenderTarget(0, texture);
  GR_D3D_SetViewPort(0, 0, surface->width, surface->height);
  s.SurfaceTargets[0] = id;
  return SurfacePush::kNewTarget;
}

bool GR_Surface_PopTarget(SurfaceStackEntry* popped, bool* changed) {
  SurfaceState& s = S();
  *changed = false;
  if (s.depth == 0) {
    Error_Report("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    return false;
  }
  const SurfaceStackEntry& e = s.SurfaceStack[s.depth - 1];
  for (int slot = kSurfaceSlots - 1; slot >= 0; --slot) {
    if (e.targets[slot] != s.SurfaceTargets[slot]) {
      if (GR_D3D_Device() == nullptr) return false;
      GR_Batch_Flush();
      GR_D3D_PopRenderTargets();
      *changed = true;
      break;
    }
  }
  *popped = e;
  --s.depth;
  std::memcpy(s.SurfaceTargets, e.targets, sizeof(s.SurfaceTargets));
  ViewCullingOff = e.cullingOff;
  return true;
}

bool GR_Surface_SetTargetNoCamera(int slot, int id) {
  switch (GR_Surface_PushTarget(slot, id, GR_Surface_CurrentView())) {
    case SurfacePush::kRefused:
      return false;
    case SurfacePush::kOtherSlot:
    case SurfacePush::kSameTarget:
      return true;
    case SurfacePush::kNewTarget:
      break;
  }
  const Surface* surface = GR_Surface_Get(id);
  GR_D3D_SetViewArea(0, 0, static_cast<float>(surface->width), static_cast<float>(surface->height), 0);
  return true;
}

bool GR_Surface_ResetTargetNoCamera() {
  SurfaceStackEntry e;
  bool changed = false;
  if (!GR_Surface_PopTarget(&e, &changed)) return false;
  if (!changed) return true;
  GR_D3D_SetViewPort(e.viewportX, e.viewportY, e.viewportW, e.viewportH);
  GR_D3D_SetViewArea(e.viewX, e.viewY, e.viewW, e.viewH, e.viewAngle);
  return true;
}

int GR_Surface_GetTarget() {
  return S().SurfaceTargets[0];
}

int GR_Surface_GetTargetExt(int slot) {
  return slot >= 0 && slot < kSurfaceSlots ? S().SurfaceTargets[slot] : -1;
}

int GR_Surface_StackDepth() {
  return S().depth;
}

const SurfaceStackEntry* GR_Surface_StackEntry(int index) {
  return index >= 0 && index < S().depth ? &S().SurfaceStack[index] : nullptr;
}

void GR_Surface_ForgetCamera(int camera) {
  for (int i = 0; i < S().depth; ++i) {
    if (S().SurfaceStack[i].camera == camera) S().SurfaceStack[i].camera = kStackCameraGone;
  }
}

TBitmap* GR_Surface_Screenshot_Part(int id, int x, int y, int w, int h) {
  // Sizes come from scripts: nothing to read for an empty rectangle.
  if (w <= 0 || h <= 0) return nullptr;
  if (GR_D3D_Device() == nullptr) return nullptr;
  const Surface* s = GR_Surface_Get(id);
  if (s == nullptr) return nullptr;
  D3DTexture* t = GR_Texture_GetD3D(s->textureId);
  if (t == nullptr) return nullptr;
  if (t->format != kSurfaceRGBA8) {
    DebugConsole->Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                         GR_Surface_FormatName(t->format), "surface_rgba8unorm");
    return nullptr;
  }
  GR_Batch_Flush();
  uint8_t* pixels = nullptr;
  const int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
  if (x < 0 || y < 0 || right > t->width || bottom > t->height) {
    DebugConsole->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n",
                         x, y, w, h);
    pixels = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(w) * h * 4));
    const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int x1 = static_cast<int>(right < t->width ? right : t->width);
    const int y1 = static_cast<int>(bottom < t->height ? bottom : t->height);
    if (x1 > x0 && y1 > y0) {
      uint8_t* inside = GR_Texture_ReadPixelsEx(t, x0, y0, x1 - x0, y1 - y0, 0, 0);
      if (inside != nullptr) {
        const size_t rowBytes = static_cast<size_t>(x1 - x0) * 4;
        for (int row = 0; row < y1 - y0; ++row) {
          std::memcpy(pixels + (static_cast<size_t>(row + y0 - y) * w + (x0 - x)) * 4,
                      inside + row * rowBytes, rowBytes);
        }
        MemoryManager_Free(inside);
      }
    }
  } else {
    pixels = GR_Texture_ReadPixelsEx(t, x, y, w, h, 0, 0);
    if (pixels == nullptr) return nullptr;
  }
  TBitmap* bitmap = TBitmap_New();
  bitmap->SetFormat(7);
  bitmap->SetWidth(w);
  bitmap->SetHeight(h);
  for (int row = 0; row < h; ++row) {
    uint8_t* line = nullptr;
    int pitch = 0;
    bitmap->GetScanline(row, &line, &pitch);
    std::memcpy(line, pixels + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
  }
  MemoryManager_Free(pixels);
  return bitmap;
}

// Drawing.

bool GR_Surface_DrawSimple(int id, float x, float y) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr && GR_Texture_Draw_Simple(s->textureId, x, y);
}

bool GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr &&
         GR_Texture_Draw(s->textureId, 0, 0, x, y, xscale, yscale, angle * 0.017453292f, colour, alpha);
}

bool GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha) {
  const Surface* s = GR_Surface_Get(id);
  if (s == nullptr || w <= 0 || h <= 0 || s->width <= 0 || s->height <= 0) return false;
  return GR_Texture_Draw(s->textureId, 0, 0, x, y, w / static_cast<float>(s->width),
                         h / static_cast<float>(s->height), 0, colour, alpha);
}

bool GR_Surface_DrawPart(int id, float left, float top, float w, float h, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha) {
  const Surface* s = GR_Surface_Get(id);
  if (s == nullptr) {
    Error_Report("Trying to use non-existing surface.");
    return false;
  }
  return GR_Texture_Draw_Part(s->textureId, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

bool GR_Surface_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr && GR_Texture_Draw_General(s->textureId, left, top, w, h, x, y, xscale, yscale,
                                                 angle * 0.017453292f, c1, c2, c3, c4, alpha);
}

bool GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float left, float top, float width, float height, uint32_t colour, float alpha) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr && GR_Texture_Draw_Tiled(s->textureId, 0, 0, x, y, xscale, yscale, tileX, tileY, left,
                                               top, width, height, colour, alpha);
}
