#include "world/motion/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

CPath Make(std::vector<CPathPoint> pts, int kind = CPath::kStraight, bool closed = false, int precision = 4) {
  return CPath(kind, closed, precision, pts.data(), static_cast<int>(pts.size()));
}

std::vector<std::pair<float, float>> SampleXY(const CPath& p) {
  std::vector<std::pair<float, float>> out;
  for (const PathSample& s : p.Samples()) out.push_back({s.x, s.y});
  return out;
}

using XY = std::vector<std::pair<float, float>>;

TEST(Path, NewPathDefaults) {
  CPath p;
  EXPECT_EQ(p.GetKind(), CPath::kStraight);
  EXPECT_TRUE(p.GetClosed());
  EXPECT_EQ(p.GetPrecision(), 4);
  EXPECT_EQ(p.GetLength(), 0);
  float x, y, s;
  p.GetPosition(0.5f, &x, &y, &s);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(s, 100);
}

TEST(Path, StraightOpenAndClosed) {
  CPath p = Make({{0, 0, 100}, {100, 0, 100}});
  EXPECT_EQ(p.GetLength(), 100);
  EXPECT_EQ(p.GetX(0.25f), 25);
  EXPECT_EQ(p.GetX(1.5f), 100);
  EXPECT_EQ(p.GetX(-1), 0);
  p.SetClosed(true);
  EXPECT_EQ(p.GetLength(), 200);
  EXPECT_EQ(p.GetX(0.75f), 50);
  EXPECT_EQ(p.GetX(1), 0);
}

TEST(Path, SpeedIsInterpolatedBetweenSamples) {
  CPath p = Make({{0, 0, 100}, {100, 0, 200}, {100, 100, 50}});
  EXPECT_EQ(p.GetSpeed(0.25f), 150);
  EXPECT_EQ(p.GetSpeed(0.75f), 125);
  EXPECT_EQ(p.GetY(0.75f), 50);
}

TEST(Path, ZeroLengthAndSinglePointGiveTheFirstSample) {
  CPath p = Make({{7, 8, 30}, {7, 8, 60}});
  EXPECT_EQ(p.GetX(0.5f), 7);
  EXPECT_EQ(p.GetSpeed(0.5f), 30);
  CPath one = Make({{3, 4, 20}});
  EXPECT_EQ(one.GetY(1), 4);
  EXPECT_EQ(one.GetSpeed(0.3f), 20);
}

struct SmoothCase {
  const char* name;
  std::vector<CPathPoint> points;
  bool closed;
  int precision;
  XY samples;
};

// Corners are cut at T = (A + 2B + C) / 4 between the legs' midpoints, in
// curve order; legs of 4 pixels or less are not split further.
TEST(Path, SmoothSamplesTable) {
  const std::vector<CPathPoint> corner = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
  const std::vector<CPathPoint> square = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}};
  const SmoothCase cases[] = {
      {"two points equal the straight path", {{0, 0, 100}, {100, 0, 100}}, false, 4, {{0, 0}, {100, 0}}},
      {"precision 0 keeps only the ends", corner, false, 0, {{0, 0}, {100, 100}}},
      {"precision 1", corner, false, 1, {{0, 0}, {87.5f, 12.5f}, {100, 100}}},
      {"precision 2",
       corner,
       false,
       2,
       {{0, 0}, {71.875f, 3.125f}, {87.5f, 12.5f}, {96.875f, 28.125f}, {100, 100}}},
      {"short legs stop the split",
       {{0, 0, 100}, {4, 0, 100}, {4, 4, 100}},
       false,
       8,
       {{0, 0}, {3.5f, 0.5f}, {4, 4}}},
      {"closed precision 1",
       square,
       true,
       1,
       {{87.5f, 12.5f}, {87.5f, 87.5f}, {12.5f, 87.5f}, {12.5f, 12.5f}, {87.5f, 12.5f}}},
      // Nothing to smooth at depth 0: the outline of the control points.
      {"closed precision 0", square, true, 0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}},
      {"closed, no points", {}, true, 4, {}},
  };
  for (const SmoothCase& c : cases) {
    CPath p = Make(c.points, CPath::kSmooth, c.closed, c.precision);
    EXPECT_EQ(SampleXY(p), c.samples) << c.name;
  }
}

