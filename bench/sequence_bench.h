#pragma once
// Tracks the sequence benchmarks build their sequences of: parameter
// children with two stretched keyframes, the first at 0 and the second at
// half the length, interpolated linearly. Each bench/*.cpp is its own
// executable, so everything here is inline.
#include <vector>

#include "sequence/sequence.h"

namespace bench {

inline CSequenceParameterTrack* SequenceParam(int32_t type, const char* name) {
  auto* t = static_cast<CSequenceParameterTrack*>(SequenceTrack_Create(type));
  t->name = name;
  t->SubTypeFromName();
  t->interpolation = 1;
  return t;
}

// Real keys: the channels' values at 0, then at half the length.
inline void AddSequenceKeys(CSequenceBaseTrack* t, float length, std::vector<float> from,
                            std::vector<float> to) {
  for (int k = 0; k < 2; ++k) {
    KeyChannelMap map;
    const std::vector<float>& v = k == 0 ? from : to;
    for (size_t c = 0; c < v.size(); ++c) {
      auto* key = new CRealTrackKey();
      key->value = v[c];
      map[static_cast<int32_t>(c)] = key;
    }
    t->keyframeStore->AddKeyframe(k == 0 ? 0 : length / 2, length / 2, true, false, map);
  }
}

// Colour keys: opaque red, then half-transparent blue-green.
inline void AddSequenceColourKeys(CSequenceBaseTrack* t, float length) {
  for (int k = 0; k < 2; ++k) {
    auto* key = new CColorTrackKey();
    key->colour = static_cast<int32_t>(k == 0 ? 0xFF0000FFu : 0x80FF8000u);
    KeyChannelMap map{{0, key}};
    t->keyframeStore->AddKeyframe(k == 0 ? 0 : length / 2, length / 2, true, false, map);
  }
}

// Where track k's position goes: from (x0 + dx0 k, 0) to (x1 + dx1 k, y1).
struct TrackPath {
  float x0, dx0, x1, dx1, y1;
};

// A looping sequence of `tracks` graphic tracks (showing the sprite over the
// whole length; none for -1), each with position, rotation (0 to 360), scale
// (1 to 2 x 0.5) and colour children, at one frame a game frame.
inline CSequence* MovingGraphicSequence(int32_t tracks, float length, int32_t sprite, TrackPath path) {
  CSequence* s = CSequenceManager::Get().CreateSequence();
  s->length = length;
  s->loopmode = 1;
  s->playbackSpeed = 1;
  s->playbackSpeedType = 1;
  for (int32_t k = 0; k < tracks; ++k) {
    CSequenceBaseTrack* g = SequenceTrack_Create(TRACK_GRAPHIC);
    if (sprite >= 0) {
      auto* key = new CGraphicTrackKey();
      key->spriteIndex = sprite;
      KeyChannelMap keys{{0, key}};
      g->keyframeStore->AddKeyframe(0, length, false, false, keys);
    }
    CSequenceParameterTrack* children[4] = {
        SequenceParam(TRACK_REAL, "position"), SequenceParam(TRACK_REAL, "rotation"),
        SequenceParam(TRACK_REAL, "scale"), SequenceParam(TRACK_COLOUR, "blend_multiply")};
    const float fk = static_cast<float>(k);
    AddSequenceKeys(children[0], length, {path.x0 + path.dx0 * fk, 0}, {path.x1 + path.dx1 * fk, path.y1});
    AddSequenceKeys(children[1], length, {0}, {360});
    AddSequenceKeys(children[2], length, {1, 1}, {2, 0.5f});
    AddSequenceColourKeys(children[3], length);
    for (CSequenceParameterTrack* c : children) g->PushChildFront(c);
    s->PushTrackFront(g);
  }
  return s;
}

}  // namespace bench
