// Tilemaps and single tiles drawn on the renderer and read back: the tile
// word's mirror, flip and turn, culling to the view, cells the tileset
// cannot show; and the one-colour fill of a background without a sprite.
#include <vector>

#include "gfx/pipeline/render_state.h"
#include "quadrant_tileset.h"
#include "world/rooms/room_draw.h"

namespace {

using namespace gfxtest;

class TilemapDrawTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    Layer_InitPools();
    file_ = LoadQuadrantTileset();
    ASSERT_FALSE(file_.empty());
    map_ = Layer_AllocTilemapElement();
    map_->tileset = 0;
  }
  void TearDown() override {
    delete[] map_->cells;
    map_->cells = nullptr;
    Layer_ReleaseElement(map_);
    Background_Clear();
    TextureTest::TearDown();
  }
  void Cells(int32_t width, std::vector<uint32_t> words) {
    delete[] map_->cells;
    map_->cells = new uint32_t[words.size()];
    std::copy(words.begin(), words.end(), map_->cells);
    map_->width = width;
    map_->height = static_cast<int32_t>(words.size()) / width;
  }
  static constexpr ViewRect kWholeScreen{0, 0, kSize, kSize};

  std::vector<uint8_t> file_;
  CLayerTilemapElement* map_ = nullptr;
};

TEST_F(TilemapDrawTest, MirrorFlipAndTurnPlaceTheCorners) {
  struct Case {
    uint32_t word;
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      {1, kRed, kGreen, kBlue, kWhite},
      {1 | kTileMirror, kGreen, kRed, kWhite, kBlue},
      {1 | kTileFlip, kBlue, kWhite, kRed, kGreen},
      // A quarter turn clockwise.
      {1 | kTileRotate, kBlue, kRed, kWhite, kGreen},
  };
  Cells(1, {0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Wipe();
    map_->cells[0] = c.word;
    Tilemap_Draw(kWholeScreen, nullptr, map_, 8, 8, 0);
    ExpectSamples({{8, 8, c.topLeft}, {10, 8, c.topRight}, {8, 10, c.bottomLeft}, {10, 10, c.bottomRight}});
    // draw_tile's drawer reads the word the same way.
    Wipe();
    Tilemap_DrawTile(Background_Get(0), c.word, 0, 20, 20, 0);
    ExpectSamples(
        {{20, 20, c.topLeft}, {22, 20, c.topRight}, {20, 22, c.bottomLeft}, {22, 22, c.bottomRight}});
  }
}

TEST_F(TilemapDrawTest, CellsOutsideTheViewOrTheTilesetDrawNothing) {
  // Three tiles in a row at x 0, 4 and 8.
  Cells(3, {1, 1, 1});
  struct Case {
    ViewRect view;
    int vertices;
  };
  const Case cases[] = {
      {kWholeScreen, 18},
      {ViewRect{8, 0, 32, 32}, 6},   // the first two lie left of the view
      {ViewRect{7, 0, 32, 32}, 12},  // the second reaches into it
      {ViewRect{-20, 0, -1, 32}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VerticesDrawn([&] { Tilemap_Draw(c.view, nullptr, map_, 0, 0, 0); }), c.vertices)
        << c.view.left;
  // Index 2 is past the tile count; global and element masks apply.
  Cells(3, {2, 0x80000001u, 1});
  EXPECT_EQ(VerticesDrawn([&] { Tilemap_Draw(kWholeScreen, nullptr, map_, 0, 0, 0); }), 12);
  map_->mask = 0x7FFFFFFE;
  EXPECT_EQ(VerticesDrawn([&] { Tilemap_Draw(kWholeScreen, nullptr, map_, 0, 0, 0); }), 0);
  // A missing tileset draws nothing.
  map_->mask = kTileDefaultMask;
  map_->tileset = 5;
  EXPECT_EQ(VerticesDrawn([&] { Tilemap_Draw(kWholeScreen, nullptr, map_, 0, 0, 0); }), 0);
  // Negative frames of a single tile wrap to the tile's frames.
  EXPECT_EQ(VerticesDrawn([&] { Tilemap_DrawTile(Background_Get(0), 1, -3, 0, 0, 0); }), 6);
  EXPECT_EQ(VerticesDrawn([&] { Tilemap_DrawTile(Background_Get(0), 2, 0, 0, 0, 0); }), 0);
}

TEST_F(TilemapDrawTest, ALayerPositionMovesTheTilemap) {
  Cells(1, {1});
  CLayer layer;
  layer.x = 10;
  layer.y = 4;
  map_->x = 2;
  map_->y = 2;
  Tilemap_Draw(kWholeScreen, &layer, map_, 0, 0, 0);
  ExpectSamples({{12, 6, kRed}, {15, 9, kWhite}, {11, 6, kBlack}});
}

TEST_F(TilemapDrawTest, ABackgroundWithoutSpriteFillsTheTarget) {
  LayerBackgroundData data;
  data.visible = true;
  data.sprite = -1;
  data.blend = 0x0000FF;
  data.alpha = 0.5f;
  CLayerBackgroundElement element;
  element.data = &data;
  CLayer layer;
  g_RenderStateManager.SetRenderState(kRS_BlendEnable, 0);
  Layer_DrawBackground(kWholeScreen, &layer, &element);
  ExpectSamples({{0, 0, Rgba(255, 0, 0, 127)}, {31, 31, Rgba(255, 0, 0, 127)}});
  // An invisible record draws nothing.
  Wipe();
  data.visible = false;
  Layer_DrawBackground(kWholeScreen, &layer, &element);
  ExpectSamples({{5, 5, kBlack}});
  element.data = nullptr;
}

}  // namespace
