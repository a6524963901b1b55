// Filters drawn through their shader in both modes and read back, the
// surface pool across frames, and the states restored after.
#include <cstring>
#include <string>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/objects/method_value.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "effects_env.h"
#include "gfx/images/bitmap.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/transform.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/surface_targets.h"

namespace effectstest {
namespace {

using gfxtest::kBlack;
using gfxtest::kBlue;
using gfxtest::kGreen;
using gfxtest::kRed;

class FilterRenderTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    LoadFilter("rotate_shader");
    PutInfo("rotate", R"({"name": "rotate", "type": "filter", "parameters": [
        {"name": "g_Mix", "type": "float", "elements": 1, "default": 1}]})");
    fx_ = LayerEffects::CreateEffect("rotate");
    ASSERT_NE(fx_, nullptr);
    holder_ = RValue();
    RValue_SetObject(&holder_, fx_);
    host_ = static_cast<FilterHost*>(fx_->host);
    depth_ = g_RenderStateManager.Depth();
  }
  // Calls an fx builtin with the FX object as its first argument.
  void Call(const char* name, std::initializer_list<RValue> rest) {
    std::vector<RValue> args{holder_};
    args.insert(args.end(), rest);
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result;
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), Code_Function_FindBuiltin(name),
                 pointers.data());
  }
  void TearDown() override {
    holder_ = RValue();
    EffectsTest::TearDown();
  }
  void SetSingleLayer(bool on) {
    RValue v;
    Effect_AssignInt32(&v, on ? 1 : 0);
    Effect_SetMember(host_, "tqAffectsSingleLayerOnly", &v);
  }
  void Begin() {
    InDrawEvent([&] { FilterHost_CallMethod(host_, "layer_begin", 0, nullptr); });
  }
  void End() {
    InDrawEvent([&] { FilterHost_CallMethod(host_, "layer_end", 0, nullptr); });
  }

  EffectInstance* fx_ = nullptr;
  FilterHost* host_ = nullptr;
  RValue holder_;
  int depth_ = 0;
};

TEST_F(FilterRenderTest, WholeTargetModeReplacesTheTargetThroughTheShader) {
  const int target = Filled(8, 8, kBlack);
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  renderer_.Rect(0, 0, 8, 4, kRed);  // the top half
  Begin();                           // single-layer mode is off: nothing
  EXPECT_EQ(host_->tempSurface, -1);
  End();
  ASSERT_TRUE(GR_Surface_ResetTarget());
  // Red (r, g, b) becomes (b, r, g): green, and the top stays on top.
  EXPECT_EQ(Pixel(target, 3, 1), kGreen);
  EXPECT_EQ(Pixel(target, 3, 6), kBlack);
  // The pooled surface went back to the pool.
  ASSERT_EQ(EffectsManager::TempSurfaces().size(), 1u);
  EXPECT_FALSE(EffectsManager::TempSurfaces()[0].inUse);
  // Everything is as it was: no shader, the target's matrices, the state stack.
  EXPECT_EQ(Shader_Current(), nullptr);
  EXPECT_EQ(g_RenderStateManager.Depth(), depth_);
}

TEST_F(FilterRenderTest, SingleLayerModeFiltersOnlyTheLayerAndCompositesIt) {
  SetSingleLayer(true);
  const int target = Filled(8, 8, kBlue);
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  Matrix44 view;
  GR_D3D_GetMatrix(kMatrixView, &view);
  Begin();
  ASSERT_NE(host_->tempSurface, -1);
  EXPECT_EQ(GR_Surface_GetTarget(), host_->tempSurface);
  const int temp = host_->tempSurface;
  renderer_.Rect(0, 0, 8, 4, kRed);  // the layer's drawing: the top half
  End();
  EXPECT_EQ(host_->tempSurface, -1);
  EXPECT_EQ(GR_Surface_GetTarget(), target) << "back on the layer's own target";
  Matrix44 after;
  GR_D3D_GetMatrix(kMatrixView, &after);
  EXPECT_EQ(std::memcmp(&view, &after, sizeof view), 0);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  // The filtered layer covers the top (red turned green); the layer's empty
  // part leaves what was drawn below.
  EXPECT_EQ(Pixel(target, 3, 1), kGreen);
  EXPECT_EQ(Pixel(target, 3, 6), kBlue);
  EXPECT_EQ(g_RenderStateManager.Depth(), depth_);
  // A second layer on a target of the same size takes the same pooled surface.
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  Begin();
  EXPECT_EQ(host_->tempSurface, temp);
  End();
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(EffectsManager::TempSurfaces().size(), 1u);
}

