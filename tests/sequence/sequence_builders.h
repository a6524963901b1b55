#pragma once
// Small sequences built in code for the sampling, evaluation and playing
// tests: tracks with constant or curve keys, graphic and sequence keys.
#include <utility>
#include <vector>

#include "sequence/anim_curve.h"
#include "sequence/sequence.h"

// A real or colour track named for its sub-parameter.
inline CSequenceParameterTrack* ParamTrack(int32_t type, const char* name, int32_t interpolation = 0) {
  auto* t = static_cast<CSequenceParameterTrack*>(SequenceTrack_Create(type));
  t->name = name;
  t->SubTypeFromName();
  t->interpolation = interpolation;
  return t;
}

// A keyframe at key whose channels hold constant real values.
inline void AddReal(CSequenceBaseTrack* t, float key, float length, bool stretch, std::vector<float> values) {
  KeyChannelMap map;
  for (size_t c = 0; c < values.size(); ++c) {
    auto* k = new CRealTrackKey();
    k->value = values[c];
    map[static_cast<int32_t>(c)] = k;
  }
  t->keyframeStore->AddKeyframe(key, length, stretch, false, map);
}

inline void AddColour(CSequenceBaseTrack* t, float key, float length, bool stretch, uint32_t colour) {
  auto* k = new CColorTrackKey();
  k->colour = static_cast<int32_t>(colour);
  KeyChannelMap map{{0, k}};
  t->keyframeStore->AddKeyframe(key, length, stretch, false, map);
}

// A key on the table's curve (or an index naming none).
inline void AddCurveKey(CSequenceBaseTrack* t, float key, float length, bool stretch, int32_t curve) {
  auto* k = new CRealTrackKey();
  k->curve = curve;
  KeyChannelMap map{{0, k}};
  t->keyframeStore->AddKeyframe(key, length, stretch, false, map);
}

// A curve channel of the type through the points.
inline CAnimCurveChannel* Channel(int32_t type, const std::vector<std::pair<float, float>>& points,
                                  int32_t iterations = 16) {
  auto* c = new CAnimCurveChannel();
  c->type = type;
  c->iterations = iterations;
  std::vector<CCurvePoint*> list;
  for (auto [x, y] : points) {
    auto* p = new CCurvePoint();
    p->posx = x;
    p->value = y;
    list.push_back(p);
  }
  c->SetPoints(std::move(list));
  return c;
}

// A table curve of one linear channel through the points.
inline CAnimCurve* LinearCurve(const std::vector<std::pair<float, float>>& points) {
  CAnimCurve* curve = CAnimCurveManager::Get().CreateCurve();
  curve->SetChannels({Channel(ANIMCURVE_LINEAR, points)});
  return curve;
}

// A keyframe at key whose channel 0 holds a key of its class with the
// asset field set.
template <class Key>
void AddAssetKey(CSequenceBaseTrack* t, float key, float length, int32_t Key::*field, int32_t asset) {
  auto* k = new Key();
  k->*field = asset;
  KeyChannelMap map{{0, k}};
  t->keyframeStore->AddKeyframe(key, length, false, false, map);
}

inline void AddGraphicKey(CSequenceBaseTrack* t, float key, float length, int32_t sprite) {
  AddAssetKey(t, key, length, &CGraphicTrackKey::spriteIndex, sprite);
}

inline void AddSequenceKey(CSequenceBaseTrack* t, float key, float length, int32_t sequence) {
  AddAssetKey(t, key, length, &CSequenceTrackKey::sequence, sequence);
}

inline void AddInstanceKey(CSequenceBaseTrack* t, float key, float length, int32_t object) {
  AddAssetKey(t, key, length, &CInstanceTrackKey::objectIndex, object);
}

inline void AddAudioKey(CSequenceBaseTrack* t, float key, float length, int32_t sound) {
  AddAssetKey(t, key, length, &CAudioTrackKey::soundIndex, sound);
}

// Appends child at the end of the parent's child list.
inline void AppendChild(CSequenceBaseTrack* parent, CSequenceBaseTrack* child) {
  if (!parent->firstChild) {
    parent->PushChildFront(child);
    return;
  }
  CSequenceBaseTrack* last = parent->firstChild;
  while (last->next) last = last->next;
  last->next = child;
  child->prev = last;
  child->parent = parent;
  parent->lastChild = child;
}

// A real position child at the end of the track's children, constant at
// (x, y) over [0, length).
inline CSequenceParameterTrack* AddPositionChild(CSequenceBaseTrack* t, float length, float x, float y) {
  CSequenceParameterTrack* p = ParamTrack(TRACK_REAL, "position");
  AddReal(p, 0, length, false, {x, y});
  AppendChild(t, p);
  return p;
}

// A graphic track showing the sprite over [0, length).
inline CSequenceBaseTrack* GraphicShowing(int32_t sprite, float length) {
  CSequenceBaseTrack* g = SequenceTrack_Create(TRACK_GRAPHIC);
  AddGraphicKey(g, 0, length, sprite);
  return g;
}

// Appends the track at the end of the sequence's top list.
inline void AppendTrack(CSequence* s, CSequenceBaseTrack* t) {
  if (!s->tracks) {
    s->PushTrackFront(t);
    return;
  }
  CSequenceBaseTrack* last = s->tracks;
  while (last->next) last = last->next;
  last->next = t;
  t->prev = last;
  s->lastTrack = t;
}
