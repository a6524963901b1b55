#pragma once
// Message and moment events: the keyframes a head passes are queued while
// the room's sequences update; the messages are then broadcast ("sequence
// event" for sequences, "sprite event" for sprites whose frames come from a
// sequence) and the moments call their method with the instance as self.
// Also the image index of a sequence-driven sprite.
#include <cstddef>
#include <cstdint>
#include <vector>

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class Keyframe;
struct KKObjectBase;

struct SequenceMessageEntry {
  Keyframe* keyframe;
  int32_t id;  // the layer element (sequences) or the showing element (sprites)
};
struct SequenceMomentEntry {
  Keyframe* keyframe;
  CSequenceInstance* instance;
};

// A queue emptied by count only: its storage is reused in later frames.
template <class Entry>
struct SequenceEventQueue {
  std::vector<Entry> entries;
  int32_t count = 0;
  void Append(const Entry& e) {
    if (count < static_cast<int32_t>(entries.size()))
      entries[static_cast<size_t>(count)] = e;
    else
      entries.push_back(e);
    ++count;
  }
};
SequenceEventQueue<SequenceMessageEntry>& SequenceMessageQueue();
SequenceEventQueue<SequenceMomentEntry>& SequenceMomentQueue();
SequenceEventQueue<SequenceMessageEntry>& SpriteMessageQueue();
// Empties the sequence message and moment queues.
void Sequence_ClearEventQueues();

// The keyframes of the message (moment) store the instance's head passed in
// its last step, in the order passed.
void SequenceInstance_QueueMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                         double fps);
void SequenceInstance_QueueMomentEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                        double fps);
// The same for a sprite's own sequence between two heads, into the sprite
// queue.
void Sequence_QueueMessageEvents(CSequence* sequence, int32_t id, double fps, float speedScale,
                                 float direction, float previousHead, float head);

// Each text of each queued message is one broadcast with its own event_data
// map; the map is freed (and event_data reset) also when a script error
// unwinds through the broadcast.
void Sequence_BroadcastMessageEvents();
void Sprite_BroadcastMessageEvents();
void SpriteMessageQueue_Clear();
// The moments queued this update, in order.
void Sequence_RunMomentEvents();

// Calls the method in the holder's member with self (its bound self
// cleared); nothing when the member holds no method.
void Sequence_CallMethodMember(KKObjectBase* holder, const char* member, KKObjectBase* self);

// The image index of a sprite-frames track at the head (own store, no
// link): blended towards the next keyframe's image; -1 when no keyframe
// holds the head.
float CSequenceSpriteFramesTrack_GetImageIndex(CSequenceBaseTrack* track, float head);
// Keyframes of the store the track's keys are read from, following links.
int32_t SequenceTrack_GetKeyframeCount(CSequenceBaseTrack* track);
