#include "world/motion/motion_planner.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

MPPotentialSettings g_Potential;

constexpr float kPi = 3.1415927f;

float Radians(float degrees) {
  return degrees * kPi / 180;
}

float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360 : a;
}

bool AtGoal(const MotionPlanBody& b, float xgoal, float ygoal) {
  return b.X() == xgoal && b.Y() == ygoal;
}

float DistanceTo(const MotionPlanBody& b, float xgoal, float ygoal) {
  const float dx = xgoal - b.X(), dy = ygoal - b.Y();
  return std::sqrt(dx * dx + dy * dy);
}

void MoveFacing(MotionPlanBody& b, float x, float y) {
  b.SetDirection(MP_PointDirection(b.X(), b.Y(), x, y));
  b.SetPosition(x, y);
}

// A simulated walk: the route so far with its length summed exactly as the
// path will sum it, and the body's state to put back at the end.
class Walk {
 public:
  explicit Walk(MotionPlanBody& b) : body_(b), x0_(b.X()), y0_(b.Y()), dir0_(b.Direction()) {
    points_.push_back({x0_, y0_, 100});
  }
  void Add(float x, float y) {
    const CPathPoint& last = points_.back();
    const float dx = x - last.x, dy = y - last.y;
    length_ += std::sqrt(dx * dx + dy * dy);
    points_.push_back({x, y, 100});
  }
  void AddCurrent() { Add(body_.X(), body_.Y()); }
  float Length() const { return length_; }
  bool Moved() const { return body_.X() != points_.back().x || body_.Y() != points_.back().y; }
  // Writes the route as a straight open path and puts the body back.
  bool Finish(CPath& path, bool result) {
    path.Clear();
    path.SetKind(CPath::kStraight);
    path.SetClosed(false);
    path.SetPoints(std::move(points_));
    body_.SetPosition(x0_, y0_);
    body_.SetDirection(dir0_);
    return result;
  }

 private:
  MotionPlanBody& body_;
  float x0_, y0_, dir0_;
  std::vector<CPathPoint> points_;
  float length_ = 0;
};

// The turning part of a potential step: directions near the goal direction,
// closest first, else a turn on the spot.
void PotentialTurnAndStep(MotionPlanBody& b, float xgoal, float ygoal, float step) {
  const float g = MP_PointDirection(b.X(), b.Y(), xgoal, ygoal);
  for (int i = 0;; ++i) {
    const float k = static_cast<float>(i) * g_Potential.rotstep;
    if (!(k < 180)) break;
    if (MP_PotentialTryDirection(b, g - k, step) || MP_PotentialTryDirection(b, g + k, step)) return;
  }
  if (g_Potential.onspot) b.SetDirection(b.Direction() + g_Potential.maxrot);
}

}  // namespace

float MP_PointDirection(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  if (dx == 0) {
    if (dy > 0) return 270;
    if (dy < 0) return 90;
    return 0;
  }
  const float a = std::atan2(dy, dx) * 180 / kPi;
  return a <= 0 ? -a : 360 - a;
}

bool MP_LinearStep(MotionPlanBody& body, float xgoal, float ygoal, float step) {
  if (AtGoal(body, xgoal, ygoal)) return true;
  const float d = DistanceTo(body, xgoal, ygoal);
  const bool reaches = d <= step;
  float cx = xgoal, cy = ygoal;
  if (!reaches) {
    cx = body.X() + (xgoal - body.X()) * step / d;
    cy = body.Y() + (ygoal - body.Y()) * step / d;
  }
  if (body.IsFree(cx, cy)) MoveFacing(body, cx, cy);
  return reaches;
}

bool MP_LinearPath(MotionPlanBody& body, CPath& path, float xgoal, float ygoal, float step) {
  if (!(step > 0)) return false;
  Walk walk(body);
  for (;;) {
    if (AtGoal(body, xgoal, ygoal) || MP_LinearStep(body, xgoal, ygoal, step)) {
      walk.Add(xgoal, ygoal);
      return walk.Finish(path, true);
    }
    if (!walk.Moved()) return walk.Finish(path, false);
    walk.AddCurrent();
  }
}

void MP_PotentialSettings(float maxrot, float rotstep, float ahead, bool onspot) {
  g_Potential.maxrot = std::max(maxrot, 1.0f);
  g_Potential.rotstep = std::max(rotstep, 1.0f);
  g_Potential.ahead = std::max(ahead, 1.0f);
  g_Potential.onspot = onspot;
}

const MPPotentialSettings& MP_GetPotentialSettings() {
  return g_Potential;
}

bool MP_PotentialTryDirection(MotionPlanBody& body, float angle, float step) {
  float turn = std::fabs(Wrap360(angle) - Wrap360(body.Direction()));
  if (turn > 180) turn = 360 - turn;
  if (turn > g_Potential.maxrot) return false;
  const float r = Radians(angle);
  const float c = std::cos(r), s = std::sin(r);
  const float x = body.X(), y = body.Y();
  if (!body.IsFree(x + c * step * g_Potential.ahead, y - s * step * g_Potential.ahead)) return false;
  if (!body.IsFree(x + c * step, y - s * step)) return false;
  body.SetDirection(angle);
  body.SetPosition(x + c * step, y - s * step);
  return true;
}

bool MP_PotentialStep(MotionPlanBody& body, float xgoal, float ygoal, float step) {
  if (AtGoal(body, xgoal, ygoal)) return true;
  if (DistanceTo(body, xgoal, ygoal) <= step) {
    if (body.IsFree(xgoal, ygoal)) MoveFacing(body, xgoal, ygoal);
    return true;
  }
  PotentialTurnAndStep(body, xgoal, ygoal, step);
  return false;
}

// Gives up when the route grows longer than factor times the straight
// distance, or after 101 passes in a row that add no length.
bool MP_PotentialPath(MotionPlanBody& body, CPath& path, float xgoal, float ygoal, float step, float factor) {
  if (factor < 1 || !(step > 0)) return false;
  const float limit = DistanceTo(body, xgoal, ygoal) * factor;
  Walk walk(body);
  float lastLength = walk.Length();
  int stalled = 0;
  for (;;) {
    if (AtGoal(body, xgoal, ygoal)) break;
    if (DistanceTo(body, xgoal, ygoal) <= step) {
      if (body.IsFree(xgoal, ygoal)) MoveFacing(body, xgoal, ygoal);
      break;
    }
    PotentialTurnAndStep(body, xgoal, ygoal, step);
    walk.AddCurrent();
    if (walk.Length() > limit) return walk.Finish(path, false);
    if (walk.Length() != lastLength) {
      lastLength = walk.Length();
      stalled = 0;
    } else if (++stalled == 101) {
      return walk.Finish(path, false);
    }
  }
  walk.Add(xgoal, ygoal);
  return walk.Finish(path, true);
}
