// What a sequence instance drives outside the sequence: the game instances
// of its instance keys and the emitters of its audio keys, each remembered
// under the key's full path (one key reached along two roads drives two),
// and the per-pass steps of instance and audio tracks.
#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "audio/spatial.h"
#include "core/gc/collector.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "particles/particles.h"
#include "sequence/sequence.h"
#include "sequence/track_eval.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/layer.h"
#include "world/variables/global_variables.h"

namespace {

constexpr uint32_t kDrivenFlags = INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_DRIVEN;

int32_t AssetOf(const CTrackKeyBase* key) {
  switch (key->keyClass) {
    case TRACK_INSTANCE:
      return static_cast<const CInstanceTrackKey*>(key)->objectIndex;
    case TRACK_AUDIO:
      return static_cast<const CAudioTrackKey*>(key)->soundIndex;
    default:
      return 0;
  }
}

// Depth first over a track list with the path stack in step: track,
// keyframe, key, and a nested sequence's own list below its key. The
// guards pop what they pushed also when an error unwinds.
template <class Visit>
void WalkKeys(CSequenceBaseTrack* tracks, int32_t type, bool clipParts, const Visit& visit,
              std::vector<const CSequence*>& nesting) {
  for (CSequenceBaseTrack* t = tracks; t; t = t->next) {
    SequenceObjectStackGuard onTrack(t);
    const CKeyFrameStore* store = SequenceTrack_EffectiveStore(t);
    const bool nested = t->type == TRACK_SEQUENCE;
    if (store && (t->type == type || nested)) {
      for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
        Keyframe* k = store->At(i);
        if (!k) continue;
        SequenceObjectStackGuard onKeyframe(k);
        for (const auto& [channel, entry] : k->channels) {
          if (!entry || entry->objectKind != OBJECT_KIND_TRACK_KEY) continue;
          auto* key = static_cast<CTrackKeyBase*>(entry);
          if (nested) {
            auto* sk = TrackKey_As<CSequenceTrackKey>(key, TRACK_SEQUENCE);
            CSequence* s = sk ? CSequenceManager::Get().GetSequenceFromID(sk->sequence) : nullptr;
            // A sequence nesting itself would be walked without end.
            if (!s || std::find(nesting.begin(), nesting.end(), s) != nesting.end()) continue;
            SequenceObjectStackGuard onKey(key), onSequence(s);
            nesting.push_back(s);
            struct Pop {
              std::vector<const CSequence*>& v;
              ~Pop() { v.pop_back(); }
            } pop{nesting};
            WalkKeys(s->tracks, type, clipParts, visit, nesting);
            continue;
          }
          if (key->keyClass != type || AssetOf(key) == -1) continue;
          SequenceObjectStackGuard onKey(key);
          visit(key);
        }
      }
    }
    if (clipParts && t->type == TRACK_CLIPMASK) {
      for (int32_t part : {TRACK_CLIPMASK_MASK, TRACK_CLIPMASK_SUBJECT}) {
        CSequenceBaseTrack* first = t->firstChild;
        while (first && first->type != part) first = first->next;
        if (first) WalkKeys(first, type, clipParts, visit, nesting);
      }
    }
    WalkKeys(t->firstChild, type, clipParts, visit, nesting);
  }
}

template <class Visit>
void WalkKeys(CSequenceBaseTrack* tracks, int32_t type, bool clipParts, const Visit& visit) {
  std::vector<const CSequence*> nesting;
  for (KKObjectBase* o : SequenceObjectStack())
    if (CSequenceManager::Get().IsSequence(o)) nesting.push_back(static_cast<const CSequence*>(o));
  WalkKeys(tracks, type, clipParts, visit, nesting);
}

CInstance* LiveInstance(int32_t id) {
  if (id < 0) return nullptr;
  CInstance* g = Instance_Find(id);
  return g && !(g->instanceFlags & INSTANCE_GONE) ? g : nullptr;
}

CInstance* CreateFor(CSequenceInstance* si, int32_t object, int32_t layerId) {
  CInstance* g = layerId == -1 ? Instance_CreateDepth(object, 0, 0, 0, si, nullptr)
                               : Instance_CreateLayer(object, 0, 0, layerId, si, nullptr);
  if (g) GC_WriteBarrier(si, AsObject(g));
  return g;
}

