// Skeleton instances: creation, copying, tracks, frame conversions and the
// user events that poses pass.
#include "skeleton/skeleton_instance.h"

#include <cmath>

#include "core/errors/console.h"
#include "core/values/operators.h"
#include "draw/sprites/sprite.h"
#include "skeleton/skeleton_skin.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/skin.h"

double Skeleton_SpriteFrameRate(const CSprite* sprite, double gameFps) {
  if (sprite && sprite->playbackSpeedType != 1) return sprite->playbackSpeed;
  return gameFps;
}

CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* owner) : sprite(owner) {
  if (owner && owner->data) Init(owner->data.get());
}

CSkeletonInstance::~CSkeletonInstance() {
  if (skin) {
    if (skeleton) skeleton->SetSkin(nullptr);
    ReleaseSkinStruct();
  }
  state.reset();
  stateData.reset();
  bounds.reset();
  skeleton.reset();
  for (size_t i = 0; i < customAttachments.size(); ++i) {
    customAtlases[i].reset();
    customAttachments[i].reset();
  }
}

void CSkeletonInstance::Init(skelkit::SkeletonData* rig) {
  data = rig;
  skeleton = std::make_unique<skelkit::Skeleton>(rig);
  stateData = std::make_unique<skelkit::MixTable>(rig);
  state = std::make_unique<skelkit::TrackSet>(stateData.get());
  state->rendererObject = this;
  state->listener = SkeletonAnimation_EventCallback;
  if (!rig->animations.empty()) SetAnimation(nullptr, true);
  SetSkinByName(nullptr);
  bounds = std::make_unique<skelkit::BoundsSet>();
}

bool CSkeletonInstance::SetAnimation(const char* name, bool loop, bool still) {
  return SetAnimationOnTrack(name, 0, loop, still);
}

bool CSkeletonInstance::SetAnimationOnTrack(const char* name, int32_t track, bool loop, bool still) {
  if (!data || !state) return false;
  skelkit::Animation* animation = nullptr;
  if (name) {
    animation = data->FindAnimation(name);
  } else if (track == 0 && !data->animations.empty()) {
    animation = data->animations[0].get();
  }
  if (!animation) return false;
  const skelkit::TrackEntry* current = state->Track(track);
  if (current && current->animation && stateData->GetMix(current->animation, animation) == 0) {
    // Without a mix the old animation is emptied out first, so that what it
    // keyed returns to the setup pose.
    state->SetEmptyAnimation(track, 0);
    if (still) state->Update(0.001f);
  }
  const skelkit::TrackEntry* entry = state->SetAnimation(track, animation, loop);
  if (!entry || track != 0) return false;
  const bool mixes = entry->mixDuration != 0;
  if (!mixes) {
    lastFrame = 0;
    animationChanged = true;
  }
  currentAnimation = animation;
  return mixes;
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float seconds) {
  if (stateData && from && to) stateData->SetMix(from, to, seconds);
}

void CSkeletonInstance::ClearTrack(int32_t track) {
  if (state && track >= 0 && track < state->TrackCount()) state->ClearTrack(track);
}

std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const {
  const skelkit::TrackEntry* e = state ? state->Track(track) : nullptr;
  return e && e->animation ? e->animation->name : "";
}

bool CSkeletonInstance::IsTrackFinished(int32_t track) const {
  const skelkit::TrackEntry* e = state && track >= 0 ? state->Track(track) : nullptr;
  return e && e->animation && !e->loop && e->trackTime >= e->animation->duration;
}

bool CSkeletonInstance::IsTrackLooping(int32_t track) const {
  const skelkit::TrackEntry* e = state ? state->Track(track) : nullptr;
  return e && e->loop;
}

float CSkeletonInstance::GetTrackFrameCount(double spriteRate, int32_t track) const {
  const skelkit::TrackEntry* e = state ? state->Track(track) : nullptr;
  if (!e || !e->animation) return 0;
  return float(e->animation->duration * spriteRate);
}

float CSkeletonInstance::GetTrackFrame(int32_t track, double trackRate) const {
  const skelkit::TrackEntry* e = state ? state->Track(track) : nullptr;
  const float rate = float(int32_t(trackRate));
  if (!e || !e->animation || rate <= 0) return 0;
  return FmodPositive(rate * e->trackTime, rate * e->animation->duration);
}

