#include "sequence/track_eval.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "sequence/sequence_events.h"
#include "sequence/sequence_math.h"
#include "sequence/sequence_views.h"
#include "world/rooms/layer.h"
#include "world/variables/global_variables.h"

namespace {

// How a sub-parameter is read and combined with the parent's value.
enum class Combine { kNone, kMatrix, kMultiply, kAdd };
struct SubParamRow {
  int32_t subType;
  bool colourTracks;  // colour tracks evaluate it too
  int32_t channels;
  Combine combine;
};
const SubParamRow kSubParams[] = {
    {SUB_GAIN, false, 1, Combine::kMultiply},          {SUB_PITCH, false, 1, Combine::kMultiply},
    {SUB_FALLOFF, false, 1, Combine::kMultiply},       {SUB_ROTATION, true, 1, Combine::kMatrix},
    {SUB_BLEND_ADD, true, 1, Combine::kAdd},           {SUB_BLEND_MULTIPLY, true, 1, Combine::kMultiply},
    {SUB_POSITION, true, 2, Combine::kMatrix},         {SUB_SCALE, true, 2, Combine::kMatrix},
    {SUB_ORIGIN, true, 2, Combine::kMatrix},           {SUB_IMAGE_SPEED, false, 1, Combine::kMultiply},
    {SUB_IMAGE_INDEX, false, 1, Combine::kAdd},        {SUB_FRAME_SIZE, false, 2, Combine::kNone},
    {SUB_CHARACTER_SPACING, false, 1, Combine::kNone}, {SUB_LINE_SPACING, false, 1, Combine::kNone},
    {SUB_PARAGRAPH_SPACING, false, 1, Combine::kNone},
};
const SubParamRow* FindSubParam(int32_t subType) {
  for (const SubParamRow& r : kSubParams)
    if (r.subType == subType) return &r;
  return nullptr;
}

constexpr uint32_t kOriginBit = SubParamBit(SUB_ORIGIN);

bool IsParameterTrack(const CSequenceBaseTrack* t) {
  return t->type >= TRACK_REAL && t->type <= TRACK_STRING;
}

// The fields channel 0 and 1 of a sub-parameter go to; null for none.
void FieldsOf(TrackEvalNode* n, int32_t subType, float* fields[2]) {
  fields[0] = fields[1] = nullptr;
  switch (subType) {
    case SUB_GAIN:
      fields[0] = &n->gain;
      break;
    case SUB_PITCH:
      fields[0] = &n->pitch;
      break;
    case SUB_FALLOFF:
      fields[0] = &n->falloff;
      break;
    case SUB_ROTATION:
      fields[0] = &n->rotation;
      break;
    case SUB_POSITION:
      fields[0] = &n->posx, fields[1] = &n->posy;
      break;
    case SUB_SCALE:
      fields[0] = &n->scalex, fields[1] = &n->scaley;
      break;
    case SUB_ORIGIN:
      fields[0] = &n->xorigin, fields[1] = &n->yorigin;
      break;
    case SUB_IMAGE_SPEED:
      fields[0] = &n->imagespeed;
      break;
    case SUB_IMAGE_INDEX:
      fields[0] = &n->imageindex;
      break;
    case SUB_FRAME_SIZE:
      fields[0] = &n->frameSizeX, fields[1] = &n->frameSizeY;
      break;
    case SUB_CHARACTER_SPACING:
      fields[0] = &n->characterSpacing;
      break;
    case SUB_LINE_SPACING:
      fields[0] = &n->lineSpacing;
      break;
    case SUB_PARAGRAPH_SPACING:
      fields[0] = &n->paragraphSpacing;
      break;
    default:
      break;
  }
}

void Unpack(uint32_t word, float out[4]) {
  out[0] = static_cast<float>((word & 0xFF) / 255.0);
  out[1] = static_cast<float>(((word >> 8) & 0xFF) / 255.0);
  out[2] = static_cast<float>(((word >> 16) & 0xFF) / 255.0);
  out[3] = static_cast<float>((word >> 24) / 255.0);
}

bool ReadChannel(CSequenceBaseTrack* c, int32_t channel, float h, float L, void* out) {
  if (SequenceTrack_FollowLink(c)) return SequenceTrack_GetLinkedValue(c, channel, h, L, out);
  if (c->type != TRACK_REAL && c->type != TRACK_COLOUR) return false;
  return static_cast<CSequenceParameterTrack*>(c)->GetValue(channel, h, L, out);
}

// Combines a child's values with its parent's after both were written.
void CombineWithParent(TrackEvalNode* n, const TrackEvalNode* p) {
  const uint32_t onlyParent = p->paramsSet & ~n->paramsSet;
  n->paramsSet |= p->paramsSet;
  auto one = [&](int32_t sub, float* mine, const float* theirs, int count, bool add) {
    const uint32_t bit = SubParamBit(sub);
    if (!(n->paramsSet & bit)) return;
    for (int k = 0; k < count; ++k) {
      if (onlyParent & bit)
        mine[k] = theirs[k];
      else if (add)
        mine[k] += theirs[k];
      else
        mine[k] *= theirs[k];
    }
  };
  one(SUB_GAIN, &n->gain, &p->gain, 1, false);
  one(SUB_PITCH, &n->pitch, &p->pitch, 1, false);
  one(SUB_FALLOFF, &n->falloff, &p->falloff, 1, false);
  one(SUB_BLEND_ADD, n->coloradd, p->coloradd, 4, true);
  one(SUB_BLEND_MULTIPLY, n->colormultiply, p->colormultiply, 4, false);
  one(SUB_IMAGE_SPEED, &n->imagespeed, &p->imagespeed, 1, false);
  one(SUB_IMAGE_INDEX, &n->imageindex, &p->imageindex, 1, true);
}

void Sequence_EvaluateGraphicTrack(TrackEvalNode* n, CSequenceBaseTrack* t, CSequence* s0,
                                   CSequenceInstance* instance, float h, float p, float headDirection,
                                   bool reevaluated) {
  const float L = s0->length;
  n->spriteIndex = -1;
  CKeyFrameStore* store = SequenceTrack_EffectiveStore(t);
  if (!store) return;
  const Keyframe* k = store->At(store->GetKeyframeIndexAt(h, L));
  if (!k) return;
  auto* key = TrackKey_As<CGraphicTrackKey>(k->GetFirstChannelKey(), TRACK_GRAPHIC);
  if (!key || !Sprite_Exists(key->spriteIndex)) return;
  n->spriteIndex = key->spriteIndex;
  if (reevaluated) {
    const CSprite* sprite = Sprite_Get(key->spriteIndex);
    if (!(n->overrideFlags & kOverrideXOrigin)) n->xorigin += static_cast<float>(sprite->originX);
    if (!(n->overrideFlags & kOverrideYOrigin)) n->yorigin += static_cast<float>(sprite->originY);
  }
  KKObjectBase* q = Sprite_Get(key->spriteIndex)->sequence;
  if (q && q->objectKind == OBJECT_KIND_SEQUENCE && instance)
    n->QueueSpriteMessageEvents(t, instance, static_cast<float>(Runner_Globals().fps), h, p, headDirection,
                                s0, static_cast<CSequence*>(q), Sprite_Get(key->spriteIndex), store);
}

// Sequences on the path of the nested evaluation: a sequence that nests
// itself, directly or further down, would be walked without end.
std::vector<const CSequence*>& NestingPath() {
  static std::vector<const CSequence*> path;
  return path;
}

}  // namespace