TEST(Path, ClosedSmoothAtPrecisionZeroHasALength) {
  CPath p = Make({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, CPath::kSmooth, true, 4);
  p.SetPrecision(0);
  EXPECT_EQ(p.GetLength(), 400);
  EXPECT_EQ(p.GetX(0.25f), 100);
}

TEST(Path, SmoothSpeedsAreSmoothedToo) {
  CPath p = Make({{0, 0, 0}, {100, 0, 100}, {100, 100, 0}}, CPath::kSmooth, false, 1);
  ASSERT_EQ(p.Samples().size(), 3u);
  EXPECT_EQ(p.Samples()[1].speed, 75);  // (50 + 200 + 50) / 4
}

// A damaged file may carry any precision; it is kept for reading back but the
// subdivision never goes deeper than the setter allows.
TEST(Path, StoredPrecisionIsKeptButDepthIsBounded) {
  std::vector<CPathPoint> big = {{0, 0, 100}, {10000, 0, 100}, {10000, 10000, 100}};
  CPath wild = Make(big, CPath::kSmooth, false, 100);
  CPath eight = Make(big, CPath::kSmooth, false, 8);
  EXPECT_EQ(wild.GetPrecision(), 100);
  EXPECT_EQ(wild.Samples().size(), eight.Samples().size());
  EXPECT_EQ(eight.Samples().size(), 2u + 255u);
  CPath negative = Make(big, CPath::kSmooth, false, -5);
  EXPECT_EQ(negative.Samples().size(), 2u);
}

TEST(Path, SettersNormalise) {
  CPath p;
  p.SetKind(5);
  EXPECT_EQ(p.GetKind(), CPath::kStraight);
  p.SetKind(1);
  EXPECT_EQ(p.GetKind(), CPath::kSmooth);
  p.SetPrecision(12);
  EXPECT_EQ(p.GetPrecision(), 8);
  p.SetPrecision(-1);
  EXPECT_EQ(p.GetPrecision(), 0);
}

TEST(Path, PointEditsRespectTheirRanges) {
  CPath p = Make({{0, 0, 100}, {10, 0, 100}, {20, 0, 100}});
  EXPECT_EQ(p.AddPoint(30, 0, 50), 3);
  p.InsertPoint(-1, 99, 99, 99);
  p.InsertPoint(5, 99, 99, 99);
  EXPECT_EQ(p.GetNumberOfPoints(), 4);
  p.InsertPoint(4, 40, 0, 100);  // at count: appends
  p.InsertPoint(0, -10, 0, 100);
  EXPECT_EQ(p.GetNumberOfPoints(), 6);
  EXPECT_EQ(p.GetPoint(0).x, -10);
  EXPECT_EQ(p.GetPoint(5).x, 40);
  p.ChangePoint(6, 1, 1, 1);
  p.ChangePoint(1, 0, 5, 70);
  EXPECT_EQ(p.GetPoint(1).y, 5);
  p.DeletePoint(6);
  p.DeletePoint(0);
  EXPECT_EQ(p.GetNumberOfPoints(), 5);
  EXPECT_EQ(p.GetPoint(0).speed, 70);
  const CPathPoint outside = p.GetPoint(99);
  EXPECT_EQ(outside.x, 0);
  EXPECT_EQ(outside.y, 0);
  EXPECT_EQ(outside.speed, 1);
  EXPECT_FLOAT_EQ(p.GetLength(), std::sqrt(125.0f) + 30);  // (0, 5), (10, 0) ... (40, 0)
}

TEST(Path, ClearKeepsSettings) {
  CPath p = Make({{0, 0, 100}, {10, 0, 100}}, CPath::kSmooth, true, 6);
  p.Clear();
  EXPECT_EQ(p.GetNumberOfPoints(), 0);
  EXPECT_EQ(p.GetLength(), 0);
  EXPECT_TRUE(p.Samples().empty());
  EXPECT_EQ(p.GetKind(), CPath::kSmooth);
  EXPECT_TRUE(p.GetClosed());
  EXPECT_EQ(p.GetPrecision(), 6);
}

TEST(Path, AppendAndAssign) {
  CPath a = Make({{0, 0, 100}, {10, 0, 100}});
  CPath b = Make({{10, 10, 50}}, CPath::kSmooth, true, 2);
  a.Append(b);
  EXPECT_EQ(a.GetNumberOfPoints(), 3);
  EXPECT_EQ(a.GetLength(), 20);
  a.Append(a);  // itself: the points once more
  EXPECT_EQ(a.GetNumberOfPoints(), 6);
  a.Assign(b);
  EXPECT_EQ(a.GetNumberOfPoints(), 1);
  EXPECT_EQ(a.GetKind(), CPath::kSmooth);
  EXPECT_TRUE(a.GetClosed());
  EXPECT_EQ(a.GetPrecision(), 2);
  a.Assign(a);
  EXPECT_EQ(a.GetNumberOfPoints(), 1);
}

struct ShapeCase {
  const char* name;
  void (*op)(CPath&);
  XY points;
};

// The triangle (0, 0), (100, 0), (100, 50) has its box centre at (50, 25).
TEST(Path, ShapeOperationsTable) {
  const ShapeCase cases[] = {
      {"flip", [](CPath& p) { p.Flip(); }, {{0, 50}, {100, 50}, {100, 0}}},
      {"mirror", [](CPath& p) { p.Mirror(); }, {{100, 0}, {0, 0}, {0, 50}}},
      {"reverse", [](CPath& p) { p.Reverse(); }, {{100, 50}, {100, 0}, {0, 0}}},
      {"rescale", [](CPath& p) { p.Rescale(2, 0.5f); }, {{-50, 12.5f}, {150, 12.5f}, {150, 37.5f}}},
      {"shift", [](CPath& p) { p.Shift(3, -4); }, {{3, -4}, {103, -4}, {103, 46}}},
      {"rotate 180", [](CPath& p) { p.Rotate(180); }, {{100, 50}, {0, 50}, {0, 0}}},
      // Counter-clockwise on screen: the point right of the centre goes up.
      {"rotate 90", [](CPath& p) { p.Rotate(90); }, {{25, 75}, {25, -25}, {75, -25}}},
  };
  for (const ShapeCase& c : cases) {
    CPath p = Make({{0, 0, 100}, {100, 0, 100}, {100, 50, 100}});
    c.op(p);
    ASSERT_EQ(p.GetNumberOfPoints(), 3) << c.name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p.GetPoint(i).x, c.points[i].first, 1e-4) << c.name << " point " << i;
      EXPECT_NEAR(p.GetPoint(i).y, c.points[i].second, 1e-4) << c.name << " point " << i;
    }
    EXPECT_EQ(p.Samples().size(), 3u) << c.name << ": samples follow the points";
  }
  CPath empty;
  empty.Rotate(45);
  float cx, cy;
  empty.GetCentre(&cx, &cy);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
}

