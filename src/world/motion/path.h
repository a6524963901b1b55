// A path: control points with relative speeds, joined straight or smoothed,
// open or closed, and sampled into a polyline whose cumulative lengths answer
// "where is the path at fraction t".
//
// Invariant: the samples and the length always match the control points,
// kind, closure and precision: every mutator ends with Compute().
#pragma once

#include <vector>

struct CPathPoint {
  float x, y, speed;
};

struct PathSample {
  float x, y, speed;
  float l;  // cumulative length from the first sample
};

class CPath {
 public:
  static constexpr int kStraight = 0;
  static constexpr int kSmooth = 1;
  static constexpr int kMaxPrecision = 8;

  CPath() { Compute(); }
  // A path as stored (a chunk entry or a copy), through LoadFromChunk.
  CPath(int kind, bool closed, int precision, const CPathPoint* points, int count);
  // Replaces the whole path: kind and precision are kept as given, closed is
  // any nonzero value; then computed.
  void LoadFromChunk(int kind, bool closed, int precision, const CPathPoint* points, int count);

  int AddPoint(float x, float y, float speed);
  void InsertPoint(int n, float x, float y, float speed);
  void ChangePoint(int n, float x, float y, float speed);
  void DeletePoint(int n);
  void Clear();
  void Append(const CPath& other);
  void Assign(const CPath& other);
  // Replaces every control point at once (the planners' routes).
  void SetPoints(std::vector<CPathPoint> points);

  // Shape operations about the centre of the control points' bounding box.
  void Flip();
  void Mirror();
  void Reverse();
  void Rotate(float degrees);
  void Rescale(float xscale, float yscale);
  void Shift(float dx, float dy);

  void SetClosed(bool closed);
  void SetKind(int kind);
  void SetPrecision(int precision);

  bool GetClosed() const { return closed_; }
  int GetKind() const { return kind_; }
  int GetPrecision() const { return precision_; }
  int GetNumberOfPoints() const { return static_cast<int>(points_.size()); }
  float GetLength() const { return length_; }
  CPathPoint GetPoint(int n) const;
  const std::vector<PathSample>& Samples() const { return samples_; }

  // Position and point speed at fraction t of the length (clamped to 0..1).
  void GetPosition(float t, float* x, float* y, float* speed) const;
  float GetX(float t) const;
  float GetY(float t) const;
  float GetSpeed(float t) const;
  void GetCentre(float* x, float* y) const;

  // The line strip that draws the path: one vertex per quarter of its length
  // (rounded half to even), plus one when closed; none for an empty result.
  // Offset by (x, y), less the path's start unless absolute.
  std::vector<CPathPoint> DrawVertices(float x, float y, bool absolute) const;

  void Compute();

 private:
  void ComputeStraight();
  void ComputeSmooth();
  void Subdivide(int depth, const PathSample& a, const PathSample& b, const PathSample& c);
  void AddSample(float x, float y, float speed) { samples_.push_back({x, y, speed, 0}); }

  std::vector<CPathPoint> points_;
  std::vector<PathSample> samples_;
  int kind_ = kStraight;
  bool closed_ = true;
  int precision_ = 4;
  float length_ = 0;
};
