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
float WrapAngle(float d) { return d - 360.0f * std::floor((d + 180.0f) / 360.0f); }

float Mix(float from, float to, float alpha) { return alpha >= 1 ? to : from + (to - from) * alpha; }
float MixAngle(float from, float to, float alpha) {
  return alpha >= 1 ? to : from + WrapAngle(to - from) * alpha;
}

int WidthOf(TimelineKind kind) {
  switch (kind) {
    case TimelineKind::Rotate: return 1;
    case TimelineKind::DarkColor: return 3;
    case TimelineKind::Color: return 4;
    default: return 2;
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
    case TimelineKind::Rotate: bone.rotation = MixAngle(bone.rotation, to[0], alpha); break;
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
    default: break;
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

void CurveTimeline::Evaluate(float time, float* out) const {
  const size_t n = times.size();
  if (n == 0) return;
  const size_t i = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  const size_t w = size_t(width);
  if (i == 0 || i == n || held[i - 1] || times[i] <= times[i - 1]) {
    const size_t k = i == 0 ? 0 : i - 1;
    std::copy_n(values.begin() + std::ptrdiff_t(k * w), w, out);
    return;
  }
  const float f = (time - times[i - 1]) / (times[i] - times[i - 1]);
  const float* a = &values[(i - 1) * w];
  const float* b = &values[i * w];
  for (size_t k = 0; k < w; ++k) out[k] = a[k] + (b[k] - a[k]) * f;
}

void CurveTimeline::Apply(Skeleton& skeleton, float time, float alpha) const {
  float v[4];
  Evaluate(time, v);
  if (kind != TimelineKind::Color && kind != TimelineKind::DarkColor) {
    const BoneData& setup = *skeleton.bones[size_t(target)].data;
    switch (kind) {
      case TimelineKind::Rotate: v[0] += setup.rotation; break;
      case TimelineKind::Translate: v[0] += setup.x, v[1] += setup.y; break;
      case TimelineKind::Scale: v[0] *= setup.scaleX, v[1] *= setup.scaleY; break;
      default: v[0] += setup.shearX, v[1] += setup.shearY; break;
    }
  }
  MixInto(skeleton, kind, target, v, alpha);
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
    const Pose::BoneValues b = base ? base->bones[t]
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
  for (const auto& timeline : timelines) timeline->Apply(skeleton, time, alpha);
}

const Timeline* Animation::FindTimeline(TimelineKind kind) const {
  for (const auto& timeline : timelines) {
    if (timeline->kind == kind) return timeline.get();
  }
  return nullptr;
}

bool Animation::Keys(uint32_t id) const { return std::binary_search(properties_.begin(), properties_.end(), id); }

void Animation::Seal() {
  properties_.clear();
  for (const auto& timeline : timelines) {
    if (timeline->kind != TimelineKind::Event) properties_.push_back(timeline->PropertyId());
  }
  std::sort(properties_.begin(), properties_.end());
  properties_.erase(std::unique(properties_.begin(), properties_.end()), properties_.end());
}

}  // namespace skelkit
