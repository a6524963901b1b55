#include "world/motion/path_follow.h"

#include <algorithm>
#include <cmath>

namespace {

struct Turn {
  float c, s;
};

Turn TurnOf(float degrees) {
  const float r = degrees * 3.1415927f / 180;
  return {std::cos(r), std::sin(r)};
}

// Where the path puts a point at fraction t, relative to its start, turned and
// scaled as the follower is.
void Displacement(const CPath& path, float t, const Turn& turn, float scale, float* outx, float* outy) {
  const float dx = path.GetX(t) - path.GetX(0);
  const float dy = path.GetY(t) - path.GetY(0);
  *outx = scale * (turn.c * dx + turn.s * dy);
  *outy = scale * (turn.c * dy - turn.s * dx);
}

// Decides what happens at an end of the path; the overshoot is lost to the
// clamp, so a new lap starts exactly at an end point.
void ApplyEndAction(PathFollower& f, const CPath& path, const Turn& turn) {
  float& p = f.path_position;
  const bool atEnd = p == 1 && f.path_speed > 0;
  const bool atStart = p == 0 && f.path_speed < 0;
  switch (f.path_endaction) {
    case kPathEndStop:
      if (atEnd || atStart) f.path_index = -1;
      return;
    case kPathEndRestart:
      if (atEnd) p -= 1;
      if (atStart) p += 1;
      return;
    case kPathEndContinue: {
      if (!atEnd && !atStart) return;
      float dx, dy;
      Displacement(path, 1, turn, f.path_scale, &dx, &dy);
      const float sign = atEnd ? 1.0f : -1.0f;
      f.origin_x += sign * dx;
      f.origin_y += sign * dy;
      p += atEnd ? -1 : 1;
      return;
    }
    case kPathEndReverse:
      if (atEnd) {
        f.path_speed = -std::fabs(f.path_speed);
        p = 2 - p;
      } else if (atStart) {
        f.path_speed = std::fabs(f.path_speed);
        p = -p;
      }
      return;
    default:
      p = 1;
      f.path_index = -1;
      return;
  }
}

}  // namespace

PathStepResult Path_StartFollowing(PathFollower& f, int pathIndex, const CPath* path, float speed,
                                   float scale, float orientation, bool relative, int endaction, float x,
                                   float y) {
  PathStepResult out;
  f.path_index = pathIndex;
  if (pathIndex < 0) return out;
  if (path == nullptr || !(path->GetLength() > 0)) {
    f.path_index = -1;
    return out;
  }
  f.path_speed = speed;
  f.path_position = speed >= 0 ? 0.0f : 1.0f;
  f.path_positionprevious = f.path_position;
  f.path_scale = scale;
  if (scale < 0) {
    f.path_index = -1;
    return out;
  }
  f.path_orientation = orientation;
  f.path_endaction = endaction;
  if (relative) {
    f.origin_x = x;
    f.origin_y = y;
    return out;
  }
  out.move = true;
  out.x = path->GetX(f.path_speed < 0 ? 1.0f : 0.0f);
  out.y = path->GetY(f.path_speed < 0 ? 1.0f : 0.0f);
  f.origin_x = path->GetX(0);
  f.origin_y = path->GetY(0);
  return out;
}

// A path_scale of 0 shrinks the path to its origin: the follower stays put
// there instead of dividing by zero.
PathStepResult Path_Advance(PathFollower& f, const CPath* path) {
  PathStepResult out;
  if (f.path_index < 0 || path == nullptr || !(path->GetLength() > 0)) return out;
  const Turn turn = TurnOf(f.path_orientation);
  if (f.path_scale != 0) {
    const float ps = path->GetSpeed(f.path_position);
    const float p = f.path_position + f.path_speed * (ps / (f.path_scale * 100)) / path->GetLength();
    if (!std::isnan(p)) f.path_position = std::clamp(p, 0.0f, 1.0f);
    if (!(f.path_position > 0 && f.path_position < 1)) {
      out.ended = f.path_speed != 0;
      ApplyEndAction(f, *path, turn);
    }
  }
  float dx, dy;
  Displacement(*path, f.path_position, turn, f.path_scale, &dx, &dy);
  out.move = true;
  out.x = f.origin_x + dx;
  out.y = f.origin_y + dy;
  return out;
}
