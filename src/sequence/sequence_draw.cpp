#include "sequence/sequence_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/text.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/matrix.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"
#include "particles/particles.h"
#include "sequence/sequence.h"
#include "sequence/sequence_events.h"
#include "sequence/track_eval.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_draw.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kEventDraw = 8;

// What one element's drawing holds: the element's placement and colour are
// copied up front, and the element, its instance and its layer are looked up
// again after any script ran (a Draw event may destroy them).
struct DrawContext {
  CRoom* room = nullptr;
  CLayerSequenceElement* element = nullptr;
  CSequenceInstance* instance = nullptr;
  int32_t elementId = -1, instanceId = -1;
  float layerX = 0, layerY = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  bool stopped = false;

  // False (and the element's drawing stops) when a script took away what
  // the walk holds.
  bool StillThere() {
    if (stopped) return false;
    CLayer* holder = nullptr;
    stopped = !room || room->FindLayerElement(elementId, &holder) != element || !holder ||
              CSequenceManager::Get().GetInstanceFromID(instanceId) != instance;
    return !stopped;
  }
};

bool IsParameterTrack(const CSequenceBaseTrack* t) {
  return t->type >= TRACK_REAL && t->type <= TRACK_STRING;
}

// The world matrix is kept here as the product of the walk's matrices
// (local) over the matrix the element started with (base), and only handed
// to the renderer when a draw needs it: a sprite whose product has no skew
// draws through base with the product's position, scales and angle, so that
// a list of sprites stays one batch.
struct WorldState {
  Matrix44 base{}, local{}, applied{};
  bool appliedValid = true;  // applied is what the renderer holds (x base)
};
WorldState g_world;

bool SameMatrix(const Matrix44& a, const Matrix44& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void ApplyLocal(const Matrix44& local) {
  WorldState& w = g_world;
  if (w.appliedValid && SameMatrix(w.applied, local)) return;
  Matrix44 total;
  Matrix_Multiply(&total, local, w.base);
  GR_D3D_SetMatrix(kMatrixWorld, total);
  w.applied = local;
  w.appliedValid = true;
}
// The walk's product on the renderer.
void ApplyWorld() {
  ApplyLocal(g_world.local);
}
// Something else set the renderer's world matrix.
void WorldTouched() {
  g_world.appliedValid = false;
}

// Keeps the walk's product and gives it back when it goes out of scope (an
// error unwinding through a Draw event included).
class WorldScope {
 public:
  WorldScope() : saved_(g_world.local) {}
  ~WorldScope() { g_world.local = saved_; }
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;
  // product = m x product.
  void PreMultiply(const Matrix44& m) { Matrix_Multiply(&g_world.local, m, saved_); }

 private:
  Matrix44 saved_;
};

// The product as a sprite placement: position, scales and angle (degrees);
// false when it skews, leaves the plane or is degenerate.
struct Placement {
  float x, y, xscale, yscale, angle;
};
bool AsPlacement(const Matrix44& m, float ox, float oy, Placement* out) {
  const float(&a)[4][4] = m.m;
  if (a[0][2] != 0 || a[1][2] != 0 || a[0][3] != 0 || a[1][3] != 0 || a[2][3] != 0 || a[3][3] != 1 ||
      a[3][2] != 0 || a[2][0] != 0 || a[2][1] != 0)
    return false;
  const float sx = std::hypot(a[0][0], a[0][1]), r1 = std::hypot(a[1][0], a[1][1]);
  if (sx == 0 || r1 == 0) return false;
  if (std::fabs(a[0][0] * a[1][0] + a[0][1] * a[1][1]) > 1e-5f * sx * r1) return false;
  const float c = a[0][0] / sx, s = -a[0][1] / sx;
  out->xscale = sx;
  out->yscale = a[1][0] * s + a[1][1] * c;
  out->angle = std::atan2(s, c) * 57.29577951308232f;
  out->x = ox * a[0][0] + oy * a[1][0] + a[3][0];
  out->y = ox * a[0][1] + oy * a[1][1] + a[3][1];
  return true;
}

struct Tinted {
  uint32_t colour;
  float alpha;
};

// The element's colour through the node's multiply and add colours.
Tinted Tint(const DrawContext& c, const TrackEvalNode* n) {
  uint32_t colour = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const float base = static_cast<float>((c.blend >> (8 * ch)) & 0xFF);
    const float v = std::clamp((n->colormultiply[ch] + n->coloradd[ch]) * base, 0.0f, 255.0f);
    colour |= static_cast<uint32_t>(v) << (8 * ch);
  }
  const float alpha = std::fmin(1.0f, (n->colormultiply[3] + n->coloradd[3]) * c.alpha);
  return {colour, alpha};
}