void Link(CInstance* g, CSequenceInstance* si) {
  g->sequenceInstance = si;
  if (si) GC_WriteBarrier(AsObject(g), si);
}

// Every key of the store with the path stack at it (keyframe, key pushed),
// with its keyframe's index.
template <class Visit>
void ForEachPathKey(const CKeyFrameStore* store, const Visit& visit) {
  for (int32_t i = 0; i < store->GetKeyframeCount(); ++i) {
    Keyframe* k = store->At(i);
    if (!k) continue;
    SequenceObjectStackGuard onKeyframe(k);
    for (const auto& [channel, key] : k->channels) {
      if (!key) continue;
      SequenceObjectStackGuard onKey(key);
      visit(i, k, key);
    }
  }
}

}  // namespace

void CSequenceInstance::CreateTrackInstances(CSequenceBaseTrack* tracks, int32_t filter, int32_t override,
                                             int32_t layerId) {
  WalkKeys(tracks, TRACK_INSTANCE, false, [&](CTrackKeyBase* k) {
    auto* key = static_cast<CInstanceTrackKey*>(k);
    const SequenceTrackPath path = SequenceObjectStack_CopyPath();
    auto found = instanceMap.find(path);
    if (filter == -3 || filter == key->objectIndex) {
      if (found != instanceMap.end()) {
        const SequenceInstanceEntry old = found->second;
        instanceMap.erase(found);
        if (CInstance* g = old.owned ? LiveInstance(old.instanceId) : nullptr) g->PerformDestroy();
      }
      SequenceInstanceEntry e;
      e.key = key;
      if (override > 9999) {
        e.instanceId = override;
      } else {
        e.objectOverride = override;
        e.owned = true;
      }
      instanceMap[path] = e;
      return;
    }
    if (filter != -1) return;
    if (found != instanceMap.end()) {
      SequenceInstanceEntry& e = found->second;
      if (e.objectOverride != -1 && e.instanceId == -1) {
        const int32_t object = e.objectOverride;
        if (CInstance* g = CreateFor(this, object, layerId)) instanceMap[path].instanceId = g->id;
      }
      return;
    }
    if (CInstance* g = CreateFor(this, key->objectIndex, layerId)) instanceMap[path] = {key, -1, g->id, true};
  });
}

void CSequenceInstance::CreateAudioEmitters(CSequenceBaseTrack* tracks) {
  WalkKeys(tracks, TRACK_AUDIO, true, [&](CTrackKeyBase*) {
    SequenceTrackPath path = SequenceObjectStack_CopyPath();
    if (audioMap.count(path)) return;
    const int32_t emitter = Audio_EmitterCreate();
    if (emitter != -1 && Audio_EmitterExists(emitter)) audioMap[std::move(path)] = {-1, 1, emitter};
  });
}

void CSequenceInstance::AttachTrackInstances(bool attach) {
  for (auto& [path, e] : instanceMap) {
    CInstance* g = LiveInstance(e.instanceId);
    if (!g) continue;
    if (attach)
      g->instanceFlags |= INSTANCE_IN_SEQUENCE;
    else
      g->instanceFlags &= ~INSTANCE_IN_SEQUENCE;
    Link(g, attach ? this : nullptr);
  }
}

void CSequenceInstance::ReleaseTrackInstances() {
  for (auto& [path, e] : instanceMap) {
    CInstance* g = LiveInstance(e.instanceId);
    if (!g) continue;
    g->instanceFlags &= ~kDrivenFlags;
    Link(g, nullptr);
    e.instanceId = -1;
    if (e.owned) g->PerformDestroy();
  }
}

void CSequenceInstance::FreeAudio() {
  for (auto& [path, e] : audioMap) {
    if (e.sound != -1) Audio_StopSound(e.sound);
    if (Audio_EmitterExists(e.emitter)) Audio_EmitterFree(e.emitter);
  }
  audioMap.clear();
}

void CSequenceInstance::Free() {
  FreeAudio();
  CSequenceBaseClass::Free();
}

