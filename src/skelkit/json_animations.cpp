// The rig document reader: motions (animations) and their keys.
#include <algorithm>

#include "skelkit/animation.h"
#include "skelkit/json_context.h"
#include "skelkit/skin.h"

namespace skelkit {
namespace json {

namespace {

// Keys of one channel: objects with "time" (seconds, 0 when absent) in
// order; returns the list, null when the channel is absent.
json_object* Keys(json_object* channel, const char* key, const std::string& where) {
  json_object* keys = Array(channel, key, where, false);
  if (keys && Length(keys) == 0) Fail(where, Quote(key) + " has no keys");
  return keys;
}

float KeyTime(json_object* key, const std::string& where, std::vector<float>* times) {
  const float t = Number(key, "time", where, 0);
  if (t < 0) Fail(where, "\"time\" is negative");
  if (!times->empty() && t < times->back()) Fail(where, "keys are out of time order");
  times->push_back(t);
  return t;
}

std::unique_ptr<Timeline> ReadCurve(json_object* keys, TimelineKind kind, int target,
                                    const std::string& where, float* duration) {
  auto timeline = std::make_unique<CurveTimeline>(kind, target);
  for (size_t i = 0; i < Length(keys); ++i) {
    const std::string at = where + " key " + std::to_string(i);
    json_object* key = Element(keys, i, where);
    *duration = std::max(*duration, KeyTime(key, at, &timeline->times));
    timeline->held.push_back(Switch(key, "hold", at, false) ? 1 : 0);
    if (kind == TimelineKind::Color || kind == TimelineKind::DarkColor) {
      const bool alpha = kind == TimelineKind::Color;
      const Color c = ColourOf(Text(key, "value", at, true), at, alpha);
      timeline->values.insert(timeline->values.end(), {c.r, c.g, c.b});
      if (alpha) timeline->values.push_back(c.a);
    } else if (kind == TimelineKind::Rotate) {
      timeline->values.push_back(RequiredNumber(key, "value", at));
    } else {
      if (!Member(key, "value")) Fail(at, "\"value\" is missing");
      float x = 0, y = 0;
      Pair(key, "value", at, &x, &y);
      timeline->values.insert(timeline->values.end(), {x, y});
    }
  }
  return timeline;
}

void ReadBoneChannels(json_object* motion, const SkeletonData& data, const std::string& where, Animation* a,
                      float* duration) {
  json_object* list = Array(motion, "joints", where, false);
  static const std::pair<const char*, TimelineKind> kChannels[] = {{"angle", TimelineKind::Rotate},
                                                                   {"move", TimelineKind::Translate},
                                                                   {"scale", TimelineKind::Scale},
                                                                   {"shear", TimelineKind::Shear}};
  for (size_t i = 0; i < Length(list); ++i) {
    json_object* c = Element(list, i, where + " \"joints\"");
    const std::string name = Name(c, "joint", where + " joint channel " + std::to_string(i));
    const std::string at = where + " joint " + Quote(name);
    const BoneData* bone = data.FindBone(name);
    if (!bone) Fail(at, "names an unknown joint");
    for (const auto& [key, kind] : kChannels) {
      if (json_object* keys = Keys(c, key, at)) {
        a->timelines.push_back(ReadCurve(keys, kind, bone->index, at + " " + Quote(key), duration));
      }
    }
  }
}

bool AnySkinHas(const SkeletonData& data, int slot, const std::string& name) {
  for (const auto& skin : data.skins) {
    if (skin->GetAttachment(slot, name)) return true;
  }
  return false;
}

void ReadSlotChannels(json_object* motion, const SkeletonData& data, const std::string& where, Animation* a,
                      float* duration) {
  json_object* list = Array(motion, "layers", where, false);
  for (size_t i = 0; i < Length(list); ++i) {
    json_object* c = Element(list, i, where + " \"layers\"");
    const std::string name = Name(c, "layer", where + " layer channel " + std::to_string(i));
    const std::string at = where + " layer " + Quote(name);
    const SlotData* slot = data.FindSlot(name);
    if (!slot) Fail(at, "names an unknown layer");
    if (json_object* keys = Keys(c, "shows", at)) {
      auto timeline = std::make_unique<AttachmentTimeline>(slot->index);
      for (size_t k = 0; k < Length(keys); ++k) {
        const std::string kat = at + " \"shows\" key " + std::to_string(k);
        json_object* key = Element(keys, k, at);
        *duration = std::max(*duration, KeyTime(key, kat, &timeline->times));
        const std::string piece = Text(key, "name", kat, false);
        if (!piece.empty() && !AnySkinHas(data, slot->index, piece))
          Fail(kat, "names an unknown piece " + Quote(piece));
        timeline->names.push_back(piece);
      }
      a->timelines.push_back(std::move(timeline));
    }
    if (json_object* keys = Keys(c, "colour", at)) {
      a->timelines.push_back(ReadCurve(keys, TimelineKind::Color, slot->index, at + " \"colour\"", duration));
    }
    if (json_object* keys = Keys(c, "dark", at)) {
      if (!slot->hasDark) Fail(at, "keys a dark colour but the layer has none");
      a->timelines.push_back(
          ReadCurve(keys, TimelineKind::DarkColor, slot->index, at + " \"dark\"", duration));
    }
  }
}

void ReadDrawOrder(json_object* motion, const SkeletonData& data, const std::string& where, Animation* a,
                   float* duration) {
  json_object* keys = Keys(motion, "order", where);
  if (!keys) return;
  auto timeline = std::make_unique<DrawOrderTimeline>();
  for (size_t k = 0; k < Length(keys); ++k) {
    const std::string at = where + " \"order\" key " + std::to_string(k);
    json_object* key = Element(keys, k, where);
    *duration = std::max(*duration, KeyTime(key, at, &timeline->times));
    std::vector<int> order;
    if (json_object* names = Array(key, "layers", at, false)) {
      if (Length(names) != data.slots.size()) Fail(at, "\"layers\" must list every layer once");
      std::vector<bool> seen(data.slots.size(), false);
      for (size_t i = 0; i < Length(names); ++i) {
        json_object* v = json_object_array_get_idx(names, i);
        if (!v || !json_object_is_type(v, json_type_string))
          Fail(at, "\"layers\" holds a value that is not a name");
        const int slot = data.FindSlotIndex(json_object_get_string(v));
        if (slot < 0) Fail(at, "\"layers\" names an unknown layer " + Quote(json_object_get_string(v)));
        if (seen[size_t(slot)]) Fail(at, "\"layers\" must list every layer once");
        seen[size_t(slot)] = true;
        order.push_back(slot);
      }
    }
    timeline->orders.push_back(std::move(order));
  }
  a->timelines.push_back(std::move(timeline));
}

void ReadEventKeys(json_object* motion, const SkeletonData& data, const std::string& where, Animation* a,
                   float* duration) {
  json_object* keys = Keys(motion, "cues", where);
  if (!keys) return;
  auto timeline = std::make_unique<EventTimeline>();
  for (size_t k = 0; k < Length(keys); ++k) {
    const std::string at = where + " \"cues\" key " + std::to_string(k);
    json_object* key = Element(keys, k, where);
    Event event;
    event.time = KeyTime(key, at, &timeline->times);
    *duration = std::max(*duration, event.time);
    const std::string name = Name(key, "cue", at);
    event.data = data.FindEvent(name);
    if (!event.data) Fail(at, "\"cue\" names an unknown cue " + Quote(name));
    event.intValue = Whole(key, "int", at, event.data->intValue);
    event.floatValue = Number(key, "real", at, event.data->floatValue);
    event.stringValue = Text(key, "text", at, false, event.data->stringValue);
    timeline->events.push_back(std::move(event));
  }
  a->timelines.push_back(std::move(timeline));
}

}  // namespace

void ReadAnimations(json_object* root, SkeletonData* data) {
  json_object* list = Array(root, "motions", "rig", false);
  for (size_t i = 0; i < Length(list); ++i) {
    const auto [m, name, where] =
        Named(list, i, "motions", "motion", [&](auto& n) { return data->FindAnimation(n); });
    // Timelines are read into a scratch animation, then moved into one of
    // the right duration (the duration is the last key's time).
    Animation scratch(name, 0);
    float duration = 0;
    ReadBoneChannels(m, *data, where, &scratch, &duration);
    ReadSlotChannels(m, *data, where, &scratch, &duration);
    ReadDrawOrder(m, *data, where, &scratch, &duration);
    ReadEventKeys(m, *data, where, &scratch, &duration);
    auto animation = std::make_unique<Animation>(name, duration);
    animation->timelines = std::move(scratch.timelines);
    animation->Seal();
    data->animations.push_back(std::move(animation));
  }
}

}  // namespace json
}  // namespace skelkit