const Keyframe* KeyframeAtHead(CSequenceBaseTrack* t, const CSequence* s, float head,
                               int32_t* index = nullptr) {
  CKeyFrameStore* store = SequenceTrack_EffectiveStore(t);
  if (!store) return nullptr;
  const int32_t i = store->GetKeyframeIndexAt(head, s->length);
  if (index) *index = i;
  return store->At(i);
}

// The key of the keyframe at the head as K (null when none or of another
// class), its keyframe and index.
template <class K>
K* KeyAtHead(CSequenceBaseTrack* t, const CSequence* s, float head, int32_t keyClass,
             const Keyframe** keyframe, int32_t* index) {
  *keyframe = KeyframeAtHead(t, s, head, index);
  return *keyframe ? TrackKey_As<K>((*keyframe)->GetFirstChannelKey(), keyClass) : nullptr;
}

void Sequence_DrawTrackList(DrawContext& c, TrackEvalNode* node, float head, float previousHead,
                            float direction, CSequenceBaseTrack* first, CSequence* s);

void Sequence_DrawTracks(DrawContext& c, TrackEvalNode* node, float head, float previousHead, float direction,
                         CSequence* s, bool skipOrigin) {
  if (skipOrigin || (s->xorigin == 0 && s->yorigin == 0)) {
    Sequence_DrawTrackList(c, node, head, previousHead, direction, s->tracks, s);
    return;
  }
  WorldScope world;
  Matrix44 t = Matrix44::Identity();
  t.m[3][0] = -s->xorigin;
  t.m[3][1] = -s->yorigin;
  world.PreMultiply(t);
  Sequence_DrawTrackList(c, node, head, previousHead, direction, s->tracks, s);
}

// The frame of a graphic key's sprite at the head.
int32_t GraphicFrame(const TrackEvalNode* n, CSequenceBaseTrack* t, const CSequence* s, const CSprite* sprite,
                     const Keyframe* k, int32_t index, float head, float previousHead) {
  const int32_t images = sprite->frameCount;
  if (images < 2) return 0;
  const float span = SequenceTrack_EffectiveStore(t)->GetKeyframeSpan(index, s->length);
  const float at = std::fmin(std::fmax(head, k->key), k->key + span) - k->key;
  const CSequence* own = sprite->sequence && sprite->sequence->objectKind == OBJECT_KIND_SEQUENCE
                             ? static_cast<const CSequence*>(sprite->sequence)
                             : nullptr;
  double rate = 0;
  if (own) {
    const double fps = GameClock_GetFPS(&Runner_Globals().clock);
    if (s->playbackSpeed != 0)
      rate = own->playbackSpeedType == 0 ? own->playbackSpeed / s->playbackSpeed
                                         : own->playbackSpeed * (fps / s->playbackSpeed);
  } else {
    rate = sprite->playbackSpeed == 0 ? 1.0 : sprite->playbackSpeed;
    if (sprite->playbackSpeedType == 0) rate = s->playbackSpeed != 0 ? rate / s->playbackSpeed : 0;
  }
  float d = static_cast<float>(at * rate);
  if ((n->overrideFlags & kOverrideImageSpeed) && n->imageSpeedFrames >= 0)
    d = static_cast<float>(n->imageSpeedFrames * rate);
  if (n->overrideFlags & kOverrideImageIndex)
    return std::clamp(static_cast<int32_t>(n->imageindex), 0, images - 1);
  if (own) {
    float dir = previousHead > head ? -1.0f : 1.0f;
    bool finished = false, wrapped = false;
    Sequence_HandleLoop(own, &d, &dir, &finished, &wrapped);
    CSequenceBaseTrack* frames = own->tracks;
    if (!frames || frames->type != TRACK_SPRITE_FRAMES || !frames->keyframeStore) return 0;
    const Keyframe* fk = frames->keyframeStore->At(frames->keyframeStore->GetKeyframeIndexAt(d, own->length));
    auto* key =
        fk ? TrackKey_As<CSpriteFramesTrackKey>(fk->GetFirstChannelKey(), TRACK_SPRITE_FRAMES) : nullptr;
    return key ? key->imageIndex : -1;
  }
  return SequenceDraw_WrapFrame(d, images);
}

