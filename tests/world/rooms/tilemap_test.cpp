// Tilemaps: the tile word builtins, the element builtins with their texts,
// cells, masks, resizing, pixel-to-cell, the tileset information and
// collision's view of a tilemap.
#include "world/rooms/tilemap.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "draw/graphics/background.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture_page.h"
#include "room_env.h"
#include "shell/writer/assets/background_chunk.h"
#include "world/collision/collision_hooks.h"

namespace {

constexpr int32_t kTileset = 0;  // 16 x 16 tiles, 8 of them, 2 frames each

class TilemapTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    Layer_InitPools();
    room_ = new CRoom();
    room_->Construct();
    Room_SetCurrent(room_);
    layer_ = room_->CreateLayer(0, "tiles");
    layer_->x = 100;
    datafile::BackgroundDef set;
    set.name = "ts";
    set.tileWidth = set.tileHeight = 16;
    set.columns = 4;
    set.framesPerTile = 2;
    set.tileCount = 8;
    set.frameLength = 2500;
    // Tile 7 animates through 7 and 9; every other tile shows itself.
    for (uint32_t t = 0; t < 8; ++t) {
      set.frames.push_back(t);
      set.frames.push_back(t == 7 ? 9 : t);
    }
    datafile::DataWriter w;
    datafile::WriteBGND(w, std::vector<std::optional<datafile::BackgroundDef>>{set}, true);
    file_ = w.Finish();
    const auto chunk = datafile::FindChunk(file_, "BGND");
    ASSERT_TRUE(Background_Load(file_.data(), file_.size(), chunk->data, chunk->size, true, nullptr));
  }
  void TearDown() override {
    Background_Clear();
    Room_SetCurrent(nullptr);
    room_->Destroy();
    delete room_;
    RoomTest::TearDown();
  }

  // A tilemap on the layer at x 8 with the given size.
  int32_t Create(double width, double height, double tileset = kTileset) {
    return static_cast<int32_t>(
        CallBuiltin("layer_tilemap_create", {RValue("tiles"), RValue(8.0), RValue(0.0), RValue(tileset),
                                             RValue(width), RValue(height)})
            .real);
  }
  CLayerTilemapElement* Element(int32_t id) {
    return static_cast<CLayerTilemapElement*>(room_->FindLayerElement(id));
  }
  // The debug-console lines fn wrote.
  static std::string Console(const std::function<void()>& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
  }

  CRoom* room_ = nullptr;
  CLayer* layer_ = nullptr;
  std::vector<uint8_t> file_;
};

double Call(const char* name, std::initializer_list<RValue> args) {
  return CallBuiltin(name, args).real;
}

TEST_F(TilemapTest, TileWordBuiltins) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double expected;
  };
  const Case cases[] = {
      {"tile_set_empty", {0x1000ABCD}, 0x10000000},
      {"tile_set_index", {0x10000003, 5}, 0x10000005},
      // The index is not masked: 2^19 lands in bit 19.
      {"tile_set_index", {7, 524288}, 524288},
      {"tile_set_mirror", {1, 0.5}, 1},
      {"tile_set_mirror", {1, 0.51}, 0x10000001},
      {"tile_set_flip", {0x20000001, 0}, 1},
      {"tile_set_rotate", {1, 1}, 0x40000001},
      // Results are signed: bit 31 comes back negative.
      {"tile_set_empty", {4294967295.0}, -524288},
      {"tile_get_empty", {0x10000000}, 1},
      {"tile_get_empty", {0x10000001}, 0},
      {"tile_get_index", {0x7FFFFFFF}, 0x7FFFF},
      {"tile_get_mirror", {0x10000000}, 1},
      {"tile_get_flip", {0x10000000}, 0},
      {"tile_get_rotate", {0x40000000}, 1},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.emplace_back(a);
    RValue r;
    ASSERT_EQ(args.size(), c.args.size());
    const double got = args.size() == 1 ? Call(c.name, {args[0]}) : Call(c.name, {args[0], args[1]});
    EXPECT_EQ(got, c.expected) << c.name << "(" << c.args[0] << ")";
  }
}

