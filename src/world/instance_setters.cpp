// Setters of instance fields and the updates that depend on them: the
// bounding box and collision-tree refresh, the motion components, the plain
// draw bit, and the path and timeline record.
#include <cmath>

#include "core/errors/debug_counters.h"
#include "world/collision/bbox.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/sequence_link.h"

namespace {

// NaN differs from everything, itself included.
bool Differs(float a, float b) {
  return !(a == b);
}

}  // namespace

void CInstance::MarkBoundsDirty() {
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  QueueCollisionUpdate();
}

void CInstance::ComputeBoundingBox(bool force) {
  ProfilerScope section(6, 2);  // the profiler's "Compute_BoundingBox"
  Collision_ComputeInstanceBox(this, force);
}

void CInstance::SetPosition(float newX, float newY) {
  if (GetSkeletonInstance() == nullptr && !Differs(newX, x) && !Differs(newY, y)) return;
  instanceFlags |= INSTANCE_BBOX_DIRTY;
  x = newX;
  y = newY;
  QueueCollisionUpdate();
}

void CInstance::UpdateTransformFlag() {
  bool plain = image_xscale == 1.0f && image_yscale == 1.0f && image_angle == 0.0f &&
               image_blend == 0xFFFFFF && image_alpha == 1.0f;
  SetFlag(INSTANCE_PLAIN_DRAW, plain);
}

void CInstance::SetImageAngle(float a) {
  if (!Differs(a, image_angle)) return;
  image_angle = a;
  UpdateTransformFlag();
  MarkBoundsDirty();
}

void CInstance::SetImageXScale(float s) {
  if (!Differs(s, image_xscale)) return;
  image_xscale = s;
  UpdateTransformFlag();
  MarkBoundsDirty();
}

void CInstance::SetImageYScale(float s) {
  if (!Differs(s, image_yscale)) return;
  image_yscale = s;
  UpdateTransformFlag();
  MarkBoundsDirty();
}

// A frame index past the new sprite's frames restarts the animation (and the
// sprite's own sequence at its first frame key).
void CInstance::SetSpriteIndex(int32_t i) {
  if (i == sprite_index) return;
  DeleteSkeletons();
  lastFrameCount = -1.0f;
  sprite_index = i;
  SpriteInfo info;
  int32_t frames = 0;
  bool exists = Sprite_GetInfo(i, &info);
  if (exists) {
    frames = info.frameCount;
    GetSkeletonInstance();
  }
  if (static_cast<int64_t>(std::trunc(image_index)) >= frames) {
    // The first key of the sprite's own frame sequence, when it has one.
    float key = 0, length = 0;
    auto keyframe = Sequence_Link().spriteFrameKeyframe;
    if (exists && keyframe && keyframe(i, 0, &key, &length) > 0) seqHeadPosition = key;
    image_index = 0;
  }
  MarkBoundsDirty();
}

void CInstance::SetMaskIndex(int32_t i) {
  if (i == mask_index) return;
  MarkBoundsDirty();
  mask_index = i;
}

namespace {

// A coupled value within 0.0001 of an integer becomes that integer.
float Snap(float v) {
  float n = std::nearbyint(v);
  return std::fabs(v - n) < 0.0001f ? n : v;
}

float DegreesToRadians(float d) {
  return d * 3.1415927f / 180.0f;
}

}  // namespace

// The polar form (direction, speed) and the Cartesian form (hspeed, vspeed)
// of the velocity are kept in step; y grows downward, so a direction of 90
// points up and gives a negative vspeed.
void CInstance::ComputeHVSpeed() {
  float r = DegreesToRadians(direction);
  hspeed = Snap(std::cos(r) * speed);
  vspeed = Snap(std::sin(r) * -speed);
  MarkBoundsDirty();
}

void CInstance::ComputeDirectionSpeed() {
  if (hspeed == 0) {
    direction = vspeed > 0 ? 270.0f : (vspeed < 0 ? 90.0f : 0.0f);
  } else {
    float a = std::atan2(vspeed, hspeed) * 180.0f / 3.1415927f;
    direction = std::fmod(Snap(a <= 0 ? -a : 360.0f - a), 360.0f);
  }
  speed = Snap(std::sqrt(hspeed * hspeed + vspeed * vspeed));
  MarkBoundsDirty();
}

void CInstance::SetDirection(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0) r += 360.0f;
  direction = r;
  ComputeHVSpeed();
}

void CInstance::SetSpeed(float s) {
  if (!Differs(s, speed)) return;
  speed = s;
  ComputeHVSpeed();
}

void CInstance::SetHSpeed(float h) {
  if (!Differs(h, hspeed)) return;
  hspeed = h;
  ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float v) {
  if (!Differs(v, vspeed)) return;
  vspeed = v;
  ComputeDirectionSpeed();
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
  if (static_cast<uint32_t>(index) < 12) alarm[index] = value;
}

int32_t CInstance::GetAlarm(int32_t index) const {
  return static_cast<uint32_t>(index) < 12 ? alarm[index] : -1;
}

PathTimelineRecord* CInstance::PathTimeline() {
  if (!pathTimeline) pathTimeline = new PathTimelineRecord();
  return pathTimeline;
}

void CInstance::SetPathIndex(int32_t v) {
  PathTimeline()->path_index = v;
}
void CInstance::SetPathEndAction(int32_t v) {
  PathTimeline()->path_endaction = v;
}
void CInstance::SetPathSpeed(float v) {
  PathTimeline()->path_speed = v;
}
void CInstance::SetPathScale(float v) {
  PathTimeline()->path_scale = v;
}
void CInstance::SetPathOrientation(float v) {
  PathTimeline()->path_orientation = v;
}
void CInstance::SetPathXOrigin(float v) {
  PathTimeline()->pathXOrigin = v;
}
void CInstance::SetPathYOrigin(float v) {
  PathTimeline()->pathYOrigin = v;
}
void CInstance::SetPathPosition(float p) {
  PathTimeline()->path_position = std::fmin(std::fmax(p, 0.0f), 1.0f);
}
void CInstance::SetPathPositionPrevious(float p) {
  PathTimeline()->path_positionprevious = std::fmin(std::fmax(p, 0.0f), 1.0f);
}
void CInstance::SetTimelineIndex(int32_t v) {
  PathTimeline()->timeline_index = v;
}
void CInstance::SetTimelinePosition(float v) {
  PathTimeline()->timeline_position = v;
}
void CInstance::SetTimelinePrevPosition(float v) {
  PathTimeline()->timelinePrevious = v;
}
void CInstance::SetTimelineSpeed(float v) {
  PathTimeline()->timeline_speed = v;
}
