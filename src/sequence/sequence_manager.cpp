// Playing sequence instances on the room's sequence elements: the head
// step, loop modes, the root transform, the track evaluation, the event
// members the frame calls, pause and play, and what a destroyed instance
// lets go of.
#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "audio/spatial.h"
#include "particles/particle_system.h"
#include "sequence/sequence.h"
#include "sequence/sequence_events.h"
#include "sequence/sequence_math.h"
#include "sequence/track_eval.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"

namespace {

// The member an event pair calls; null for a pair that calls nothing.
const char* MemberFor(int32_t type, int32_t number, bool roomWide) {
  switch (type) {
    case 0:
      return roomWide ? nullptr : "event_create";
    case 1:
      return roomWide ? nullptr : "event_destroy";
    case 12:
      return roomWide ? nullptr : "event_clean_up";
    case 3:
      if (number == 0) return "event_step";
      if (number == 1) return "event_step_begin";
      if (number == 2) return "event_step_end";
      return nullptr;
    case 7:
      if (!roomWide) return nullptr;
      if (number == 75) return "event_async_system";
      if (number == 76) return "event_broadcast_message";
      return nullptr;
    default:
      return nullptr;
  }
}

void CallMember(CSequenceInstance* instance, const char* member) {
  CSequence* s = CSequenceManager::Get().GetSequenceFromID(instance->sequenceIndex);
  if (s) Sequence_CallMethodMember(s, member, instance);
}

CLayerSequenceElement* SequenceElementOf(CRoom* room, int32_t id) {
  CLayerElement* e = room->FindLayerElement(id);
  return e && e->kind == kElementSequence ? static_cast<CLayerSequenceElement*>(e) : nullptr;
}

Matrix44 RootTransform(const CSequence* s, const CLayerSequenceElement* e) {
  const float lx = e->layer ? e->layer->x : 0, ly = e->layer ? e->layer->y : 0;
  Matrix44 root = Matrix44::Identity();
  if (s->xorigin == 0 && s->yorigin == 0 && e->x == 0 && e->y == 0 && e->angle == 0 && e->xscale == 1 &&
      e->yscale == 1 && lx == 0 && ly == 0)
    return root;
  TrackEvalNode_BuildMatrix(&root, e->x + lx, e->y + ly, e->xscale, e->yscale, e->angle, s->xorigin,
                            s->yorigin);
  return root;
}

void CollectObjects(CSequenceBaseTrack* t, std::vector<int32_t>& out, std::vector<const CSequence*>& path) {
  CSequenceManager& m = CSequenceManager::Get();
  for (; t; t = t->next) {
    const CKeyFrameStore* store = SequenceTrack_EffectiveStore(t);
    const int32_t n = store ? store->GetKeyframeCount() : 0;
    for (int32_t i = 0; i < n && (t->type == TRACK_INSTANCE || t->type == TRACK_SEQUENCE); ++i) {
      const Keyframe* k = store->At(i);
      if (!k) continue;
      for (const auto& [channel, entry] : k->channels) {
        if (t->type == TRACK_INSTANCE) {
          auto* key = TrackKey_As<CInstanceTrackKey>(entry, TRACK_INSTANCE);
          if (key && key->objectIndex != -1 &&
              std::find(out.begin(), out.end(), key->objectIndex) == out.end())
            out.push_back(key->objectIndex);
        } else if (auto* key = TrackKey_As<CSequenceTrackKey>(entry, TRACK_SEQUENCE)) {
          const CSequence* nested = m.GetSequenceFromID(key->sequence);
          // A sequence nesting itself is walked once.
          if (!nested || std::find(path.begin(), path.end(), nested) != path.end()) continue;
          path.push_back(nested);
          CollectObjects(nested->tracks, out, path);
          path.pop_back();
        }
      }
    }
    CollectObjects(t->firstChild, out, path);
  }
}

}  // namespace

void Sequence_HandleLoop(const CSequence* sequence, float* head, float* direction, bool* finished,
                         bool* wrapped) {
  const float L = sequence->length;
  float& h = *head;
  *finished = false;
  switch (sequence->loopmode) {
    case 0:
      if (h <= 0) {
        h = 0;
        if (*direction < 0) *finished = *wrapped = true;
      } else if (h >= L) {
        h = L;
        if (*direction > 0) *finished = *wrapped = true;
      }
      return;
    case 1:
      if (h < 0 || h >= L) {
        *wrapped = true;
        h = FmodPositive(h, L);
      }
      return;
    case 2:
      if (h < 0 || h >= L) {
        *wrapped = true;
        // Without a length there is nothing to reflect within.
        if (!(L > 0)) {
          h = 0;
          return;
        }
        if (h < 0) h = -h;
        const int32_t n = Sequence_WholePart(static_cast<double>(h) / L);
        h = FmodPositive(h, L);
        if (n % 2 != 0) {
          h = L - h;
          *direction = -1;
        } else {
          *direction = 1;
        }
      }
      return;
    default:
      return;
  }
}

