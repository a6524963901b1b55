#include "world/motion/path.h"

#include <algorithm>
#include <cmath>

namespace {

PathSample Mid(const PathSample& a, const PathSample& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, 0};
}

PathSample FromPoint(const CPathPoint& p) {
  return {p.x, p.y, p.speed, 0};
}

float Lerp(float a, float b, float f) {
  return a + (b - a) * f;
}

}  // namespace

CPath::CPath(int kind, bool closed, int precision, const CPathPoint* points, int count) {
  LoadFromChunk(kind, closed, precision, points, count);
}

void CPath::LoadFromChunk(int kind, bool closed, int precision, const CPathPoint* points, int count) {
  kind_ = kind;
  closed_ = closed;
  precision_ = precision;
  points_.clear();
  if (count > 0) points_.assign(points, points + count);
  Compute();
}

void CPath::Compute() {
  samples_.clear();
  if (kind_ == kSmooth) {
    ComputeSmooth();
  } else {
    ComputeStraight();
  }
  length_ = 0;
  for (size_t i = 1; i < samples_.size(); ++i) {
    const float dx = samples_[i].x - samples_[i - 1].x;
    const float dy = samples_[i].y - samples_[i - 1].y;
    length_ += std::sqrt(dx * dx + dy * dy);
    samples_[i].l = length_;
  }
}

void CPath::ComputeStraight() {
  for (const CPathPoint& p : points_) samples_.push_back(FromPoint(p));
  if (closed_ && !points_.empty()) samples_.push_back(FromPoint(points_[0]));
}

// Each corner Pi+1 is rounded off between the midpoints of its two legs. A
// stored precision outside the setter's range only ever comes from a damaged
// file; the depth is kept in that range so the subdivision stays bounded.
void CPath::ComputeSmooth() {
  const int n = static_cast<int>(points_.size());
  if (n == 0) return;
  const int depth = std::clamp(precision_, 0, kMaxPrecision);
  auto P = [this, n](int i) { return FromPoint(points_[i % n]); };
  if (!closed_) {
    samples_.push_back(P(0));
    for (int i = 0; i + 2 < n; ++i) Subdivide(depth, Mid(P(i), P(i + 1)), P(i + 1), Mid(P(i + 1), P(i + 2)));
    samples_.push_back(P(n - 1));
    return;
  }
  // At depth 0 no piece yields a sample; the closed outline of the control
  // points then stands for the curve.
  if (depth == 0) return ComputeStraight();
  for (int i = 0; i < n; ++i) Subdivide(depth, Mid(P(i), P(i + 1)), P(i + 1), Mid(P(i + 1), P(i + 2)));
  samples_.push_back(samples_[0]);
}

// Adds the samples of the piece A-B-C strictly between its ends, in curve
// order; legs of 4 pixels or less are not split further.
void CPath::Subdivide(int depth, const PathSample& a, const PathSample& b, const PathSample& c) {
  if (depth == 0) return;
  const PathSample t = {(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4,
                        (a.speed + 2 * b.speed + c.speed) / 4, 0};
  if ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) > 16) Subdivide(depth - 1, a, Mid(a, b), t);
  AddSample(t.x, t.y, t.speed);
  if ((b.x - c.x) * (b.x - c.x) + (b.y - c.y) * (b.y - c.y) > 16) Subdivide(depth - 1, t, Mid(b, c), c);
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const {
  *x = 0;
  *y = 0;
  *speed = 100;
  if (samples_.empty()) return;
  const int count = static_cast<int>(samples_.size());
  const PathSample* s = &samples_[0];
  if (count > 1 && length_ != 0) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 1) {
      s = &samples_[count - 1];
    } else if (t > 0) {
      const float L = length_ * t;
      int j = 0;
      while (j < count - 2 && L >= samples_[j + 1].l) ++j;
      const PathSample& a = samples_[j];
      const PathSample& b = samples_[j + 1];
      if (b.l == a.l) {
        s = &a;
      } else {
        const float f = (L - a.l) / (b.l - a.l);
        *x = Lerp(a.x, b.x, f);
        *y = Lerp(a.y, b.y, f);
        *speed = Lerp(a.speed, b.speed, f);
        return;
      }
    }
  }
  *x = s->x;
  *y = s->y;
  *speed = s->speed;
}

float CPath::GetX(float t) const {
  float x, y, s;
  GetPosition(t, &x, &y, &s);
  return x;
}

float CPath::GetY(float t) const {
  float x, y, s;
  GetPosition(t, &x, &y, &s);
  return y;
}

float CPath::GetSpeed(float t) const {
  float x, y, s;
  GetPosition(t, &x, &y, &s);
  return s;
}

CPathPoint CPath::GetPoint(int n) const {
  if (n < 0 || n >= GetNumberOfPoints()) return {0, 0, 1};
  return points_[n];
}

void CPath::GetCentre(float* x, float* y) const {
  *x = 0;
  *y = 0;
  if (points_.empty()) return;
  float minx = points_[0].x, maxx = minx, miny = points_[0].y, maxy = miny;
  for (const CPathPoint& p : points_) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  *x = (minx + maxx) / 2;
  *y = (miny + maxy) / 2;
}

std::vector<CPathPoint> CPath::DrawVertices(float x, float y, bool absolute) const {
  std::vector<CPathPoint> out;
  // Round half to even, as the processor's default conversion does. Lengths
  // beyond any drawable strip (or not finite) are cut off before converting.
  const float quarter = length_ * 0.25f;
  const float kMaxVertices = 1 << 24;
  const int m = static_cast<int>(std::nearbyint(quarter < kMaxVertices ? quarter : 0)) + (closed_ ? 1 : 0);
  if (m <= 0) return out;
  if (!absolute) {
    x -= GetX(0);
    y -= GetY(0);
  }
  out.reserve(m);
  for (int i = 0; i < m; ++i) {
    float px, py, ps;
    GetPosition(static_cast<float>(i) / static_cast<float>(m), &px, &py, &ps);
    out.push_back({px + x, py + y, ps});
  }
  return out;
}