// A single-layer filter whose layer_begin took no surface (here: the mode
// was switched on while the layer drew) filters nothing at layer_end, not
// the whole target with the layers drawn before.
TEST_F(FilterRenderTest, ASingleLayerFilterWithoutItsSurfaceLeavesTheTargetAlone) {
  const int target = Filled(8, 8, kBlack);
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  renderer_.Rect(0, 4, 8, 8, kBlue);  // an earlier layer: the bottom half
  Begin();                            // single-layer mode off: no surface
  ASSERT_EQ(host_->tempSurface, -1);
  Call("fx_set_single_layer", {RValue(true)});
  renderer_.Rect(0, 0, 8, 4, kRed);  // this layer: the top half
  End();
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(Pixel(target, 3, 1), kRed);
  EXPECT_EQ(Pixel(target, 3, 6), kBlue);
  EXPECT_TRUE(EffectsManager::TempSurfaces().empty());
  EXPECT_EQ(g_RenderStateManager.Depth(), depth_);
}

TEST_F(FilterRenderTest, ParametersReachTheShader) {
  const int target = Filled(8, 8, kRed);
  EXPECT_EQ(ErrorOf([&] { Call("fx_set_parameter", {RValue("g_Mix"), RValue(0.5)}); }), "");
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  End();
  ASSERT_TRUE(GR_Surface_ResetTarget());
  const uint32_t p = Pixel(target, 4, 4);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 128, 2) << std::hex << p;
  EXPECT_EQ(p & 0xFF, 0u);
  EXPECT_EQ((p >> 16) & 0xFF, 0u);
}

TEST_F(FilterRenderTest, ArrayParametersFillTheUniformAndLongerOnesAreRefused) {
  PutInfo("weighted", R"({"name": "weighted", "type": "filter", "parameters": [
      {"name": "g_Mix", "type": "float", "elements": 1, "default": 1},
      {"name": "g_Weights", "type": "float", "elements": 1, "arraysize": 2, "defaults": [0, 0]}]})");
  EffectsManager::GetInfo("weighted")->target = "rotate_shader";
  RValue fx;
  RValue_SetObject(&fx, LayerEffects::CreateEffect("weighted"));
  ASSERT_TRUE(EffectsManager::IsEffectValue(&fx));
  auto setWeights = [&](std::vector<double> weights) {
    std::vector<RValue> args = {fx, RValue("g_Weights")};
    for (double w : weights) args.emplace_back(w);
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result;
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()),
                 Code_Function_FindBuiltin("fx_set_parameter"), pointers.data());
  };
  auto end = [&] {
    return ErrorOf([&] {
      InDrawEvent(
          [&] { FilterHost_CallMethod(EffectsManager::GetHostFromValue(&fx), "layer_end", 0, nullptr); });
    });
  };
  setWeights({0.0, 1.0});
  const int target = Filled(8, 8, kRed);
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  EXPECT_EQ(end(), "");
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(Pixel(target, 4, 4), gfxtest::Rgba(0, 255, 255)) << "red turned green, and blue from the weights";
  // Five values for a uniform of two: the setter's error.
  setWeights({0.0, 1.0, 1.0, 1.0, 1.0});
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  EXPECT_EQ(end(), "shader_set_uniform_f_array: Array too large for shader");
  GR_Surface_ResetTarget();
}

TEST_F(FilterRenderTest, TheRoomRendererRunsALayersFilterWhileItsFlagIsLatched) {
  FilledLayer(room_, 10, kRed);
  CLayer* top = room_->CreateLayer(0, "glass");
  top->SetEffect(&holder_);
  room_->AddEffectLayer(top->id);
  const int target = Filled(8, 8, kBlack);
  auto draw = [&] {
    ASSERT_TRUE(GR_Surface_SetTarget(0, target));
    Room_DrawLayers(ViewRect{0, 0, 8, 8});
    ASSERT_TRUE(GR_Surface_ResetTarget());
  };
  draw();
  EXPECT_EQ(Pixel(target, 2, 2), kGreen) << "everything below the layer went through the filter";
  CallBuiltin("layer_enable_fx", {RValue("glass"), RValue(false)});
  draw();
  EXPECT_EQ(Pixel(target, 2, 2), kGreen) << "still on until the next step";
  LayerEffects::Step(room_);
  draw();
  EXPECT_EQ(Pixel(target, 2, 2), kRed);
}

RValue& ClearGlassEffect(CInstance*, CInstance*, RValue& result, int, RValue**) {
  CallBuiltin("layer_clear_fx", {RValue("glass")});
  return result;
}

