// Collision against the tiles of a tilemap element.
#include "world/collision/tilemap_collision.h"

#include <utility>

#include "collision_env.h"
#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "draw/graphics/background.h"
#include "draw/sprites/sprite_table.h"
#include "shell/writer/assets/background_chunk.h"
#include "world/collision/collision_builtins.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/rooms/tilemap.h"

namespace {

constexpr int32_t kTilesetSprite = 10;
constexpr uint32_t kMirror = 1u << 28;
constexpr uint32_t kTurn1 = 1u << 30;

// A 4 x 2 map of 16-pixel tiles at the origin, over a tileset whose sprite
// holds 4 tiles in a row; tile index k shows tile k, except index 3, whose
// frame entry is empty.
class TilemapCollision : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    LoadCollisionObjects();
    // The map is a real tilemap element of the running room.
    Layer_InitPools();
    room_ = Room_GetCurrent();
    ASSERT_NE(room_, nullptr);
    g_map = Layer_AllocTilemapElement();
    ASSERT_TRUE(Tilemap_AllocCells(g_map, 4, 2));
    g_map->tileset = 0;
    room_->AddLayerElement(room_->CreateLayer(0, "tiles"), g_map, false);
    // Tileset 0 from a data file of the newer format.
    datafile::BackgroundDef set;
    set.tileWidth = set.tileHeight = 16;
    set.framesPerTile = 1;
    set.tileCount = 4;
    set.collisionSprite = kTilesetSprite;
    set.frames = {0, 1, 2, 0};
    datafile::DataWriter w;
    datafile::WriteBGND(w, std::vector<std::optional<datafile::BackgroundDef>>{set}, true);
    tilesetFile_ = w.Finish();
    const auto chunk = datafile::FindChunk(tilesetFile_, "BGND");
    ASSERT_TRUE(
        Background_Load(tilesetFile_.data(), tilesetFile_.size(), chunk->data, chunk->size, true, nullptr));
    CollisionSprite sprite;
    sprite.frameCount = 1;
    sprite.width = 64;
    sprite.height = 16;
    CollisionTest_MakeSprite(kTilesetSprite, sprite);
  }
  void TearDown() override {
    Background_Clear();
    g_map = nullptr;
    CollisionTest::TearDown();
  }
  std::vector<uint8_t> tilesetFile_;
  CRoom* room_ = nullptr;
  static inline CLayerTilemapElement* g_map = nullptr;
  static void SetCell(int32_t i, int32_t j, uint32_t word) { g_map->cells[j * 4 + i] = word; }
  static RValue Handle() {
    RValue v;
    RValue_ConstructRefTyped(&v, REF_BACKGROUND, g_map->id);
    return v;
  }
};

TEST(TileSourceCorners, MirrorFlipAndQuarterTurns) {
  float c[8];
  Tilemap_GetTileSourceCorners(1, 2, 16, 8, 0, c);
  const float plain[8] = {32, 8, 48, 8, 48, 16, 32, 16};
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(c[k], plain[k]);
  Tilemap_GetTileSourceCorners(0, 0, 16, 16, kMirror, c);
  EXPECT_FLOAT_EQ(c[0], 16);  // the tile's left column reads the source's right one
  EXPECT_FLOAT_EQ(c[1], 0);
  Tilemap_GetTileSourceCorners(0, 0, 16, 16, kTurn1, c);
  EXPECT_FLOAT_EQ(c[0], 0);  // the tile's top-left reads the source's bottom-left
  EXPECT_FLOAT_EQ(c[1], 16);
  EXPECT_FLOAT_EQ(c[2], 0);  // and its top-right the source's top-left
  EXPECT_FLOAT_EQ(c[3], 0);
}

TEST(TileSamples, EllipseAndLineAgainstATileRectangle) {
  const float tile[4] = {16, 16, 32, 32};
  EXPECT_TRUE(Rect_CollideEllipse(tile, 0, 0, 40, 40));
  EXPECT_FALSE(Rect_CollideEllipse(tile, 0, 0, 18, 18));  // box overlaps, ellipse misses the centres
  EXPECT_TRUE(Rect_CollideLine(tile, 0, 20, 100, 20));
  EXPECT_FALSE(Rect_CollideLine(tile, 0, 0, 100, 10));
  EXPECT_TRUE(Rect_CollideLine(tile, 20, 20, 20, 20));       // a point
  EXPECT_TRUE(Rect_CollideLine(tile, -1e9f, 24, 1e9f, 24));  // long lines stay cheap
}

TEST_F(TilemapCollision, RectangleReachesTheCellItsRightEdgeTouches) {
  SetCell(2, 0, 2);
  EXPECT_TRUE(Tilemap_CollisionRect(0, 0, 32, 8, Handle(), nullptr, false));
  EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 31.9f, 8, Handle(), nullptr, false));
}

TEST_F(TilemapCollision, EmptyIndexOrFrameEntryNeverHits) {
  SetCell(0, 0, 3);     // frame entry 0
  SetCell(1, 0, 0);     // index 0
  SetCell(2, 0, 4000);  // beyond the frame table
  EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 63, 15, Handle(), nullptr, false));
  EXPECT_FALSE(Tilemap_PointPlace(40, 5, Handle(), nullptr));
}

