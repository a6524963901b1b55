// The model textures as the game's data file carries them, read from its
// own page and sprite chunks on the renderer of the graphics tests: every
// frame of every sprite the models are drawn with lies alone on a texture
// page of its own that it fills, so sprite_get_uvs gives (0, 0, 1, 1); and
// the sprites whose frames the code counts have them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/objects/array.h"
#include "data_file_pictures.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_builtins.h"
#include "game/common/game_assets.h"
#include "gfx_fixture.h"
#include "world/instance_draw.h"

namespace {

class ModelTexturePages : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Start();
    if (Code_Function_FindBuiltin("sprite_get_number") < 0) Sprite_RegisterBuiltins(true);
    if (Code_Function_FindBuiltin("sprite_get_uvs") < 0) Graphics_RegisterBuiltins();
    Sprite_RegisterGraphicsBuiltins();
    InstanceDraw_RegisterBuiltins();  // sprite_get_uvs
    image_ = DataFile_Read((std::filesystem::path(KK_GAME_DIR) / "data.win").string());
    ASSERT_FALSE(image_.empty());
    std::string error;
    ASSERT_TRUE(DataFile_LoadPictures(image_, &error)) << error;
  }
  void TearDown() override {
    DataFile_ForgetPictures();
    GfxTest::TearDown();
  }
  static RValue Call(const char* name, std::vector<RValue> args) {
    RValue result;
    RValue_ConstructUndefined(&result);
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(args.size()), Code_Function_FindBuiltin(name),
                 pointers.data());
    return result;
  }

  std::vector<uint8_t> image_;
};

TEST_F(ModelTexturePages, EachModelTextureFrameFillsAPageOfItsOwn) {
  std::set<int32_t> pages;
  int frames = 0;
  for (int32_t sprite : game_assets::kModelTextureSprites) {
    SCOPED_TRACE(sprite);
    const CSprite* s = Sprite_Get(sprite);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->hasTPEList);
    for (int32_t k = 0; k < s->frameCount; ++k) {
      SCOPED_TRACE(k);
      const RValue uvs = Call("sprite_get_uvs", {RValue(sprite), RValue(k)});
      ASSERT_EQ(uvs.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
      ASSERT_EQ(uvs.array->length, 8);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(uvs.array->items[i].real, i < 2 ? 0.0 : 1.0) << i;
      // sprite_get_uvs gives the same whole square for a frame whose page
      // is missing: the page must be there, the frame's size.
      const TPageEntry* e = s->FrameTPE(k);
      ASSERT_NE(e, nullptr);
      const TextureEntry* t = GR_Texture_Get(e->texture, true, false, false, true);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->width, e->crop_width);
      EXPECT_EQ(t->height, e->crop_height);
      EXPECT_TRUE(pages.insert(e->texture).second) << "page " << e->texture << " shared";
      ++frames;
    }
  }
  // One page a frame: 19 single frames, 28's two languages, 52's twenty faces.
  EXPECT_EQ(frames, 19 + 2 + 20);
}

// Among them the panel's 20 faces (52), the talking face's six mouths (53)
// and the poster's two languages (28).
TEST_F(ModelTexturePages, TheSpritesWhoseFramesTheCodeReadsHaveThemAll) {
  for (const game_assets::FixedSprite& f : game_assets::kFixedSprites)
    EXPECT_EQ(Call("sprite_get_number", {RValue(f.index)}).real, f.frames) << f.index;
}

}  // namespace
