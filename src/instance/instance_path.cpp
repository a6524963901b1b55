// An instance following a path: its path record handed to the path
// follower, and the follower's target handed to the motion fields.
#include <cmath>

#include "instance/instance.h"
#include "instance/path_follow.h"
#include "instance/path_table.h"

namespace {

PathFollower FollowerOf(const PathTimelineRecord& r) {
  PathFollower f;
  f.path_index = r.path_index;
  f.path_position = r.path_position;
  f.path_positionprevious = r.path_positionprevious;
  f.path_speed = r.path_speed;
  f.path_scale = r.path_scale;
  f.path_orientation = r.path_orientation;
  f.path_endaction = r.path_endaction;
  f.origin_x = r.pathXOrigin;
  f.origin_y = r.pathYOrigin;
  return f;
}

void StoreFollower(PathTimelineRecord& r, const PathFollower& f) {
  r.path_index = f.path_index;
  r.path_position = f.path_position;
  r.path_positionprevious = f.path_positionprevious;
  r.path_speed = f.path_speed;
  r.path_scale = f.path_scale;
  r.path_orientation = f.path_orientation;
  r.path_endaction = f.path_endaction;
  r.pathXOrigin = f.origin_x;
  r.pathYOrigin = f.origin_y;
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
