#include "sequence/sequence_events.h"

#include <cmath>

#include "core/objects/method_value.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "sequence/sequence.h"
#include "world/events/event_data.h"
#include "world/events/event_dispatch.h"
#include "world/rooms/room_table.h"

namespace {

// The passed keyframe indices of the store, range by range, each walked
// from its start to its end (downwards for a backward pass).
template <class Visit>
void WalkPassed(const CKeyFrameStore* store, const CSequence* s, double step, float direction, float from,
                float to, bool wrapped, Visit visit) {
  if (!store || store->GetKeyframeCount() == 0) return;
  if (step < 0) step = -step, direction = -direction;
  int32_t starts[2], ends[2];
  if (!store->GetKeyframeIndexRanges(s->loopmode, static_cast<float>(1.0 / step), s->length, from, to,
                                     direction, starts, ends, true, wrapped))
    return;
  for (int r = 0; r < 2; ++r) {
    if (starts[r] == -1) continue;
    const int32_t delta = starts[r] <= ends[r] ? 1 : -1;
    for (int32_t i = starts[r];; i += delta) {
      visit(store->At(i));
      if (i == ends[r]) break;
    }
  }
}

double StepOf(const CSequence* s, double fps, float speedScale) {
  double step = s->playbackSpeed;
  if (s->playbackSpeedType == 0) step = step / fps;
  // A zero scale leaves the step as the sequence plays it.
  if (speedScale != 0) step *= speedScale;
  return step;
}

// event_data for one broadcast: the map goes, and event_data reads -1
// again, however the broadcast ends.
class EventDataScope {
 public:
  explicit EventDataScope(int32_t map) : ours_(DsMap_Get(map)) { Event_SetDataMap(map); }
  ~EventDataScope() {
    const int32_t now = Event_DataMap();
    if (now >= 0) {
      // Only our own map: a script that destroyed it may have made another
      // in its slot since.
      DsMutex_Lock(nullptr);
      if (DsMap_Get(now) == ours_) DsMap_DestroyIfExists(now);
      DsMutex_Unlock();
    }
    Event_SetDataMap(-1);
  }
  EventDataScope(const EventDataScope&) = delete;
  EventDataScope& operator=(const EventDataScope&) = delete;

 private:
  const CDS_Map* ours_;
};

void Broadcast(SequenceEventQueue<SequenceMessageEntry>& queue, const char* eventType) {
  // Events may queue more: the count is read again each time.
  for (int32_t k = 0; k < queue.count; ++k) {
    const SequenceMessageEntry entry = queue.entries[static_cast<size_t>(k)];
    if (!entry.keyframe) continue;
    auto* key = TrackKey_As<CMessageEventKey>(entry.keyframe->GetFirstChannelKey(), KEY_MESSAGE_EVENT);
    if (!key) continue;
    // The texts are copied: a handler may change the key.
    const std::vector<std::optional<std::string>> texts = key->events;
    for (const std::optional<std::string>& text : texts) {
      const int32_t map =
          DsMap_CreateWithValues(3, "event_type", 0.0, eventType, "element_id", static_cast<double>(entry.id),
                                 nullptr, "message", 0.0, text ? text->c_str() : "");
      EventDataScope scope(map);
      CSequenceManager::Get().PerformEvent(Room_GetCurrent(), 7, 76);
      Run_EventLoop(EV_OTHER, 76);
    }
  }
}

}  // namespace

SequenceEventQueue<SequenceMessageEntry>& SequenceMessageQueue() {
  static SequenceEventQueue<SequenceMessageEntry> queue;
  return queue;
}

SequenceEventQueue<SequenceMomentEntry>& SequenceMomentQueue() {
  static SequenceEventQueue<SequenceMomentEntry> queue;
  return queue;
}

SequenceEventQueue<SequenceMessageEntry>& SpriteMessageQueue() {
  static SequenceEventQueue<SequenceMessageEntry> queue;
  return queue;
}

void Sequence_ClearEventQueues() {
  SequenceMessageQueue().count = 0;
  SequenceMomentQueue().count = 0;
}

void SequenceInstance_QueueMessageEvents(CSequenceInstance* i, CSequence* s, int32_t elementId, double fps) {
  auto& queue = SequenceMessageQueue();
  WalkPassed(s->messageEventKeyframes, s, StepOf(s, fps, i->speedScale), i->headDirection,
             i->lastHeadPosition, i->headPosition, i->wrapped, [&](Keyframe* k) {
               queue.Append({k, elementId});
             });
}