void Sequence_EvaluateInstanceTrack(CLayerSequenceElement* E, CSequence* S, CSequenceInstance* I,
                                    TrackEvalNode* N, const Matrix44& W, CSequenceBaseTrack* T, float h) {
  N->instanceID = -4;
  CKeyFrameStore* store = SequenceTrack_EffectiveStore(T);
  if (!store) return;
  const float* w = W.data();
  float angle = std::atan2(w[1], w[0]) * -57.2957763671875f;
  float xs = std::sqrt(w[0] * w[0] + w[1] * w[1]), ys = std::sqrt(w[4] * w[4] + w[5] * w[5]);
  const float x = w[12], y = w[13];
  if (w[5] * w[0] - w[4] * w[1] < 0) {
    // Mirrored: on x unless the node's own rotation explains the angle.
    if (std::fabs(angle - N->rotation) > 0.0001f) {
      angle -= 180;
      xs = -xs;
    } else {
      ys = -ys;
    }
  }
  const int32_t active = store->GetKeyframeIndexAt(h, S->length);
  const uint32_t changes = E ? E->changeFlags : 0;
  const bool layerOffset = E && E->layer && (E->layer->x != 0 || E->layer->y != 0);
  const uint32_t elementColour = E ? E->blend & 0xFFFFFF : 0xFFFFFF;
  const float elementAlpha = E ? E->alpha : 1.0f;
  ForEachPathKey(store, [&](int32_t i, Keyframe*, KKObjectBase*) {
    auto found = I->instanceMap.find(SequenceObjectStack());
    CInstance* G = found != I->instanceMap.end() ? LiveInstance(found->second.instanceId) : nullptr;
    if (!G) return;
    G->instanceFlags |= kDrivenFlags;
    Link(G, I);
    if (i != active) {
      G->instanceFlags &= ~INSTANCE_VISIBLE;
      return;
    }
    N->instanceID = G->id;
    G->instanceFlags |= INSTANCE_VISIBLE;
    const uint32_t set = N->paramsSet;
    if ((set & SubParamBit(SUB_POSITION)) || (changes & kSequenceChangedPosition) || layerOffset)
      G->SetPosition(x, y);
    if ((set | changes) & SubParamBit(SUB_ROTATION)) G->SetImageAngle(angle);
    if ((set | changes) & SubParamBit(SUB_SCALE)) {
      G->SetImageXScale(xs);
      G->SetImageYScale(ys);
    }
    if ((set & SubParamBit(SUB_BLEND_MULTIPLY)) || elementColour != 0xFFFFFF || elementAlpha != 1.0f) {
      float rgb[3] = {N->colormultiply[0], N->colormultiply[1], N->colormultiply[2]};
      if (elementColour != 0xFFFFFF)
        for (int c = 0; c < 3; ++c) rgb[c] *= static_cast<float>((elementColour >> (8 * c)) & 0xFF) / 255.0f;
      auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255)) & 0xFF; };
      G->image_blend = byte(rgb[2]) << 16 | byte(rgb[1]) << 8 | byte(rgb[0]);
      G->UpdateTransformFlag();
      G->image_alpha = elementAlpha * N->colormultiply[3];
      G->UpdateTransformFlag();
    }
    if (set & SubParamBit(SUB_IMAGE_SPEED)) G->image_speed = N->imagespeed;
    if (set & SubParamBit(SUB_IMAGE_INDEX)) {
      G->image_index = N->imageindex;
      return;
    }
    const CSprite* sprite = Sprite_Exists(G->sprite_index) ? Sprite_Get(G->sprite_index) : nullptr;
    KKObjectBase* q = sprite ? sprite->sequence : nullptr;
    if (!q || q->objectKind != OBJECT_KIND_SEQUENCE || N->imageSpeedFrames < 0) return;
    const auto* Q = static_cast<const CSequence*>(q);
    const double fps = GameClock_GetFPS(&Runner_Globals().clock);
    const double rate = Q->playbackSpeedType == 0 ? Q->playbackSpeed / S->playbackSpeed
                                                  : Q->playbackSpeed * (fps / S->playbackSpeed);
    float direction = 1;
    const float f =
        Sequence_LoopHead(static_cast<float>(N->imageSpeedFrames * rate), Q->loopmode, Q->length, &direction);
    const CSequenceBaseTrack* frames = Q->tracks;
    if (!frames || frames->type != TRACK_SPRITE_FRAMES || !frames->keyframeStore) return;
    const Keyframe* held = frames->keyframeStore->At(frames->keyframeStore->GetKeyframeIndexAt(f, Q->length));
    auto* fk =
        held ? TrackKey_As<CSpriteFramesTrackKey>(held->GetFirstChannelKey(), TRACK_SPRITE_FRAMES) : nullptr;
    G->image_index = fk ? static_cast<float>(fk->imageIndex) : -1.0f;
  });
}