float Sequence_LoopHead(float local, int32_t loopmode, float R, float* direction) {
  switch (loopmode) {
    case 0:
      return local <= 0 ? 0 : std::fmin(R, local);
    case 1:
      if (local < 0 || local >= R) local = FmodPositive(local, R);
      return local;
    case 2:
      if (local < 0 || local >= R) {
        if (R <= 0) return 0;
        if (local < 0) local = -local;
        const int32_t k = Sequence_WholePart(static_cast<double>(local) / R);
        local = FmodPositive(local, R);
        if (k % 2 != 0) {
          local = R - local;
          *direction = -1;
        } else {
          *direction = 1;
        }
      }
      return local;
    default:
      return local;
  }
}

namespace {

void Sequence_EvaluateSequenceTrack(CLayerSequenceElement* element, CSequence* s0,
                                    CSequenceInstance* instance, TrackEvalNode* n, Matrix44* world,
                                    CSequenceBaseTrack* t, float h, float p, float headDirection, int phase,
                                    bool reevaluated) {
  n->sequenceID = -1;
  n->sequence = nullptr;
  CKeyFrameStore* store = SequenceTrack_EffectiveStore(t);
  if (!store) return;
  float speed = s0->playbackSpeed, dir = headDirection;
  if (speed < 0) speed = -speed, dir = -dir;
  int32_t starts[2], ends[2];
  if (!store->GetKeyframeIndexRanges(s0->loopmode, speed, s0->length, p, h, dir, starts, ends, false, false))
    return;
  const int32_t hf = Sequence_WholePart(h);
  for (int r = 0; r < 2; ++r) {
    if (starts[r] == -1) continue;
    for (int32_t i = starts[r]; i <= ends[r]; ++i) {
      Keyframe* K = store->At(i);
      if (!K) continue;
      auto* key = TrackKey_As<CSequenceTrackKey>(K->GetFirstChannelKey(), TRACK_SEQUENCE);
      CSequence* S = key ? CSequenceManager::Get().GetSequenceFromID(key->sequence) : nullptr;
      if (!S) continue;
      SequenceObjectStackGuard g1(K), g2(key), g3(S);
      float span = K->length;
      if (K->stretch) {
        const Keyframe* next = store->At(i + 1);
        span = (next ? next->key : s0->length) - K->key;
      }
      if (!(K->key <= hf && hf < K->key + span)) continue;
      if (phase == 0) {
        if (reevaluated) {
          if (!(n->overrideFlags & kOverrideXOrigin)) n->xorigin += S->xorigin;
          if (!(n->overrideFlags & kOverrideYOrigin)) n->yorigin += S->yorigin;
        }
        continue;
      }
      n->sequenceID = S->id;
      n->sequence = S;
      GC_WriteBarrier(n, S);
      std::vector<const CSequence*>& path = NestingPath();
      if (S == s0 || std::find(path.begin(), path.end(), S) != path.end()) continue;
      auto localOf = [&](float x) { return std::fmin(std::fmax(x, K->key), K->key + span) - K->key; };
      float local = localOf(h), localPrev = localOf(p);
      float scale = 1;
      if (s0->playbackSpeed != 0)
        scale = s0->playbackSpeedType == 0 ? S->playbackSpeed / s0->playbackSpeed : S->playbackSpeed;
      local *= scale;
      localPrev *= scale;
      float d2 = p > h ? -1.0f : 1.0f;
      local = Sequence_LoopHead(local, S->loopmode, S->length, &d2);
      path.push_back(s0);
      struct PathPop {
        ~PathPop() { NestingPath().pop_back(); }
      } pop;
      Sequence_EvaluateTracks(element, S, instance, &n->firstChild, n, world, t, S->tracks, local, localPrev,
                              d2, reevaluated);
    }
  }
}

}  // namespace

