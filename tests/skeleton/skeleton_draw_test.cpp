// Skeletons drawn on the renderer and read back: the angle's turn, clipping
// up to the end slot, blend modes by the switch, the dark-colour uniform.
#include <memory>
#include <string>

#include "builtin_call.h"
#include "core/code/builtin_table.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "shader_fixture.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_fixture.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

// One root; "clip" clips up to and including "a" (red, 8 x 8 above and
// right of the root); "b" (blue) lies further right and is not clipped.
const char* kAtlas = R"(skelkit-atlas 1
page quadrants 4 4
region red quadrants 0 0 2 2 0 0 0 2 2
region blue quadrants 0 2 2 2 0 0 0 2 2
)";

std::string Rig(const char* blend) {
  std::string rig = R"({"skelkit": 1, "joints": [{"name": "root"}],
  "layers": [{"name": "clip", "joint": "root", "shows": "clip"},
             {"name": "a", "joint": "root", "shows": "a", "blend": ")";
  rig += blend;
  rig += R"("},
             {"name": "b", "joint": "root", "shows": "b"}],
  "outfits": [{"name": "default", "pieces": [
    {"layer": "clip", "name": "clip", "kind": "clip", "until": "a", "vertices": [0, 0, 4, 0, 4, 8, 0, 8]},
    {"layer": "a", "name": "a", "kind": "region", "image": "red", "size": [8, 8], "position": [4, 4]},
    {"layer": "b", "name": "b", "kind": "region", "image": "blue", "size": [8, 8], "position": [16, 4]}]}],
  "defaultOutfit": "default"})";
  return rig;
}

class SkeletonDraw : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    skelkit::SetYDown(true);
  }
  void TearDown() override {
    skelkit::SetYDown(false);
    SkeletonBlendModesEnabled = false;
    TextureTest::TearDown();
  }
  // The rig over the quadrant texture (borrowed: the test frees it; the
  // atlas lets go of the page's record).
  void Load(const char* blend = "normal") { LoadRig(Rig(blend)); }
  void LoadRig(const std::string& rig) {
    std::string error;
    sprite_.atlas =
        SkeletonAtlas(skelkit::ReadAtlas(kAtlas, std::strlen(kAtlas), "", nullptr, &error).release());
    ASSERT_TRUE(sprite_.atlas) << error;
    sprite_.atlas->Pages()[0]->rendererObject = new AtlasPageTexture{nullptr, Quadrants(), 1};
    sprite_.json = std::make_unique<skelkit::SkeletonJson>(sprite_.atlas.get());
    sprite_.data = skelkit::ReadSkeletonJson(*sprite_.json, rig.data(), rig.size());
    ASSERT_TRUE(sprite_.data) << sprite_.json->error;
    instance_ = std::make_unique<CSkeletonInstance>(&sprite_);
  }
  void Draw(float angle) {
    instance_->UpdatePose(0, 8, 16, 1, 1, angle, Skeleton_GameFps());
    sprite_.DrawSkeleton(*instance_->skeleton, 0xFFFFFF, 1, angle, 8, 16);
  }

  CSkeletonSprite sprite_;
  std::unique_ptr<CSkeletonInstance> instance_;
};

TEST_F(SkeletonDraw, ClipsUpToTheEndSlotAndTurnsByTheAngle) {
  Load();
  Draw(0);
  // "a" covers x 8..16, y 8..16 but only its left half (x 8..12) is inside
  // the clip; "b" (x 20..28) is drawn whole.
  ExpectSamples({{10, 12, kRed}, {14, 12, kBlack}, {26, 12, kBlue}, {21, 9, kBlue}});
  Wipe();
  // At 90 degrees every vertex turns about (8, 16) by -90 on screen: the
  // kept half of "a" (x 8..12, y 8..16) lands on x 0..8, y 12..16.
  Draw(90);
  ExpectSamples({{4, 14, kRed}, {4, 10, kBlack}, {12, 12, kBlack}});
}