// A tileset with no tile size (damaged data) has no cells to find: the
// queries miss instead of dividing by it.
TEST_F(TilemapCollision, TileSizeOfZeroOrLessHitsNothing) {
  SetCell(0, 0, 1);
  for (int32_t size : {0, -16}) {
    SCOPED_TRACE(size);
    CBackground* set = Background_Get(0);
    set->tileWidth = size;
    set->tileHeight = 16 - size;
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 63, 15, Handle(), nullptr, false));
    EXPECT_FALSE(Tilemap_PointPlace(5, 5, Handle(), nullptr));
    std::swap(set->tileWidth, set->tileHeight);
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 63, 15, Handle(), nullptr, false));
    EXPECT_FALSE(Tilemap_PointPlace(5, 5, Handle(), nullptr));
  }
}

TEST_F(TilemapCollision, PointOutsideTheMapHitsNothing) {
  SetCell(0, 0, 1);
  SetCell(3, 0, 1);
  EXPECT_FALSE(Tilemap_PointPlace(-1, 5, Handle(), nullptr));
  EXPECT_FALSE(Tilemap_PointPlace(64, 5, Handle(), nullptr));
  CollisionHitList hits;
  EXPECT_TRUE(Tilemap_PointPlace(60, 5, Handle(), &hits));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].instance, nullptr);
  EXPECT_EQ(hits[0].handle.i32, g_map->id);
}

TEST_F(TilemapCollision, PrecisePointReadsTheMirroredSourcePixel) {
  // Only the two right columns of source tile 1 (x 16..31) are set.
  CollisionSprite precise{1, COLLISION_KIND_PRECISE, 64, 16};
  CollisionTest_MakeSprite(kTilesetSprite, precise);
  for (int32_t x = 16; x < 30; ++x) {
    for (int32_t y = 0; y < 16; ++y)
      Sprite_Get(kTilesetSprite)->runtimeMasks[0].bits[static_cast<size_t>(y * 8 + x / 8)] &=
          static_cast<uint8_t>(~(0x80u >> (x % 8)));
  }
  SetCell(0, 0, 1 | kMirror);
  EXPECT_TRUE(Tilemap_PointPlace(0, 5, Handle(), nullptr));  // reads column 31
  SetCell(0, 0, 1);
  EXPECT_FALSE(Tilemap_PointPlace(0, 5, Handle(), nullptr));  // reads column 16
}

TEST_F(TilemapCollision, PreciseLineIsClippedToEachTilesColumns) {
  CollisionSprite precise{1, COLLISION_KIND_PRECISE, 64, 16};
  CollisionTest_MakeSprite(kTilesetSprite, precise);
  SetCell(3, 0, 1);  // x 48..64: the line is above it there (y -4 to -12)
  EXPECT_FALSE(Tilemap_CollisionLine(64, -12, 0, 20, Handle(), nullptr, true));
  SetCell(0, 0, 1);  // x 0..16: y 20 to 12 crosses the tile's bottom rows
  EXPECT_TRUE(Tilemap_CollisionLine(64, -12, 0, 20, Handle(), nullptr, true));
  EXPECT_TRUE(Tilemap_CollisionEllipse(0, 0, 10, 10, Handle(), nullptr, true));
}

TEST_F(TilemapCollision, InstanceMeetsANonPreciseTileOnlyOverAPixelCentre) {
  SetCell(1, 0, 1);                  // the tile spans x 16..32
  CInstance* i = Place(0, 0.4f, 8);  // box right edge at 16.4
  EXPECT_FALSE(Tilemap_InstancePlace(i, 0.4f, 8, Handle(), nullptr, true));
  EXPECT_TRUE(Tilemap_InstancePlace(i, 0.6f, 8, Handle(), nullptr, true));  // 16.6
  EXPECT_FLOAT_EQ(i->x, 0.4f);
  EXPECT_FLOAT_EQ(i->bbox_right, 16.4f);
}

TEST_F(TilemapCollision, MissingTilesetIsReportedAfterTheInstanceIsBack) {
  g_map->tileset = 9;
  EXPECT_EQ(ErrorOf([] { Tilemap_PointPlace(0, 0, Handle(), nullptr); }),
            "Tilemap_PointPlace() - could not find tileset for this map");
  CInstance* i = Place(0, 50, 50);
  EXPECT_EQ(ErrorOf([&] { Tilemap_InstancePlace(i, 8, 8, Handle(), nullptr, false); }),
            "Tilemap_InstancePlace() - could not find tileset for this map");
  EXPECT_FLOAT_EQ(i->x, 50);
  RValue other;
  RValue_ConstructRefTyped(&other, REF_BACKGROUND, 77);  // names no tilemap: quietly nothing
  EXPECT_FALSE(Tilemap_CollisionLine(0, 0, 10, 10, other, nullptr, false));
}

TEST_F(TilemapCollision, BuiltinsReturnTheHandleOnlyOnATile) {
  RegisterCollisionBuiltinsOnce();
  SetCell(1, 1, 2);
  auto position = [](float x, float y) {
    return CallBuiltin("instance_position",
                       {RValue(static_cast<double>(x)), RValue(static_cast<double>(y)), Handle()});
  };
  const RValue hit = position(20, 20);
  EXPECT_EQ(hit.Kind(), VALUE_REF);
  EXPECT_EQ(hit.i32, g_map->id);
  const RValue miss = position(5, 5);
  EXPECT_EQ(miss.Kind(), VALUE_REAL);
  EXPECT_EQ(miss.real, -4);
}

}  // namespace
