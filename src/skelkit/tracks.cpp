// Tracks, mixing and events.
#include "skelkit/tracks.h"

#include <algorithm>
#include <cmath>

#include "skelkit/skeleton.h"

namespace skelkit {

namespace {
// A single advance spanning more loops than this sends the events of this
// many passes only.
constexpr double kMaxPasses = 100;
}  // namespace

void MixTable::SetMix(const Animation* from, const Animation* to, float duration) {
  mixes_[{from, to}] = duration;
}

bool MixTable::SetMix(std::string_view from, std::string_view to, float duration) {
  const Animation* a = data ? data->FindAnimation(from) : nullptr;
  const Animation* b = data ? data->FindAnimation(to) : nullptr;
  if (!a || !b) return false;
  SetMix(a, b, duration);
  return true;
}

float MixTable::GetMix(const Animation* from, const Animation* to) const {
  auto it = mixes_.find({from, to});
  return it == mixes_.end() ? defaultMix : it->second;
}

float TrackEntry::AnimationTime() const {
  const float d = animation ? animation->duration : 0;
  if (loop && d > 0) {
    const float t = std::fmod(trackTime, d);
    return t < 0 ? t + d : t;
  }
  return std::min(trackTime, d);
}

TrackSet::TrackSet(const MixTable* table) : table(table) {}

TrackSet::~TrackSet() {
  dispatching_ = false;
  ClearTracks();
  FreeRetired();
}

Animation* TrackSet::EmptyAnimation() {
  static Animation empty("", 0);
  return &empty;
}

TrackEntry* TrackSet::Track(int index) const {
  return index >= 0 && size_t(index) < tracks_.size() ? tracks_[size_t(index)] : nullptr;
}

TrackEntry* TrackSet::SetAnimation(int track, Animation* animation, bool loop) {
  if (track < 0 || track >= kMaxTracks || !animation) return nullptr;
  if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1, nullptr);
  TrackEntry* current = tracks_[size_t(track)];
  if (current && !current->applied) {
    // Never shown: the new entry takes its place and mixes from what it
    // mixed from, so entries set between applies do not pile up.
    TrackEntry* from = current->mixingFrom;
    current->mixingFrom = nullptr;
    Retire(current);
    current = from;
  }
  auto* entry = new TrackEntry();
  entry->animation = animation;
  entry->trackIndex = track;
  entry->loop = loop;
  if (current) {
    entry->mixingFrom = current;
    entry->mixDuration = table ? table->GetMix(current->animation, animation) : 0;
  }
  tracks_[size_t(track)] = entry;
  return entry;
}

TrackEntry* TrackSet::SetEmptyAnimation(int track, float mixDuration) {
  TrackEntry* entry = SetAnimation(track, EmptyAnimation(), false);
  if (entry) entry->mixDuration = mixDuration;
  return entry;
}

void TrackSet::ClearTrack(int track) {
  TrackEntry* entry = Track(track);
  if (!entry) return;
  tracks_[size_t(track)] = nullptr;
  Retire(entry);
}

void TrackSet::ClearTracks() {
  for (int i = 0; i < TrackCount(); ++i) ClearTrack(i);
}

void TrackSet::Retire(TrackEntry* entry) {
  for (; entry; entry = entry->mixingFrom) retired_.push_back(entry);
  if (!dispatching_) FreeRetired();
}

void TrackSet::FreeRetired() {
  for (TrackEntry* entry : retired_) delete entry;
  retired_.clear();
}

namespace {

void Advance(TrackEntry* entry, float delta, std::vector<TrackEntry*>* dropped) {
  entry->trackTime += delta * entry->timeScale;
  if (!entry->mixingFrom) return;
  Advance(entry->mixingFrom, delta, dropped);
  entry->mixTime += delta;
  if (entry->mixApplied) {
    dropped->push_back(entry->mixingFrom);
    entry->mixingFrom = nullptr;
  }
}

}  // namespace

void TrackSet::Update(float delta) {
  std::vector<TrackEntry*> dropped;
  for (TrackEntry* entry : tracks_) {
    if (entry) Advance(entry, delta, &dropped);
  }
  for (TrackEntry* entry : dropped) Retire(entry);
}

void TrackSet::ApplyChain(TrackEntry& entry, Skeleton& skeleton, const Pose* base) {
  entry.applied = true;
  const float time = entry.AnimationTime();
  if (!entry.mixingFrom) {
    entry.animation->Apply(skeleton, time, 1);
    return;
  }
  ApplyChain(*entry.mixingFrom, skeleton, base);
  float alpha = 1;
  if (entry.mixDuration > 0 && entry.mixTime < entry.mixDuration) {
    alpha = std::max(0.0f, entry.mixTime / entry.mixDuration);
  }
  if (alpha >= 1) entry.mixApplied = true;
  entry.animation->Apply(skeleton, time, alpha);
  eased_.clear();
  for (const TrackEntry* from = entry.mixingFrom; from; from = from->mixingFrom) {
    for (const auto& timeline : from->animation->timelines) {
      if (timeline->kind == TimelineKind::Event) continue;
      const uint32_t id = timeline->PropertyId();
      if (entry.animation->Keys(id) || std::find(eased_.begin(), eased_.end(), id) != eased_.end()) continue;
      eased_.push_back(id);
      timeline->ApplyBase(skeleton, base, alpha);
    }
  }
}

void TrackSet::CollectEvents(TrackEntry& entry) {
  const double now = entry.trackTime, last = entry.eventTime;
  entry.eventTime = entry.trackTime;
  const EventTimeline* timeline = entry.animation->Events();
  if (!timeline || !listener || !(now >= 0)) return;
  if (last >= 0 && now < last) return;  // moved back: nothing passed
  const double d = entry.animation->duration;
  scratch_.clear();
  if (entry.loop && d > 0) {
    const double passLast = last < 0 ? 0 : std::floor(last / d), passNow = std::floor(now / d);
    const float lo = last < 0 ? -1.0f : float(last - passLast * d);
    const float hi = float(now - passNow * d);
    if (passNow == passLast) {
      timeline->Collect(lo, hi, &scratch_);
    } else {
      timeline->Collect(lo, float(d), &scratch_);
      const double whole = std::min(passNow - passLast - 1, kMaxPasses);
      for (double k = 0; k < whole; ++k) timeline->Collect(-1, float(d), &scratch_);
      timeline->Collect(-1, hi, &scratch_);
    }
  } else {
    const float lo = last < 0 ? -1.0f : float(std::min(last, d));
    timeline->Collect(lo, float(std::min(now, d)), &scratch_);
  }
  for (const Event* event : scratch_) events_.emplace_back(&entry, event);
}

void TrackSet::Apply(Skeleton& skeleton) {
  events_.clear();
  for (size_t i = 0; i < tracks_.size(); ++i) {
    TrackEntry* entry = tracks_[i];
    if (!entry) continue;
    const Pose* base = nullptr;
    if (i > 0 && entry->mixingFrom) {
      base_.Capture(skeleton);
      base = &base_;
    }
    ApplyChain(*entry, skeleton, base);
    CollectEvents(*entry);
  }
  if (events_.empty() || !listener) return;
  // Entries the listener retires stay alive until every event is sent.
  std::vector<std::pair<TrackEntry*, const Event*>> events;
  events.swap(events_);
  const bool outer = !dispatching_;
  dispatching_ = true;
  for (auto& [entry, event] : events) listener(*this, *entry, *event);
  if (outer) {
    dispatching_ = false;
    FreeRetired();
  }
}

}  // namespace skelkit
