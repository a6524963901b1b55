// The operations that change a path's control points or settings; each ends
// with Compute() so the samples never go stale.
#include <algorithm>
#include <cmath>

#include "world/motion/path.h"

int CPath::AddPoint(float x, float y, float speed) {
  InsertPoint(GetNumberOfPoints(), x, y, speed);
  return GetNumberOfPoints() - 1;
}

void CPath::InsertPoint(int n, float x, float y, float speed) {
  if (n < 0 || n > GetNumberOfPoints()) return;
  points_.insert(points_.begin() + n, CPathPoint{x, y, speed});
  Compute();
}

void CPath::ChangePoint(int n, float x, float y, float speed) {
  if (n < 0 || n >= GetNumberOfPoints()) return;
  points_[n] = {x, y, speed};
  Compute();
}

void CPath::DeletePoint(int n) {
  if (n < 0 || n >= GetNumberOfPoints()) return;
  points_.erase(points_.begin() + n);
  Compute();
}

// Kind, closure and precision stay.
void CPath::Clear() {
  std::vector<CPathPoint>().swap(points_);
  Compute();
  samples_.shrink_to_fit();
}

void CPath::Append(const CPath& other) {
  const std::vector<CPathPoint> added = other.points_;  // other may be this path
  points_.insert(points_.end(), added.begin(), added.end());
  Compute();
}

void CPath::Assign(const CPath& other) {
  if (&other == this) return;
  kind_ = other.kind_;
  closed_ = other.closed_;
  precision_ = other.precision_;
  points_ = other.points_;
  Compute();
}

void CPath::SetPoints(std::vector<CPathPoint> points) {
  points_ = std::move(points);
  Compute();
}

void CPath::Flip() {
  float cx, cy;
  GetCentre(&cx, &cy);
  for (CPathPoint& p : points_) p.y = cy - (p.y - cy);
  Compute();
}

void CPath::Mirror() {
  float cx, cy;
  GetCentre(&cx, &cy);
  for (CPathPoint& p : points_) p.x = cx - (p.x - cx);
  Compute();
}

void CPath::Reverse() {
  std::reverse(points_.begin(), points_.end());
  Compute();
}

// Positive angles turn the path counter-clockwise on screen (y grows down).
void CPath::Rotate(float degrees) {
  float cx, cy;
  GetCentre(&cx, &cy);
  const float r = degrees * 3.1415927f / 180;
  const float c = std::cos(r), s = std::sin(r);
  for (CPathPoint& p : points_) {
    const float u = p.x - cx, v = p.y - cy;
    p.x = cx + (c * u + s * v);
    p.y = cy + (c * v - s * u);
  }
  Compute();
}

void CPath::Rescale(float xscale, float yscale) {
  float cx, cy;
  GetCentre(&cx, &cy);
  for (CPathPoint& p : points_) {
    p.x = cx + (p.x - cx) * xscale;
    p.y = cy + (p.y - cy) * yscale;
  }
  Compute();
}

void CPath::Shift(float dx, float dy) {
  for (CPathPoint& p : points_) {
    p.x += dx;
    p.y += dy;
  }
  Compute();
}

void CPath::SetClosed(bool closed) {
  closed_ = closed;
  Compute();
}

void CPath::SetKind(int kind) {
  kind_ = (kind == kStraight || kind == kSmooth) ? kind : kStraight;
  Compute();
}

void CPath::SetPrecision(int precision) {
  precision_ = std::clamp(precision, 0, kMaxPrecision);
  Compute();
}