TEST_F(TilemapTest, WrongCountsRaiseTheirTexts) {
  const int32_t t = Create(2, 2);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"tilemap_set", "tilemap_set() - wrong number of arguments\n"},
      {"tilemap_get", "tilemap_get() - wrong number of arguments"},
      {"tile_get_index", "tilemap_tile_get_index() - wrong number of arguments"},
      {"tile_get_rotate", "tilemap_tile_get_rotate() - wrong number of arguments"},
      {"tile_set_mirror", "tile_set_mirror() - wrong number of arguments"},
      {"layer_tilemap_create", "layer_tilemap_create() - wrong number of arguments"},
      {"tilemap_set_global_mask", "tilemap_set_global_mask() - wrong number of arguments"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] {
                CallBuiltin(c.name, {RValue(t), RValue(1.0), RValue(2.0), RValue(3.0), RValue(4.0),
                                     RValue(5.0), RValue(6.0)});
              }),
              c.text);
  // The global-mask getter takes no count.
  EXPECT_EQ(Call("tilemap_get_global_mask", {RValue(1.0)}), 2147483647.0);
}

TEST_F(TilemapTest, CreatingSetsTheElementAndItsEmptyCells) {
  const int32_t t = Create(3, 2);
  CLayerTilemapElement* e = Element(t);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->layer, layer_);
  EXPECT_EQ(Call("tilemap_get_width", {RValue(t)}), 3);
  EXPECT_EQ(Call("tilemap_get_height", {RValue(t)}), 2);
  EXPECT_EQ(Call("tilemap_get_x", {RValue(t)}), 8);
  EXPECT_EQ(Call("tilemap_get_tileset", {RValue(t)}), kTileset);
  EXPECT_EQ(Call("tilemap_get_tile_width", {RValue(t)}), 16);
  EXPECT_EQ(Call("tilemap_get", {RValue(t), RValue(2.0), RValue(1.0)}), 0);
  EXPECT_EQ(Call("tilemap_get_mask", {RValue(t)}), 2147483647.0);
  // Cells outside the grid read -1 quietly.
  for (auto [x, y] : {std::pair{-1.0, 0.0}, {3.0, 0.0}, {0.0, 2.0}})
    EXPECT_EQ(Call("tilemap_get", {RValue(t), RValue(x), RValue(y)}), -1);
  // Not a tilemap: the getters keep their preset, the named ones warn.
  EXPECT_EQ(Call("tilemap_get_width", {RValue(999.0)}), -1);
  EXPECT_EQ(Console([] { Call("tilemap_get_frame", {RValue(999.0)}); }),
            "tilemap_get_frame() - couldn't find specified tilemap\n");
  EXPECT_EQ(ErrorOf([] {
              Call("layer_tilemap_create",
                   {RValue("none"), RValue(0.0), RValue(0.0), RValue(0.0), RValue(1.0), RValue(1.0)});
            }),
            "layer_tilemap_create() - could not find specified layer in current room\n");
}

