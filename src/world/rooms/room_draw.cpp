// The room's draw stage: the application surface, the views through their
// cameras, the layers deepest first with their scripts, shaders and effect
// hooks, the element drawers, the GUI pass and the cursor sprite.
#include "world/rooms/room_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/code/builtin_args.h"
#include "core/code/script.h"
#include "core/errors/console.h"
#include "core/errors/debug_counters.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/matrix.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"
#include "input/io_state.h"
#include "world/effects/layer_effects.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/instance_draw.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/rooms/surface_targets.h"
#include "world/sequence_link.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kEventDraw = 8;
constexpr int32_t kDrawNormal = 0, kDrawGUI = 64, kDrawBegin = 72, kDrawEnd = 73, kDrawGUIBegin = 74,
                  kDrawGUIEnd = 75, kDrawPre = 76, kDrawPost = 77;
constexpr uint32_t kInstanceDrawFlags = 0x1800000;  // both set: a sequence draws the instance
constexpr int32_t kCameraCacheSize = 16;
constexpr float kNoOffset = 2147483648.0f;

struct CachedCamera {
  int64_t stamp = -1;
  float x = 0, y = 0, w = 0, h = 0, angle = 0;
  Matrix44 view, projection;
};

// The states the window's copy of the application surface turns off: the
// GUI pass draws with them off, and the next frame's draw events find the
// game's own again.
constexpr int kAppSurfaceStates[] = {kRS_CullMode,        kRS_ZTestEnable,    kRS_FogEnable,
                                     kRS_AlphaTestEnable, kRS_LightingEnable, kRS_StencilEnable};

struct DrawState {
  ViewRect view;
  int32_t currentView = 0;
  // Moves on whenever the view or camera state is marked for rebuilding.
  uint64_t viewStateStamp = 0;
  float portScaleX = 1, portScaleY = 1;
  bool appEnabled = true, appInUse = false, appAutoDraw = true;
  // From the application surface's set to its draw on the window; the
  // camera of the view being drawn (-1 outside the views).
  bool drawingThroughApp = false;
  int32_t drawingCamera = -1;
  int32_t savedWidth = -1, savedHeight = -1;
  bool inGUIPass = false;
  int32_t guiWidth = -1, guiHeight = -1;
  bool maximise = false;
  float maximiseScaleX = 1, maximiseScaleY = 1, maximiseOffsetX = kNoOffset, maximiseOffsetY = kNoOffset;
  CachedCamera cache[kCameraCacheSize];
  int64_t drawnFrames = 0;
  // The game's values of kAppSurfaceStates while the copy holds them off.
  int32_t appStates[std::size(kAppSurfaceStates)] = {};
  bool appStatesHeld = false;
};
DrawState g_draw;

// The profiler's runner sections of room drawing.
constexpr int32_t kRunnerSection = 6, kSectionLayers = 13, kSectionSprite = 15, kSectionSpriteSimple = 16;

bool NewFormat() {
  return Runner_Globals().majorVersion >= 2;
}

int32_t WindowWidth() {
  return g_Display.window_width;
}
int32_t WindowHeight() {
  return g_Display.window_height;
}

// Clears with the window colour fill the target opaquely.
uint32_t WindowColour() {
  return GR_Window_GetColour() | 0xFF000000u;
}

// The application surface's size; the window's while it is off.
void AppSize(int* width, int* height) {
  if (g_draw.appInUse) {
    GR_Surface_ApplicationSize(width, height);
  } else {
    *width = WindowWidth();
    *height = WindowHeight();
  }
}

ViewRect WindowRect() {
  return ViewRect{0, 0, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight())};
}

// The rectangle the last applied view shows.
void TakeViewBounds() {
  const ViewBounds b = GR_D3D_GetViewBounds();
  Room_SetViewRect(ViewRect{b.left, b.top, b.right, b.bottom});
}

// Event globals while a layer script or effect hook runs.
class LayerEventScope {
 public:
  LayerEventScope(int32_t layerId, int32_t type, int32_t number) : saved_(Event_Current()) {
    Event_Current().object = layerId;
    Event_Current().type = type;
    Event_Current().number = number;
  }
  ~LayerEventScope() {
    Event_Current().object = saved_.object;
    Event_Current().type = saved_.type;
    Event_Current().number = saved_.number;
  }
  LayerEventScope(const LayerEventScope&) = delete;
  LayerEventScope& operator=(const LayerEventScope&) = delete;

 private:
  CurrentEventState saved_;
};

bool Drawable(const CInstance* i) {
  return (i->instanceFlags & 0x100013u) == 0x10u;
}

bool ObjectHas(const CInstance* i, int32_t type, int32_t number) {
  const CObjectTQ* o = i->objectRecord;
  return o && o->HasEvent(type, number);
}

// The draws around a layer's elements: effect hook, shader, begin script
// and their ends. The end goes to what the begin reached: a Draw event may
// clear or replace the layer's effect, or destroy the layer, and the effect
// host that redirected drawing at layer_begin must still get its layer_end
// (it restores the target and the render states), and the shader set at the
// begin must still be reset. No collection runs inside a draw pass (a
// requested one waits for the frame's step), so the copied value stays valid.
class LayerPass {
 public:
  LayerPass(CLayer* l, int32_t type, int32_t number) : layerId_(l->id), type_(type), number_(number) {
    if (l->effectEnabled && !l->effect.IsUndefined() && !l->effect.IsUnset()) {
      effect_ = l->effect;
      effectBegun_ = true;
      Layer_CallEffectHook(layerId_, &effect_, "layer_begin", type, number);
    }
    shaderSet_ = l->shader != -1;
    if (shaderSet_) Layer_SetShader(l->shader);
    if (l->HasBeginScript()) Layer_RunScript(l->id, l->beginScript, type, number);
  }
  // l is null when the layer is gone.
  void End(CLayer* l) {
    if (ended_) return;
    ended_ = true;
    if (l && l->HasEndScript()) Layer_RunScript(l->id, l->endScript, type_, number_);
    if (shaderSet_) Shader_Reset();
    if (effectBegun_) Layer_CallEffectHook(layerId_, &effect_, "layer_end", type_, number_);
  }
  ~LayerPass() { End(nullptr); }
  LayerPass(const LayerPass&) = delete;
  LayerPass& operator=(const LayerPass&) = delete;

