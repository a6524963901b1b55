// Sprites whose frames come from a sequence of their own: instances and
// sprite layer elements keep a head in that sequence, take their image
// index from its sprite-frames track and queue its messages as sprite
// events. Installed into the world's sequence link.
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "sequence/sequence.h"
#include "sequence/sequence_events.h"
#include "sequence/sequence_room.h"
#include "world/instance.h"
#include "world/rooms/layer.h"
#include "world/sequence_link.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"

namespace {

CSequence* FrameSequenceOf(int32_t spriteIndex) {
  const CSprite* sprite = Sprite_Exists(spriteIndex) ? Sprite_Get(spriteIndex) : nullptr;
  KKObjectBase* s = sprite ? sprite->sequence : nullptr;
  return s && s->objectKind == OBJECT_KIND_SEQUENCE ? static_cast<CSequence*>(s) : nullptr;
}

CSequenceBaseTrack* FramesTrackOf(const CSequence* s) {
  return s && s->tracks && s->tracks->type == TRACK_SPRITE_FRAMES ? s->tracks : nullptr;
}

// The head's step in one game frame.
double FrameStep(const CSequence* s, double fps) {
  if (s->playbackSpeedType != 0) return s->playbackSpeed;
  return fps != 0 ? s->playbackSpeed / fps : 0;
}

// Loop mode, image index and messages of a moved head; true when it wrapped.
bool ApplyHead(CSequence* s, int32_t id, float previous, float* head, float* direction, float* imageIndex,
               bool queue) {
  bool finished = false, wrapped = false;
  Sequence_HandleLoop(s, head, direction, &finished, &wrapped);
  if (CSequenceBaseTrack* frames = FramesTrackOf(s))
    *imageIndex = CSequenceSpriteFramesTrack_GetImageIndex(frames, *head);
  if (queue && s->playbackSpeed != 0 && s->messageEventKeyframes &&
      s->messageEventKeyframes->GetKeyframeCount() > 0) {
    // The step already carries the sequence's speed: the scale is 1.
    Sequence_QueueMessageEvents(s, id, GameClock_GetFPS(&Runner_Globals().clock), 1.0f, *direction, previous,
                                *head);
  }
  return wrapped;
}

// sprite_get_info's view of the sprite's sequence: the first channel's
// texts of each message keyframe and the keyframes of its frames track.
bool DescribeSpriteSequence(const KKObjectBase* object, SpriteSequenceInfo* out) {
  if (!object || object->objectKind != OBJECT_KIND_SEQUENCE) return false;
  const auto* s = static_cast<const CSequence*>(object);
  out->speed = s->playbackSpeed;
  out->speedType = s->playbackSpeedType;
  if (const CKeyFrameStore* m = s->messageEventKeyframes) {
    out->hasMessages = true;
    for (int32_t k = 0; k < m->GetKeyframeCount(); ++k) {
      const Keyframe* f = m->At(k);
      const auto* key =
          f ? TrackKey_As<CMessageEventKey>(f->GetFirstChannelKey(), KEY_MESSAGE_EVENT) : nullptr;
      if (!key) continue;
      for (const std::optional<std::string>& text : key->events)
        out->messages.push_back({f->key, text.value_or("")});
    }
  }
  const CSequenceBaseTrack* frames = FramesTrackOf(s);
  if (const CKeyFrameStore* store = frames ? frames->keyframeStore : nullptr) {
    out->hasFrames = true;
    for (int32_t k = 0; k < store->GetKeyframeCount(); ++k) {
      const Keyframe* f = store->At(k);
      if (!f) continue;
      const auto* key = TrackKey_As<CSpriteFramesTrackKey>(f->GetFirstChannelKey(), TRACK_SPRITE_FRAMES);
      out->frames.push_back({f->key, f->length, key ? key->imageIndex : -1});
    }
  }
  return true;
}

void SetSpriteSequencePlayback(KKObjectBase* object, float speed, int32_t speedType) {
  if (!object || object->objectKind != OBJECT_KIND_SEQUENCE) return;
  auto* s = static_cast<CSequence*>(object);
  s->playbackSpeed = speed;
  s->playbackSpeedType = speedType;
}

constexpr SpriteSequenceOps kSpriteOps{DescribeSpriteSequence, SetSpriteSequencePlayback};

}  // namespace

bool Sequence_AdvanceInstance(CInstance* instance, const SpriteInfo&) {
  const CSequence* s = FrameSequenceOf(instance->sprite_index);
  if (!s) return false;
  const double step = FrameStep(s, GameClock_GetFPS(&Runner_Globals().clock)) * instance->image_speed;
  instance->SetSequencePosition(
      instance->seqHeadPosition + instance->seqHeadDirection * static_cast<float>(step), false);
  return true;
}

bool Sequence_ApplyInstancePosition(CInstance* instance, bool jump) {
  CSequence* s = FrameSequenceOf(instance->sprite_index);
  if (!s) return false;
  return ApplyHead(s, instance->id, instance->seqHeadPrevious, &instance->seqHeadPosition,
                   &instance->seqHeadDirection, &instance->image_index, !jump);
}

bool Sequence_AdvanceLayerSprite(CLayerSpriteElement* e, double fps) {
  CSequence* s = FrameSequenceOf(e->sprite);
  if (!s) return false;
  const float previous = e->headPosition;
  e->headPosition += e->headDirection * static_cast<float>(FrameStep(s, fps) * e->imageSpeed);
  ApplyHead(s, e->id, previous, &e->headPosition, &e->headDirection, &e->imageIndex, true);
  return true;
}

int32_t Sequence_SpriteFrameKeyframe(int32_t spriteIndex, int32_t k, float* key, float* length) {
  CSequenceBaseTrack* frames = FramesTrackOf(FrameSequenceOf(spriteIndex));
  const CKeyFrameStore* store = frames ? frames->keyframeStore : nullptr;
  const int32_t n = store ? store->GetKeyframeCount() : 0;
  if (const Keyframe* f = k >= 0 && k < n ? store->At(k) : nullptr) {
    *key = f->key;
    *length = f->length;
  }
  return n;
}

const SpriteSequenceOps* Sequence_SpriteOps() {
  return &kSpriteOps;
}

void Sequence_InstallSpriteHooks() {
  SequenceLink& link = Sequence_Link();
  link.advanceInstance = Sequence_AdvanceInstance;
  link.applyInstancePosition = Sequence_ApplyInstancePosition;
  link.advanceLayerSprite = Sequence_AdvanceLayerSprite;
  link.spriteFrameKeyframe = Sequence_SpriteFrameKeyframe;
}