void Sequence_DrawGraphicTrack(DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head,
                               float previousHead, CSequence* s) {
  int32_t index = -1;
  const Keyframe* k = nullptr;
  auto* key = KeyAtHead<CGraphicTrackKey>(t, s, head, TRACK_GRAPHIC, &k, &index);
  if (!key || !Sprite_Exists(key->spriteIndex)) return;
  CSprite* sprite = Sprite_Get(key->spriteIndex);
  const int32_t frame = GraphicFrame(n, t, s, sprite, k, index, head, previousHead);
  Tinted tint = Tint(c, n);
  tint.alpha = std::clamp(tint.alpha, 0.0f, 1.0f);
  const float ox = static_cast<float>(sprite->originX), oy = static_cast<float>(sprite->originY);
  if (sprite->NineSliceOn()) {
    const float g = std::hypot(n->matrix.m[0][0], n->matrix.m[0][1], n->matrix.m[0][2]);
    const float f = std::hypot(n->matrix.m[1][0], n->matrix.m[1][1], n->matrix.m[1][2]);
    auto off = [](float v) { return v < 0.999f || v > 1.001f; };
    if ((off(g) || off(f)) && g != 0 && f != 0) {
      // The slices keep their size: the scale leaves the matrix and goes to
      // the draw.
      Matrix44 w = g_world.local;
      for (int k = 0; k < 2; ++k) {
        w.m[0][k] /= g;
        w.m[1][k] /= f;
      }
      ApplyLocal(w);
      sprite->Draw(static_cast<float>(frame), std::trunc(ox * g) + c.layerX, std::trunc(oy * f) + c.layerY, g,
                   f, 0, tint.colour, tint.alpha);
      return;
    }
  }
  Placement at;
  if (!sprite->NineSliceOn() && AsPlacement(g_world.local, ox + c.layerX, oy + c.layerY, &at)) {
    ApplyLocal(Matrix44::Identity());
    sprite->Draw(static_cast<float>(frame), at.x, at.y, at.xscale, at.yscale, at.angle, tint.colour,
                 tint.alpha);
    return;
  }
  ApplyWorld();
  sprite->Draw(static_cast<float>(frame), ox + c.layerX, oy + c.layerY, 1, 1, 0, tint.colour, tint.alpha);
}

void Sequence_DrawSequenceTrack(DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head,
                                float previousHead, CSequence* s) {
  int32_t index = -1;
  const Keyframe* k = nullptr;
  auto* key = KeyAtHead<CSequenceTrackKey>(t, s, head, TRACK_SEQUENCE, &k, &index);
  CSequence* nested = key ? CSequenceManager::Get().GetSequenceFromID(key->sequence) : nullptr;
  if (!nested) return;
  SequenceObjectStackGuard g1(const_cast<Keyframe*>(k)), g2(key), g3(nested);
  float span = k->length;
  if (k->stretch) {
    const Keyframe* next = SequenceTrack_EffectiveStore(t)->At(index + 1);
    span = (next ? next->key : s->length) - k->key;
  }
  const float whole = std::trunc(head);
  if (!(k->key <= whole && whole < k->key + span)) return;
  auto local = [&](float h) { return std::fmin(std::fmax(h, k->key), k->key + span - 1) - k->key; };
  float rate = 1;
  if (s->playbackSpeed != 0)
    rate = s->playbackSpeedType == 0 ? nested->playbackSpeed / s->playbackSpeed : nested->playbackSpeed;
  if (n->overrideFlags & kOverrideImageSpeed) rate *= n->imagespeed;
  float h = local(head) * rate, p = local(previousHead) * rate;
  float dir = head < previousHead ? -1.0f : 1.0f;
  bool finished = false, wrapped = false;
  Sequence_HandleLoop(nested, &h, &dir, &finished, &wrapped);
  Sequence_DrawTracks(c, n->firstChild, h, p, dir, nested, true);
}

