#pragma once
// Animation tracks: each track plays one animation (its current entry),
// which mixes in from the entry it replaced over the mix duration that the
// mix table gives for the pair. Tracks apply in index order, higher tracks
// over lower ones.
//
// Mixing: the replaced chain is applied first, then the new entry moves the
// properties it keys part of the way (mix time / mix duration) towards its
// own values; properties that only the replaced chain keys move the same part
// of the way back to the base: the setup pose on track 0, the lower tracks'
// pose above it. So the empty animation eases everything back.
//
// Events: as an entry's track time passes an event key, the event goes to
// the listener, once a pass and in order, also across a loop's wrap. They are
// sent after the apply that passed them; a listener may set or clear tracks.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "skelkit/animation.h"
#include "skelkit/pose.h"

namespace skelkit {

class Skeleton;
class TrackSet;

// Mix durations between pairs of animations of one rig, defaultMix for the
// rest.
class MixTable {
 public:
  explicit MixTable(const SkeletonData* data) : data(data) {}

  void SetMix(const Animation* from, const Animation* to, float duration);
  // False when either animation is missing.
  bool SetMix(std::string_view from, std::string_view to, float duration);
  float GetMix(const Animation* from, const Animation* to) const;
  const std::map<std::pair<const Animation*, const Animation*>, float>& Entries() const { return mixes_; }

  const SkeletonData* const data;
  float defaultMix = 0;

 private:
  std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

struct TrackEntry {
  Animation* animation = nullptr;
  int trackIndex = 0;
  bool loop = false;
  float trackTime = 0;  // seconds since the entry started, scaled by timeScale
  float timeScale = 1;
  float mixTime = 0, mixDuration = 0;
  TrackEntry* mixingFrom = nullptr;  // owned through the track set

  // The time in the animation: wrapped for a loop, held at the end otherwise.
  float AnimationTime() const;

  // Kept by the track set.
  bool applied = false;     // applied at least once
  bool mixApplied = false;  // applied with the mix complete
  float eventTime = -1;     // track time of the last event scan, -1 before the first
};

class TrackSet {
 public:
  using Listener = void (*)(TrackSet& tracks, TrackEntry& entry, const Event& event);
  static constexpr int kMaxTracks = 1000;

  explicit TrackSet(const MixTable* table);
  ~TrackSet();
  TrackSet(const TrackSet&) = delete;
  TrackSet& operator=(const TrackSet&) = delete;

  // Null for a track index outside [0, kMaxTracks) or no animation.
  TrackEntry* SetAnimation(int track, Animation* animation, bool loop);
  // The empty animation (no keys, length 0) mixed in over `mixDuration`.
  TrackEntry* SetEmptyAnimation(int track, float mixDuration);
  void ClearTrack(int track);
  void ClearTracks();
  // Advances every entry by `delta` seconds (times each entry's time scale).
  void Update(float delta);
  void Apply(Skeleton& skeleton);

  int TrackCount() const { return int(tracks_.size()); }
  // The current entry of a track; null for an empty or missing track.
  TrackEntry* Track(int index) const;
  static Animation* EmptyAnimation();

  const MixTable* const table;
  Listener listener = nullptr;
  void* rendererObject = nullptr;  // the caller's

 private:
  void ApplyChain(TrackEntry& entry, Skeleton& skeleton, const Pose* base);
  void CollectEvents(TrackEntry& entry);
  void Retire(TrackEntry* entry);  // the entry and what it mixes from
  void FreeRetired();

  std::vector<TrackEntry*> tracks_;
  std::vector<TrackEntry*> retired_;
  std::vector<std::pair<TrackEntry*, const Event*>> events_;
  std::vector<const Event*> scratch_;
  std::vector<uint32_t> eased_;
  Pose base_;
  bool dispatching_ = false;
};

}  // namespace skelkit
