// The linear and potential planners: step an instance toward a goal (the
// _step builtins) or simulate the whole walk into a path and put the instance
// back (the _path builtins). Everything they need of the instance goes
// through MotionPlanBody, so the instance code supplies its setters and its
// place test.
#pragma once

#include "world/motion/path.h"

class MotionPlanBody {
 public:
  virtual ~MotionPlanBody() = default;
  virtual float X() const = 0;
  virtual float Y() const = 0;
  virtual float Direction() const = 0;
  virtual void SetPosition(float x, float y) = 0;
  virtual void SetDirection(float degrees) = 0;
  // The obstacle test at a point, with the planner's target and checkall.
  virtual bool IsFree(float x, float y) = 0;
};

// Direction in degrees from one point to another (0 = +x, 90 = up the screen).
float MP_PointDirection(float x1, float y1, float x2, float y2);

// True when the goal was (or was already) within one step, whether or not
// that last move was free.
bool MP_LinearStep(MotionPlanBody& body, float xgoal, float ygoal, float step);
bool MP_LinearPath(MotionPlanBody& body, CPath& path, float xgoal, float ygoal, float step);

struct MPPotentialSettings {
  float maxrot = 30;   // most the direction may turn in one step, degrees
  float rotstep = 10;  // spacing of the directions tried, degrees
  float ahead = 3;     // look-ahead in steps
  bool onspot = true;  // turn on the spot when every direction is blocked
};
// Each number is stored as at least 1.
void MP_PotentialSettings(float maxrot, float rotstep, float ahead, bool onspot);
const MPPotentialSettings& MP_GetPotentialSettings();

bool MP_PotentialTryDirection(MotionPlanBody& body, float angle, float step);
bool MP_PotentialStep(MotionPlanBody& body, float xgoal, float ygoal, float step);
bool MP_PotentialPath(MotionPlanBody& body, CPath& path, float xgoal, float ygoal, float step, float factor);
