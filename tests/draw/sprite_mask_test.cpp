// Boxes, masks and the precise tests on real sprites in the table.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors/debug_counters.h"
#include "core/gc/keep_alive.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_collision.h"
#include "draw/sprites/sprite_table.h"
#include "gfx/images/bitmap32.h"

namespace {

// A w x h sprite in the table with one full runtime mask (or none).
CSprite* MakeSprite(int32_t w, int32_t h, bool mask, int32_t ox = 0, int32_t oy = 0) {
  CSprite* s = Sprite_Get(Sprite_CreateEmpty());
  s->width = w;
  s->height = h;
  s->frameCount = 1;
  s->originX = ox;
  s->originY = oy;
  s->bboxRight = static_cast<float>(w - 1);
  s->bboxBottom = static_cast<float>(h - 1);
  if (mask) {
    s->runtimeMasks.resize(1);
    s->runtimeMasks[0].bits.assign(static_cast<size_t>(Mask_Bytes(w, h)), 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        s->runtimeMasks[0].bits[static_cast<size_t>(y * Mask_RowBytes(w) + x / 8)] |= 0x80 >> (x % 8);
  }
  return s;
}

class SpriteMasks : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjectContainer_Create();  // keeps the nine-slice records' prototype
    Sprite_ResetTable();
  }
  void TearDown() override {
    Sprite_FreeAll();
    g_IntegerCollisionBounds = false;
  }
};

TEST_F(SpriteMasks, FrameWrapAndCullRadius) {
  EXPECT_EQ(Sprite_WrapFrame(-1, 4), 3);
  EXPECT_EQ(Sprite_WrapFrame(9, 4), 1);
  CSprite s;
  s.width = 3;
  s.height = 4;
  s.ComputeCullRadius();
  EXPECT_EQ(s.cullRadius, 5);
  s.width = s.height = 2;
  s.originX = s.originY = 1;
  s.ComputeCullRadius();
  EXPECT_EQ(s.cullRadius, 2);
}

TEST_F(SpriteMasks, ShapedMasks) {
  CSprite s;
  s.width = s.height = 4;
  s.bboxRight = s.bboxBottom = 3;
  std::vector<uint8_t> mask(static_cast<size_t>(Mask_Bytes(4, 4)));
  s.BuildFrameMask(nullptr, mask.data(), nullptr, 2);
  EXPECT_FALSE(s.TestMaskPixel(0, 0, mask.data()));  // 0.75² + 0.75² = 1.125
  EXPECT_TRUE(s.TestMaskPixel(1, 0, mask.data()));
  s.BuildFrameMask(nullptr, mask.data(), nullptr, 3);
  EXPECT_FALSE(s.TestMaskPixel(0, 1, mask.data()));
  EXPECT_TRUE(s.TestMaskPixel(1, 1, mask.data()));
  // Another kind leaves the mask clear, unless something is ORed in.
  const std::vector<uint8_t> extra = {0x10, 0, 0, 0};
  s.BuildFrameMask(extra.data(), mask.data(), nullptr, 7);
  EXPECT_EQ(mask, extra);
}

TEST_F(SpriteMasks, RunStreams) {
  CSprite s;
  s.width = 3;
  s.height = 2;
  s.frameCount = 1;
  const uint8_t runs[] = {0x83, 0x01};
  const uint8_t* streams[] = {runs};
  const int32_t sizes[] = {2};
  ASSERT_TRUE(s.LoadMasksFromRuns(streams, sizes, 1));
  const uint8_t* m = s.GetMaskData(0);
  EXPECT_EQ(m[0], 0xE0);
  EXPECT_EQ(m[1], 0x80);
  // A run passing the end of the mask is refused, nothing written past it.
  const uint8_t longRun[] = {0x85, 0x81};
  const uint8_t* bad[] = {longRun};
  EXPECT_FALSE(s.LoadMasksFromRuns(bad, sizes, 1));
  EXPECT_EQ(s.GetMaskData(0), nullptr);
}