 private:
  RValue effect_;
  int32_t layerId_, type_, number_;
  bool effectBegun_ = false, shaderSet_ = false, ended_ = false;
};

void SetLayerDepth(const CLayer* l) {
  const LayerGlobals& g = Layer_Globals();
  GR_SetDepth(g.forceDrawDepth ? g.forcedDepth : static_cast<float>(l->depth));
}

bool BoxMeetsView(const ViewRect& v, float x1, float y1, float x2, float y2) {
  const float left = std::min(x1, x2), right = std::max(x1, x2);
  const float top = std::min(y1, y2), bottom = std::max(y1, y2);
  return left <= v.right && top <= v.bottom && right >= v.left && bottom >= v.top;
}

void DrawSpritePart(int32_t sprite, float left, float top, float w, float h, float x, float y, float xscale,
                    float yscale, uint32_t blend, float alpha) {
  if (CSprite* s = Sprite_Get(sprite)) s->DrawPart(0, left, top, w, h, x, y, xscale, yscale, blend, alpha);
}

void DrawInstance(CInstance* i) {
  if ((i->instanceFlags & kInstanceDrawFlags) == kInstanceDrawFlags) return;
  if (ObjectHas(i, kEventDraw, kDrawNormal)) {
    Perform_Event(i, i, kEventDraw, kDrawNormal);
    return;
  }
  CSprite* s = Sprite_Get(i->sprite_index);
  if (!s) return;
  const bool plain = i->Has(INSTANCE_PLAIN_DRAW);
  ProfilerScope section(kRunnerSection, plain ? kSectionSpriteSimple : kSectionSprite);
  if (plain)
    Instance_DrawSpriteSimple(s, i);
  else
    Instance_DrawSprite(s, i);
}

void DrawOldTiles(const ViewRect& v, const CLayer* l, const CLayerOldTilemapElement* e) {
  for (const OldTileBlock* b = e->firstBlock; b; b = b->next)
    for (int32_t n = 0; n < b->used; ++n) {
      const OldTile& t = b->tiles[n];
      if (!t.visible) continue;
      // x, y, background, left, top, width, height, depth, id, x scale, y scale
      const float* f = t.values;
      const float right = f[0] + f[5] * f[9], bottom = f[1] + f[6] * f[10];
      const auto sprite = static_cast<int32_t>(f[2]);
      if (!Sprite_Exists(sprite) || !BoxMeetsView(v, f[0], f[1], right, bottom)) continue;
      DrawSpritePart(sprite, f[3], f[4], f[5], f[6], l->x + f[0], l->y + f[1], f[9], f[10],
                     static_cast<uint32_t>(t.blend), t.alpha);
    }
}

void DrawTile(const ViewRect& v, const CLayer* l, const CLayerTileElement* t) {
  if (!t->visible) return;
  const float right = t->x + static_cast<float>(t->width) * t->xscale;
  const float bottom = t->y + static_cast<float>(t->height) * t->yscale;
  if (!Sprite_Exists(t->sprite) || !BoxMeetsView(v, t->x, t->y, right, bottom)) return;
  DrawSpritePart(t->sprite, static_cast<float>(t->regionLeft), static_cast<float>(t->regionTop),
                 static_cast<float>(t->width), static_cast<float>(t->height), l->x + t->x, l->y + t->y,
                 t->xscale, t->yscale, t->blend, t->alpha);
}

void DrawSpriteElement(const CLayer* l, const CLayerSpriteElement* s) {
  CSprite* sprite = Sprite_Get(s->sprite);
  if (!sprite) return;
  sprite->Draw(std::floor(s->imageIndex), s->x + l->x, s->y + l->y, s->xscale, s->yscale, s->angle, s->blend,
               s->alpha);
}

// Runs the draw event of one kind on the instances of a layer; false when
// a deactivated instance ended the walk.
void LayerInstancesEvent(CLayer* l, int32_t type, int32_t number, bool* clear, bool* cleared) {
  for (CLayerElement* e = l->elements.first; e && e->kind == kElementInstance; e = e->next) {
    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
    if (!i) continue;
    if (i->Has(INSTANCE_DEACTIVATED)) break;
    if (!Drawable(i) || !ObjectHas(i, type, number)) continue;
    if (clear && *clear) {
      *clear = false;
      GR_D3D_Clear(WindowColour(), 1.0f, 0, 1);
      *cleared = true;
    }
    Perform_Event(i, i, type, number);
  }
}