// Render states of the clip passes.
void States(std::initializer_list<std::pair<int, int32_t>> states) {
  for (auto [kind, value] : states) g_RenderStateManager.SetRenderState(kind, value);
}

int32_t ClipMaskDepth = 0;
// The stencil value the pixels drawn at this level pass with: 0 outside
// every clip mask, a subject's reference while the subject draws. A clip
// mask inside a subject counts up from there, so that it clips to both
// masks and its unmask pass leaves the outer mask's pixels as they were.
int32_t g_stencilBase = 0;

// The node of a child track, paired as the evaluation made them: parameter
// and disabled children have none.
void FindClipParts(CSequenceBaseTrack* clip, TrackEvalNode* node, CSequenceBaseTrack** mask,
                   TrackEvalNode** maskNode, CSequenceBaseTrack** subject, TrackEvalNode** subjectNode) {
  TrackEvalNode* n = node->firstChild;
  for (CSequenceBaseTrack* t = clip->firstChild; t && !(*mask && *subject); t = t->next) {
    if (IsParameterTrack(t) || !t->IsEnabled()) continue;
    if (!n) break;
    if (t->type == TRACK_CLIPMASK_MASK && !*mask) *mask = t, *maskNode = n;
    if (t->type == TRACK_CLIPMASK_SUBJECT && !*subject) *subject = t, *subjectNode = n;
    n = n->nextSibling;
  }
}

// A mask or subject part's children under its own node's matrix.
void DrawClipPart(DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head, float previousHead,
                  float direction, CSequence* s) {
  SequenceObjectStackGuard onPath(t);
  WorldScope world;
  world.PreMultiply(n->matrix);
  Sequence_DrawTrackList(c, n->firstChild, head, previousHead, direction, t->firstChild, s);
}

