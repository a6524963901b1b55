#include "world/collision/geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, PointInRectangleKeepsCornerOrder) {
  EXPECT_FALSE(Geometry_PointInRectangle(5, 5, 10, 0, 0, 10));
  EXPECT_TRUE(Geometry_PointInRectangle(10, 10, 0, 0, 10, 10));
  EXPECT_TRUE(Geometry_PointInRectangle(0, 0, 0, 0, 10, 10));
  EXPECT_FALSE(Geometry_PointInRectangle(10.001f, 5, 0, 0, 10, 10));
}

TEST(Geometry, PointInCircleIncludesTheRim) {
  EXPECT_TRUE(Geometry_PointInCircle(3, 4, 0, 0, 5));
  EXPECT_FALSE(Geometry_PointInCircle(3, 4.001f, 0, 0, 5));
  EXPECT_TRUE(Geometry_PointInCircle(1, 1, 1, 1, 0));
}

struct TriangleCase {
  float px, py;
  bool inside;
};

// Triangle (0, 0), (10, 0), (0, 10): the edges at the first vertex count, the
// hypotenuse does not.
TEST(Geometry, PointInTriangleTable) {
  const TriangleCase cases[] = {
      {0, 0, true}, {5, 0, true}, {0, 5, true}, {2, 2, true}, {5, 5, false}, {10, 0, false}, {-1, 1, false},
  };
  for (const TriangleCase& c : cases) {
    EXPECT_EQ(Geometry_PointInTriangle(c.px, c.py, 0, 0, 10, 0, 0, 10), c.inside) << c.px << ", " << c.py;
  }
}

TEST(Geometry, ProjectPoints) {
  const GeometryPoint pts[3] = {{1, 2}, {-3, 5}, {4, -1}};
  float lo, hi;
  Geometry_ProjectPoints(3, pts, {1, 1}, &lo, &hi);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 3);
  Geometry_ProjectPoints(3, pts, {-2, 0}, &lo, &hi);
  EXPECT_EQ(lo, -8);
  EXPECT_EQ(hi, 6);
}

struct RectCase {
  float s[4], d[4];
  int expected;
};

TEST(Geometry, RectangleInRectangleTable) {
  const RectCase cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, kGeometryOverlap},  // shared edge
      {{0, 0, 10, 10}, {0, 0, 10, 10}, kGeometryInside},    // itself
      {{10, 10, 0, 0}, {20, 20, -5, -5}, kGeometryInside},  // swapped corners
      {{2, 2, 4, 4}, {10, 0, 0, 10}, kGeometryInside},      //
      {{-5, 2, 4, 4}, {0, 0, 10, 10}, kGeometryOverlap},    //
      {{11, 0, 12, 1}, {0, 0, 10, 10}, kGeometryApart},     //
      {{0, 0, 10, 10}, {2, 2, 4, 4}, kGeometryOverlap},     // destination inside the source
  };
  for (const RectCase& c : cases) {
    EXPECT_EQ(Geometry_RectangleInRectangle(c.s[0], c.s[1], c.s[2], c.s[3], c.d[0], c.d[1], c.d[2], c.d[3]),
              c.expected);
  }
}

struct CircleCase {
  float s[4], cx, cy, r;
  int expected;
};

TEST(Geometry, RectangleInCircleTable) {
  const CircleCase cases[] = {
      {{-100, -100, 100, 100}, 0, 0, 5, kGeometryOverlap},  // circle inside the rectangle
      {{-1, -1, 1, 1}, 0, 0, 5, kGeometryInside},           //
      {{3, 4, 10, 10}, 0, 0, 5, kGeometryOverlap},          // nearest corner on the rim
      {{3.1f, 4, 10, 10}, 0, 0, 5, kGeometryApart},         //
      {{10, 10, -10, -10}, 0, 0, 5, kGeometryApart},        // not reordered: nearest point is (-10, -10)
  };
  for (const CircleCase& c : cases) {
    EXPECT_EQ(Geometry_RectangleInCircle(c.s[0], c.s[1], c.s[2], c.s[3], c.cx, c.cy, c.r), c.expected);
  }
}

// Triangle (0, 0), (10, 0), (0, 10) unless stated.
TEST(Geometry, RectangleInTriangleTable) {
  EXPECT_EQ(Geometry_RectangleInTriangle(1, 1, 2, 2, 0, 0, 10, 0, 0, 10), kGeometryInside);
  EXPECT_EQ(Geometry_RectangleInTriangle(4, 4, 8, 8, 0, 0, 10, 0, 0, 10), kGeometryOverlap);
  // The triangle lies wholly inside the rectangle: no corner inside, no axis separates.
  EXPECT_EQ(Geometry_RectangleInTriangle(-5, -5, 20, 20, 0, 0, 10, 0, 0, 10), kGeometryOverlap);
  // Separated along the hypotenuse's normal.
  EXPECT_EQ(Geometry_RectangleInTriangle(8, 8, 9, 9, 0, 0, 10, 0, 0, 10), kGeometryApart);
  // Touching counts as apart: the rectangle's left edge on the triangle's right-most x.
  EXPECT_EQ(Geometry_RectangleInTriangle(10, -5, 20, 5, 0, -5, 10, 0, 0, 5), kGeometryApart);
  EXPECT_EQ(Geometry_RectangleInTriangle(30, 30, 40, 40, 0, 0, 10, 0, 0, 10), kGeometryApart);
}

}  // namespace