void TrackEvalNode::QueueSpriteMessageEvents(CSequenceBaseTrack*, CSequenceInstance* instance, double fps,
                                             float h, float p, float headDirection, CSequence* parent,
                                             CSequence* S, const CSprite* sprite, CKeyFrameStore* store) {
  if (overrideFlags & kOverrideImageIndex) return;
  const int32_t index = store->GetKeyframeIndexAt(h, S->length);
  const Keyframe* k = store->At(index);
  if (!k || sprite->frameCount < 2) return;
  const float span = store->GetKeyframeSpan(index, S->length);
  // Frames of the parent into frames of S, at the rate graphic drawing
  // plays S; both heads are converted.
  double factor = 0;
  if (parent->playbackSpeed != 0)
    factor = S->playbackSpeedType == 0 ? S->playbackSpeed / parent->playbackSpeed
                                       : S->playbackSpeed * (fps / parent->playbackSpeed);
  auto into = [&](float head) {
    float t = std::fmin(std::fmax(head, k->key), k->key + span) - k->key;
    if ((overrideFlags & kOverrideImageSpeed) && imageSpeedFrames >= 0) t = imageSpeedFrames;
    float direction = 1;
    return Sequence_LoopHead(static_cast<float>(t * factor), S->loopmode, S->length, &direction);
  };
  if (S->tracks && S->tracks->type == TRACK_SPRITE_FRAMES)
    Sequence_QueueMessageEvents(S, instance->id, fps, 1.0f, headDirection, into(p), into(h));
}

TrackEvalNode::TrackEvalNode() {
  objectKind = OBJECT_KIND_EVAL_NODE;
  TrackEvalNode_InitProperties(this);
  TrackEvalNode_InitValues(this);
  std::memset(&matrix, 0, sizeof matrix);
}

bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  for (KKObjectBase* o : {static_cast<KKObjectBase*>(track), static_cast<KKObjectBase*>(sequence),
                          static_cast<KKObjectBase*>(nextSibling), static_cast<KKObjectBase*>(firstChild),
                          static_cast<KKObjectBase*>(parent)})
    if (o) GC_MarkGrey(o, false);
  return true;
}

void TrackEvalNode_InitValues(TrackEvalNode* n) {
  n->evalHeadPosition = -1.0f;
  n->overrideFlags = 0;
  n->paramsLocked = n->paramsSet = 0;
  n->posx = n->posy = n->rotation = 0;
  n->scalex = n->scaley = 1;
  for (int k = 0; k < 4; ++k) n->colormultiply[k] = 1, n->coloradd[k] = 0;
  n->xorigin = n->yorigin = 0;
  n->gain = n->pitch = 1;
  n->falloff = 0;
  n->imageindex = 0;
  n->imagespeed = 1;
  n->imageSpeedFrames = 0;
  n->textParams = std::make_unique<TextParams>();
}

namespace {

// T(-xorigin, -yorigin) x S(scalex, scaley) x Rz(rotation) x T(posx, posy)
// written out: the same sums the four products make, without the terms
// that are products with 0 or 1.
Matrix44 LocalMatrix(float posx, float posy, float scalex, float scaley, float rotation, float xorigin,
                     float yorigin) {
  Matrix44 r;
  Matrix_BuildRotationZ(&r, rotation);
  const float c = r.m[0][0], s = r.m[1][0];
  Matrix44 m = Matrix44::Identity();
  m.m[0][0] = scalex * c;
  m.m[0][1] = scalex * -s;
  m.m[1][0] = scaley * s;
  m.m[1][1] = scaley * c;
  const float ox = -xorigin * scalex, oy = -yorigin * scaley;
  m.m[3][0] = ox * c + oy * s + posx;
  m.m[3][1] = ox * -s + oy * c + posy;
  return m;
}

// matrix x T(x, y), in place.
void Translate(Matrix44* matrix, float x, float y) {
  for (auto& row : matrix->m) {
    row[0] += row[3] * x;
    row[1] += row[3] * y;
  }
}

}  // namespace

void TrackEvalNode_BuildMatrix(Matrix44* matrix, float posx, float posy, float scalex, float scaley,
                               float rotation, float xorigin, float yorigin) {
  Matrix_Multiply(matrix, *matrix, LocalMatrix(posx, posy, scalex, scaley, rotation, xorigin, yorigin));
}

bool SequenceTrack_GetLinkedValue(CSequenceBaseTrack* track, int32_t channel, float head,
                                  float sequenceLength, void* out) {
  // The model's walk: stop before a track already met.
  CSequenceBaseTrack* last = track;
  CSequenceBaseTrack* met[16];
  int count = 0;
  std::set<const CSequenceBaseTrack*> many;
  for (CSequenceBaseTrack* next = SequenceTrack_FollowLink(track); next;
       next = SequenceTrack_FollowLink(next)) {
    bool seen = next == track;
    for (int k = 0; k < count && !seen; ++k) seen = met[k] == next;
    if (!seen && count == 16) seen = !many.insert(next).second;
    if (seen) break;
    if (count < 16) met[count++] = next;
    last = next;
  }
  if (last->type != TRACK_REAL && last->type != TRACK_COLOUR) return false;
  return static_cast<CSequenceParameterTrack*>(last)->GetValue(channel, head, sequenceLength, out);
}

