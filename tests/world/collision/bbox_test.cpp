#include "world/collision/bbox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CollisionSprite Sprite32() {
  CollisionSprite s;
  s.frameCount = 1;
  s.width = s.height = 32;
  s.originX = s.originY = 16;
  s.bboxRight = s.bboxBottom = 31;
  return s;
}

struct BoxCase {
  const char* name;
  BBoxPlacement at;
  bool integerBounds;
  float expected[4];
};

TEST(BoundingBox, FollowsPositionScaleAndBoundsMode) {
  const BoxCase cases[] = {
      {"centred, fractional edges", {100, 50, 1, 1, 0}, false, {84, 34, 116, 66}},
      {"centred, integer edges inclusive", {100, 50, 1, 1, 0}, true, {84, 34, 115, 65}},
      {"mirrored scale swaps back", {100, 50, -1, 1, 0}, false, {84, 34, 116, 66}},
      {"double scale", {100, 50, 2, 0.5f, 0}, false, {68, 42, 132, 58}},
      {"halves round to even", {100.5f, 50, 1, 1, 0}, true, {84, 34, 115, 65}},
      {"fraction kept without integer bounds", {100.25f, 50, 1, 1, 0}, false, {84.25f, 34, 116.25f, 66}},
      {"quarter turn keeps a square", {100, 50, 1, 1, 90}, false, {84, 34, 116, 66}},
      {"quarter turn, integer", {100, 50, 1, 1, 90}, true, {84, 34, 115, 65}},
  };
  for (const BoxCase& c : cases) {
    float box[4];
    BBox_Compute(Sprite32(), nullptr, c.at, c.integerBounds, box);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], c.expected[k], 1e-4) << c.name << " edge " << k;
  }
}

TEST(BoundingBox, RotationGivesTheBoxOfTheTurnedRectangle) {
  CollisionSprite s = Sprite32();
  s.originX = s.originY = 0;  // turning about the top-left corner
  float box[4];
  BBox_Compute(s, nullptr, {0, 0, 1, 1, 45}, false, box);
  // Counter-clockwise on screen: the rectangle swings up (y grows down).
  const float d = 32 * std::sqrt(2.0f);
  EXPECT_NEAR(box[0], 0, 1e-3);
  EXPECT_NEAR(box[2], d, 1e-3);
  EXPECT_NEAR(box[1], -d / 2, 1e-3);
  EXPECT_NEAR(box[3], d / 2, 1e-3);
}

TEST(BoundingBox, NineSliceBoxIsUsedUnrounded) {
  const float sliced[4] = {-10.25f, -5, 20.5f, 7};
  float box[4];
  BBox_Compute(Sprite32(), sliced, {100, 50, 3, 3, 0}, true, box);
  EXPECT_FLOAT_EQ(box[0], 89.75f);
  EXPECT_FLOAT_EQ(box[2], 120.5f);
  EXPECT_FLOAT_EQ(box[1], 45);
  EXPECT_FLOAT_EQ(box[3], 57);
}

TEST(OrientedBoxes, TouchingIntervalsAreApart) {
  const OrientedBox a = OrientedBox::FromCorners(0, 0, 10, 0, 10, 10, 0, 10);
  const OrientedBox touching = OrientedBox::FromCorners(10, 0, 20, 0, 20, 10, 10, 10);
  const OrientedBox overlapping = OrientedBox::FromCorners(9, 0, 20, 0, 20, 10, 9, 10);
  EXPECT_FALSE(a.IntersectsBox(touching));
  EXPECT_TRUE(a.IntersectsBox(overlapping));
  EXPECT_TRUE(a.ContainsPoint(5, 5));
  EXPECT_FALSE(a.ContainsPoint(10, 5));  // strictly inside only
}

TEST(OrientedBoxes, TurnedSquareLeavesItsBoxCornersOut) {
  CollisionSprite s = Sprite32();
  const OrientedBox diamond = OrientedBox::Make(s, nullptr, {100, 100, 1, 1, 45});
  EXPECT_TRUE(diamond.ContainsPoint(100, 100));
  EXPECT_FALSE(diamond.ContainsPoint(80, 80));  // inside the bounding box, outside the diamond
  EXPECT_TRUE(diamond.IntersectsLine(70, 100, 130, 100));
  EXPECT_FALSE(diamond.IntersectsLine(70, 78, 80, 70));
  OrientedBox copy = diamond;
  float cx = 100, cy = 60;
  EXPECT_FALSE(copy.IntersectsEllipse(&cx, &cy, 10, 5));
  copy = diamond;
  cx = 100, cy = 80;
  EXPECT_TRUE(copy.IntersectsEllipse(&cx, &cy, 10, 5));
}

}  // namespace