TEST_F(TilemapTest, AZeroByZeroTilemapHasNoCellsUntilResized) {
  for (auto [w, h] : {std::pair{0.0, 0.0}, {-3.0, 4.0}}) {
    const int32_t t = Create(w, h);
    EXPECT_EQ(Element(t)->cells, nullptr);
    EXPECT_EQ(ErrorOf([&] {
                Call("tilemap_get", {RValue(t), RValue(0.0), RValue(0.0)});
              }),
              "tilemap_get() - tilemap element corrupted");
    std::string console = Console([&] {
      EXPECT_FALSE(CallBuiltin("tilemap_set", {RValue(t), RValue(1.0), RValue(0.0), RValue(0.0)}).real != 0);
    });
    EXPECT_EQ(console, "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    Call("tilemap_set_width", {RValue(t), RValue(3.0)});
    EXPECT_EQ(Call("tilemap_get_width", {RValue(t)}), 3);
    EXPECT_EQ(Call("tilemap_get_height", {RValue(t)}), std::max(h, 1.0));
    EXPECT_EQ(Call("tilemap_get", {RValue(t), RValue(2.0), RValue(0.0)}), 0);
  }
}

TEST_F(TilemapTest, ResizeKeepsSharedCellsAndClampsToOne) {
  const int32_t t = Create(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      Call("tilemap_set", {RValue(t), RValue(1.0 + x + 3 * y), RValue(static_cast<double>(x)),
                           RValue(static_cast<double>(y))});
  Call("tilemap_set_width", {RValue(t), RValue(2.0)});
  Call("tilemap_set_width", {RValue(t), RValue(3.0)});
  const CLayerTilemapElement* e = Element(t);
  EXPECT_EQ(std::vector<uint32_t>(e->cells, e->cells + 6), (std::vector<uint32_t>{1, 2, 0, 4, 5, 0}));
  Call("tilemap_set_height", {RValue(t), RValue(0.0)});
  EXPECT_EQ(e->height, 1);
  Call("tilemap_set_width", {RValue(t), RValue(-5.0)});
  EXPECT_EQ(e->width, 1);
  EXPECT_EQ(e->cells[0], 1u);
}

TEST_F(TilemapTest, SizesThatDoNotFitAreRefused) {
  std::string console = Console([&] { EXPECT_EQ(Create(65536, 65536), -1); });
  EXPECT_NE(console.find("too large"), std::string::npos);
  const int32_t t = Create(2, 2);
  console = Console([&] { Call("tilemap_set_height", {RValue(t), RValue(2147483647.0)}); });
  EXPECT_NE(console.find("too large"), std::string::npos);
  EXPECT_EQ(Element(t)->height, 2);
  EXPECT_NE(Element(t)->cells, nullptr);
}

TEST_F(TilemapTest, TheIndexCheckUsesBothMasksAndCellsStayUnmasked) {
  const int32_t t = Create(2, 1);
  auto set = [&](double data) {
    return CallBuiltin("tilemap_set", {RValue(t), RValue(data), RValue(0.0), RValue(0.0)}).real != 0;
  };
  EXPECT_TRUE(set(7));
  std::string console = Console([&] { EXPECT_FALSE(set(8)); });
  EXPECT_EQ(console, "tilemap_set() - tile index outside tile set size\n");
  EXPECT_EQ(Call("tilemap_get", {RValue(t), RValue(0.0), RValue(0.0)}), 7);
  // The element's mask hides the high index bit.
  Call("tilemap_set_mask", {RValue(t), RValue(static_cast<double>(0x7FFFFFF7))});
  EXPECT_TRUE(set(8));
  Call("tilemap_set_mask", {RValue(t), RValue(2147483647.0)});
  // With the global mask 0 every word passes and is kept whole.
  Call("tilemap_set_global_mask", {RValue(0.0)});
  EXPECT_TRUE(set(4294967295.0));
  EXPECT_EQ(Call("tilemap_get", {RValue(t), RValue(0.0), RValue(0.0)}), 4294967295.0);
  EXPECT_EQ(Call("tilemap_get_global_mask", {}), 0);
  Call("tilemap_set_global_mask", {RValue(2147483647.0)});
  Call("tilemap_clear", {RValue(t), RValue(2147483648.0)});
  EXPECT_EQ(Call("tilemap_get", {RValue(t), RValue(1.0), RValue(0.0)}), 2147483648.0);
  // A tilemap without a tileset takes any index.
  Call("tilemap_tileset", {RValue(t), RValue(5.0)});
  EXPECT_TRUE(set(500));
}

TEST_F(TilemapTest, PixelToCell) {
  const int32_t t = Create(2, 2);  // room x 108 to 140, y 0 to 32
  struct Case {
    double x, y;
    double column, row;
  };
  const Case cases[] = {
      {123.9, 0, 0, 0},
      {124, 0, 1, 0},
      {139.99, 31.99, 1, 1},
      // The far edges and anything before the origin are outside.
      {140, 0, -1, -1},
      {108, 32, -1, -1},
      {107.99, 5, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call("tilemap_get_cell_x_at_pixel", {RValue(t), RValue(c.x), RValue(c.y)}), c.column) << c.x;
    EXPECT_EQ(Call("tilemap_get_cell_y_at_pixel", {RValue(t), RValue(c.x), RValue(c.y)}), c.row) << c.y;
  }
  EXPECT_TRUE(
      CallBuiltin("tilemap_set_at_pixel", {RValue(t), RValue(3.0), RValue(130.0), RValue(20.0)}).real != 0);
  EXPECT_EQ(Call("tilemap_get", {RValue(t), RValue(1.0), RValue(1.0)}), 3);
  EXPECT_EQ(Call("tilemap_get_at_pixel", {RValue(t), RValue(130.0), RValue(20.0)}), 3);
  EXPECT_FALSE(
      CallBuiltin("tilemap_set_at_pixel", {RValue(t), RValue(3.0), RValue(140.0), RValue(0.0)}).real != 0);
  EXPECT_EQ(Console([&] {
              CallBuiltin("tilemap_set_at_pixel", {RValue(t), RValue(8.0), RValue(110.0), RValue(0.0)});
            }),
            "tilemap_set_at_pixel() - tile index outside tile set count\n");
  Call("tilemap_tileset", {RValue(t), RValue(3.0)});
  EXPECT_EQ(ErrorOf([&] {
              Call("tilemap_set_at_pixel", {RValue(t), RValue(1.0), RValue(110.0), RValue(0.0)});
            }),
            "tilemap_set_at_pixel() - could not find tileset for this map\n");
  EXPECT_EQ(ErrorOf([&] {
              Call("tilemap_get_at_pixel", {RValue(t), RValue(110.0), RValue(0.0)});
            }),
            "tilemap_get_at_pixel() - could not find tileset for this map");
}

TEST_F(TilemapTest, TilesetTextureAndUvsComeFromItsPageEntry) {
  CBackground* set = Background_Get(kTileset);
  ASSERT_NE(set, nullptr);
  const int texture = GR_Texture_CreateFromPage(nullptr, 0, false);  // 1 x 1: texel size 1
  TPageEntry entry = {1, 2, 2, 1, 3, 4, 2, 1, 8, 4, static_cast<int16_t>(texture)};
  TPageEntry_Register(&entry);
  TPageEntry* const own = set->tpe;
  set->tpe = &entry;
  const RValue id(static_cast<double>(kTileset));
  const RValue pointer = CallBuiltin("tileset_get_texture", {id});
  EXPECT_EQ(pointer.Kind(), VALUE_PTR);
  EXPECT_EQ(pointer.i64, TextureHandle_FromEntry(&entry));
  const RValue uvs = CallBuiltin("tileset_get_uvs", {id});
  ASSERT_EQ(uvs.Kind(), VALUE_ARRAY);
  std::vector<double> values;
  for (int i = 0; i < uvs.array->length; ++i) values.push_back(uvs.array->items[i].real);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 3, 3, 4, 0.25, 0.25}));
  set->tpe = own;
  TPageEntry_Unregister(&entry);
  GR_Texture_Free(texture);
  for (const char* name : {"tileset_get_texture", "tileset_get_uvs"}) {
    EXPECT_EQ(ErrorOf([&] { CallBuiltin(name, {RValue(4.0)}); }),
              "Trying to get texture from non-existing background.")
        << name;
  }
}