TEST_F(SpriteMasks, ScaledBoxes) {
  CSprite s;
  s.width = s.height = 32;
  s.bboxRight = s.bboxBottom = 31;
  s.originX = s.originY = 16;
  float box[4];
  s.GetScaledBBox(box, -1, 1);
  EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{-16, -16, 16, 16}));
  g_IntegerCollisionBounds = true;
  s.GetScaledBBox(box, 2, 1);
  EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{-32, -16, 31, 15}));
  g_IntegerCollisionBounds = false;
  // Nine-slice: a box inside stretches only through the middle band.
  s.originX = s.originY = 0;
  s.bboxLeft = s.bboxTop = 4;
  s.bboxRight = s.bboxBottom = 27;
  const int32_t stretch[5] = {};
  s.SetNineSlice(new CNineSliceData());
  s.nineSlice->SetBorders(8, 8, 8, 8, true, stretch);
  s.GetScaledBBox(box, 2, 1);
  // 64 wide: 28 maps to 28 - 24 + (48 + 8) = 60.
  EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{4, 4, 60, 28}));
}

TEST_F(SpriteMasks, BoxModes) {
  CSprite s;
  s.width = 10;
  s.height = 6;
  s.frameCount = 1;
  s.SetBoundingBoxMode(1);
  EXPECT_EQ(s.bboxRight, 9);
  EXPECT_EQ(s.bboxBottom, 5);
  const float rect[4] = {1, 2, 3, 4};
  s.SetBoundingBox(rect);  // only in manual mode
  EXPECT_EQ(s.bboxLeft, 0);
  s.SetBoundingBoxMode(2);
  s.SetBoundingBox(rect);
  EXPECT_EQ(s.bboxLeft, 1);
  EXPECT_EQ(s.bboxBottom, 4);
}

TEST_F(SpriteMasks, CollisionMaskBackEnd) {
  // A 10 x 10 frame: one opaque pixel at (2, 5), one of alpha 128 at (7, 1).
  CSprite s;
  s.width = s.height = 10;
  s.frameCount = 1;
  s.bitmaps.push_back(std::make_unique<CBitmap32>());
  s.bitmaps[0]->InitFilled(10, 10, 0);
  std::fill_n(s.bitmaps[0]->GetData(), 100, 0u);
  s.bitmaps[0]->GetData()[5 * 10 + 2] = 0xFF00FF00u;
  s.bitmaps[0]->GetData()[1 * 10 + 7] = 0x80FFFFFFu;
  const float rect[4] = {-5, 3, 20, 4};
  s.SetCollisionMask(true, 2, rect, 1, 0);
  EXPECT_EQ(std::vector<float>({s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}),
            (std::vector<float>{0, 3, 9, 4}));
  EXPECT_EQ(s.GetMaskData(0), nullptr);  // a rectangle needs no mask
  // Tolerance 128: the half-transparent pixel stays out of the box but is in the mask.
  s.SetCollisionMask(true, 0, rect, 0, 128u << 24);
  EXPECT_EQ(std::vector<float>({s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}),
            (std::vector<float>{2, 5, 2, 5}));
  EXPECT_TRUE(s.TestMaskPixel(7, 1, s.GetMaskData(0)));
  EXPECT_TRUE(s.TestMaskPixel(2, 5, s.GetMaskData(0)));
  EXPECT_FALSE(s.TestMaskPixel(3, 5, s.GetMaskData(0)));
  // Nothing opaque enough: the box collapses to 0.
  s.SetCollisionMask(true, 0, rect, 0, 255u << 24);
  EXPECT_EQ(s.bboxRight, 0);
  // Sprites on shared pages are left as they are.
  CSprite shared;
  shared.hasTPEList = true;
  shared.bboxRight = 5;
  shared.SetCollisionMask(true, 1, rect, 0, 0);
  EXPECT_EQ(shared.bboxRight, 5);
}