void CSkeletonInstance::SetTrackFrame(int32_t track, float frame, double trackRate) {
  skelkit::TrackEntry* e = state ? state->Track(track) : nullptr;
  const float rate = float(int32_t(trackRate));
  if (!e || !e->animation || rate <= 0) return;
  e->trackTime = FmodPositive(frame, rate * e->animation->duration) / rate;
  animationChanged = true;
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
  const skelkit::Animation* a = data && name ? data->FindAnimation(name) : nullptr;
  if (a) return a->duration;
  DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
  return 0;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name, double trackRate) const {
  const skelkit::Animation* a = data && name ? data->FindAnimation(name) : nullptr;
  if (!a) {
    DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
    return 0;
  }
  return int32_t(float(int32_t(trackRate)) * a->duration + 0.5f);
}

bool CSkeletonInstance::GetEventFrames(const char* animation, const char* event, std::vector<float>* frames,
                                       double trackRate) const {
  frames->clear();
  const skelkit::Animation* a = data && animation ? data->FindAnimation(animation) : nullptr;
  const char* animationName = animation ? animation : "";
  if (!a) {
    DebugConsole->Output("WARNING: Could not find animation \"%s\"\n", animationName);
    return false;
  }
  if (a->timelines.empty()) {
    DebugConsole->Output("WARNING: Animation \"%s\" has no timelines\n", animationName);
    return false;
  }
  const auto* timeline =
      static_cast<const skelkit::EventTimeline*>(a->FindTimeline(skelkit::TimelineKind::Event));
  if (!timeline || timeline->events.empty()) {
    DebugConsole->Output("WARNING: Could not find any events in animation \"%s\"\n", animationName);
    return false;
  }
  const double rate = trackRate;
  for (const skelkit::Event& e : timeline->events) {
    if (event && e.data && e.data->name == event) frames->push_back(float(rate * e.time));
  }
  if (frames->empty()) {
    DebugConsole->Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                         event ? event : "", animationName);
    return false;
  }
  return true;
}

void SkeletonAnimation_EventCallback(skelkit::TrackSet& state, skelkit::TrackEntry& entry,
                                     const skelkit::Event& event) {
  if (!event.data) return;
  auto* owner = static_cast<CSkeletonInstance*>(state.rendererObject);
  owner->events.push_back(
      {event.data->name, entry.trackIndex, event.intValue, event.floatValue, event.stringValue});
}

std::vector<SkeletonUserEvent> CSkeletonInstance::TakeEvents() {
  std::vector<SkeletonUserEvent> taken;
  taken.swap(events);
  return taken;
}

void CSkeletonInstance::CopyFrom(const CSkeletonInstance& source, double spriteRate) {
  if (!source.data) return;
  sprite = source.sprite;
  Init(source.data);
  // Track 0's animation, started afresh.
  if (source.state && source.state->TrackCount() > 0) {
    const skelkit::TrackEntry* e = source.state->Track(0);
    if (e && e->animation && data->FindAnimation(e->animation->name)) {
      SetAnimation(e->animation->name.c_str(), true);
    }
  }
  if (source.skin) {
    SetSkinStruct(source.skin);
  } else {
    std::string name = source.GetSkinName();
    if (name.empty() && data->defaultSkin) name = data->defaultSkin->Name();
    if (!name.empty() && GetSkinName() != name) {
      skeleton->SetSkinByName(name);
      skeleton->SetSlotsToSetupPose();
    }
  }
  for (size_t i = 0; i < source.customAttachments.size(); ++i) {
    const skelkit::RegionAttachment& a = *source.customAttachments[i];
    const skelkit::AtlasRegion* r = a.region;
    const skelkit::AtlasPage* page = r ? r->page : nullptr;
    const auto* record = page ? static_cast<const AtlasPageTexture*>(page->rendererObject) : nullptr;
    AddCustomAttachment(a.name.c_str(), page ? page->name.c_str() : "", record ? record->textureId : -1,
                        r ? r->width : 0, r ? r->height : 0, r ? r->u : 0, r ? r->v : 0, r ? r->u2 : 0,
                        r ? r->v2 : 0, a.x, a.y, a.scaleX, a.scaleY, a.rotation, a.color, false);
  }
  for (size_t i = 0; i < data->slots.size() && source.skeleton && i < source.skeleton->slots.size(); ++i) {
    const skelkit::Attachment* shown = source.skeleton->slots[i].attachment;
    if (shown) SetAttachment(data->slots[i]->name.c_str(), shown->name.c_str(), false);
  }
  for (const auto& [pair, seconds] : source.stateData->Entries())
    stateData->SetMix(pair.first, pair.second, seconds);
  drawCollision = source.drawCollision;
  const skelkit::Skeleton& s = *source.skeleton;
  skeleton->x = -s.x;  // so that the pose below sees a change
  UpdatePose(source.lastFrame, s.x, s.y, s.scaleX, s.scaleY, source.lastAngle, spriteRate);
  lastDirection = 0;
  animationChanged = false;
}
