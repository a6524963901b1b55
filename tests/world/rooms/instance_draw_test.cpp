// The sprite draws that read the calling instance (the room's sprite draws
// of instances and the sprite builtins in their places of the graphics
// table), the path draw and the motion grid's draw.
#include "world/instance_draw.h"

#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/error_env.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "tests/draw/builtin_call.h"
#include "texture_test_fixture.h"
#include "world/motion/mp_builtins.h"
#include "world/motion/path.h"
#include "world/motion/path_draw.h"
#include "world/motion/path_table.h"

namespace {

using namespace gfxtest;
using builtincall::Call;
using builtincall::ErrorOf;

RValue DrawArg(double d) {
  return RValue(d);
}

class InstanceDraw : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    if (Code_Function_FindBuiltin("display_get_width") < 0) Graphics_RegisterBuiltins();
    InstanceDraw_RegisterBuiltins();
    PathDraw_RegisterBuiltins();
  }
  ErrorEnv errors_;
};

TEST_F(InstanceDraw, SpriteDrawsResolveSpritesCheckKindsAndReachTheScreen) {
  Sprite_ResetTable();
  const int q = Quadrants();
  std::vector<TPageEntry> pages = {{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
  pages[0].texture = static_cast<int16_t>(q);
  CSprite* s = Sprite_Get(Sprite_CreateEmpty());
  s->tpes.push_back(&pages[0]);
  s->hasTPEList = true;
  s->frameCount = 1;
  s->width = s->height = 4;
  s->ComputeCullRadius();
  const double index = s->spriteIndex;

  // 4 x 4 scaled by 4: red top-left, white bottom-right.
  Call("draw_sprite_ext", {DrawArg(index), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(4), DrawArg(4),
                           DrawArg(0), DrawArg(0xFFFFFF), DrawArg(1)});
  ExpectSamples({{2, 2, kRed}, {13, 13, kWhite}, {20, 20, kBlack}});
  Wipe();
  Call("draw_sprite_stretched",
       {DrawArg(index), DrawArg(0), DrawArg(16), DrawArg(16), DrawArg(16), DrawArg(16)});
  ExpectSamples({{18, 18, kRed}, {30, 30, kWhite}, {2, 2, kBlack}});
  Wipe();
  Call("draw_sprite_part_ext",
       {DrawArg(index), DrawArg(0), DrawArg(2), DrawArg(2), DrawArg(2), DrawArg(2), DrawArg(0), DrawArg(0),
        DrawArg(8), DrawArg(8), DrawArg(0xFFFFFF), DrawArg(1)});
  ExpectSamples({{4, 4, kWhite}, {20, 20, kBlack}});

  // The direct entry of compiled scripts draws the same way.
  Wipe();
  Draw_SpriteExt(nullptr, static_cast<int>(index), 0, 16, 16, 4, 4, 0, 0xFFFFFF, 1);
  ExpectSamples({{18, 18, kRed}, {30, 30, kWhite}, {2, 2, kBlack}});

  EXPECT_EQ(ErrorOf("draw_sprite", {DrawArg(index + 5), DrawArg(0), DrawArg(0), DrawArg(0)}),
            "Trying to draw non-existing sprite.");
  EXPECT_EQ(ErrorOf("draw_sprite_tiled", {DrawArg(index), DrawArg(0), DrawArg(0), DrawArg(0)}), "")
      << "no room: nothing drawn";
  struct KindCase {
    int32_t type;
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const KindCase kinds[] = {
      {SPRITE_TYPE_VECTOR,
       "draw_sprite_general",
       {DrawArg(index), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(4), DrawArg(4), DrawArg(0), DrawArg(0),
        DrawArg(1), DrawArg(1), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(1)},
       "draw_sprite_general: not supported for vector sprites"},
      {SPRITE_TYPE_SKELETON,
       "draw_sprite_part",
       {DrawArg(index), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(4), DrawArg(4), DrawArg(0), DrawArg(0)},
       "draw_sprite_part: not supported for skeleton based sprites"},
      {SPRITE_TYPE_SKELETON,
       "draw_sprite_tiled_ext",
       {DrawArg(index), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(1), DrawArg(1), DrawArg(0), DrawArg(1)},
       "draw_sprite_tiled_ext: not supported for skeleton based sprites"},
      {SPRITE_TYPE_VECTOR,
       "draw_sprite_stretched",
       {DrawArg(index), DrawArg(0), DrawArg(0), DrawArg(0), DrawArg(4), DrawArg(4)},
       ""},
  };
  for (const KindCase& k : kinds) {
    s->type = k.type;
    EXPECT_EQ(ErrorOf(k.name, k.args), k.message) << k.name;
  }
  s->type = SPRITE_TYPE_BITMAP;
  Sprite_FreeAll();
}

TEST_F(InstanceDraw, DrawPathDrawsItsCurveAbsoluteOrMovedToTheStart) {
  Path_FreeAll();
  const int id = Path_Add();
  CPath* path = Path_Get(id);
  ASSERT_NE(path, nullptr);
  path->AddPoint(2.5f, 16.5f, 100);
  path->AddPoint(29.5f, 16.5f, 100);
  path->SetClosed(false);
  Call("draw_set_colour", {DrawArg(0xFFFFFF)});
  Call("draw_path", {DrawArg(id), DrawArg(100), DrawArg(100), DrawArg(1)});  // absolute: x and y are not used
  ExpectSamples({{16, 16, kWhite}, {16, 4, kBlack}});
  Wipe();
  Call("draw_path", {DrawArg(id), DrawArg(2.5), DrawArg(4.5), DrawArg(0)});
  ExpectSamples({{16, 4, kWhite}, {16, 16, kBlack}});
  EXPECT_EQ(ErrorOf("draw_path", {DrawArg(id + 1), DrawArg(0), DrawArg(0), DrawArg(0)}),
            "Trying to drawn non-existing path.");
  Path_FreeAll();
}

TEST_F(InstanceDraw, TheMotionGridDrawsItsCellsBlockedRedAndFreeGreen) {
  if (Code_Function_FindBuiltin("mp_grid_draw") < 0) MPBuiltins_Register();
  // Two 16 x 16 cells side by side, the left one blocked.
  const double grid =
      Call("mp_grid_create", {DrawArg(0), DrawArg(0), DrawArg(2), DrawArg(1), DrawArg(16), DrawArg(16)}).real;
  Call("mp_grid_add_cell", {DrawArg(grid), DrawArg(0), DrawArg(0)});
  Call("mp_grid_draw", {DrawArg(grid)});
  ExpectSamples({{8, 8, kRed}, {24, 8, Rgba(0, 128, 0)}, {8, 24, kBlack}});
  Call("mp_grid_destroy", {DrawArg(grid)});
}

TEST_F(InstanceDraw, ArgumentsOfTheWrongKindRaiseTheReadersTexts) {
  const RValue list = builtincall::Array({1, 2}), one(1.0);
  EXPECT_EQ(ErrorOf("draw_path", {list, one, one, one}),
            "draw_path argument 1 incorrect type (array) expecting a Number (KKGI32)");
}

}  // namespace
