// Instance tests against points, shapes and other instances.
#include <array>
#include <string>
#include <vector>

#include "collision_env.h"
#include "core/errors/debug_counters.h"
#include "core/vm/frames/vm_debug_hooks.h"

namespace {

// Counts the instance-against-instance mask tests: they run in the
// profiler's precise-collision section (6, 3).
struct PreciseSections {
  PreciseSections() : saved(VM_DebugHooks()), enabled(Profiler_Enabled()) {
    Count() = 0;
    VM_DebugHooks().profilerPush = [](int32_t kind, int32_t id) {
      if (kind == 6 && id == 3) ++Count();
    };
    VM_DebugHooks().profilerPop = [] {};
    Profiler_Enabled() = true;
  }
  ~PreciseSections() {
    Profiler_Enabled() = enabled;
    VM_DebugHooks() = saved;
  }
  static int& Count() {
    static int count = 0;
    return count;
  }
  VMDebugHooks saved;
  bool enabled;
};

// Only the one mask pixel (x, y) of the sprite is set.
void OnlyMaskPixel(int32_t sprite, int32_t x, int32_t y) {
  CollisionTest_ClearMasks(sprite);
  CSprite* s = Sprite_Get(sprite);
  for (SpriteMask& m : s->runtimeMasks)
    m.bits[static_cast<size_t>(y * Mask_RowBytes(s->width) + x / 8)] |=
        static_cast<uint8_t>(0x80u >> (x % 8));
}

class InstanceCollision : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    LoadCollisionObjects();
  }
};

TEST_F(InstanceCollision, BoxFollowsTheSpriteAndTheBoundsMode) {
  CInstance* a = Place(0, 100, 100);
  EXPECT_FLOAT_EQ(a->bbox_left, 84);
  EXPECT_FLOAT_EQ(a->bbox_right, 116);
  EXPECT_FALSE(a->Has(INSTANCE_BBOX_DIRTY));
  g_IntegerCollisionBounds = true;
  a->ComputeBoundingBox(false);
  EXPECT_FLOAT_EQ(a->bbox_right, 115);
  a->SetImageAngle(30);
  EXPECT_TRUE(a->Has(INSTANCE_BBOX_DIRTY));
}

TEST_F(InstanceCollision, IntegerBoundsComeFromOptionBit27OfTheNewerLayout) {
  Collision_ReadOptionFlags(1ull << 27, false);
  EXPECT_TRUE(g_IntegerCollisionBounds);
  Collision_ReadOptionFlags(1ull << 27, true);
  EXPECT_FALSE(g_IntegerCollisionBounds);
  Collision_ReadOptionFlags(~(1ull << 27), false);
  EXPECT_FALSE(g_IntegerCollisionBounds);
}

TEST_F(InstanceCollision, WithoutASpriteTheBoxIsThePointAndNothingMeetsIt) {
  CInstance* a = Place(0, 40, 50, -1);
  EXPECT_FLOAT_EQ(a->bbox_left, 40);
  EXPECT_FLOAT_EQ(a->bbox_bottom, 50);
  EXPECT_FALSE(a->Has(INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE));
  EXPECT_FALSE(a->CollisionPoint(40, 50, false));
  CInstance* b = Place(1, 40, 50);
  EXPECT_FALSE(b->CollisionInstance(a, true));
}

TEST_F(InstanceCollision, PointEdgesDependOnTheBoundsMode) {
  CInstance* a = Place(0, 100, 100);
  EXPECT_TRUE(a->CollisionPoint(84, 100, false));    // left edge inside
  EXPECT_FALSE(a->CollisionPoint(116, 100, false));  // right edge outside
  g_IntegerCollisionBounds = true;
  a->ComputeBoundingBox(false);
  EXPECT_TRUE(a->CollisionPoint(115.9f, 100, false));
  EXPECT_FALSE(a->CollisionPoint(116, 100, false));
}

TEST_F(InstanceCollision, OutOfPlayInstancesMeetNothing) {
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 100, 100);
  EXPECT_TRUE(a->CollisionInstance(b, false));
  EXPECT_FALSE(a->CollisionInstance(a, false));
  b->SetFlag(INSTANCE_DESTROY_DEFERRED, true);
  EXPECT_FALSE(a->CollisionInstance(b, false));
  EXPECT_FALSE(b->CollisionPoint(100, 100, false));
}

TEST_F(InstanceCollision, InstancesMeetOnlyWhereTheOverlapCoversAPixelCentre) {
  struct Case {
    float ax, bx;
    bool meet;
  } cases[] = {
      {100, 132, false},       // boxes touch: a.right = b.left = 116
      {99.6f, 131.3f, true},   // overlap 115.3..115.6 covers the centre 115.5
      {99.9f, 131.6f, false},  // overlap 115.6..115.9 covers no centre
      {100, 120, true},
  };
  for (const Case& c : cases) {
    CInstance* a = Place(0, c.ax, 100);
    CInstance* b = Place(1, c.bx, 100);
    EXPECT_EQ(a->CollisionInstance(b, false), c.meet) << c.ax << " " << c.bx;
    EXPECT_EQ(b->CollisionInstance(a, false), c.meet) << c.ax << " " << c.bx;
  }
  // Whole pixels with inclusive edges: 84..115 meets 115..146, not 116..147.
  g_IntegerCollisionBounds = true;
  CInstance* a = Place(0, 99.9f, 200);
  EXPECT_TRUE(a->CollisionInstance(Place(1, 131.3f, 200), false));
  EXPECT_FALSE(a->CollisionInstance(Place(1, 131.6f, 200), false));
}