void Sequence_DrawClipMaskTrack(DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head,
                                float previousHead, float direction, CSequence* s) {
  CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
  TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
  FindClipParts(t, n, &mask, &maskNode, &subject, &subjectNode);
  if (!mask || !subject) return;
  RenderStateManager& rs = g_RenderStateManager;
  GR_Batch_Flush();
  if (ClipMaskDepth == 0) rs.PushStates();
  // Whatever unwinds, the depth and the pushed states come back.
  struct Unwind {
    bool armed = true;
    ~Unwind() {
      if (!armed) return;
      GR_Batch_Flush();
      ClipMaskDepth = 0;
      g_stencilBase = 0;
      g_RenderStateManager.PopStates(false);
    }
  } unwind;
  unwind.armed = ClipMaskDepth == 0;
  const int32_t outer = ClipMaskDepth;
  // Mask: where the mask's texels are seen, the stencil goes one up.
  States({{kRS_AlphaTestEnable, 1},
          {kRS_AlphaTestRef, 0},
          {kRS_AlphaTestFunc, 5},
          {kRS_StencilEnable, 1},
          {kRS_StencilFunc, 3},
          {kRS_ColorWriteEnable, 0},
          {kRS_ZWriteEnable, 0},
          {kRS_StencilRef, g_stencilBase + ClipMaskDepth},
          {kRS_StencilPass, 7}});
  ++ClipMaskDepth;
  DrawClipPart(c, maskNode, mask, head, previousHead, direction, s);
  GR_Batch_Flush();
  ClipMaskDepth = outer;
  if (ClipMaskDepth == 0)
    for (int kind :
         {kRS_ColorWriteEnable, kRS_ZWriteEnable, kRS_AlphaTestEnable, kRS_AlphaTestRef, kRS_AlphaTestFunc})
      rs.SetRenderState(kind, rs.PeekPrevState(kind));
  if (!c.StillThere()) return;
  // Subject: only where the mask went up.
  const int32_t subjectRef = g_stencilBase + ClipMaskDepth + 1;
  States({{kRS_StencilRef, subjectRef}, {kRS_StencilPass, 1}});
  {
    struct Level {
      int32_t base = g_stencilBase, depth = ClipMaskDepth;
      ~Level() {
        g_stencilBase = base;
        ClipMaskDepth = depth;
      }
    } level;
    g_stencilBase = subjectRef;
    ClipMaskDepth = 0;
    DrawClipPart(c, subjectNode, subject, head, previousHead, direction, s);
  }
  GR_Batch_Flush();
  if (!c.StillThere()) return;
  // Unmask: the mask's pixels go back down.
  States({{kRS_StencilRef, subjectRef},
          {kRS_StencilPass, 8},
          {kRS_ColorWriteEnable, 0},
          {kRS_ZWriteEnable, 0},
          {kRS_AlphaTestEnable, 1},
          {kRS_AlphaTestRef, 0},
          {kRS_AlphaTestFunc, 5}});
  ++ClipMaskDepth;
  DrawClipPart(c, maskNode, mask, head, previousHead, direction, s);
  GR_Batch_Flush();
  ClipMaskDepth = outer;
  if (ClipMaskDepth == 0) {
    unwind.armed = false;
    rs.PopStates(false);
  }
}

bool DrawableBySequence(const CInstance* g) {
  return g && (g->instanceFlags & INSTANCE_DRAWN_BY_SEQUENCE) && (g->instanceFlags & INSTANCE_VISIBLE) &&
         !(g->instanceFlags & INSTANCE_OUT_OF_PLAY) && g->objectRecord;
}

void Sequence_DrawInstanceTrack(DrawContext& c, CSequenceBaseTrack* t, float head, CSequence* s) {
  const Keyframe* k = KeyframeAtHead(t, s, head);
  if (!k) return;
  SequenceObjectStackGuard onKeyframe(const_cast<Keyframe*>(k));
  CSequenceInstance* si = c.instance;
  if (!si) return;
  // The instances draw in room space.
  GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
  WorldTouched();
  for (const auto& [channel, key] : k->channels) {
    if (!key) continue;
    SequenceObjectStackGuard onKey(key);
    auto found = si->instanceMap.find(SequenceObjectStack());
    if (found == si->instanceMap.end() || found->second.instanceId < 0) continue;
    CInstance* g = Instance_Find(found->second.instanceId);
    if (!DrawableBySequence(g)) continue;
    if (g->objectRecord->HasEvent(kEventDraw, 0)) {
      Perform_Event(g, g, kEventDraw, 0);
      if (!c.StillThere()) return;
      // The Draw event may have set a world matrix of its own.
      GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
    } else if (CSprite* sprite = Sprite_Exists(g->sprite_index) ? Sprite_Get(g->sprite_index) : nullptr) {
      if (g->Has(INSTANCE_PLAIN_DRAW))
        Instance_DrawSpriteSimple(sprite, g);
      else
        Instance_DrawSprite(sprite, g);
    }
  }
}

