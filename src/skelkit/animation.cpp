// Timelines and animations.
#include "skelkit/animation.h"

#include <algorithm>
#include <cmath>

#include "skelkit/pose.h"
#include "skelkit/skeleton.h"

namespace skelkit {

namespace {

// The key in force at `time`: the last key at or before it, the first key
// before the first.
size_t KeyAt(const std::vector<float>& times, float time) {
  const size_t i = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  return i == 0 ? 0 : i - 1;
}

// An angle difference into [-180, 180), so rotations mix the shorter way.
float WrapAngle(float d) {
  return d - 360.0f * std::floor((d + 180.0f) / 360.0f);
}

float Mix(float from, float to, float alpha) {
  return alpha >= 1 ? to : from + (to - from) * alpha;
}
float MixAngle(float from, float to, float alpha) {
  return alpha >= 1 ? to : from + WrapAngle(to - from) * alpha;
}

int WidthOf(TimelineKind kind) {
  switch (kind) {
    case TimelineKind::Rotate:
      return 1;
    case TimelineKind::DarkColor:
      return 3;
    case TimelineKind::Color:
      return 4;
    default:
      return 2;
  }
}

void MixColor(Color* c, const float* to, int n, float alpha) {
  c->r = Mix(c->r, to[0], alpha);
  c->g = Mix(c->g, to[1], alpha);
  c->b = Mix(c->b, to[2], alpha);
  if (n > 3) c->a = Mix(c->a, to[3], alpha);
}

// Moves a bone or slot value towards `to` (the full set of the kind's
// values, already absolute).
void MixInto(Skeleton& skeleton, TimelineKind kind, int target, const float* to, float alpha) {
  if (kind == TimelineKind::Color || kind == TimelineKind::DarkColor) {
    Slot& slot = skeleton.slots[size_t(target)];
    MixColor(kind == TimelineKind::Color ? &slot.color : &slot.dark, to, WidthOf(kind), alpha);
    return;
  }
  Bone& bone = skeleton.bones[size_t(target)];
  switch (kind) {
    case TimelineKind::Rotate:
      bone.rotation = MixAngle(bone.rotation, to[0], alpha);
      break;
    case TimelineKind::Translate:
      bone.x = Mix(bone.x, to[0], alpha);
      bone.y = Mix(bone.y, to[1], alpha);
      break;
    case TimelineKind::Scale:
      bone.scaleX = Mix(bone.scaleX, to[0], alpha);
      bone.scaleY = Mix(bone.scaleY, to[1], alpha);
      break;
    case TimelineKind::Shear:
      bone.shearX = Mix(bone.shearX, to[0], alpha);
      bone.shearY = Mix(bone.shearY, to[1], alpha);
      break;
    default:
      break;
  }
}

}  // namespace

void Pose::Capture(const Skeleton& s) {
  bones.resize(s.bones.size());
  for (size_t i = 0; i < s.bones.size(); ++i) {
    const Bone& b = s.bones[i];
    bones[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY};
  }
  colors.resize(s.slots.size());
  darks.resize(s.slots.size());
  attachments.resize(s.slots.size());
  for (size_t i = 0; i < s.slots.size(); ++i) {
    colors[i] = s.slots[i].color;
    darks[i] = s.slots[i].dark;
    attachments[i] = s.slots[i].attachment;
  }
  drawOrder = s.drawOrder;
}

CurveTimeline::CurveTimeline(TimelineKind kind, int target) : Timeline(kind, target), width(WidthOf(kind)) {}

namespace {

// One timeline's keys as plain arrays: the timeline's own vectors, or an
// animation's packed copy.
struct KeyView {
  const float* times;
  size_t n;
  const float* values;  // width per key
  const uint8_t* held;
};

// Inlined into the apply, which runs for every keyed bone of every skeleton
// each frame; the width is a constant there, so the lerp is a few products.
template <size_t W>
inline void EvaluateKeys(const KeyView& k, float time, float* out) {
  const size_t n = k.n;
  if (n == 0) return;
  const float* times = k.times;
  // The first key after `time`; a short list is walked (most channels have
  // a handful of keys), a long one searched.
  size_t i = 0;
  if (n <= 8) {
    while (i < n && times[i] <= time) ++i;
  } else {
    i = size_t(std::upper_bound(times, times + n, time) - times);
  }
  if (i == 0 || i == n || k.held[i - 1] || times[i] <= times[i - 1]) {
    const size_t at = i == 0 ? 0 : i - 1;
    std::copy_n(k.values + at * W, W, out);
    return;
  }
  const float f = (time - times[i - 1]) / (times[i] - times[i - 1]);
  const float* a = k.values + (i - 1) * W;
  const float* b = k.values + i * W;
  for (size_t j = 0; j < W; ++j) out[j] = a[j] + (b[j] - a[j]) * f;
}

inline void EvaluateKeys(const KeyView& k, int width, float time, float* out) {
  switch (width) {
    case 1:
      return EvaluateKeys<1>(k, time, out);
    case 2:
      return EvaluateKeys<2>(k, time, out);
    case 3:
      return EvaluateKeys<3>(k, time, out);
    default:
      return EvaluateKeys<4>(k, time, out);
  }
}

KeyView ViewOf(const CurveTimeline& t) {
  return {t.times.data(), t.times.size(), t.values.data(), t.held.data()};
}

// Moves the target towards the keyed values `v`; bone keys are relative to
// the setup pose. Written out per kind, not through MixInto: this runs for
// every keyed bone of every skeleton each frame.
inline void ApplyKeyed(Skeleton& skeleton, TimelineKind kind, int target, float* v, float alpha) {
  if (kind == TimelineKind::Color || kind == TimelineKind::DarkColor) {
    MixInto(skeleton, kind, target, v, alpha);
    return;
  }
  Bone& bone = skeleton.bones[size_t(target)];
  const BoneData& setup = *bone.data;
  switch (kind) {
    case TimelineKind::Rotate:
      bone.rotation = MixAngle(bone.rotation, v[0] + setup.rotation, alpha);
      break;
    case TimelineKind::Translate:
      bone.x = Mix(bone.x, v[0] + setup.x, alpha);
      bone.y = Mix(bone.y, v[1] + setup.y, alpha);
      break;
    case TimelineKind::Scale:
      bone.scaleX = Mix(bone.scaleX, v[0] * setup.scaleX, alpha);
      bone.scaleY = Mix(bone.scaleY, v[1] * setup.scaleY, alpha);
      break;
    case TimelineKind::Shear:
      bone.shearX = Mix(bone.shearX, v[0] + setup.shearX, alpha);
      bone.shearY = Mix(bone.shearY, v[1] + setup.shearY, alpha);
      break;
    default:
      break;
  }
}

}  // namespace

void CurveTimeline::Evaluate(float time, float* out) const {
  EvaluateKeys(ViewOf(*this), width, time, out);
}

void CurveTimeline::Apply(Skeleton& skeleton, float time, float alpha) const {
  if (times.empty()) return;  // no keys: nothing to move towards
  float v[4];
  EvaluateKeys(ViewOf(*this), width, time, v);
  ApplyKeyed(skeleton, kind, target, v, alpha);
}

void CurveTimeline::ApplyBase(Skeleton& skeleton, const Pose* base, float alpha) const {
  float v[4];
  const size_t t = size_t(target);
  if (kind == TimelineKind::Color || kind == TimelineKind::DarkColor) {
    const bool dark = kind == TimelineKind::DarkColor;
    const SlotData& setup = *skeleton.slots[t].data;
    const Color c = base ? (dark ? base->darks[t] : base->colors[t]) : (dark ? setup.dark : setup.color);
    v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
  } else {
    // Rotation, x, y, scale x, scale y, shear x, shear y of the base.
    const BoneData& d = *skeleton.bones[t].data;
    const Pose::BoneValues b =
        base ? base->bones[t]
             : Pose::BoneValues{d.x, d.y, d.rotation, d.scaleX, d.scaleY, d.shearX, d.shearY};
    const float all[7] = {b.rotation, b.x, b.y, b.scaleX, b.scaleY, b.shearX, b.shearY};
    const int at = kind == TimelineKind::Rotate      ? 0
                   : kind == TimelineKind::Translate ? 1
                   : kind == TimelineKind::Scale     ? 3
                                                     : 5;
    std::copy_n(all + at, 2, v);
  }
  MixInto(skeleton, kind, target, v, alpha);
}

void AttachmentTimeline::Apply(Skeleton& skeleton, float time, float alpha) const {
  if (alpha < 0.5f || times.empty()) return;
  skeleton.slots[size_t(target)].attachment = skeleton.GetAttachment(target, names[KeyAt(times, time)]);
}

void AttachmentTimeline::ApplyBase(Skeleton& skeleton, const Pose* base, float alpha) const {
  if (alpha < 0.5f) return;
  Slot& slot = skeleton.slots[size_t(target)];
  slot.attachment =
      base ? base->attachments[size_t(target)] : skeleton.GetAttachment(target, slot.data->attachmentName);
}

namespace {
void SetupOrder(Skeleton& skeleton) {
  skeleton.drawOrder.clear();
  for (Slot& slot : skeleton.slots) skeleton.drawOrder.push_back(&slot);
}
}  // namespace

void DrawOrderTimeline::Apply(Skeleton& skeleton, float time, float alpha) const {
  if (alpha < 0.5f || times.empty()) return;
  const std::vector<int>& order = orders[KeyAt(times, time)];
  if (order.empty()) return SetupOrder(skeleton);
  skeleton.drawOrder.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) skeleton.drawOrder[i] = &skeleton.slots[size_t(order[i])];
}