void CSequenceBaseTrack::EvaluateParameters(float h, float L, TrackEvalNode* N, uint32_t A) {
  uint32_t locks = N->paramsLocked & A & ~kOriginBit;
  N->xorigin = N->yorigin = 0;
  N->paramsSet = 0;
  N->overrideFlags = 0;
  for (CSequenceBaseTrack* C = firstChild; C; C = C->next) {
    if (!IsParameterTrack(C) || !C->IsEnabled()) continue;
    const uint32_t bit = SubParamBit(C->subType);
    if (C->applyOnce) {
      if (locks & bit) continue;
      if (!(N->paramsSet & bit)) locks |= bit;
    } else {
      locks &= ~bit;
    }
    if (C->applyOnce && (N->paramsSet & bit)) continue;
    const SubParamRow* row = FindSubParam(C->subType);
    if (!row || !(C->type == TRACK_REAL || (C->type == TRACK_COLOUR && row->colourTracks))) continue;
    if (C->subType == SUB_BLEND_ADD || C->subType == SUB_BLEND_MULTIPLY) {
      uint32_t word = C->subType == SUB_BLEND_ADD ? 0u : 0xFFFFFFFFu;
      ReadChannel(C, 0, h, L, &word);
      Unpack(word, C->subType == SUB_BLEND_ADD ? N->coloradd : N->colormultiply);
    } else {
      float* fields[2];
      FieldsOf(N, C->subType, fields);
      for (int ch = 0; ch < row->channels; ++ch) ReadChannel(C, ch, h, L, fields[ch]);
    }
    N->paramsSet |= bit;
    if (C->subType == SUB_IMAGE_SPEED) N->overrideFlags |= kOverrideImageSpeed;
    if (C->subType == SUB_IMAGE_INDEX) N->overrideFlags |= kOverrideImageIndex;
    if (C->subType == SUB_IMAGE_SPEED) {
      N->imageSpeedFrames = -1;
      if (type == TRACK_GRAPHIC || type == TRACK_INSTANCE) {
        CKeyFrameStore* store = SequenceTrack_EffectiveStore(this);
        const Keyframe* k = store ? store->At(store->GetKeyframeIndexAt(h, L)) : nullptr;
        if (k && (C->type == TRACK_REAL || C->type == TRACK_COLOUR))
          static_cast<CSequenceParameterTrack*>(C)->IntegrateChannel(0, k->key, h, &N->imageSpeedFrames);
      }
    }
  }
  N->paramsLocked = locks & A & ~kOriginBit;
}

void Sequence_EvaluateTracks(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                             TrackEvalNode** nodeSlot, KKObjectBase* owner, Matrix44* world,
                             CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* firstTrack, float head,
                             float previousHead, float headDirection, bool force) {
  for (CSequenceBaseTrack* T = firstTrack; T; T = T->next) {
    if (IsParameterTrack(T) || !T->IsEnabled()) continue;
    SequenceObjectStackGuard onPath(T);
    TrackEvalNode* N = *nodeSlot;
    if (!N) {
      N = new TrackEvalNode();
      if (owner && owner->objectKind == OBJECT_KIND_EVAL_NODE) N->parent = static_cast<TrackEvalNode*>(owner);
      if (owner) GC_WriteBarrier(owner, N);
      *nodeSlot = N;
    }
    N->track = T;
    TrackEvalNode* P = N->parent;
    const bool reevaluated = force || !(N->evalHeadPosition == head);
    if (reevaluated) {
      const uint32_t allowed = P ? (~P->paramsSet | P->paramsLocked) : ~0u;
      T->EvaluateParameters(head, sequence->length, N, allowed);
      N->evalHeadPosition = head;
    }
    if (T->type == TRACK_GRAPHIC)
      Sequence_EvaluateGraphicTrack(N, T, sequence, instance, head, previousHead, headDirection, reevaluated);
    if (T->type == TRACK_SEQUENCE)
      Sequence_EvaluateSequenceTrack(element, sequence, instance, N, world, T, head, previousHead,
                                     headDirection, 0, reevaluated);
    if (reevaluated) {
      // Identity x the local product is the local product.
      N->matrix = LocalMatrix(N->posx, N->posy, N->scalex, N->scaley, N->rotation, N->xorigin, N->yorigin);
      if (P) {
        if (!(parentTrack && (parentTrack->traits & 1))) Translate(&N->matrix, P->xorigin, P->yorigin);
        CombineWithParent(N, P);
      }
    }
    const Matrix44 W = *world;
    Matrix_Multiply(world, N->matrix, W);
    switch (T->type) {
      case TRACK_AUDIO:
        Sequence_EvaluateAudioTrack(sequence, instance, N, *world, T, head, previousHead, headDirection);
        break;
      case TRACK_INSTANCE:
        Sequence_EvaluateInstanceTrack(element, sequence, instance, N, *world, T, head);
        break;
      case TRACK_PARTICLE:
        Sequence_EvaluateParticleTrack(sequence, instance, *world, T, head);
        break;
      case TRACK_SEQUENCE:
        Sequence_EvaluateSequenceTrack(element, sequence, instance, N, world, T, head, previousHead,
                                       headDirection, 1, reevaluated);
        break;
      default:
        break;
    }
    if (T->firstChild)
      Sequence_EvaluateTracks(element, sequence, instance, &N->firstChild, N, world, T, T->firstChild, head,
                              previousHead, headDirection, reevaluated);
    *world = W;
    nodeSlot = &N->nextSibling;
  }
}