std::vector<int32_t> Sequence_GetObjects(const CSequence* sequence) {
  std::vector<int32_t> out;
  if (!sequence) return out;
  std::vector<const CSequence*> path{sequence};
  CollectObjects(sequence->tracks, out, path);
  return out;
}

void SequenceInstance_ReleaseDriven(CSequenceInstance* i) {
  i->ReleaseTrackInstances();
  for (auto& [path, entry] : i->audioMap) {
    if (!Audio_EmitterExists(entry.emitter)) continue;
    Audio_StopSound(entry.sound);
    Audio_EmitterFree(entry.emitter);
    entry.sound = entry.emitter = -1;
  }
  for (auto& [track, system] : i->particleSystems)
    if (system != -1) ParticleSystem_Destroy(system);
  i->particleSystems.clear();
  i->particleKeys.clear();
}

void CSequenceInstance::Pause() {
  if (paused) return;
  paused = true;
  for (auto& [path, entry] : audioMap)
    if (!Audio_IsPaused(entry.sound)) Audio_PauseSound(entry.sound);
  AttachTrackInstances(false);
}

void CSequenceInstance::Play() {
  if (!paused) return;
  paused = false;
  for (auto& [path, entry] : audioMap)
    if (Audio_IsPaused(entry.sound)) Audio_ResumeSound(entry.sound);
}

void CSequenceManager::PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t number) {
  const char* member = MemberFor(type, number, false);
  if (instance && member) CallMember(instance, member);
}

void CSequenceManager::PerformEvent(CRoom* room, int32_t type, int32_t number) {
  const char* member = MemberFor(type, number, true);
  if (!room || !member) return;
  // A member may add or remove elements: walk the ids as they were.
  const std::vector<int32_t> ids = room->sequenceElements;
  for (int32_t id : ids) {
    CLayerSequenceElement* e = SequenceElementOf(room, id);
    CSequenceInstance* i = e ? GetInstanceFromID(e->instanceId) : nullptr;
    if (!i || i->paused || i->finished) continue;
    CallMember(i, member);
  }
}

void CSequenceManager::UpdateAll(CRoom* room) {
  if (!room) return;
  Sequence_ClearEventQueues();
  const std::vector<int32_t> ids = room->sequenceElements;
  for (int32_t id : ids)
    if (CLayerSequenceElement* e = SequenceElementOf(room, id)) UpdateElement(e, false);
  Sequence_BroadcastMessageEvents();
  Sequence_RunMomentEvents();
}

void CSequenceManager::UpdateElement(CLayerSequenceElement* e, bool drawOnly) {
  CSequenceInstance* inst = GetInstanceFromID(e->instanceId);
  if (!inst) return;
  if (e->changeFlags == 0 && (drawOnly || (inst->paused && inst->started) || inst->finished)) return;
  const double fps = GameClock_GetFPS(&Runner_Globals().clock);
  inst->wrapped = false;
  if (!inst->started) {
    if (CSequence* first = GetSequenceFromID(inst->sequenceIndex)) {
      SequenceObjectStackGuard onPath(first);
      inst->CreateTrackInstances(first->tracks, -1, -1, e->layer ? e->layer->id : -1);
      inst->CreateAudioEmitters(first->tracks);
    }
    inst->started = true;
  }
  CSequence* s = GetSequenceFromID(inst->sequenceIndex);
  if (!s) return;
  SequenceObjectStackGuard onPath(s);
  inst->lastHeadPosition = inst->headPosition;
  const bool moving = !drawOnly && !inst->paused && !inst->finished;
  if (moving) {
    double step = s->playbackSpeed;
    if (s->playbackSpeedType == 0) step = fps > 0 ? s->playbackSpeed / fps : 0;
    inst->headPosition += inst->speedScale * inst->headDirection * static_cast<float>(step);
  }
  bool finishedNow = false, wrappedNow = false;
  Sequence_HandleLoop(s, &inst->headPosition, &inst->headDirection, &finishedNow, &wrappedNow);
  inst->wrapped = wrappedNow;
  Matrix44 root = RootTransform(s, e);
  Sequence_EvaluateTracks(e, s, inst, &inst->activeTracks, inst, &root, nullptr, s->tracks,
                          inst->headPosition, inst->lastHeadPosition, inst->headDirection, false);
  if (moving) {
    SequenceInstance_QueueMessageEvents(inst, s, e->id, fps);
    SequenceInstance_QueueMomentEvents(inst, s, e->id, fps);
  }
  if (finishedNow) {
    inst->AttachTrackInstances(false);
    for (auto& [path, entry] : inst->audioMap) {
      Audio_StopSound(entry.sound);
      entry.sound = -1;
    }
  }
  inst->finished = finishedNow;
  e->changeFlags = 0;
}