TEST_F(TilemapTest, FrameIsFractional) {
  const int32_t t = Create(1, 1);
  Element(t)->frame = 2.5f;
  EXPECT_EQ(Call("tilemap_get_frame", {RValue(t)}), 2.5);
}

TEST_F(TilemapTest, TilesetInfoListsAnimatedTiles) {
  RValue info = CallBuiltin("tileset_get_info", {RValue(static_cast<double>(kTileset))});
  ASSERT_EQ(info.Kind(), VALUE_OBJECT);
  KKObjectBase* o = info.obj;
  auto member = [](KKObjectBase* object, const char* name) {
    return KKObjectBase_FindVarRefByName(object, name);
  };
  EXPECT_EQ(member(o, "tile_width")->real, 16);
  EXPECT_EQ(member(o, "tile_count")->real, 8);
  EXPECT_EQ(member(o, "frame_count")->real, 2);
  EXPECT_EQ(member(o, "frame_length_ms")->real, 2.5);
  RValue* frames = member(o, "frames");
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(frames->Kind(), VALUE_OBJECT);
  EXPECT_EQ(member(frames->obj, "6"), nullptr);
  RValue* seven = member(frames->obj, "7");
  ASSERT_NE(seven, nullptr);
  ASSERT_EQ(seven->Kind(), VALUE_ARRAY);
  ASSERT_EQ(seven->array->length, 2);
  EXPECT_EQ(seven->array->items[0].real, 7);
  EXPECT_EQ(seven->array->items[1].real, 9);
  EXPECT_EQ(CallBuiltin("tileset_get_info", {RValue(4.0)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(CallBuiltin("tileset_get_name", {RValue(4.0)}).Text(), std::string("<undefined>"));
  EXPECT_EQ(CallBuiltin("tileset_get_name", {RValue(0.0)}).Text(), std::string("ts"));
}

TEST_F(TilemapTest, LayerLookupsAndDestroy) {
  const int32_t t = Create(1, 1);
  EXPECT_EQ(Call("layer_tilemap_exists", {RValue("tiles"), RValue(t)}), 1);
  EXPECT_EQ(Call("layer_tilemap_exists", {RValue("tiles"), RValue(t + 1.0)}), 0);
  EXPECT_EQ(Console([&] {
              Call("layer_tilemap_exists", {RValue("nope"), RValue(t)});
            }),
            "layer_tilemap_exists() - specified tilemap not found\n");
  // A created tilemap carries no name: the layer's named one is looked for.
  EXPECT_EQ(Call("layer_tilemap_get_id", {RValue("tiles")}), -1);
  Element(t)->name = layer_->name;
  RValue id = CallBuiltin("layer_tilemap_get_id", {RValue(static_cast<double>(layer_->id))});
  EXPECT_EQ(id.Kind(), VALUE_REF);
  EXPECT_EQ(id.i32, t);
  // The reference serves as the element argument.
  EXPECT_EQ(Call("tilemap_get_width", {id}), 1);
  Element(t)->name = nullptr;
  Call("layer_tilemap_destroy", {RValue(t)});
  EXPECT_EQ(room_->FindLayerElement(t), nullptr);
}

TEST_F(TilemapTest, CollisionSeesTheTargetRoomsTilemaps) {
  const int32_t t = Create(2, 1);
  Call("tilemap_set", {RValue(t), RValue(5.0), RValue(1.0), RValue(0.0)});
  TilemapView view;
  ASSERT_TRUE(Tilemap_FindForCollision(t, &view));
  EXPECT_EQ(view.x, 8);
  EXPECT_EQ(view.layerX, 100);
  EXPECT_EQ(view.width, 2);
  EXPECT_EQ(view.cells[1], 5u);
  EXPECT_FALSE(Tilemap_FindForCollision(t + 1, &view));
  Call("tilemap_set_global_mask", {RValue(255.0)});
  EXPECT_EQ(Tilemap_GetGlobalMask(), 255u);
  Call("tilemap_set_global_mask", {RValue(2147483647.0)});
  TilesetView set;
  ASSERT_TRUE(Background_TilesetView(kTileset, &set));
  EXPECT_EQ(set.tileWidth, 16);
  EXPECT_FALSE(Background_TilesetView(kTileset + 100, &set));
}

}  // namespace