TEST_F(SpriteMasks, PreciseTestsSampleAsTheCollisionModuleExpects) {
  CSprite* a = MakeSprite(8, 8, true);
  const int32_t ia = a->spriteIndex;
  CSprite* b = MakeSprite(8, 8, true);
  const int32_t ib = b->spriteIndex;
  CSprite* bare = MakeSprite(8, 8, false);

  // Pixel centres: at x = 7.6 the only sample column, 7.5, maps to -0.1.
  const float boxA[4] = {0, 0, 8, 8}, boxB[4] = {7.6f, 0, 15.6f, 8};
  EXPECT_FALSE(Sprite_CollideMasks({ia, 0, boxA, 0, 0, 1, 1, 0}, {ib, 0, boxB, 7.6f, 0, 1, 1, 0}, false));
  const float boxC[4] = {7.4f, 0, 15.4f, 8};
  EXPECT_TRUE(Sprite_CollideMasks({ia, 0, boxA, 0, 0, 1, 1, 0}, {ib, 0, boxC, 7.4f, 0, 1, 1, 0}, false));
  // A scale of 0 never collides; rotated sprites still meet where they overlap.
  EXPECT_FALSE(Sprite_CollideMasks({ia, 0, boxA, 0, 0, 0, 1, 0}, {ib, 0, boxC, 7.4f, 0, 1, 1, 0}, false));
  EXPECT_TRUE(Sprite_CollideMasks({ia, 0, boxA, 4, 4, 1, 1, 45}, {ib, 0, boxA, 4, 4, 1, 1, 0}, false));
  // Whole-pixel corners: boxes that share column 7 meet.
  const float wholeA[4] = {0, 0, 7, 7}, wholeB[4] = {7, 0, 14, 7};
  EXPECT_TRUE(Sprite_CollideMasks({ia, 0, wholeA, 0, 0, 1, 1, 0}, {ib, 0, wholeB, 7, 0, 1, 1, 0}, true));
  const float wholeC[4] = {8, 0, 15, 7};
  EXPECT_FALSE(Sprite_CollideMasks({ia, 0, wholeA, 0, 0, 1, 1, 0}, {ib, 0, wholeC, 8, 0, 1, 1, 0}, true));

  // The point test maps (10, 10) to pixel (0, 0) of a sprite at (10, 10).
  const float box10[4] = {10, 10, 18, 18};
  EXPECT_TRUE(Sprite_CollidePoint({ia, 0, box10, 10, 10, 1, 1, 0}, 10, 10));
  EXPECT_FALSE(Sprite_CollidePoint({ia, 0, box10, 10, 10, 1, 1, 0}, 9, 10));
  // Without a mask the shapes meet at once; a rectangle outside the mask does not.
  const float far[4] = {100, 100, 101, 101};
  EXPECT_TRUE(Sprite_CollideRectangle({bare->spriteIndex, 0, box10, 10, 10, 1, 1, 0}, far));
  EXPECT_FALSE(Sprite_CollideRectangle({ia, 0, box10, 10, 10, 1, 1, 0}, far));
  const float inside[4] = {12, 12, 14, 14};
  EXPECT_TRUE(Sprite_CollideRectangle({ia, 0, box10, 10, 10, 1, 1, 0}, inside));
  EXPECT_TRUE(Sprite_CollideEllipse({ia, 0, box10, 10, 10, 1, 1, 0}, inside));
  EXPECT_TRUE(Sprite_CollideLine({ia, 0, box10, 10, 10, 1, 1, 0}, 0, 0, 20, 20));
  EXPECT_FALSE(Sprite_CollideLine({ia, 0, box10, 10, 10, 1, 1, 0}, 0, 30, 30, 40));
}