// The layer's begin script clears its effect after layer_begin redirected
// drawing: layer_end still reaches the same host, which puts the target and
// the render states back, and the shader set at the begin is reset.
TEST_F(FilterRenderTest, AnEffectClearedWhileItsLayerDrawsStillEnds) {
  SetSingleLayer(true);
  CLayer* top = room_->CreateLayer(0, "glass");
  top->SetEffect(&holder_);
  room_->AddEffectLayer(top->id);
  RValue_SetObject(&top->beginScript, Method_New(ClearGlassEffect, nullptr));
  const int target = Filled(8, 8, kBlack);
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  Room_DrawLayers(ViewRect{0, 0, 8, 8});
  EXPECT_TRUE(top->effect.IsUndefined() || top->effect.IsUnset()) << "the script cleared it";
  EXPECT_EQ(GR_Surface_GetTarget(), target);
  EXPECT_EQ(host_->tempSurface, -1);
  EXPECT_EQ(g_RenderStateManager.Depth(), depth_);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  top->beginScript = RValue();
}

// A 2 x 2 sprite named `name` of one colour, made from a surface.
int SolidSprite(const char* name, int surface) {
  const int index = Sprite_CreateEmpty();
  TBitmap* bitmap = GR_Surface_Screenshot_Part(surface, 0, 0, 2, 2);
  EXPECT_NE(bitmap, nullptr);
  Sprite_Get(index)->CreateFromBitmap(bitmap, true, false, false, false, 0, 0, true);
  delete bitmap;
  Sprite_SetName(index, name);
  return index;
}

TEST_F(FilterRenderTest, SamplerParametersBindTheirSpriteWithItsOptions) {
  // A sprite blue on the left, red on the right.
  const int pixels = Filled(2, 2, kBlue);
  ASSERT_TRUE(GR_Surface_SetTarget(0, pixels));
  renderer_.Rect(1, 0, 2, 2, kRed);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  const int noise = SolidSprite("spr_noise", pixels);
  const std::string kHead = R"({"name": "noisy", "type": "filter", "parameters": [
      {"name": "g_Mix", "type": "float", "elements": 1, "default": 0},
      {"name": "g_NoiseGain", "type": "float", "elements": 1, "default": 1},
      {"name": "g_Noise", "type": "sampler", "elements": 1, "default": "spr_noise", "options": ")";
  struct Case {
    const char* options;
    uint32_t expected;  // the sampled colour at u = 1.25
  };
  for (const Case& c : {Case{"repeat", kBlue}, Case{"filter", kRed}}) {
    const std::string text = kHead + c.options + "\"}]}";
    PutInfo("noisy", text.c_str());
    EffectsManager::GetInfo("noisy")->target = "rotate_shader";
    EffectInstance* fx = LayerEffects::CreateEffect("noisy");
    ASSERT_NE(fx, nullptr);
    RValue keep;
    RValue_SetObject(&keep, fx);
    auto* host = static_cast<FilterHost*>(fx->host);
    const RValue* value = Struct_FindMember(host, "g_Noise", nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Kind(), VALUE_INT32);
    EXPECT_EQ(value->i32, noise) << "a sampler's default is its sprite's index";
    const int reg = host->paramHandles[2];
    ASSERT_GE(reg, 1);
    EXPECT_NE(host->dimensionHandles[2], -1);
    EXPECT_EQ(host->texelSizeHandles[2], -1) << "the shader has no g_NoiseTexelSize";
    const int target = Filled(8, 8, kBlack);
    ASSERT_TRUE(GR_Surface_SetTarget(0, target));
    InDrawEvent([&] { FilterHost_CallMethod(host, "layer_end", 0, nullptr); });
    ASSERT_TRUE(GR_Surface_ResetTarget());
    // Only the noise texture's colour is left (g_Mix is 0).
    EXPECT_EQ(Pixel(target, 4, 4) & 0xFFFFFF, c.expected & 0xFFFFFF) << c.options;
    // The register's states are set inside the pushed GPU state, restored after.
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(reg, kSS_AddressU), 1);
  }
}

TEST_F(FilterRenderTest, OutsideTheDrawEventOrWithoutATargetNothingHappens) {
  SetSingleLayer(true);
  const int target = Filled(8, 8, kRed);
  ASSERT_TRUE(GR_Surface_SetTarget(0, target));
  FilterHost_CallMethod(host_, "layer_begin", 0, nullptr);
  EXPECT_EQ(host_->tempSurface, -1);
  FilterHost_CallMethod(host_, "layer_end", 0, nullptr);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  End();  // no surface target
  EXPECT_EQ(Pixel(target, 4, 4), kRed);
  EXPECT_TRUE(EffectsManager::TempSurfaces().empty());
}
}  // namespace
}  // namespace effectstest