TEST(Path, DrawVerticesRoundHalfToEvenAndOffset) {
  CPath ten = Make({{0, 0, 100}, {10, 0, 100}});       // 2.5 -> 2
  CPath fourteen = Make({{0, 0, 100}, {14, 0, 100}});  // 3.5 -> 4
  CPath two = Make({{5, 5, 100}, {6, 5, 100}});        // 0.25 -> 0: nothing
  EXPECT_EQ(ten.DrawVertices(0, 0, true).size(), 2u);
  EXPECT_EQ(fourteen.DrawVertices(0, 0, true).size(), 4u);
  EXPECT_TRUE(two.DrawVertices(0, 0, true).empty());
  two.SetClosed(true);
  EXPECT_EQ(two.DrawVertices(0, 0, true).size(), 1u);

  CPath p = Make({{10, 20, 100}, {110, 20, 100}});
  std::vector<CPathPoint> rel = p.DrawVertices(0, 0, false);
  ASSERT_EQ(rel.size(), 25u);
  EXPECT_EQ(rel[0].x, 0);
  EXPECT_EQ(rel[1].x, 4);
  EXPECT_EQ(rel[24].y, 0);
  std::vector<CPathPoint> abs = p.DrawVertices(1, 2, true);
  EXPECT_EQ(abs[1].x, 15);
  EXPECT_EQ(abs[1].y, 22);
}

}  // namespace
