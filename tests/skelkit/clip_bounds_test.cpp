// Clipping by concave polygons and bounding-box hit tests.
#include <gtest/gtest.h>

#include <cmath>

#include "rig_fixture.h"
#include "skelkit/attachments.h"
#include "skelkit/bounds.h"
#include "skelkit/clipper.h"
#include "skelkit/polygon.h"
#include "skelkit/skeleton.h"

namespace {

using skelkit::Skeleton;

double TriangleArea(const float* v, int i, int j, int k) {
  return std::fabs((double(v[2 * j]) - v[2 * i]) * (double(v[2 * k + 1]) - v[2 * i + 1]) -
                   (double(v[2 * k]) - v[2 * i]) * (double(v[2 * j + 1]) - v[2 * i + 1])) /
         2;
}

// A 10 x 10 quad whose texture coordinates are (x / 10, y / 10), clipped by
// an L-shaped (concave) polygon given clockwise: what is kept is the quad's
// part inside the L, 10 x 4 plus 4 x 6, with texture coordinates still
// (x / 10, y / 10).
TEST(SkelkitClipper, ConcavePolygonKeepsExactlyTheClippedArea) {
  auto rig = rig_fixture::LoadSmall();
  ASSERT_TRUE(rig.data) << rig.error;
  Skeleton s(rig.data.get());
  s.UpdateWorldTransform();
  skelkit::Slot* slot = s.FindSlot("mask");  // on the root, at the origin
  skelkit::ClippingAttachment clip("L");
  clip.vertices = {-2, -2, -2, 12, 4, 12, 4, 4, 12, 4, 12, -2};
  clip.worldVerticesLength = 12;
  clip.endSlot = s.FindSlot("body")->data;

  skelkit::Clipper clipper;
  EXPECT_EQ(clipper.ClipStart(*slot, &clip), 6);
  EXPECT_TRUE(clipper.IsClipping());
  const float quad[8] = {0, 0, 10, 0, 10, 10, 0, 10};
  const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const uint16_t triangles[6] = {0, 1, 2, 2, 3, 0};
  clipper.ClipTriangles(quad, triangles, 6, uvs, 2);
  const auto& v = clipper.ClippedVertices();
  const auto& uv = clipper.ClippedUVs();
  const auto& t = clipper.ClippedTriangles();
  ASSERT_EQ(t.size() % 3, 0u);
  ASSERT_FALSE(t.empty());
  double area = 0;
  for (size_t i = 0; i < t.size(); i += 3) area += TriangleArea(v.data(), t[i], t[i + 1], t[i + 2]);
  EXPECT_NEAR(area, 64, 1e-3);
  for (size_t i = 0; i < v.size(); i += 2) {
    EXPECT_NEAR(uv[i], v[i] / 10, 1e-5);
    EXPECT_NEAR(uv[i + 1], v[i + 1] / 10, 1e-5);
    const bool inL = (v[i + 1] <= 4 + 1e-4) || (v[i] <= 4 + 1e-4);
    EXPECT_TRUE(inL) << v[i] << ", " << v[i + 1];
  }
  // Starting again while clipping does nothing; other slots do not end the
  // clip, its end slot does.
  EXPECT_EQ(clipper.ClipStart(*slot, &clip), 0);
  clipper.ClipEnd(*s.FindSlot("cape"));
  EXPECT_TRUE(clipper.IsClipping());
  clipper.ClipEnd(*s.FindSlot("body"));
  EXPECT_FALSE(clipper.IsClipping());
}

TEST(SkelkitClipper, ConvexPiecesCoverTheArea) {
  // A U shape, counter-clockwise, and a star with a degenerate repeat point.
  const float u[] = {0, 0, 9, 0, 9, 9, 6, 9, 6, 3, 3, 3, 3, 9, 0, 9};
  double area = 0;
  for (const auto& piece : skelkit::polygon::ConvexPieces(u, 8)) {
    EXPECT_GT(skelkit::polygon::SignedArea2(piece.data(), int(piece.size() / 2)), 0);
    area += skelkit::polygon::SignedArea2(piece.data(), int(piece.size() / 2)) / 2;
  }
  EXPECT_NEAR(area, 81 - 18, 1e-4);
  const float line[] = {0, 0, 1, 1, 2, 2};
  EXPECT_TRUE(skelkit::polygon::ConvexPieces(line, 3).empty());
}

TEST(SkelkitBounds, ContainsAndCrosses) {
  auto rig = rig_fixture::LoadSmall();
  ASSERT_TRUE(rig.data) << rig.error;
  Skeleton s(rig.data.get());
  s.x = 100;
  s.UpdateWorldTransform();
  skelkit::BoundsSet bounds;
  bounds.Update(s, true);
  ASSERT_EQ(bounds.PolygonCount(), 1);
  EXPECT_EQ(bounds.boundingBoxes[0]->name, "hitbox");
  EXPECT_FLOAT_EQ(bounds.minX, 90);
  EXPECT_FLOAT_EQ(bounds.maxX, 110);
  EXPECT_FLOAT_EQ(bounds.minY, 0);
  EXPECT_FLOAT_EQ(bounds.maxY, 70);
  struct Case {
    float x1, y1, x2, y2;
    bool contains, crosses;
  } cases[] = {
      {100, 35, 100, 35, true, false},   // a point inside; a segment of length 0 crosses nothing
      {120, 35, 80, 35, false, true},    // a segment through the polygon
      {95, 30, 105, 40, true, false},    // wholly inside: no edge crossed
      {120, 35, 130, 80, false, false},  // wholly outside
      {100, 35, 100, 90, true, true},    // from inside out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bounds.ContainsPoint(c.x1, c.y1) != nullptr, c.contains) << c.x1 << "," << c.y1;
    EXPECT_EQ(bounds.IntersectsSegment(c.x1, c.y1, c.x2, c.y2) != nullptr, c.crosses) << c.x1 << "," << c.y1;
  }
  // Hidden boxes leave the set.
  s.FindSlot("hitbox")->attachment = nullptr;
  bounds.Update(s, true);
  EXPECT_EQ(bounds.PolygonCount(), 0);
  EXPECT_EQ(bounds.ContainsPoint(100, 35), nullptr);
}

}  // namespace