// Collision outlines: the box as four lines and each polygon closed, in the
// current draw colour.
TEST_F(SkeletonDraw, CollisionOutlinesTakeTheCurrentDrawColour) {
  skelkit::BoundsSet bounds;
  bounds.minX = 2;
  bounds.minY = 2;
  bounds.maxX = 12;
  bounds.maxY = 12;
  bounds.polygons.push_back({{20, 4, 28, 4, 28, 12}});
  const uint32_t before = GR_Draw_GetColour();
  for (const uint32_t colour : {kGreen, kBlue}) {
    SCOPED_TRACE(colour);
    Wipe();
    GR_Draw_SetColour(colour & 0xFFFFFF);
    SkeletonBounds_Draw(bounds);
    GR_Batch_Flush();
    // Each side of the box, the inside left alone; the polygon's closing
    // edge runs back from (28, 12) to (20, 4). Lines may fall on either
    // side of a whole coordinate, so a point on one looks at its 3 x 3.
    const std::vector<uint32_t> screen = Screen();
    auto near = [&](int x, int y) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (screen[static_cast<size_t>(y + dy) * kSize + static_cast<size_t>(x + dx)] == colour)
            return true;
      return false;
    };
    const std::vector<std::pair<int, int>> onLines = {{2, 7},  {7, 12}, {12, 7}, {7, 2},
                                                      {24, 4}, {28, 8}, {24, 8}};
    for (const auto& [x, y] : onLines) EXPECT_TRUE(near(x, y)) << x << ", " << y;
    ExpectSamples({{7, 7, kBlack}, {26, 6, kBlack}});
    Wipe();
  }
  GR_Draw_SetColour(before & 0xFFFFFF);
}

TEST_F(SkeletonDraw, BlendModesOnlyWhileTheSwitchIsOn) {
  Load("additive");
  const int32_t before = g_RenderStateManager.GetRenderState(kRS_DestBlend);
  auto blueScreen = [&] {
    Wipe();
    GR_D3D_Clear(kBlue, 1.0f, 0, 7);
  };
  blueScreen();
  Draw(0);
  ExpectSamples({{10, 12, kRed}});  // the switch starts off: normal blending
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_DestBlend), before);
  SkeletonBlendModesEnabled = true;
  blueScreen();
  Draw(0);
  ExpectSamples({{10, 12, Rgba(255, 0, 255)}});                           // additive over blue
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_DestBlend), before);  // restored
}

// Three slots over one texture: the first two share a dark colour, the
// third has another.
const char* kDarkRig = R"({"skelkit": 1, "joints": [{"name": "root"}],
  "layers": [{"name": "a", "joint": "root", "shows": "a", "dark": "#ff0000"},
             {"name": "b", "joint": "root", "shows": "b", "dark": "#ff0000"},
             {"name": "c", "joint": "root", "shows": "c", "dark": "#00ff00"}],
  "outfits": [{"name": "default", "pieces": [
    {"layer": "a", "name": "a", "kind": "region", "image": "red", "size": [4, 4], "position": [2, 2]},
    {"layer": "b", "name": "b", "kind": "region", "image": "red", "size": [4, 4], "position": [8, 2]},
    {"layer": "c", "name": "c", "kind": "region", "image": "red", "size": [4, 4], "position": [14, 2]}]}],
  "defaultOutfit": "default"})";

