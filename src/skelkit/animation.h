#pragma once
// Animations: keyed timelines over bones and slots, the draw order and user
// events. Keys are linear to the next key unless held (stepped); before the
// first key the first key's value holds, after the last the last's.
//
// Bone keys are relative to the setup pose: angle, move and shear keys are
// added to the setup values, scale keys multiply them. Slot colours, dark
// colours, attachments and draw orders are keyed as they are.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skelkit/data.h"

namespace skelkit {

class Skeleton;
struct Pose;

struct Event {
  const EventData* data = nullptr;
  float time = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

enum class TimelineKind { Rotate, Translate, Scale, Shear, Attachment, Color, DarkColor, DrawOrder, Event };

class Timeline {
 public:
  Timeline(TimelineKind kind, int target) : kind(kind), target(target) {}
  virtual ~Timeline() = default;

  // What the timeline keys, the same for every timeline of one property.
  uint32_t PropertyId() const { return uint32_t(kind) << 24 | uint32_t(target + 1); }
  // Moves the property towards its keyed value at `time`: all the way for
  // alpha 1, part of the way for less (discrete values switch at one half).
  virtual void Apply(Skeleton& skeleton, float time, float alpha) const = 0;
  // Moves the property towards the base pose (the setup pose when null).
  virtual void ApplyBase(Skeleton& skeleton, const Pose* base, float alpha) const = 0;

  const TimelineKind kind;
  const int target;          // bone or slot index, -1 for the draw order and events
  std::vector<float> times;  // one per key, not decreasing
};

// Numeric keys: `width` values per key.
class CurveTimeline final : public Timeline {
 public:
  CurveTimeline(TimelineKind kind, int target);
  void Apply(Skeleton& skeleton, float time, float alpha) const override;
  void ApplyBase(Skeleton& skeleton, const Pose* base, float alpha) const override;
  // The keyed values at `time` into out[0 .. width).
  void Evaluate(float time, float* out) const;

  const int width;
  std::vector<float> values;
  std::vector<uint8_t> held;  // per key: hold the value until the next key
};

class AttachmentTimeline final : public Timeline {
 public:
  explicit AttachmentTimeline(int slot) : Timeline(TimelineKind::Attachment, slot) {}
  void Apply(Skeleton& skeleton, float time, float alpha) const override;
  void ApplyBase(Skeleton& skeleton, const Pose* base, float alpha) const override;
  std::vector<std::string> names;  // per key, empty for none
};

class DrawOrderTimeline final : public Timeline {
 public:
  DrawOrderTimeline() : Timeline(TimelineKind::DrawOrder, -1) {}
  void Apply(Skeleton& skeleton, float time, float alpha) const override;
  void ApplyBase(Skeleton& skeleton, const Pose* base, float alpha) const override;
  // Per key: slot indexes in draw order, empty for the setup order.
  std::vector<std::vector<int>> orders;
};

class EventTimeline final : public Timeline {
 public:
  EventTimeline() : Timeline(TimelineKind::Event, -1) {}
  void Apply(Skeleton&, float, float) const override {}
  void ApplyBase(Skeleton&, const Pose*, float) const override {}
  // Appends the events with lo < time <= hi.
  void Collect(float lo, float hi, std::vector<const Event*>* out) const;
  std::vector<Event> events;  // parallel to times
};

class Animation {
 public:
  Animation(std::string name, float duration) : name(std::move(name)), duration(duration) {}

  // Applies every timeline but the events at `time` (seconds).
  void Apply(Skeleton& skeleton, float time, float alpha) const;
  // The first timeline of a kind, or null.
  const Timeline* FindTimeline(TimelineKind kind) const;
  // FindTimeline of the events, kept from Seal while no timeline was added.
  const EventTimeline* Events() const;
  // Whether some timeline keys this property (sorted ids, see Seal).
  bool Keys(uint32_t propertyId) const;
  // Records the keyed properties; call once the timelines are in.
  void Seal();

  const std::string name;
  const float duration;
  std::vector<std::unique_ptr<Timeline>> timelines;

 private:
  std::vector<uint32_t> properties_;
  const EventTimeline* events_ = nullptr;
  // Per timeline in order: a numeric one's keys in keys_ (times, then
  // values) and held_, any other kind called through `other`.
  struct Packed {
    const Timeline* other;
    TimelineKind kind;
    int target, width;
    uint32_t at, count, heldAt;
  };
  std::vector<Packed> packed_;
  std::vector<float> keys_;
  std::vector<uint8_t> held_;
  size_t sealedCount_ = size_t(-1);
};

}  // namespace skelkit