void Sequence_DrawParticleTrack(DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head,
                                CSequence* s) {
  const Keyframe* k = KeyframeAtHead(t, s, head);
  KKObjectBase* current = k ? k->GetFirstChannelKey() : nullptr;
  CSequenceInstance* si = c.instance;
  if (!si) return;
  const int32_t id = t->trackId;
  // One look-up a map a frame: the key shown is noted now, whichever way the draw ends.
  auto [key, fresh] = si->particleKeys.try_emplace(id, current);
  const bool keyChanged = !fresh && key->second != current;
  key->second = current;
  auto system = si->particleSystems.find(id);
  if (keyChanged && system != si->particleSystems.end()) {
    if (system->second != -1) ParticleSystem_Destroy(system->second);
    system->second = -1;
  }
  if (system == si->particleSystems.end() || system->second == -1) {
    auto* pk = TrackKey_As<CParticleTrackKey>(current, TRACK_PARTICLE);
    const CParticleSystemAsset* asset = pk ? ParticleSystemAsset_Get(pk->particleSystemIndex) : nullptr;
    if (!asset) return;
    const int32_t ps = ParticleSystemAsset_Instantiate(asset, -1, true, nullptr);
    system = si->particleSystems.insert_or_assign(system, id, ps);
    if (ps == -1) return;
    ParticleSystem_SetAutomaticDraw(ps, false);
    ParticleSystem_SetAutomaticUpdate(ps, false);
  }
  const Tinted tint = Tint(c, n);
  ApplyWorld();
  ParticleSystem_Draw(system->second, static_cast<int32_t>(tint.colour), tint.alpha);
}

// ---- Clipped text ----

constexpr int32_t kUnchanged = static_cast<int32_t>(0xCAFEBABEu);
// The states a text clip entry holds, in its order.
constexpr int kClipStates[9] = {kRS_StencilRef,      kRS_StencilEnable,    kRS_StencilFunc,
                                kRS_StencilPass,     kRS_ColorWriteEnable, kRS_ZWriteEnable,
                                kRS_AlphaTestEnable, kRS_AlphaTestRef,     kRS_AlphaTestFunc};

}  // namespace

struct TextClipEntry {
  int32_t values[9] = {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged,
                       kUnchanged, kUnchanged, kUnchanged, kUnchanged};
  void Set(int kind, int32_t value) {
    for (int i = 0; i < 9; ++i)
      if (kClipStates[i] == kind) values[i] = value;
  }
  int32_t Get(int kind) const {
    for (int i = 0; i < 9; ++i)
      if (kClipStates[i] == kind) return values[i];
    return kUnchanged;
  }
  void Apply() const {
    for (int i = 0; i < 9; ++i)
      if (values[i] != kUnchanged) g_RenderStateManager.SetRenderState(kClipStates[i], values[i]);
  }
};

namespace {

struct TextClipState {
  std::vector<TextClipEntry> entries;
  TextClipEntry saved;
};
TextClipState& TextClip() {
  static TextClipState state;
  return state;
}

// The frame's rectangle into the stencil, in the current depth.
void StencilRectangle(int32_t w, int32_t h) {
  const float xs[4] = {0, 0, static_cast<float>(w + 1), static_cast<float>(w + 1)};
  const float ys[4] = {0, static_cast<float>(h + 1), 0, static_cast<float>(h + 1)};
  const float z = GR_GetDepth();
  D3DTexture* white = GR_D3D_WhiteTexture();
  if (Shader_Current() && white) {
    auto* v =
        reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleStrip, white, kVertexTextured, 4));
    for (int i = 0; v && i < 4; ++i) v[i] = VertexTextured{0, 0, 0xFFFFFFFFu, xs[i], ys[i], z};
  } else {
    auto* v =
        reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleStrip, nullptr, kVertexColour, 4));
    for (int i = 0; v && i < 4; ++i) v[i] = VertexColour{xs[i], ys[i], z, 0xFFFFFFFFu};
  }
  GR_Batch_Flush();
}