const char* kDarkVertex = R"(#version 450
layout(std140, binding = 0) uniform Builtins { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Params { vec4 tq_SpineTintBlackColour; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
out vec4 v_colour;
void main() {
  gl_Position = tq_Matrices[4] * vec4(in_POSITION, 1.0);
  v_colour = in_COLOR0 + tq_SpineTintBlackColour * 0.0;
}
)";

TEST_F(SkeletonDraw, TheDarkColourIsSentOnlyWhenItChanges) {
  datafile::ShaderDef def;
  def.name = "dark";
  def.type = 2;
  def.attributes = {"in_POSITION", "in_COLOR0"};
  ASSERT_NE(GR_D3D_Device(), nullptr);
  datafile::ReflectShaderPair(*GR_D3D_Device(), kDarkVertex, kTintPixel, &def);
  std::vector<uint8_t> image;
  LoadShaderChunk({def}, &image);
  LoadRig(kDarkRig);
  Shader_SetPending(Shader_Get(0));
  Shader_ApplyPending();
  const int handle = Shader_FindUniform(Shader_Current(), "tq_SpineTintBlackColour");
  ASSERT_GE(handle, 0);
  instance_->UpdatePose(0, 8, 16, 1, 1, 0, Skeleton_GameFps());
  GR_Batch_Flush();
  const int before = GR_Batch_Stats().draws;
  // Draw colour half green: the dark colour is scaled by it, the alpha is
  // the draw alpha.
  sprite_.DrawSkeleton(*instance_->skeleton, 0x008000, 0.5f, 0, 8, 16);
  GR_Batch_Flush();
  // a and b share a batch; the change for c flushes it once.
  EXPECT_EQ(GR_Batch_Stats().draws - before, 2);
  const float* sent = reinterpret_cast<const float*>(Shader_Native(Shader_Current())->uniforms[handle].data);
  EXPECT_FLOAT_EQ(sent[0], 0);
  EXPECT_NEAR(sent[1], 128.0f / 255, 1e-6);
  EXPECT_FLOAT_EQ(sent[3], 0.5f);
  Shader_SetPending(nullptr);
  Shader_ApplyPending();
  Shader_FreeAll();
}

// The rig as sprite 0 of the sprite table, its first atlas page showing the
// quadrant texture (borrowed: the test frees it) and its second none.
class SkeletonPages : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    ObjectContainer_Create();
    SkeletonSprites_Install();
    if (Code_Function_FindBuiltin("sprite_flush_multi") < 0) Sprite_RegisterBuiltins(true);
    image_ = skeletontest::WriteSkeletonSprite(skeletontest::SkeletonDef());
    std::string error;
    ASSERT_TRUE(image_.Load(2, &error)) << error;
    sprite_ = Sprite_Get(0);
    ASSERT_TRUE(sprite_ && sprite_->skeleton);
    const auto& pages = sprite_->skeleton->atlas->Pages();
    ASSERT_EQ(pages.size(), 2u);
    texture_ = Quadrants();
    *static_cast<AtlasPageTexture*>(pages[0]->rendererObject) = AtlasPageTexture{nullptr, texture_, 1};
    *static_cast<AtlasPageTexture*>(pages[1]->rendererObject) = AtlasPageTexture{nullptr, -1, 0};
  }
  void TearDown() override {
    Sprite_ResetTable();
    GR_Texture_Free(texture_);
    TextureTest::TearDown();
  }
  double Call(const char* name, RValue argument) {
    RValue* args[] = {&argument};
    RValue result;
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(nullptr, nullptr, result, 1, index, args);
    return RValue_AsReal(&result);
  }
  D3DTexture* Gpu() const { return GR_Texture_Lookup(texture_)->texture; }

  spritetest::SpriteImage image_;
  CSprite* sprite_ = nullptr;
  int32_t texture_ = -1;
};

TEST_F(SkeletonPages, PrefetchAndFlushReachTheAtlasPages) {
  ASSERT_NE(Gpu(), nullptr);
  LogCapture log;
  EXPECT_EQ(Call("sprite_prefetch", RValue{0.0}), -1);
  EXPECT_NE(Gpu()->objects, nullptr);
  EXPECT_TRUE(log.Has("sprite_prefetch: spine sprite atlas texture not valid (sprite id 0)\n"));
  EXPECT_FALSE(log.Has("does not have skeleton"));
  EXPECT_EQ(Call("sprite_flush", RValue{0.0}), -1);
  EXPECT_EQ(Gpu()->objects, nullptr);
  EXPECT_TRUE(log.Has("sprite_flush: spine sprite atlas texture not valid (sprite id 0)\n"));

  // The skeleton ends the walk: the missing sprite after it is not visited.
  EXPECT_EQ(Call("sprite_prefetch_multi", builtincall::Array({0, 999})), -1);
  EXPECT_NE(Gpu()->objects, nullptr);
  EXPECT_EQ(Call("sprite_flush_multi", builtincall::Array({0, 999})), -1);
  EXPECT_EQ(Gpu()->objects, nullptr);
  EXPECT_TRUE(log.Has("sprite_flush_multi: spine sprite atlas texture not valid (sprite id 0)\n"));
  EXPECT_FALSE(log.Has("Sprite id 999 not found"));

  // A skeleton sprite whose skeleton did not load.
  CSkeletonSprite* skeleton = sprite_->skeleton;
  sprite_->skeleton = nullptr;
  EXPECT_EQ(Call("sprite_prefetch_multi", builtincall::Array({0})), -1);
  sprite_->skeleton = skeleton;
  EXPECT_TRUE(log.Has("sprite_prefetch_multi: spine sprite does not have skeleton (sprite id 0)\n"));
}

}  // namespace
}  // namespace gfxtest
