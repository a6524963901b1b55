#include "world/rooms/surface_targets.h"

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

bool CamerasInUse() {
  return Runner_Globals().majorVersion >= 2;
}

// The active camera's view as a push saves it; the 2D view without one.
SurfaceSavedView SavedView() {
  SurfaceSavedView saved = GR_Surface_CurrentView();
  CCamera* c = Camera_Manager().GetActiveCamera();
  if (c == nullptr) return saved;
  saved.camera = c->GetID();
  saved.area[0] = c->GetViewX(), saved.area[1] = c->GetViewY();
  saved.area[2] = c->GetViewWidth(), saved.area[3] = c->GetViewHeight();
  saved.area[4] = c->GetViewAngle();
  c->GetViewMat(&saved.view);
  c->GetProjMat(&saved.projection);
  return saved;
}

// The camera of the view being drawn, else the default one, shows the whole
// new target and becomes active.
void SetTargetView(int width, int height) {
  CCamera* c = Camera_Manager().GetCamera(Room_DrawingViewCamera());
  if (c == nullptr) c = Camera_Manager().GetDefaultCamera();
  if (c == nullptr) return;
  c->SetViewX(0);
  c->SetViewY(0);
  c->SetViewWidth(static_cast<float>(width));
  c->SetViewHeight(static_cast<float>(height));
  c->SetViewAngle(0);
  c->BuildOrthoView(width / 2.0f, height / 2.0f);
  Camera_Manager().SetActiveCamera(c->GetID());
  c->Apply();
}

void RestoreCamera(CCamera* c, const SurfaceStackEntry& e) {
  Camera_Manager().SetActiveCamera(c->GetID());
  c->SetViewMat(e.view);
  c->SetProjMat(e.projection);
  c->Apply();
}

// The saved rectangle and matrices on the active camera, applied.
void RestoreViewArea(const SurfaceStackEntry& e) {
  CCamera* c = Camera_Manager().GetActiveCamera();
  if (c == nullptr) return;
  c->SetViewX(e.viewX);
  c->SetViewY(e.viewY);
  c->SetViewWidth(e.viewW);
  c->SetViewHeight(e.viewH);
  c->SetViewAngle(e.viewAngle);
  c->SetViewMat(e.view);
  c->SetProjMat(e.projection);
  c->Apply();
}

}  // namespace

bool GR_Surface_SetTarget(int slot, int id) {
  if (!CamerasInUse()) return GR_Surface_SetTargetNoCamera(slot, id);
  switch (GR_Surface_PushTarget(slot, id, slot == 0 ? SavedView() : SurfaceSavedView{})) {
    case SurfacePush::kRefused:
      return false;
    case SurfacePush::kOtherSlot:
    case SurfacePush::kSameTarget:
      return true;
    case SurfacePush::kNewTarget:
      break;
  }
  const Surface* surface = GR_Surface_Get(id);
  SetTargetView(surface->width, surface->height);
  return true;
}

bool GR_Surface_ResetTarget() {
  SurfaceStackEntry e;
  bool changed = false;
  if (!GR_Surface_PopTarget(&e, &changed)) return false;
  if (GR_Surface_StackDepth() == 0 && Room_DrawingThroughAppSurface()) {
    Room_SetAppSurfaceView();
    return true;
  }
  if (!changed) return true;
  GR_D3D_SetViewPort(e.viewportX, e.viewportY, e.viewportW, e.viewportH);
  if (!CamerasInUse()) {
    GR_D3D_SetViewArea(e.viewX, e.viewY, e.viewW, e.viewH, e.viewAngle);
    return true;
  }
  CCamera* saved = e.camera >= 0 ? Camera_Manager().GetCamera(e.camera) : nullptr;
  if (saved != nullptr) {
    RestoreCamera(saved, e);
    return true;
  }
  RestoreViewArea(e);
  return true;
}

bool Surface_SetTarget(int id) {
  return GR_Surface_SetTarget(0, id);
}

bool GR_Surface_Copy(int dest, int x, int y, int source, int sx, int sy, int sw, int sh) {
  const Surface* d = GR_Surface_Get(dest);
  const Surface* s = GR_Surface_Get(source);
  if (d == nullptr || s == nullptr) {
    Error_Report("Trying to use non-existing surface.");
    return false;
  }
  if (!GR_Surface_SetTarget(0, dest)) return false;
  g_RenderStateManager.PushStates();
  // A copy replaces what is under it, whichever surface it goes into.
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
  g_RenderStateManager.SetRenderState(kRS_ZTestEnable, 0);
  D3DTexture* dt = GR_Texture_GetD3D(d->textureId);
  D3DTexture* st = GR_Texture_GetD3D(s->textureId);
  if (dt != nullptr && st != nullptr) GR_Surface_CopyPart(dt, x, y, st, sx, sy, sw, sh);
  g_RenderStateManager.PopStates(true);
  GR_Surface_ResetTarget();
  return true;
}

namespace {

using Args = RValue*;

void F_SurfaceSetTarget(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, GR_Surface_SetTarget(0, Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceSetTargetExt(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignReal(&result, GR_Surface_SetTarget(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)) ? 1 : 0);
}

void F_SurfaceResetTarget(RValue& result, CInstance*, CInstance*, int, Args) {
  RValue_AssignReal(&result, GR_Surface_ResetTarget() ? 1 : 0);
}

// The surface tiled over the whole current room; nothing without a room.
void TiledOverRoom(Args args, float xscale, float yscale, uint32_t colour, float alpha) {
  const CRoom* room = Room_GetCurrent();
  if (room == nullptr) return;
  if (GR_Surface_Get(Arg_GetInt32(args, 0)) == nullptr) {
    Error_Report("Trying to use non-existing surface.");
    return;
  }
  GR_Surface_DrawTiled(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), xscale, yscale,
                       true, true, 0, 0, static_cast<float>(room->settings.width),
                       static_cast<float>(room->settings.height), colour, alpha);
}

void F_DrawSurfaceTiled(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignUndefined(&result);
  TiledOverRoom(args, 1, 1, 0xFFFFFF, GR_Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignUndefined(&result);
  TiledOverRoom(args, Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetUInt32(args, 5),
                Arg_GetFloat(args, 6));
}

void F_SurfaceCopy(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignUndefined(&result);
  const int source = Arg_GetInt32(args, 3);
  GR_Surface_Copy(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), source, 0, 0,
                  GR_Surface_GetWidth(source), GR_Surface_GetHeight(source));
}

void F_SurfaceCopyPart(RValue& result, CInstance*, CInstance*, int, Args args) {
  RValue_AssignUndefined(&result);
  GR_Surface_Copy(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                  Arg_GetInt32(args, 4), Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

struct TargetBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};
const TargetBuiltin kTargetBuiltins[] = {
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};

}  // namespace

void SurfaceTargets_RegisterBuiltins() {
  for (const TargetBuiltin& b : kTargetBuiltins) Graphics_TakeBuiltin(b.name, b.function, b.argumentCount);
}