TEST_F(InstanceCollision, RefreshRecomputesDirtyBoxesFirst) {
  CInstance* a = Place(0, 100, 100);
  CInstance* b = Place(1, 300, 100);
  b->SetPosition(110, 100);
  EXPECT_FALSE(b->CollisionInstance(a, false));  // stale box
  EXPECT_TRUE(b->CollisionInstance(a, true));
}

TEST_F(InstanceCollision, RotatedRectangleRejectsTheCornersOfItsBox) {
  CInstance* a = Place(0, 100, 100, kRotatedRectSprite);
  a->SetImageAngle(45);
  a->ComputeBoundingBox(false);
  EXPECT_TRUE(a->CollisionPoint(100, 100, false));
  EXPECT_FALSE(a->CollisionPoint(80, 80, false));
  EXPECT_GT(100 - a->bbox_left, 20);  // (80, 80) lies inside the box
}

TEST_F(InstanceCollision, PreciseStageOnlyWhenAskedAndRoundedHalfToEven) {
  CInstance* a = Place(0, 100.5f, 100, kPreciseSprite);
  EXPECT_TRUE(a->Has(INSTANCE_PRECISE));
  CollisionTest_ClearMasks(kPreciseSprite);
  EXPECT_TRUE(a->CollisionPoint(102.5f, 103.5f, false));  // the box alone
  EXPECT_FALSE(a->CollisionPoint(102.5f, 103.5f, true));  // the empty mask
  // The point goes to (102, 104), the mask to x = nearest(100.5) = 100:
  // mask pixel (102 - 100 + 16, 104 - 100 + 16), and no neighbour.
  OnlyMaskPixel(kPreciseSprite, 18, 20);
  EXPECT_TRUE(a->CollisionPoint(102.5f, 103.5f, true));
  for (auto [x, y] : {std::pair{17, 20}, {19, 20}, {18, 19}, {18, 21}}) {
    OnlyMaskPixel(kPreciseSprite, x, y);
    EXPECT_FALSE(a->CollisionPoint(102.5f, 103.5f, true)) << x << "," << y;
  }
}

TEST_F(InstanceCollision, PreciseAgainstBoxNeedsTheOrientedBoxesOnlyWhenRotated) {
  CInstance* p = Place(0, 100, 100, kPreciseSprite);
  CInstance* corner = Place(1, 76, 76);  // box 60..92 meets p's box 84..116
  PreciseSections sections;
  EXPECT_TRUE(p->CollisionInstance(corner, false));
  EXPECT_EQ(PreciseSections::Count(), 1) << "the masks were tested";
  CollisionTest_ClearMasks(kPreciseSprite);
  EXPECT_FALSE(p->CollisionInstance(corner, false)) << "and they decide";
  CollisionTest_FillMasks(kPreciseSprite);
  PreciseSections::Count() = 0;
  p->SetImageAngle(45);
  p->ComputeBoundingBox(false);
  CInstance* outside = Place(2, 68, 68);  // box 52..84 meets the box corner only
  EXPECT_FALSE(p->CollisionInstance(outside, false));
  EXPECT_EQ(PreciseSections::Count(), 0) << "the oriented boxes part first";
}

TEST_F(InstanceCollision, RectangleUsesThePixelCentreRuleWithoutPrecision) {
  CInstance* a = Place(0, 100, 100);  // 84..116
  EXPECT_TRUE(a->CollisionRectangle(115.3f, 90, 120, 110, false));
  EXPECT_FALSE(a->CollisionRectangle(115.6f, 90, 120, 110, false));
  EXPECT_FALSE(a->CollisionRectangle(116, 90, 120, 110, false));
  EXPECT_TRUE(a->CollisionRectangle(120, 110, 100, 90, false));  // any corner order
}

TEST_F(InstanceCollision, EllipseRoundingToNoWidthIsTestedAsARectangle) {
  CInstance* a = Place(0, 100, 100, kPreciseSprite);
  EXPECT_TRUE(a->CollisionEllipse(100.2f, 90, 100.4f, 110, true));
  // Whatever the mask, the answer is the rectangle's.
  for (auto [x, y] : {std::pair{16, 10}, {17, 10}, {15, 25}, {16, 31}}) {
    OnlyMaskPixel(kPreciseSprite, x, y);
    EXPECT_EQ(a->CollisionEllipse(100.2f, 90, 100.4f, 110, true),
              a->CollisionRectangle(100.2f, 90, 100.4f, 110, true))
        << x << "," << y;
  }
}

TEST_F(InstanceCollision, EllipseMissesTheBoxCornerOutsideIt) {
  CInstance* a = Place(0, 100, 100);  // 84..116
  // The ellipse's bounding rectangle overlaps the box's corner region only.
  EXPECT_FALSE(a->CollisionEllipse(114, 114, 134, 134, false));
  EXPECT_TRUE(a->CollisionEllipse(105, 105, 125, 125, false));
  EXPECT_TRUE(a->CollisionEllipse(60, 90, 90, 110, false));  // centre row crosses the box
}

TEST_F(InstanceCollision, LineIsClippedToTheBoxBeforeThePreciseTest) {
  CInstance* a = Place(0, 100, 100, kPreciseSprite);
  EXPECT_TRUE(a->CollisionLine(200, 100, 0, 100, true));
  // The clipped line still reaches the mask's first and last columns.
  OnlyMaskPixel(kPreciseSprite, 0, 16);
  EXPECT_TRUE(a->CollisionLine(200, 100, 0, 100, true));
  OnlyMaskPixel(kPreciseSprite, 31, 16);
  EXPECT_TRUE(a->CollisionLine(200, 100, 0, 100, true));
  OnlyMaskPixel(kPreciseSprite, 31, 17);
  EXPECT_FALSE(a->CollisionLine(200, 100, 0, 100, true));
  EXPECT_FALSE(a->CollisionLine(0, 0, 200, 10, false));  // passes above
}

}  // namespace