void Sequence_DrawTextTrack(DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* t, float head,
                            CSequence* s) {
  const Keyframe* k = nullptr;
  int32_t index = -1;
  auto* key = KeyAtHead<CTextTrackKey>(t, s, head, TRACK_TEXT, &k, &index);
  if (!key || !key->text) return;
  // The draw font, colour and alpha come back however the draw ends.
  struct Restore {
    int font = GR_Text_GetFont();
    uint32_t colour = GR_Draw_GetColour();
    ~Restore() {
      GR_Text_SetFont(font);
      GR_Draw_RestoreColourWord(colour);
    }
  } restore;
  const Tinted tint = Tint(c, n);
  GR_Text_SetFont(key->fontIndex);
  GR_Draw_SetColour(tint.colour);
  GR_Draw_SetAlpha(std::fmin(1.0f, tint.alpha));
  const uint32_t set = n->paramsSet;
  int32_t fw = -1, fh = -1;
  if (set & SubParamBit(SUB_FRAME_SIZE)) {
    fw = static_cast<int32_t>(n->frameSizeX);
    fh = static_cast<int32_t>(n->frameSizeY);
  }
  const float cs = (set & SubParamBit(SUB_CHARACTER_SPACING)) ? n->characterSpacing : 0;
  const float ls = (set & SubParamBit(SUB_LINE_SPACING)) ? n->lineSpacing : 0;
  const float ps = (set & SubParamBit(SUB_PARAGRAPH_SPACING)) ? n->paragraphSpacing : 0;
  GR_Text_SelectFont();
  ApplyWorld();
  TStringList lines;
  float w = 0, h = 0;
  GR_Text_LayoutFrame(key->text->c_str(), &lines, fw, fh, key->alignment, key->wrap, cs, ls, ps, &w, &h);
  const bool clip = key->wrap && (w > static_cast<float>(fw) + 2 || h > static_cast<float>(fh) + 2);
  TextClipState& tc = TextClip();
  RenderStateManager& rs = g_RenderStateManager;
  if (clip) {
    GR_Batch_Flush();
    if (tc.entries.empty()) {
      for (int kind : kClipStates) tc.saved.Set(kind, rs.GetRenderState(kind));
      rs.SetRenderState(kRS_StencilEnable, 1);
    }
    TextClipEntry e;
    e.Set(kRS_StencilRef, static_cast<int32_t>(tc.entries.size()) + 1);
    e.Set(kRS_StencilFunc, 5);
    e.Set(kRS_StencilPass, 3);
    e.Set(kRS_ColorWriteEnable, 0);
    e.Set(kRS_ZWriteEnable, 0);
    tc.entries.push_back(e);
    e.Apply();
    const bool alphaTestWasOff = tc.saved.Get(kRS_AlphaTestEnable) == 0;
    if (alphaTestWasOff) States({{kRS_AlphaTestEnable, 1}, {kRS_AlphaTestRef, 0}, {kRS_AlphaTestFunc, 5}});
    StencilRectangle(fw, fh);
    const bool first = tc.entries.size() < 2;
    States({{kRS_StencilPass, 7},
            {kRS_StencilFunc, first ? 4 : 3},
            {kRS_ColorWriteEnable, first ? tc.saved.Get(kRS_ColorWriteEnable) : 0},
            {kRS_ZWriteEnable, first ? tc.saved.Get(kRS_ZWriteEnable) : 0}});
    if (alphaTestWasOff)
      States({{kRS_AlphaTestEnable, 0},
              {kRS_AlphaTestRef, tc.saved.Get(kRS_AlphaTestRef)},
              {kRS_AlphaTestFunc, tc.saved.Get(kRS_AlphaTestFunc)}});
  }
  GR_Text_DrawFrame(0, 0, lines, cs);
  if (clip) {
    GR_Batch_Flush();
    if (tc.saved.Get(kRS_AlphaTestEnable) == 0)
      States({{kRS_AlphaTestEnable, 1}, {kRS_AlphaTestRef, 0}, {kRS_AlphaTestFunc, 5}});
    States({{kRS_StencilPass, 2}, {kRS_StencilFunc, 3}, {kRS_ColorWriteEnable, 0}, {kRS_ZWriteEnable, 0}});
    StencilRectangle(fw, fh);
    tc.entries.erase(tc.entries.begin());
    if (!tc.entries.empty()) tc.entries.front().Apply();
    if (tc.entries.empty()) tc.saved.Apply();
  }
}