bool PerformDrawEvent(const ViewRect& view, int32_t type, int32_t number, bool clear) {
  Room_SetViewRect(view);
  CRoom* room = Room_GetCurrent();
  if (!room) return false;
  bool pending = clear, cleared = false;
  // The single-instance shortcut: the only object with the event has one
  // instance, so only its layer is visited.
  if (!Layer_Globals().scriptInstance) {
    const ObjectEventList list = Object_EventList(type, number);
    if (list.count == 0) return false;
    if (list.count == 1) {
      CObjectTQ* o = Object_Get(list.items[0]);
      // The one object has no instance left to run the event: no layer is
      // visited, so no effect hook or shader runs for nothing.
      if (!o || o->instances.count == 0) return false;
      CInstance* only = o->instances.count == 1 && o->instances.first ? o->instances.first->item : nullptr;
      if (only && only->Has(INSTANCE_GONE)) return false;
      if (only) {
        CLayer* l = room->FindLayerByID(only->layer);
        if (!l || !l->visible) return false;
        const int32_t layerId = l->id;
        LayerPass pass(l, type, number);
        if (only->Has(INSTANCE_DEACTIVATED)) return false;
        if (Drawable(only) && ObjectHas(only, type, number)) {
          SetLayerDepth(l);
          if (pending) {
            GR_D3D_Clear(WindowColour(), 1.0f, 0, 1);
            cleared = true;
          }
          Perform_Event(only, only, type, number);
        }
        pass.End(room->FindLayerByID(layerId));
        return cleared;
      }
    }
  }
  for (CLayer* l = room->layers.last; l;) {
    if (!l->visible) {
      l = l->prev;
      continue;
    }
    // A Draw event may destroy the layer: the walk goes on from the one
    // before it, if that is still there.
    const int32_t layerId = l->id, previousLayerId = l->prev ? l->prev->id : -1;
    LayerPass pass(l, type, number);
    SetLayerDepth(l);
    LayerInstancesEvent(l, type, number, &pending, &cleared);
    CLayer* still = room->FindLayerByID(layerId);
    pass.End(still);
    l = still ? still->prev : previousLayerId < 0 ? nullptr : room->FindLayerByID(previousLayerId);
  }
  return cleared;
}

void PendingChanges() {
  Run_ProcessPendingChanges();
}

// The legacy following of one view.
void FollowLegacyView(CRoom* room, RoomView& v) {
  CInstance* target = nullptr;
  if (v.object < 0) return;
  if (v.object < 100000) {
    for (CInstance* i = room->active.head; i; i = i->roomNext)
      if (i->IsOfObject(v.object) && !i->Has(INSTANCE_OUT_OF_PLAY)) {
        target = i;
        break;
      }
  } else {
    target = Instance_Find(v.object);
  }
  if (!target) return;
  if (target->Has(INSTANCE_BBOX_DIRTY)) target->ComputeBoundingBox(true);
  auto follow = [](float at, float start, float size, float border, float limit, float speed) {
    float to = start;
    if (2 * border < size) {
      if (start > at - border)
        to = at - border;
      else if (at + border > start + size)
        to = at + border - size;
    } else {
      to = at - size / 2;
    }
    to = std::max(to, 0.0f);
    to = std::min(to, limit - size);
    if (speed >= 0) to = std::clamp(to, start - speed, start + speed);
    return to;
  };
  v.xview = follow(std::floor(target->x), v.xview, v.wview, static_cast<float>(v.hborder),
                   static_cast<float>(room->settings.width), static_cast<float>(v.hspeed));
  v.yview = follow(std::floor(target->y), v.yview, v.hview, static_cast<float>(v.vborder),
                   static_cast<float>(room->settings.height), static_cast<float>(v.vspeed));
}

// Surfaces and the back buffer both take y downward here.
float RenderTargetYSign() {
  return 1.0f;
}

void SetViewport(int x, int y, int w, int h) {
  GR_D3D_SetViewPort(x, y, w, h);
}

void GUIRectangle(float sx, float sy, float ox, float oy) {
  const float w = static_cast<float>(WindowWidth()), h = static_cast<float>(WindowHeight());
  ViewRect r;
  r.left = static_cast<float>(static_cast<int32_t>(std::floor((-w / 2 - ox) / sx)));
  r.right = static_cast<float>(static_cast<int32_t>(std::ceil((w / 2 - ox) / sx)));
  r.top = static_cast<float>(static_cast<int32_t>(std::floor((-h / 2 - oy) / sy)));
  r.bottom = static_cast<float>(static_cast<int32_t>(std::ceil((h / 2 - oy) / sy)));
  Room_SetViewRect(r);
}

void ApplyGUIView() {
  Matrix44 view, inverse;
  float sx, sy, ox, oy;
  GUI_BuildViewMatrix(&view, &inverse, &sx, &sy, &ox, &oy);
  GR_D3D_SetMatrices(nullptr, &view, nullptr);
  GUIRectangle(sx, sy, ox, oy);
}

}  // namespace

const ViewRect& Room_GetViewRect() {
  return g_draw.view;
}

void Room_SetViewRect(const ViewRect& view) {
  g_draw.view = view;
  GR_InvalidateViewState();
}

void GR_InvalidateViewState() {
  ++g_draw.viewStateStamp;
}

uint64_t Room_ViewStateStamp() {
  return g_draw.viewStateStamp;
}

int64_t Room_DrawnFrames() {
  return g_draw.drawnFrames;
}

int32_t Room_GetCurrentView() {
  return g_draw.currentView;
}

bool Room_DrawingThroughAppSurface() {
  return g_draw.drawingThroughApp;
}

int32_t Room_DrawingViewCamera() {
  return g_draw.drawingCamera;
}

void Room_SetAppSurfaceView() {
  SetViewport(0, 0, WindowWidth(), WindowHeight());
  Room_SetViewArea(0, 0, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()), 0);
}

void Room_ResetDrawState() {
  g_draw = DrawState{};
}

AppSurfaceSettings Room_GetAppSurface() {
  return AppSurfaceSettings{g_draw.appEnabled, g_draw.appAutoDraw, g_draw.appInUse};
}

void Room_SetAppSurfaceEnabled(bool on) {
  g_draw.appEnabled = on;
}

void Room_SetAppSurfaceAutoDraw(bool on) {
  g_draw.appAutoDraw = on;
}

void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t number) {
  LayerEventScope scope(layerId, type, number);
  RValue result;
  KKObjectBase* object = RValue_GetObject(&script);
  if (object && object->IsMethod()) {
    Method_TryCallSelf(nullptr, &result, &script, 0, nullptr);
  } else {
    const int32_t id = Arg_GetInt32(&script, 0);
    CInstance* self = Layer_Globals().scriptInstance;
    if (id != -1 && self) {
      const int32_t savedLayer = self->layer;
      self->SetFlag(INSTANCE_ON_LAYER, true);
      self->layer = layerId;
      Script_Run(id, self, self, 0, &result, nullptr);
      self->SetFlag(INSTANCE_ON_LAYER, false);
      self->layer = savedLayer;
    }
  }
  RValue_Release(&result);
}