void DrawOrderTimeline::ApplyBase(Skeleton& skeleton, const Pose* base, float alpha) const {
  if (alpha < 0.5f) return;
  if (base) {
    skeleton.drawOrder = base->drawOrder;
  } else {
    SetupOrder(skeleton);
  }
}

void EventTimeline::Collect(float lo, float hi, std::vector<const Event*>* out) const {
  for (size_t i = 0; i < times.size(); ++i) {
    if (times[i] > lo && times[i] <= hi) out->push_back(&events[i]);
  }
}

void Animation::Apply(Skeleton& skeleton, float time, float alpha) const {
  if (sealedCount_ != timelines.size()) {
    for (const auto& timeline : timelines) timeline->Apply(skeleton, time, alpha);
    return;
  }
  // Numeric keys from the packed copy, inlined; the rest through the table.
  for (const Packed& p : packed_) {
    if (p.other) {
      p.other->Apply(skeleton, time, alpha);
      continue;
    }
    if (p.count == 0) continue;
    float v[4];
    EvaluateKeys({&keys_[p.at], p.count, &keys_[p.at + p.count], &held_[p.heldAt]}, p.width, time, v);
    ApplyKeyed(skeleton, p.kind, p.target, v, alpha);
  }
}

const EventTimeline* Animation::Events() const {
  if (sealedCount_ == timelines.size()) return events_;
  return static_cast<const EventTimeline*>(FindTimeline(TimelineKind::Event));
}