void Sequence_DrawTrackList(DrawContext& c, TrackEvalNode* node, float head, float previousHead,
                            float direction, CSequenceBaseTrack* first, CSequence* s) {
  if (!s || !first) return;
  for (CSequenceBaseTrack* t = first; t && !c.stopped; t = t->next) {
    if (IsParameterTrack(t) || !t->IsEnabled()) continue;
    TrackEvalNode* n = node;
    if (node) node = node->nextSibling;
    if (!t->IsVisible() || !n) continue;
    if (t->type == TRACK_CLIPMASK_MASK || t->type == TRACK_CLIPMASK_SUBJECT) continue;
    SequenceObjectStackGuard onPath(t);
    WorldScope world;
    world.PreMultiply(n->matrix);
    switch (t->type) {
      case TRACK_GRAPHIC:
        Sequence_DrawGraphicTrack(c, n, t, head, previousHead, s);
        break;
      case TRACK_SEQUENCE:
        Sequence_DrawSequenceTrack(c, n, t, head, previousHead, s);
        break;
      case TRACK_CLIPMASK:
        Sequence_DrawClipMaskTrack(c, n, t, head, previousHead, direction, s);
        break;
      case TRACK_INSTANCE:
        Sequence_DrawInstanceTrack(c, t, head, s);
        break;
      case TRACK_TEXT:
        Sequence_DrawTextTrack(c, n, t, head, s);
        break;
      case TRACK_PARTICLE:
        Sequence_DrawParticleTrack(c, n, t, head, s);
        break;
      default:
        break;
    }
    if (t->firstChild && !c.stopped)
      Sequence_DrawTrackList(c, n->firstChild, head, previousHead, direction, t->firstChild, s);
  }
}

}  // namespace

int32_t SequenceDraw_WrapFrame(float d, int32_t images) {
  if (images <= 0) return 0;
  const auto whole = static_cast<int64_t>(std::trunc(std::clamp(d, -2e9f, 2e9f)));
  if (whole < 0) {
    const int64_t back = -whole;
    return back % images == 0 ? 0 : static_cast<int32_t>(images - back % images);
  }
  return static_cast<int32_t>(whole % images);
}

int32_t Sequence_ClipMaskDepth() {
  return ClipMaskDepth;
}

int32_t Sequence_TextClipDepth() {
  return static_cast<int32_t>(TextClip().entries.size());
}

void Sequence_DrawElement(const CLayer* layer, CLayerSequenceElement* e) {
  if (!e) return;
  CSequenceManager& m = CSequenceManager::Get();
  m.UpdateElement(e, true);
  CSequenceInstance* si = m.GetInstanceFromID(e->instanceId);
  if (!si || !si->activeTracks) return;
  CSequence* s = m.GetSequenceFromID(si->sequenceIndex);
  if (!s) return;
  DrawContext c;
  c.room = Room_GetCurrent();
  c.element = e;
  c.instance = si;
  c.elementId = e->id;
  c.instanceId = si->id;
  c.layerX = layer ? layer->x : 0;
  c.layerY = layer ? layer->y : 0;
  c.blend = e->blend & 0xFFFFFF;
  c.alpha = e->alpha;
  SequenceObjectStackGuard onPath(s);
  WorldState& w = g_world;
  const WorldState outer = w;  // an element drawn from inside another's Draw event
  GR_D3D_GetMatrix(kMatrixWorld, &w.base);
  w.local = w.applied = Matrix44::Identity();
  w.appliedValid = true;
  struct Leave {
    const WorldState& outer;
    ~Leave() {
      if (!g_world.appliedValid || !SameMatrix(g_world.applied, Matrix44::Identity()))
        GR_D3D_SetMatrix(kMatrixWorld, g_world.base);
      g_world = outer;
    }
  } leave{outer};
  if (e->x != 0 || e->y != 0 || e->angle != 0 || e->xscale != 1 || e->yscale != 1)
    TrackEvalNode_BuildMatrix(&w.local, e->x, e->y, e->xscale, e->yscale, e->angle, 0, 0);
  Sequence_DrawTracks(c, si->activeTracks, si->headPosition, si->lastHeadPosition, si->headDirection, s,
                      false);
}