void Layer_CallEffectHook(int32_t layerId, const RValue* effect, const char* method, int32_t type,
                          int32_t number) {
  LayerEventScope scope(layerId, type, number);
  LayerEffects::CallEffect(effect, method, layerId);
}

void Layer_SetShader(int32_t shader) {
  if (shader != -1) Shader_Set(shader);
}

void Layer_DrawBackground(const ViewRect& view, const CLayer* layer, const CLayerBackgroundElement* element) {
  const LayerBackgroundData* d = element->data;
  if (!d || !d->visible) return;
  if (CSprite* s = d->sprite >= 0 ? Sprite_Get(d->sprite) : nullptr) {
    float xscale = d->xscale, yscale = d->yscale;
    CRoom* room = Room_GetCurrent();
    if (d->stretch && room && s->width > 0 && s->height > 0) {
      xscale = static_cast<float>(room->settings.width) / static_cast<float>(s->width);
      yscale = static_cast<float>(room->settings.height) / static_cast<float>(s->height);
    }
    if (s->NineSliceOn()) {
      Error_Report("Background can't draw sprites that have nine-slice drawing enabled\n");
      return;
    }
    // Backgrounds tile from the sprite's top-left whatever its origin.
    const int32_t ox = s->originX, oy = s->originY;
    s->originX = s->originY = 0;
    s->DrawTiled(static_cast<int32_t>(std::floor(d->imageIndex)), layer->x, layer->y, xscale, yscale,
                 d->htiled, d->vtiled, view.left, view.top, view.right - view.left, view.bottom - view.top,
                 d->blend, d->alpha);
    s->originX = ox, s->originY = oy;
    return;
  }
  // No sprite: the whole target in one colour.
  const Matrix44* current = GR_D3D_GetMatrices();
  const Matrix44 savedWorld = current[kMatrixWorld], savedView = current[kMatrixView],
                 savedProjection = current[kMatrixProjection];
  const Matrix44 identity = Matrix44::Identity();
  GR_Batch_Flush();
  GR_D3D_SetMatrices(&identity, &identity, &identity);
  g_RenderStateManager.PushStates();
  g_RenderStateManager.SetRenderState(kRS_CullMode, 0);
  g_RenderStateManager.SetRenderState(kRS_FogEnable, 0);
  const int alpha = std::clamp(static_cast<int>(d->alpha * 255.0f), 0, 255);
  const uint32_t colour = (d->blend & 0xFFFFFF) | (static_cast<uint32_t>(alpha) << 24);
  const float xs[4] = {-1, -1, 1, 1}, ys[4] = {-1, 1, -1, 1};
  D3DTexture* white = GR_D3D_WhiteTexture();
  if (Shader_Current() && white) {
    auto* v =
        reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleStrip, white, kVertexTextured, 4));
    const float us[4] = {0, 0, 1, 1}, vs[4] = {0, 1, 0, 1};
    for (int i = 0; v && i < 4; ++i) v[i] = VertexTextured{us[i], vs[i], colour, xs[i], ys[i], 1.0f};
  } else {
    auto* v =
        reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleStrip, nullptr, kVertexColour, 4));
    for (int i = 0; v && i < 4; ++i) v[i] = VertexColour{xs[i], ys[i], 1.0f, colour};
  }
  GR_Batch_Flush();
  GR_D3D_SetMatrices(&savedWorld, &savedView, &savedProjection);
  g_RenderStateManager.PopStates(false);
}

void Room_DrawLayers(const ViewRect& view) {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  ProfilerScope section(kRunnerSection, kSectionLayers);
  for (CLayer* l = room->layers.last; l;) {
    if (!l->visible) {
      l = l->prev;
      continue;
    }
    SetLayerDepth(l);
    LayerPass pass(l, kEventDraw, kDrawNormal);
    // Ids of where the walk stands, to find its place again when a Draw
    // event changes the lists (destroys its layer, an element, moves one).
    const int32_t layerId = l->id, previousLayerId = l->prev ? l->prev->id : -1;
    bool layerGone = false;
    for (CLayerElement* e = l->elements.first; e;) {
      bool stop = false;
      const uint64_t edits = g_LayerListEdits;
      const int32_t elementId = e->id, nextId = e->next ? e->next->id : -1;
      CLayerElement* next = e->next;
      switch (e->kind) {
        case kElementBackground:
          Layer_DrawBackground(view, l, static_cast<CLayerBackgroundElement*>(e));
          break;
        case kElementInstance: {
          CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
          if (!i) break;
          if (i->Has(INSTANCE_DEACTIVATED)) {
            stop = true;
            break;
          }
          if (Drawable(i)) DrawInstance(i);
          break;
        }
        case kElementOldTilemap:
          DrawOldTiles(view, l, static_cast<CLayerOldTilemapElement*>(e));
          break;
        case kElementSprite:
          DrawSpriteElement(l, static_cast<CLayerSpriteElement*>(e));
          break;
        case kElementTilemap:
          Tilemap_Draw(view, l, static_cast<CLayerTilemapElement*>(e), 0, 0, GR_GetDepth());
          break;
        case kElementParticleSystem:
          ParticleSystem_DrawElement(static_cast<CLayerParticleElement*>(e));
          break;
        case kElementTile:
          DrawTile(view, l, static_cast<CLayerTileElement*>(e));
          break;
        case kElementSequence:
          if (auto draw = Sequence_Link().drawElement) draw(l, static_cast<CLayerSequenceElement*>(e));
          break;
        default:
          break;
      }
      if (stop) break;
      if (g_LayerListEdits != edits) {
        CLayer* holder = nullptr;
        if (room->FindLayerByID(layerId) != l) {
          layerGone = true;
          break;
        }
        if (room->FindLayerElement(elementId, &holder) == e && holder == l) {
          next = e->next;
        } else {
          next = nextId < 0 ? nullptr : room->FindLayerElement(nextId, &holder);
          if (holder != l) next = nullptr;
        }
      }
      e = next;
    }
    if (layerGone) {
      // The layer went with its Draw event: go on from the one before it,
      // if that is still there.
      pass.End(nullptr);
      l = previousLayerId < 0 ? nullptr : room->FindLayerByID(previousLayerId);
      continue;
    }
    pass.End(l);
    l = l->prev;
  }
  GR_Batch_Flush();
}