void SequenceInstance_QueueMomentEvents(CSequenceInstance* i, CSequence* s, int32_t, double fps) {
  auto& queue = SequenceMomentQueue();
  WalkPassed(s->momentKeyframes, s, StepOf(s, fps, i->speedScale), i->headDirection, i->lastHeadPosition,
             i->headPosition, i->wrapped, [&](Keyframe* k) {
               queue.Append({k, i});
             });
}

void Sequence_QueueMessageEvents(CSequence* s, int32_t id, double fps, float speedScale, float direction,
                                 float previousHead, float head) {
  if (!s) return;
  auto& queue = SpriteMessageQueue();
  WalkPassed(s->messageEventKeyframes, s, StepOf(s, fps, speedScale), direction, previousHead, head, false,
             [&](Keyframe* k) {
               queue.Append({k, id});
             });
}

void Sequence_BroadcastMessageEvents() {
  Broadcast(SequenceMessageQueue(), "sequence event");
}

void Sprite_BroadcastMessageEvents() {
  Broadcast(SpriteMessageQueue(), "sprite event");
}

void SpriteMessageQueue_Clear() {
  SpriteMessageQueue().count = 0;
}

void Sequence_RunMomentEvents() {
  auto& queue = SequenceMomentQueue();
  for (int32_t k = 0; k < queue.count; ++k) {
    const SequenceMomentEntry entry = queue.entries[static_cast<size_t>(k)];
    if (!entry.keyframe || !entry.instance) continue;
    CTrackKeyBase* key = entry.keyframe->GetFirstChannelKey();
    if (key) Sequence_CallMethodMember(key, "event", entry.instance);
  }
}

void Sequence_CallMethodMember(KKObjectBase* holder, const char* member, KKObjectBase* self) {
  RValue* slot = KKObjectBase_FindVarRefByName(holder, member);
  if (!slot || slot->Kind() != VALUE_OBJECT || !slot->obj || !slot->obj->IsMethod()) return;
  // The method runs with self, not with what it was bound to.
  auto* method = static_cast<CScriptRef*>(slot->obj);
  RValue_AssignReal(&method->boundSelf, 0);
  RValue value = *slot;  // the slot may move while the method runs
  RValue result;
  RValue_ConstructUnset(&result);
  Method_TryCallSelf(AsInstance(self), &result, &value, 0, nullptr);
}

float CSequenceSpriteFramesTrack_GetImageIndex(CSequenceBaseTrack* track, float head) {
  // Unlike the other readers of keys, the frames come from the track's own
  // store: a link is not followed here.
  const CKeyFrameStore* store = track ? track->keyframeStore : nullptr;
  const int32_t n = store ? store->GetKeyframeCount() : 0;
  if (n == 0) return -1;
  auto keyOf = [&](int32_t i) { return store->At(i) ? store->At(i)->key : 0.0f; };
  auto holds = [&](int32_t i) {
    const Keyframe* k = store->At(i);
    if (!k || head < k->key) return false;
    if (!k->stretch) return head < k->key + k->length;
    return i + 1 >= n || head < keyOf(i + 1);  // the last stretched keyframe has no end
  };
  int32_t lo = 0, hi = n, mid = n / 2, found = -1;
  while (n > 1 && lo != mid) {
    if (holds(mid)) {
      found = mid;
      break;
    }
    if (head < keyOf(mid))
      hi = mid;
    else
      lo = mid;
    mid = (lo + hi) / 2;
  }
  if (found < 0 && holds(mid)) found = mid;
  if (found < 0) return -1;
  const Keyframe* k = store->At(found);
  const Keyframe* next = found + 1 < n ? store->At(found + 1) : nullptr;
  auto imageOf = [](const Keyframe* f) {
    return f ? TrackKey_As<CSpriteFramesTrackKey>(f->GetFirstChannelKey(), TRACK_SPRITE_FRAMES) : nullptr;
  };
  const CSpriteFramesTrackKey* a = imageOf(k);
  const CSpriteFramesTrackKey* b = imageOf(next);
  if (a) {
    const float ia = static_cast<float>(a->imageIndex);
    if (b) return ia + (head - k->key) / (next->key - k->key) * (static_cast<float>(b->imageIndex) - ia);
    const float end = k->key + k->length + (k->length == 0 ? 1.0f : 0.0f);
    return ia + (head - k->key) / (end - k->key);
  }
  return b ? static_cast<float>(b->imageIndex) : -1.0f;
}

int32_t SequenceTrack_GetKeyframeCount(CSequenceBaseTrack* track) {
  if (!track) return 0;
  const CKeyFrameStore* store =
      SequenceTrack_FollowLink(track) ? SequenceTrack_GetKeyframeStore(track) : track->keyframeStore;
  return store ? store->GetKeyframeCount() : 0;
}