float SequenceAudio_StartOffset(int32_t direction, float head, float key, float length, float speedScale,
                                float playbackSpeed) {
  float offset = direction > 0 ? head - key : std::fmax(0.0f, length - 1 + key - head);
  const float rate = speedScale * playbackSpeed;
  if (rate > 0) offset /= rate;
  return offset;
}

void Sequence_EvaluateAudioTrack(CSequence* S, CSequenceInstance* I, TrackEvalNode* N, const Matrix44& W,
                                 CSequenceBaseTrack* T, float h, float p, float d) {
  N->emitterIndex = N->soundIndex = -1;
  CKeyFrameStore* store = SequenceTrack_EffectiveStore(T);
  if (!store) return;
  const float* w = W.data();
  const double x = w[12], y = w[13];
  const double gain = static_cast<double>(I->volume) * N->gain * S->volume;
  const double pitch = N->pitch;
  int32_t active = store->GetKeyframeIndexAt(h, S->length);
  if (I->paused || I->finished || !T->IsVisible()) active = -1;
  ForEachPathKey(store, [&](int32_t i, Keyframe* k, KKObjectBase* entry) {
    // The whole path is compared: another key's path with the same hash
    // must not drive this key's sound.
    auto found = I->audioMap.find(SequenceObjectStack());
    if (found == I->audioMap.end()) return;
    SequenceAudioEntry& a = found->second;
    if (i != active) {
      if (a.sound != -1) Audio_StopSound(a.sound);
      a.sound = -1;
      return;
    }
    // Turned, or not moving the way the sound was started: start again.
    if (a.sound != -1 &&
        (static_cast<float>(a.direction) * d <= 0 || (h - p) * static_cast<float>(a.direction) <= 0)) {
      Audio_StopSound(a.sound);
      a.sound = -1;
    }
    if (a.sound == -1) {
      auto* key = TrackKey_As<CAudioTrackKey>(entry, TRACK_AUDIO);
      if (!key) return;
      a.direction = static_cast<int32_t>(d);
      AudioPlayParams request;
      AudioPlayParams_Init(&request);
      request.kind = AUDIO_PLAY_EMITTER;
      request.sound = key->soundIndex;
      request.priority = 1.0;
      request.loop = key->playbackMode == 0;
      request.emitter = a.emitter;
      a.sound = Audio_PlaySound(request);
      if (a.sound == -1) {
        N->emitterIndex = a.emitter;
        N->soundIndex = -1;
        return;
      }
      Audio_SetTrackPosition(a.sound, SequenceAudio_StartOffset(a.direction, h, k->key, k->length,
                                                                I->speedScale, S->playbackSpeed));
    }
    if (Audio_EmitterExists(a.emitter)) {
      Audio_EmitterSetGain(a.emitter, gain);
      Audio_EmitterSetPitch(a.emitter, pitch);
      Audio_EmitterSetPosition(a.emitter, x, y, 0);
    }
    N->emitterIndex = a.emitter;
    N->soundIndex = a.sound;
  });
}

void Sequence_EvaluateParticleTrack(CSequence* S, CSequenceInstance* I, const Matrix44& W,
                                    CSequenceBaseTrack* T, float h) {
  CKeyFrameStore* store = SequenceTrack_EffectiveStore(T);
  if (!store) return;
  const Keyframe* k = store->At(store->GetKeyframeIndexAt(h, S->length));
  if (!k || !k->GetFirstChannelKey()) return;
  auto found = I->particleSystems.find(T->trackId);
  if (found == I->particleSystems.end() || found->second == -1) return;
  const int32_t ps = found->second;
  ParticleSystem_SetMatrix(ps, W.data());
  // The head wrapped, bounced or stopped: the system's start plays again.
  if (I->wrapped) ParticleSystem_RestartBursts(ps);
  ParticleSystem_Update(ps);
}