void Room_PerformDrawEvent(const ViewRect& view, int32_t type, int32_t number) {
  PerformDrawEvent(view, type, number, false);
}

bool Room_PerformPreDrawEvent(const ViewRect& view, int32_t type, int32_t number, bool clear) {
  return PerformDrawEvent(view, type, number, clear);
}

void Room_DrawView(const ViewRect& view) {
  Room_SetViewRect(view);
  CRoom* room = Room_GetCurrent();
  if (room) {
    uint32_t flags = 0;
    if (room->clearDisplayBuffer) flags |= 2;
    if (room->display.showColour) flags |= 1;
    if (flags) GR_D3D_Clear(room->display.backgroundColour | 0xFF000000u, 1.0f, 0, flags | 6);
  }
  Room_PerformDrawEvent(g_draw.view, kEventDraw, kDrawBegin);
  PendingChanges();
  Room_DrawLayers(g_draw.view);
  PendingChanges();
  Room_PerformDrawEvent(g_draw.view, kEventDraw, kDrawEnd);
  PendingChanges();
}

void Room_UpdateViews() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  RoomDisplay& d = room->display;
  if (!d.viewsEnabled) {
    for (int32_t i = 0; i < kRoomViewCount; ++i) GR_Window_UnregisterView(i);
    return;
  }
  for (int32_t i = 0; i < kRoomViewCount; ++i) {
    RoomView& v = d.views[i];
    if (!v.visible) continue;
    if (NewFormat()) {
      CCamera* c = v.cameraId == -1 ? nullptr : Camera_Manager().GetCamera(v.cameraId);
      if (c) {
        g_draw.currentView = i;
        c->Update();
        g_draw.currentView = 0;
      }
    } else {
      FollowLegacyView(room, v);
    }
  }
  float left = 999999, top = 999999, right = -999999, bottom = -999999;
  for (int32_t i = 0; i < kRoomViewCount; ++i) {
    GR_Window_UnregisterView(i);
    const RoomView& v = d.views[i];
    if (!v.visible) continue;
    GR_Window_RegisterView(i, static_cast<float>(v.xport), static_cast<float>(v.yport),
                           static_cast<float>(v.wport), static_cast<float>(v.hport), v.xview, v.yview,
                           v.wview, v.hview, v.angle, v.surfaceId, v.cameraId);
    left = std::min(left, static_cast<float>(v.xport));
    top = std::min(top, static_cast<float>(v.yport));
    right = std::max(right, static_cast<float>(v.xport + v.wport));
    bottom = std::max(bottom, static_cast<float>(v.yport + v.hport));
  }
  int aw = 0, ah = 0;
  AppSize(&aw, &ah);
  if (right > left && bottom > top) {
    g_draw.portScaleX = static_cast<float>(aw) / (right - left);
    g_draw.portScaleY = static_cast<float>(ah) / (bottom - top);
    GR_Window_SetPortScale(g_draw.portScaleX, g_draw.portScaleY);
  }
}

void Room_UpdateWindowSize() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  int32_t w = room->settings.width, h = room->settings.height;
  if (room->display.viewsEnabled) {
    w = h = 8;
    for (const RoomView& v : room->display.views) {
      if (!v.visible) continue;
      w = std::max(w, v.xport + v.wport);
      h = std::max(h, v.yport + v.hport);
    }
  }
  if (g_Display.display_width > 0) w = std::min(w, g_Display.display_width);
  if (g_Display.display_height > 0) h = std::min(h, g_Display.display_height);
  if (w == g_Display.window_width && h == g_Display.window_height) return;
  GR_Window_SetSize(w, h);
}

void Room_SetViewArea(float x, float y, float w, float h, float angle) {
  if (!NewFormat()) {
    GR_D3D_SetViewArea(x, y, w, h, angle);
    TakeViewBounds();
    return;
  }
  CCamera* c = Camera_Manager().GetCamera(Camera_DefaultId());
  if (!c) c = Camera_Manager().GetDefaultCamera();
  Camera_SetViewArea(x, y, w, h, angle, c);
  Camera_Manager().SetActiveCamera(c->GetID());
}

void Camera_SetViewArea(float x, float y, float w, float h, float angle, CCamera* camera) {
  if (!camera) return;
  if (!camera->Is2D()) {
    const float cx = x + w / 2, cy = y + h / 2;
    camera->SetViewX(x), camera->SetViewY(y), camera->SetViewWidth(w), camera->SetViewHeight(h);
    camera->SetViewAngle(angle);
    camera->BuildPerspectiveView(cx, cy);
    camera->Apply();
    GR_D3D_SetViewArea(x, y, w, h, angle);
    TakeViewBounds();
    return;
  }
  constexpr float kSame = 0.00001f;
  CachedCamera* oldest = nullptr;
  CachedCamera* empty = nullptr;
  for (CachedCamera& slot : g_draw.cache) {
    if (slot.stamp == -1) {
      if (!empty) empty = &slot;
      continue;
    }
    if (std::fabs(slot.w - w) <= kSame && std::fabs(slot.h - h) <= kSame && std::fabs(slot.x - x) <= kSame &&
        std::fabs(slot.y - y) <= kSame && std::fabs(slot.angle - angle) <= kSame) {
      slot.stamp = g_draw.drawnFrames;
      camera->SetViewX(x), camera->SetViewY(y), camera->SetViewWidth(w), camera->SetViewHeight(h);
      camera->SetViewAngle(angle);
      camera->SetViewMat(slot.view);
      camera->SetProjMat(slot.projection);
      camera->viewDirty = false;
      camera->Apply();
      TakeViewBounds();
      return;
    }
    if (!oldest || slot.stamp < oldest->stamp) oldest = &slot;
  }
  camera->SetViewX(x), camera->SetViewY(y), camera->SetViewWidth(w), camera->SetViewHeight(h);
  camera->SetViewAngle(angle);
  camera->BuildOrthoView(x + w / 2, y + h / 2);
  camera->Apply();
  TakeViewBounds();
  CachedCamera* slot = empty ? empty : oldest;
  *slot = CachedCamera{g_draw.drawnFrames, x, y, w, h, angle, camera->view, camera->projection};
}