TEST_F(SpriteMasks, TheRecordsOwnTestsRefuseWhatTheyCannotSample) {
  CSprite* a = MakeSprite(8, 8, true);
  const float box[4] = {0, 0, 8, 8};
  const PlacedMask at{a->spriteIndex, 0, box, 0, 0, 1, 1, 0};
  // No other sprite: neither sprite-against-sprite test meets anything.
  EXPECT_FALSE(a->CollideSpritesCentred(at, nullptr, at));
  EXPECT_FALSE(a->CollideSpritesWholePixel(at, nullptr, at));
  EXPECT_TRUE(a->CollideSpritesCentred(at, a, at));
  // A sprite without frames: the whole-pixel and point tests are false,
  // while the centred one samples its window.
  CSprite* empty = MakeSprite(8, 8, false);
  empty->frameCount = 0;
  const PlacedMask emptyAt{empty->spriteIndex, 0, box, 0, 0, 1, 1, 0};
  EXPECT_FALSE(a->CollideSpritesWholePixel(at, empty, emptyAt));
  EXPECT_TRUE(a->CollideSpritesCentred(at, empty, emptyAt));
  EXPECT_FALSE(empty->CollidePoint(emptyAt, 1, 1));
  EXPECT_TRUE(a->CollidePoint(at, 1, 1));
  // A tileset without a mask: the tile tests take the tile rectangle.
  const float quad[8] = {10, 10, 14, 10, 14, 14, 10, 14}, source[8] = {0, 0, 4, 0, 4, 4, 0, 4};
  EXPECT_TRUE(CSprite::TileCollideRectangle(nullptr, quad, source, 13, 13, 20, 20, 4));
  EXPECT_FALSE(CSprite::TileCollideRectangle(nullptr, quad, source, 14.5f, 10, 20, 20, 4));
  EXPECT_TRUE(CSprite::TileCollideEllipse(nullptr, quad, source, 8, 8, 12, 12, 4));
  EXPECT_TRUE(CSprite::TileCollideLine(nullptr, quad, source, 0, 12, 20, 12, 4));
}

TEST_F(SpriteMasks, TilesAgainstTheirMasks) {
  // A 4 x 4 tileset mask with only its left half solid.
  CSprite* tiles = MakeSprite(4, 4, true);
  for (uint8_t& b : tiles->runtimeMasks[0].bits) b = 0xC0;
  const TileCorners quad = {10, 10, 14, 10, 14, 14, 10, 14};
  const TileCorners source = {0, 0, 4, 0, 4, 4, 0, 4};
  const float left[4] = {10, 10, 11.5f, 14}, right[4] = {12.2f, 10, 14, 14};
  EXPECT_TRUE(Sprite_TileRectangle(tiles->spriteIndex, quad, source, left, 4));
  EXPECT_FALSE(Sprite_TileRectangle(tiles->spriteIndex, quad, source, right, 4));
  // Flipped horizontally through the source corners: the right half is solid.
  const TileCorners flipped = {4, 0, 0, 0, 0, 4, 4, 4};
  EXPECT_TRUE(Sprite_TileRectangle(tiles->spriteIndex, quad, flipped, right, 4));
  EXPECT_TRUE(Sprite_MaskPixel(tiles->spriteIndex, 1, 0));
  EXPECT_FALSE(Sprite_MaskPixel(tiles->spriteIndex, 2, 0));
}