const Timeline* Animation::FindTimeline(TimelineKind kind) const {
  for (const auto& timeline : timelines) {
    if (timeline->kind == kind) return timeline.get();
  }
  return nullptr;
}

bool Animation::Keys(uint32_t id) const {
  return std::binary_search(properties_.begin(), properties_.end(), id);
}

void Animation::Seal() {
  events_ = static_cast<const EventTimeline*>(FindTimeline(TimelineKind::Event));
  // Every skeleton posed from the rig reads these keys each frame: packed
  // into two blocks they stay in the cache between skeletons.
  packed_.clear(), keys_.clear(), held_.clear();
  for (const auto& timeline : timelines) {
    const auto* curve = dynamic_cast<const CurveTimeline*>(timeline.get());
    const size_t n = curve ? curve->times.size() : 0;
    if (!curve || curve->width < 1 || curve->width > 4 || curve->values.size() != n * size_t(curve->width) ||
        curve->held.size() != n) {
      packed_.push_back({timeline.get(), timeline->kind, timeline->target, 0, 0, 0, 0});
      continue;
    }
    packed_.push_back({nullptr, curve->kind, curve->target, curve->width, uint32_t(keys_.size()), uint32_t(n),
                       uint32_t(held_.size())});
    keys_.insert(keys_.end(), curve->times.begin(), curve->times.end());
    keys_.insert(keys_.end(), curve->values.begin(), curve->values.end());
    held_.insert(held_.end(), curve->held.begin(), curve->held.end());
  }
  // A keyless curve still needs valid pointers into the blocks.
  keys_.push_back(0), held_.push_back(0);
  sealedCount_ = timelines.size();
  properties_.clear();
  for (const auto& timeline : timelines) {
    if (timeline->kind != TimelineKind::Event) properties_.push_back(timeline->PropertyId());
  }
  std::sort(properties_.begin(), properties_.end());
  properties_.erase(std::unique(properties_.begin(), properties_.end()), properties_.end());
}

}  // namespace skelkit