int32_t Camera_CacheUsed() {
  int32_t n = 0;
  for (const CachedCamera& slot : g_draw.cache) n += slot.stamp != -1;
  return n;
}

namespace {

// Gives back the states the window's copy turned off, leaving any the GUI
// pass set itself as it set them.
void RestoreAppSurfaceStates() {
  if (!g_draw.appStatesHeld) return;
  g_draw.appStatesHeld = false;
  for (size_t i = 0; i < std::size(kAppSurfaceStates); ++i)
    if (g_RenderStateManager.GetRenderState(kAppSurfaceStates[i]) == 0)
      g_RenderStateManager.SetRenderState(kAppSurfaceStates[i], g_draw.appStates[i]);
  g_RenderStateManager.Flush();
}

// The cursor sprite (cursor_sprite) follows the mouse in window pixels; its
// frame moves on once per drawn frame.
void DrawCursor() {
  RunnerGlobals& g = Runner_Globals();
  CSprite* s = g.cursorSprite >= 0 ? Sprite_Get(g.cursorSprite) : nullptr;
  if (!s) return;
  Matrix44 view = Matrix44::Identity();
  view.m[3][0] = -static_cast<float>(WindowWidth()) / 2;
  view.m[3][1] = -static_cast<float>(WindowHeight()) / 2;
  view.m[3][2] = 16000;
  GR_D3D_SetMatrices(nullptr, &view, nullptr);
  const IOState& io = IO_State();
  s->Draw(static_cast<float>(g.cursorFrame), static_cast<float>(io.mouseX), static_cast<float>(io.mouseY), 1,
          1, 0, 0xFFFFFF, 1);
  ++g.cursorFrame;
}

}  // namespace

void Room_DrawAppSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect,
                         bool resetStates) {
  GR_Batch_Flush();
  const int32_t texture = GR_Surface_GetTexture(surface);
  if (texture < 0) return;
  const float sw = static_cast<float>(GR_Surface_GetWidth(surface));
  const float sh = static_cast<float>(GR_Surface_GetHeight(surface));
  int savedShader = -1;
  // The surface replaces what is under it; the GUI drawn after it blends
  // again as the game last asked (its text and sprites keep their
  // transparent texels).
  const int32_t savedBlend = g_RenderStateManager.GetRenderState(kRS_BlendEnable);
  if (resetStates) {
    if (!g_draw.appStatesHeld) {
      for (size_t i = 0; i < std::size(kAppSurfaceStates); ++i)
        g_draw.appStates[i] = g_RenderStateManager.GetRenderState(kAppSurfaceStates[i]);
      g_draw.appStatesHeld = true;
    }
    for (int kind : kAppSurfaceStates) g_RenderStateManager.SetRenderState(kind, 0);
    g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
    savedShader = GR_D3D_SuspendShader();
  }
  if (keepAspect && sw > 0 && sh > 0 && w > 0 && h > 0) {
    if (h / w > sh / sw) {
      const float fitted = sh / sw * w;
      y += (h - fitted) / 2;
      h = fitted;
    } else {
      const float fitted = sw / sh * h;
      x += (w - fitted) / 2;
      w = fitted;
    }
  }
  // The frame drawn into the window already holds the copy's pixels.
  D3DTexture* source = GR_Texture_GetD3D(texture);
  bool inWindow = false;
  if (resetStates && GR_D3D_AppSurfaceWhere() == AppSurfaceWhere::kDrawing) {
    inWindow = GR_D3D_CopyIsIdentity(source, x, y, w, h);
    GR_D3D_AppSurfaceCopied(inWindow);
  }
  // A surface holding only its clear colour (an empty frame) is drawn over
  // the whole window as a clear of it: the same pixels, and no wait for the
  // surface to be finished first.
  if (!inWindow && (!resetStates || !GR_D3D_DrawAsClear(source, x, y, w, h)))
    GR_Surface_DrawStretched(surface, x, y, w, h, 0xFFFFFF, 1.0f);
  GR_Batch_Flush();
  if (resetStates) {
    // The window's mapping works out the same fitted rectangle for input
    // and the GUI.
    g_RenderStateManager.SetRenderState(kRS_BlendEnable, savedBlend);
    g_RenderStateManager.Flush();
    GR_D3D_ResumeShader(savedShader);
  }
}