TEST_F(SpriteMasks, TileTestsRunInThePreciseCollisionSection) {
  static std::vector<int32_t> pushed;
  static int32_t popped;
  pushed.clear();
  popped = 0;
  const VMDebugHooks saved = VM_DebugHooks();
  VM_DebugHooks().profilerPush = [](int32_t kind, int32_t id) { pushed.push_back(kind * 100 + id); };
  VM_DebugHooks().profilerPop = [] { ++popped; };
  Profiler_Enabled() = true;
  CSprite* tiles = MakeSprite(4, 4, true);
  const TileCorners quad = {10, 10, 14, 10, 14, 14, 10, 14};
  const TileCorners source = {0, 0, 4, 0, 4, 4, 0, 4};
  const float rect[4] = {10, 10, 14, 14};
  const float box[4] = {10, 10, 14, 14};
  Sprite_TileRectangle(tiles->spriteIndex, quad, source, rect, 4);
  Sprite_TileEllipse(tiles->spriteIndex, quad, source, 10, 10, 14, 14);
  Sprite_TileInstance({tiles->spriteIndex, 0, box, 10, 10, 1, 1, 0}, quad, source, tiles->spriteIndex, 4);
  Rect_CollideEllipse(rect, 10, 10, 14, 14);
  Profiler_Enabled() = false;
  VM_DebugHooks() = saved;
  EXPECT_EQ(pushed, std::vector<int32_t>(4, 603));
  EXPECT_EQ(popped, 4);
}

TEST_F(SpriteMasks, TileShapesAgainstTheirMasks) {
  // The tile of the test above: room columns 10 and 11 are solid.
  CSprite* tiles = MakeSprite(4, 4, true);
  for (uint8_t& b : tiles->runtimeMasks[0].bits) b = 0xC0;
  const TileCorners quad = {10, 10, 14, 10, 14, 14, 10, 14};
  const TileCorners source = {0, 0, 4, 0, 4, 4, 0, 4};
  const TileCorners flipped = {4, 0, 0, 0, 0, 4, 4, 4};
  const int32_t id = tiles->spriteIndex;
  struct Case {
    const char* name;
    bool ellipse;
    const float* source;
    float x1, y1, x2, y2;
    bool hit;
  } cases[] = {
      {"ellipse reaching the solid half", true, source, 8, 10, 11, 13, true},
      {"ellipse over the empty half", true, source, 12.5f, 10, 16, 14, false},
      {"the same ellipse, tile mirrored", true, flipped, 12.5f, 10, 16, 14, true},
      {"ellipse box given backwards", true, source, 11, 13, 8, 10, true},
      {"line along a row", false, source, 9, 12, 16, 12, true},
      {"steep line over the empty half", false, source, 12.5f, 9, 13, 16, false},
      {"steep line given bottom first", false, source, 13, 16, 11.2f, 9, true},
      {"point on the solid half", false, source, 11, 11, 11, 11, true},
      {"point on the empty half", false, source, 13, 11, 13, 11, false},
      {"line far outside the tile", false, source, 1e30f, 12, 2e30f, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool hit = c.ellipse ? Sprite_TileEllipse(id, quad, c.source, c.x1, c.y1, c.x2, c.y2)
                               : Sprite_TileLine(id, quad, c.source, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(hit, c.hit);
  }
}

TEST_F(SpriteMasks, ShapesAgainstPlainTileRectangles) {
  const float tile[4] = {10, 10, 14, 14};
  struct Case {
    const char* name;
    bool ellipse;
    float x1, y1, x2, y2;
    bool hit;
  } cases[] = {
      {"ellipse touching a sample exactly", true, 6, 10, 10, 12, true},
      {"ellipse just short of the samples", true, 6, 10, 9.9f, 12, false},
      {"ellipse outside the corner", true, 4, 4, 10, 10, false},
      {"diagonal through the tile", false, 0, 0, 20, 20, true},
      {"shallow line passing above", false, 0, 0, 20, 5, false},
      {"steep line given bottom first", false, 12, 20, 11, 0, true},
      {"point on the top-left corner", false, 10, 10, 10, 10, true},
      {"point on the right edge", false, 14, 10, 14, 10, false},
      {"endless row through the tile", false, -1e30f, 12, 1e30f, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool hit = c.ellipse ? Rect_CollideEllipse(tile, c.x1, c.y1, c.x2, c.y2)
                               : Rect_CollideLine(tile, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(hit, c.hit);
  }
}

}  // namespace
