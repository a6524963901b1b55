// An instance following a path: its path record handed to the path
// follower, and the follower's target handed to the motion fields.
#include <cmath>

#include "world/instance.h"
#include "world/motion/path_follow.h"
#include "world/motion/path_table.h"

namespace {

// The record and the follower hold the same values under their own names;
// the pairs are listed once and serve both directions. R and F may be const
// on the side that is only read.
template <typename R, typename F, typename Op>
void EachPathField(R& r, F& f, Op op) {
  op(r.path_index, f.path_index);
  op(r.path_position, f.path_position);
  op(r.path_positionprevious, f.path_positionprevious);
  op(r.path_speed, f.path_speed);
  op(r.path_scale, f.path_scale);
  op(r.path_orientation, f.path_orientation);
  op(r.path_endaction, f.path_endaction);
  op(r.pathXOrigin, f.origin_x);
  op(r.pathYOrigin, f.origin_y);
}

PathFollower FollowerOf(const PathTimelineRecord& r) {
  PathFollower f;
  EachPathField(r, f, [](const auto& from, auto& to) { to = from; });
  return f;
}

void StoreFollower(PathTimelineRecord& r, const PathFollower& f) {
  EachPathField(r, f, [](auto& to, const auto& from) { to = from; });
}

}  // namespace

void CInstance::StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                          int32_t endaction) {
  PathTimelineRecord* r = PathTimeline();
  PathFollower f = FollowerOf(*r);
  PathStepResult step =
      Path_StartFollowing(f, path, Path_Get(path), pathSpeed, scale, orientation, relative, endaction, x, y);
  StoreFollower(*r, f);
  if (step.move) SetPosition(step.x, step.y);
}

// The follower's step becomes the velocity for a moment, so the direction
// shows the heading of the step, and then speed returns to 0 while the
// instance is placed on the path directly.
bool CInstance::AdvancePath() {
  if (!pathTimeline) return false;
  const CPath* path = Path_Get(pathTimeline->path_index);
  if (!path || !(path->GetLength() > 0)) return false;
  PathFollower f = FollowerOf(*pathTimeline);
  PathStepResult step = Path_Advance(f, path);
  StoreFollower(*pathTimeline, f);
  if (!step.move) return step.ended;
  if (hspeed != step.x - x) SetHSpeed(step.x - x);
  if (vspeed != step.y - y) SetVSpeed(step.y - y);
  if (speed != 0) SetSpeed(0);
  SetPosition(step.x, step.y);
  return step.ended;
}