void GUI_BuildViewMatrix(Matrix44* out, Matrix44* inverse, float* scaleX, float* scaleY, float* offsetX,
                         float* offsetY) {
  int gw = g_draw.guiWidth, gh = g_draw.guiHeight;
  if (gw == -1 || gh == -1) {
    if (GR_Surface_Exists(GR_Surface_ApplicationId())) {
      GR_Surface_ApplicationSize(&gw, &gh);
    } else {
      gw = WindowWidth();
      gh = WindowHeight();
    }
  }
  float x1, y1, x2, y2;
  GR_GetApplicationSurfaceRect(&x1, &y1, &x2, &y2);
  const float dw = x2 - x1, dh = y2 - y1;
  const float ww = static_cast<float>(WindowWidth()), wh = static_cast<float>(WindowHeight());
  float sx, sy, ox, oy;
  if (g_draw.maximise) {
    ox = (g_draw.maximiseOffsetX == kNoOffset ? 0 : g_draw.maximiseOffsetX) - std::floor(ww / 2);
    oy = (g_draw.maximiseOffsetY == kNoOffset ? 0 : g_draw.maximiseOffsetY) - std::floor(wh / 2);
    sx = g_draw.maximiseScaleX;
    sy = g_draw.maximiseScaleY;
  } else {
    sx = gw > 0 ? dw / static_cast<float>(gw) : 1;
    sy = gh > 0 ? dh / static_cast<float>(gh) : 1;
    ox = -dw / 2;
    oy = -dh / 2;
  }
  Matrix44 m = Matrix44::Identity();
  m.m[0][0] = sx;
  m.m[1][1] = sy;
  m.m[3][0] = ox;
  m.m[3][1] = oy;
  m.m[3][2] = 16000;
  *out = m;
  if (inverse) {
    *inverse = m;
    Matrix_Invert(inverse);
  }
  *scaleX = sx, *scaleY = sy, *offsetX = ox, *offsetY = oy;
}

const float* GUI_WindowToGUIMatrix() {
  // The GUI projection is an orthographic one centred on the window: a
  // window point moves by half the window to the view space the GUI view
  // matrix maps into, and back through that matrix's inverse.
  static Matrix44 windowToGui;
  Matrix44 view, inverse;
  float sx, sy, ox, oy;
  GUI_BuildViewMatrix(&view, &inverse, &sx, &sy, &ox, &oy);
  Matrix44 centre = Matrix44::Identity();
  centre.m[3][0] = -static_cast<float>(WindowWidth()) / 2;
  centre.m[3][1] = -static_cast<float>(WindowHeight()) / 2;
  Matrix_Multiply(&windowToGui, centre, inverse);
  return &windowToGui.m[0][0];
}

void GUI_SetProjection() {
  SetViewport(0, 0, WindowWidth(), WindowHeight());
  Matrix44 projection;
  Matrix_BuildOrtho(&projection, static_cast<float>(WindowWidth()),
                    -(RenderTargetYSign() * static_cast<float>(WindowHeight())), 1, 32000);
  GR_D3D_SetMatrices(nullptr, nullptr, &projection);
  ApplyGUIView();
}

GUISizeSettings Room_GetGUISize() {
  GUISizeSettings s;
  s.guiWidth = g_draw.guiWidth, s.guiHeight = g_draw.guiHeight;
  s.offsetX = g_draw.maximiseOffsetX, s.offsetY = g_draw.maximiseOffsetY;
  s.scaleX = g_draw.maximiseScaleX, s.scaleY = g_draw.maximiseScaleY;
  s.maximise = g_draw.maximise;
  return s;
}

void Room_SetGUISize(const GUISizeSettings& s) {
  g_draw.guiWidth = s.guiWidth, g_draw.guiHeight = s.guiHeight;
  g_draw.maximiseOffsetX = s.offsetX, g_draw.maximiseOffsetY = s.offsetY;
  g_draw.maximiseScaleX = s.scaleX, g_draw.maximiseScaleY = s.scaleY;
  g_draw.maximise = s.maximise;
}

void Display_ApplyGUISize() {
  ApplyGUIView();
}

