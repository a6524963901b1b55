// Path following, the part that needs only the path and the follower's own
// fields: the instance code resolves path_index, calls these, and applies the
// result to its position and motion fields.
#pragma once

#include "world/motion/path.h"

enum PathEndAction { kPathEndStop = 0, kPathEndRestart = 1, kPathEndContinue = 2, kPathEndReverse = 3 };

// An instance's path record.
struct PathFollower {
  int path_index = -1;
  float path_position = 0;
  float path_positionprevious = 0;
  float path_speed = 0;
  float path_scale = 1;
  float path_orientation = 0;
  int path_endaction = kPathEndStop;
  float origin_x = 0, origin_y = 0;  // where the path's first point is placed
};

struct PathStepResult {
  bool ended = false;  // the path ended this frame with a nonzero speed: "End Of Path"
  bool move = false;   // place the instance at (x, y)
  float x = 0, y = 0;
};

// Starts (path_index >= 0) or stops following. `path` is the path that
// pathIndex names, or null; (x, y) is the instance's position. When the
// result's move is set the instance jumps to the path's start (or end).
PathStepResult Path_StartFollowing(PathFollower& f, int pathIndex, const CPath* path, float speed,
                                   float scale, float orientation, bool relative, int endaction, float x,
                                   float y);

// One frame of following; `path` is the path that f.path_index names, or
// null. The caller hands (x, y) to the motion fields and then moves there.
PathStepResult Path_Advance(PathFollower& f, const CPath* path);