void Room_DrawAll() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  ++g_draw.drawnFrames;
  const bool newFormat = NewFormat();
  int& appId = GR_Surface_ApplicationId();
  // 1. The application surface.
  if (g_draw.appEnabled) {
    int aw = 0, ah = 0;
    GR_Surface_ApplicationSize(&aw, &ah);
    if (!g_draw.appInUse && g_draw.savedWidth > 0) aw = g_draw.savedWidth, ah = g_draw.savedHeight;
    if (aw <= 0 || ah <= 0) aw = WindowWidth(), ah = WindowHeight();
    if (!GR_Surface_Exists(appId)) {
      appId = -1;
      appId = GR_Surface_Create(aw, ah, -1, kSurfaceRGBA8);
    }
    int rw, rh;
    if (GR_Surface_TakeApplicationResize(&rw, &rh)) GR_Surface_Resize(appId, rw, rh);
    GR_Surface_ApplicationSize(&g_draw.savedWidth, &g_draw.savedHeight);
    GR_Window_SetApplicationSurface(g_draw.savedWidth, g_draw.savedHeight, true);
  } else if (GR_Surface_Exists(appId)) {
    GR_Surface_Free(appId, true);
    appId = kNoApplicationSurface;
    GR_Window_SetApplicationSurface(WindowWidth(), WindowHeight(), false);
  }
  g_draw.appInUse = g_draw.appEnabled && GR_Surface_Exists(appId);
  // 2. The whole window.
  SetViewport(0, 0, WindowWidth(), WindowHeight());
  Room_SetViewArea(0, 0, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()), 0);
  g_draw.portScaleX = g_draw.portScaleY = 1;
  // 3. Pre-draw.
  bool clearLater = false;
  const bool cleared = Room_PerformPreDrawEvent(WindowRect(), kEventDraw, kDrawPre, room->clearDisplayBuffer);
  if (room->clearDisplayBuffer && !cleared) {
    if (!g_draw.appInUse)
      GR_D3D_Clear(WindowColour(), 1.0f, 0, 3);
    else
      clearLater = true;
  }
  // 4. Drawn straight into the window while the copy would change no pixel:
  // the window's content under the copy is then its clear (clearLater), so
  // the surface's pixels can stand in the window until something needs them
  // apart (see GR_D3D_AppSurfaceToWindow).
  g_draw.drawingThroughApp = g_draw.appInUse;
  if (g_draw.appInUse) {
    const bool direct = clearLater && g_draw.appAutoDraw;
    GR_D3D_AppSurfaceToWindow(direct ? GR_Texture_GetD3D(GR_Surface_GetTexture(appId)) : nullptr,
                              WindowColour());
    GR_Surface_SetTarget(0, appId);
  }
  // 5.
  Room_UpdateViews();
  RoomDisplay& d = room->display;
  if (d.viewsEnabled) {
    // 6. Each visible view.
    if (room->clearWithWindowColour) GR_D3D_Clear(WindowColour(), 1.0f, 0, 3);
    for (int32_t i = 0; i < kRoomViewCount; ++i) {
      RoomView& v = d.views[i];
      if (!v.visible) continue;
      g_draw.currentView = i;
      const float savedX = g_draw.portScaleX, savedY = g_draw.portScaleY;
      CCamera* camera = newFormat && v.cameraId != -1 ? Camera_Manager().GetCamera(v.cameraId) : nullptr;
      const bool viewSurface = v.surfaceId != -1 && GR_Surface_Exists(v.surfaceId);
      if (viewSurface) {
        GR_Batch_Flush();
        if (camera) Camera_Manager().SetActiveCamera(camera->GetID());
        GR_Surface_SetTarget(0, v.surfaceId);
        SetViewport(0, 0, GR_Surface_GetWidth(v.surfaceId), GR_Surface_GetHeight(v.surfaceId));
      } else {
        SetViewport(static_cast<int>(static_cast<float>(v.xport) * g_draw.portScaleX),
                    static_cast<int>(static_cast<float>(v.yport) * g_draw.portScaleY),
                    static_cast<int>(static_cast<float>(v.wport) * g_draw.portScaleX),
                    static_cast<int>(static_cast<float>(v.hport) * g_draw.portScaleY));
      }
      g_draw.drawingCamera = camera ? camera->GetID() : -1;
      if (newFormat) {
        if (camera) {
          Camera_Manager().SetActiveCamera(camera->GetID());
          camera->RunBeginScript();
          camera->Apply();
          TakeViewBounds();
        }
      } else {
        GR_D3D_SetViewArea(v.xview, v.yview, v.wview, v.hview, v.angle);
        TakeViewBounds();
      }
      Room_DrawView(g_draw.view);
      if (newFormat) {
        if (camera) camera->RunEndScript();
        Camera_Manager().SetActiveCamera(-1);
      }
      if (viewSurface) GR_Surface_ResetTarget();
      g_draw.drawingCamera = -1;
      g_draw.portScaleX = savedX, g_draw.portScaleY = savedY;
    }
    GR_Batch_Flush();
  } else {
    // 7. The whole room.
    g_draw.currentView = 0;
    GR_Batch_Flush();
    int aw = 0, ah = 0;
    AppSize(&aw, &ah);
    SetViewport(0, 0, aw, ah);
    const auto rw = static_cast<float>(room->settings.width), rh = static_cast<float>(room->settings.height);
    if (newFormat) {
      Room_SetViewArea(0, 0, rw, rh, 0);
      if (CCamera* active = Camera_Manager().GetActiveCamera()) {
        active->RunBeginScript();
        active->Apply();
        TakeViewBounds();
      }
    } else {
      GR_D3D_SetViewArea(0, 0, rw, rh, 0);
      TakeViewBounds();
    }
    Room_DrawView(g_draw.view);
    if (newFormat) {
      CCamera* c = Camera_Manager().GetCamera(Camera_DefaultId());
      if (!c) c = Camera_Manager().GetDefaultCamera();
      c->RunEndScript();
      Camera_Manager().SetActiveCamera(-1);
    }
  }
  // 8.
  if (g_draw.appInUse) GR_Surface_ResetTarget();
  // 9. Post-draw over the whole window.
  const float savedX = g_draw.portScaleX, savedY = g_draw.portScaleY;
  SetViewport(0, 0, WindowWidth(), WindowHeight());
  Room_SetViewArea(0, 0, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()), 0);
  g_draw.portScaleX = g_draw.portScaleY = 1;
  // In the window the clear would wipe the surface: it is made if a draw
  // comes before the copy.
  if (clearLater && GR_D3D_AppSurfaceWhere() != AppSurfaceWhere::kDrawing)
    GR_D3D_Clear(WindowColour(), 1.0f, 0, 3);
  Room_PerformDrawEvent(WindowRect(), kEventDraw, kDrawPost);
  PendingChanges();
  // 10.
  if (GR_Surface_StackDepth() != 0) {
    g_draw.currentView = 0;
    g_draw.drawingThroughApp = false;
    GR_D3D_AppSurfaceCopied(false);
    Error_Report("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    return;
  }
  // 11.
  g_draw.portScaleX = savedX, g_draw.portScaleY = savedY;
  if (newFormat) GR_SetDepth(0);
  // 12.
  if (g_draw.appAutoDraw && g_draw.appInUse)
    Room_DrawAppSurface(appId, 0, 0, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()),
                        g_Display.keep_aspect, true);
  GR_D3D_AppSurfaceCopied(false);
  g_draw.drawingThroughApp = false;
  // 13. GUI pass.
  g_draw.inGUIPass = true;
  GUI_SetProjection();
  for (int32_t number : {kDrawGUIBegin, kDrawGUI, kDrawGUIEnd}) {
    Room_PerformDrawEvent(g_draw.view, kEventDraw, number);
    PendingChanges();
  }
  g_draw.inGUIPass = false;
  GR_Batch_Flush();
  RestoreAppSurfaceStates();
  // 14. Cursor (the cursor_sprite variable).
  DrawCursor();
  // 15.
  g_draw.currentView = 0;
}

bool Room_InGUIPass() {
  return g_draw.inGUIPass;
}

float Room_PortScaleX() {
  return g_draw.portScaleX;
}
float Room_PortScaleY() {
  return g_draw.portScaleY;
}
