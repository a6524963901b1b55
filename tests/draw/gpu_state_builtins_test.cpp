// The "3D.." group beyond the matrices: its registration in order for both
// header versions, the GPU-state builtins over the render-state manager, the
// state map, and the lights.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "draw/graphics/graphics_builtins.h"
#include "ds/collections/ds_map.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/lights.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx/pipeline/transform.h"
#include "graphics_registry.h"
#include "world/variables/global_variables.h"

namespace {

using namespace builtincall;

// The whole group for game data of major version 2, in order (v: any).
const char* const kExpectedGroup =
    "matrix_get 1 matrix_set 2 matrix_build_identity 0 matrix_build 9 matrix_build_lookat 9 "
    "matrix_build_projection_ortho 4 matrix_build_projection_perspective 4 "
    "matrix_build_projection_perspective_fov 4 matrix_multiply 2 matrix_transform_vertex 4 "
    "draw_texture_flush 0 draw_flush 0 "
    "matrix_stack_push 0 matrix_stack_pop 0 matrix_stack_set 1 matrix_stack_clear 0 matrix_stack_top 0 "
    "matrix_stack_is_empty 0 "
    "gpu_set_blendenable 1 gpu_set_depth 1 gpu_set_ztestenable 1 gpu_set_zfunc 1 gpu_set_zwriteenable 1 "
    "gpu_set_fog v gpu_set_cullmode 1 gpu_set_blendmode 1 gpu_set_blendmode_ext v "
    "gpu_set_blendmode_ext_sepalpha v gpu_set_colorwriteenable v gpu_set_colourwriteenable v "
    "gpu_set_alphatestenable 1 gpu_set_alphatestref 1 "
    "gpu_set_texfilter 1 gpu_set_texfilter_ext 2 gpu_set_texrepeat 1 gpu_set_texrepeat_ext 2 "
    "gpu_set_tex_filter 1 gpu_set_tex_filter_ext 2 gpu_set_tex_repeat 1 gpu_set_tex_repeat_ext 2 "
    "gpu_set_tex_mip_filter 1 gpu_set_tex_mip_filter_ext 2 gpu_set_tex_mip_bias 1 gpu_set_tex_mip_bias_ext 2 "
    "gpu_set_tex_min_mip 1 gpu_set_tex_min_mip_ext 2 gpu_set_tex_max_mip 1 gpu_set_tex_max_mip_ext 2 "
    "gpu_set_tex_max_aniso 1 gpu_set_tex_max_aniso_ext 2 gpu_set_tex_mip_enable 1 gpu_set_tex_mip_enable_ext "
    "2 "
    "gpu_get_blendenable 0 gpu_get_depth 0 gpu_get_ztestenable 0 gpu_get_zfunc 0 gpu_get_zwriteenable 0 "
    "gpu_get_fog 0 gpu_get_cullmode 0 gpu_get_blendmode 0 gpu_get_blendmode_ext 0 "
    "gpu_get_blendmode_ext_sepalpha 0 gpu_get_blendmode_src 0 gpu_get_blendmode_dest 0 "
    "gpu_get_blendmode_srcalpha 0 gpu_get_blendmode_destalpha 0 gpu_get_colorwriteenable 0 "
    "gpu_get_colourwriteenable 0 gpu_get_alphatestenable 0 gpu_get_alphatestref 0 "
    "gpu_get_texfilter 0 gpu_get_texfilter_ext 1 gpu_get_texrepeat 0 gpu_get_texrepeat_ext 1 "
    "gpu_get_tex_filter 0 gpu_get_tex_filter_ext 1 gpu_get_tex_repeat 0 gpu_get_tex_repeat_ext 1 "
    "gpu_get_tex_mip_filter 0 gpu_get_tex_mip_filter_ext 1 gpu_get_tex_mip_bias 0 gpu_get_tex_mip_bias_ext 1 "
    "gpu_get_tex_min_mip 0 gpu_get_tex_min_mip_ext 1 gpu_get_tex_max_mip 0 gpu_get_tex_max_mip_ext 1 "
    "gpu_get_tex_max_aniso 1 gpu_get_tex_max_aniso_ext 2 gpu_get_tex_mip_enable 0 gpu_get_tex_mip_enable_ext "
    "1 "
    "gpu_push_state 0 gpu_pop_state 0 gpu_get_state 0 gpu_set_state 1 "
    "draw_light_define_ambient 1 draw_light_define_direction 5 draw_light_define_point 6 draw_light_enable 2 "
    "draw_set_lighting 1 draw_light_get_ambient 0 draw_light_get 1 draw_get_lighting 0 ";

void RegisterOnce() {
  if (Code_Function_FindBuiltin("gpu_set_blendmode") < 0) {
    D3DStateCache_SetHeaderVersion(2);
    Graphics3D_RegisterBuiltins();
  }
}

// Each test starts from the manager's and the lights' start values.
class GpuStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterOnce();
    g_RenderStateManager.Reset();
    GR_Lights() = LightState{};
  }
  void TearDown() override {
    g_RenderStateManager.Reset();
    GR_Lights() = LightState{};
  }
  static int32_t R(int kind) { return g_RenderStateManager.GetRenderState(kind); }
  static int32_t S(int stage, int kind) { return g_RenderStateManager.GetSamplerState(stage, kind); }
  ErrorEnv errors_;
};

TEST(GpuStateTable, GroupInOrderForBothHeaderVersions) {
  const uint32_t colour = DrawColour;
  for (int major : {1, 2}) {
    Code_Function_Free();
    D3DStateCache_SetHeaderVersion(major);
    Graphics3D_RegisterBuiltins();
    std::istringstream expected(kExpectedGroup);
    std::string name, count;
    int32_t index = 0;
    while (expected >> name >> count && (major >= 2 || index < 12)) {
      const char* actualName = nullptr;
      TQL_BuiltinFunction function = nullptr;
      int32_t actualCount = -2;
      Code_Function_GetInfo(index, &actualName, &function, &actualCount);
      ASSERT_NE(actualName, nullptr) << "missing entry " << index << " " << name;
      EXPECT_EQ(actualName, name) << "entry " << index;
      EXPECT_EQ(actualCount, count == "v" ? -1 : std::stoi(count)) << name;
      ++index;
    }
    EXPECT_EQ(g_BuiltinCount, major >= 2 ? 102 : 12) << "major version " << major;
    EXPECT_EQ(Code_Function_FindBuiltin("gpu_set_cullmode") >= 0, major >= 2);
    EXPECT_GE(Code_Function_FindBuiltin("draw_flush"), 0);
  }
  Code_Function_Free();
  GR_Draw_RestoreColourWord(colour);
  D3DStateCache_SetHeaderVersion(2);
}

TEST_F(GpuStateTest, BlendModesBothWays) {
  struct Case {
    int mode;
    int32_t src, dest;
  };
  for (const Case& c : {Case{0, 5, 6}, Case{1, 5, 2}, Case{2, 5, 4}, Case{3, 1, 4}, Case{7, 5, 6}}) {
    EXPECT_EQ(Call("gpu_set_blendmode", Reals({double(c.mode)})).real, -1);
    EXPECT_EQ(R(kRS_SrcBlend), c.src) << c.mode;
    EXPECT_EQ(R(kRS_DestBlend), c.dest) << c.mode;
    EXPECT_EQ(R(kRS_SrcBlendAlpha), c.src) << c.mode;
    EXPECT_EQ(R(kRS_DestBlendAlpha), c.dest) << c.mode;
    EXPECT_EQ(R(kRS_SepAlphaEnable), 0);
    EXPECT_EQ(Call("gpu_get_blendmode", {}).real, c.mode == 7 ? 0 : c.mode);
  }
  Call("gpu_set_blendmode_ext", Reals({5, 2}));
  EXPECT_EQ(Call("gpu_get_blendmode", {}).real, 1);
  Call("gpu_set_blendmode_ext", {Array({1, 4, 99})});  // an array of at least two
  EXPECT_EQ(Call("gpu_get_blendmode", {}).real, 3);
  Call("gpu_set_blendmode_ext", Reals({3, 3}));
  EXPECT_EQ(Call("gpu_get_blendmode", {}).real, -1) << "no mode has those factors";
  Call("gpu_set_blendmode_ext_sepalpha", Reals({5, 2, 1, 2}));
  EXPECT_EQ(R(kRS_SepAlphaEnable), 1);
  EXPECT_EQ(Call("gpu_get_blendmode", {}).real, -1) << "unequal alpha factors";
  EXPECT_EQ(Elements(Call("gpu_get_blendmode_ext_sepalpha", {})), (std::vector<double>{5, 2, 1, 2}));
  EXPECT_EQ(Elements(Call("gpu_get_blendmode_ext", {})), (std::vector<double>{5, 2}));
  EXPECT_EQ(Call("gpu_get_blendmode_srcalpha", {}).real, 1);
  EXPECT_EQ(Call("gpu_get_blendmode_destalpha", {}).real, 2);
}

TEST_F(GpuStateTest, RenderStatesFogAndColourMask) {
  Call("gpu_set_zwriteenable", Reals({0.7}));  // read as a bool
  EXPECT_EQ(R(kRS_ZWriteEnable), 1);
  Call("gpu_set_ztestenable", Reals({3}));  // read as an integer, kept as given
  EXPECT_EQ(R(kRS_ZTestEnable), 3);
  EXPECT_EQ(Call("gpu_get_ztestenable", {}).real, 1);
  Call("gpu_set_cullmode", Reals({-1}));
  EXPECT_EQ(Call("gpu_get_cullmode", {}).real, 4294967295.0) << "read back unsigned";
  Call("gpu_set_depth", Reals({-250.5}));
  EXPECT_EQ(Call("gpu_get_depth", {}).real, -250.5) << "not clamped";
  GR_SetDepth(0);

  Call("gpu_set_fog", Reals({1, 0x123456, 10, 20}));
  EXPECT_EQ(Elements(Call("gpu_get_fog", {})), (std::vector<double>{1, double(0xFF123456u), 10, 20}));
  Call("gpu_set_fog", {Array({0, 255, 30, 40})});
  EXPECT_EQ(Elements(Call("gpu_get_fog", {})), (std::vector<double>{0, double(0xFF123456u), 10, 20}))
      << "switching fog off keeps its colour and range";

  Call("gpu_set_colourwriteenable", Reals({1, 0, 1, 0}));
  EXPECT_EQ(R(kRS_ColorWriteEnable), 5);
  Call("gpu_set_colorwriteenable", {Array({0, 2, 0, -1})});
  EXPECT_EQ(R(kRS_ColorWriteEnable), 10);
  EXPECT_EQ(Elements(Call("gpu_get_colorwriteenable", {})), (std::vector<double>{0, 1, 0, 1}));
}

TEST_F(GpuStateTest, SamplersPlainAndPerStage) {
  Call("gpu_set_texrepeat", {RValue(true)});
  for (int stage = 0; stage < kSamplerStageCount; ++stage) {
    EXPECT_EQ(S(stage, kSS_AddressU), 0) << stage;
    EXPECT_EQ(S(stage, kSS_AddressV), 0) << stage;
  }
  EXPECT_EQ(Call("gpu_get_tex_repeat", {}).real, 1);
  Call("gpu_set_texfilter", {RValue(false)});
  EXPECT_EQ(S(5, kSS_MinFilter), 0);
  Call("gpu_set_tex_filter_ext", Reals({3, 1}));
  EXPECT_EQ(S(3, kSS_MagFilter), 1);
  EXPECT_EQ(S(3, kSS_MinFilter), 1);
  EXPECT_EQ(Call("gpu_get_texfilter_ext", Reals({3})).real, 1);
  EXPECT_EQ(Call("gpu_get_texfilter_ext", Reals({2})).real, 0);
  Call("gpu_set_tex_mip_bias_ext", Reals({7, -0.5}));
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", Reals({7})).real, -0.5);
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", Reals({8})).real, -1) << "a stage outside 0..7";
  Call("gpu_set_tex_max_mip", Reals({4}));
  EXPECT_EQ(Call("gpu_get_tex_max_mip_ext", Reals({5})).real, 4);

  // An anisotropy outside 1..16 is refused with a console line, from both
  // setters; a stage outside 0..7 is ignored quietly.
  Call("gpu_set_tex_max_aniso", Reals({4}));
  Call("gpu_set_tex_max_aniso", Reals({0}));
  Call("gpu_set_tex_max_aniso_ext", Reals({2, 17}));
  Call("gpu_set_tex_max_aniso_ext", Reals({9, 8}));
  for (int stage = 0; stage < kSamplerStageCount; ++stage) EXPECT_EQ(S(stage, kSS_MaxAniso), 4) << stage;
  EXPECT_EQ(Call("gpu_get_tex_max_aniso", {}).real, 4);
}

TEST_F(GpuStateTest, StateMapRoundTripAndStack) {
  Call("gpu_set_blendmode", Reals({1}));
  Call("gpu_set_fog", Reals({1, 0xFF, 2.5, 8}));
  Call("gpu_set_tex_mip_bias_ext", Reals({6, 1.25}));
  const int32_t id = static_cast<int32_t>(Call("gpu_get_state", {}).real);
  const CDS_Map* map = DsMap_Get(id);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 98);
  const RValue fogStart("fogstart"), bias6("mipbias6");
  ASSERT_NE(map->Find(&fogStart), nullptr);
  EXPECT_EQ(map->Find(&fogStart)->value.real, 2.5);
  EXPECT_EQ(map->Find(&bias6)->value.real, 1.25);

  // Applying the map back changes nothing; after other changes it restores.
  Call("gpu_set_state", Reals({double(id)}));
  EXPECT_EQ(Call("gpu_get_blendmode", {}).real, 1);
  Call("gpu_set_blendmode", Reals({0}));
  Call("gpu_set_fog", Reals({0, 0, 0, 0}));
  Call("gpu_set_tex_mip_bias", Reals({0}));
  Call("gpu_set_state", Reals({double(id)}));
  EXPECT_EQ(Call("gpu_get_blendmode", {}).real, 1);
  EXPECT_EQ(Elements(Call("gpu_get_fog", {})), (std::vector<double>{1, double(0xFF0000FFu), 2.5, 8}));
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", Reals({6})).real, 1.25);
  EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", Reals({5})).real, 0);
  DsMap_Destroy(id);
  EXPECT_EQ(ErrorOf("gpu_set_state", Reals({double(id)})), "gpu_set_state() - ds_map index is invalid");

  Call("gpu_push_state", {});
  Call("gpu_set_cullmode", Reals({2}));
  Call("gpu_pop_state", {});
  EXPECT_EQ(Call("gpu_get_cullmode", {}).real, 0);
}

TEST_F(GpuStateTest, WrongArgumentsRaiseTheirTexts) {
  const RValue one(1.0), two = Array({1, 2}), three = Array({1, 2, 3});
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"gpu_set_blendenable",
       {},
       "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)"},
      {"gpu_set_zwriteenable",
       {one, one},
       "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)"},
      {"gpu_set_alphatestref",
       {},
       "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
      {"gpu_set_depth",
       {},
       "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)"},
      {"gpu_set_zfunc", {one, one}, "gpu_set_zfunc() - should be passed a single parameter"},
      {"gpu_get_zfunc", {one}, "gpu_get_zfunc() - shouldn't take any arguments"},
      {"gpu_get_depth", {one}, "gpu_get_depth() - shouldn't take any arguments"},
      {"gpu_set_fog",
       {one, one},
       "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
      {"gpu_set_fog", {three}, "gpu_set_fog() - invalid array (must be 4 values)"},
      {"gpu_set_blendmode", {}, "gpu_set_blendmode() - should be passed a single parameter"},
      {"gpu_get_blendmode", {one}, "gpu_get_blendmode() - shouldn't take any arguments"},
      {"gpu_set_blendmode_ext", {one, one, one}, "gpu_set_blendmode_ext() - should be passed two parameters"},
      {"gpu_set_blendmode_ext", {one}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
      {"gpu_set_blendmode_ext", {Array({1})}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
      {"gpu_set_blendmode_ext_sepalpha",
       {one, one},
       "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters"},
      {"gpu_set_blendmode_ext_sepalpha",
       {two},
       "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
      {"gpu_set_colorwriteenable", {}, "gpu_set_colourwriteenable() - should be passed four parameters"},
      {"gpu_set_colourwriteenable",
       {three},
       "gpu_set_colourwriteenable() - invalid array (must be 4 values)"},
      {"gpu_get_colourwriteenable", {one}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
      {"gpu_get_blendmode_destalpha", {one}, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
      {"gpu_set_tex_filter", {}, "gpu_set_texfilter() - should be passed a single parameter"},
      {"gpu_set_texrepeat_ext",
       {one},
       "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
      {"gpu_get_texrepeat_ext",
       {},
       "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
      {"gpu_get_tex_mip_bias", {one}, "gpu_get_texmipbias() - shouldn't take any parameters"},
      {"gpu_set_tex_mip_enable_ext",
       {one},
       "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
      // Registered with one argument, the body still takes none.
      {"gpu_get_tex_max_aniso", {one}, "gpu_get_texmaxaniso() - shouldn't take any parameters"},
      {"gpu_get_tex_max_aniso_ext", {one, one}, "gpu_get_texmaxaniso_ext() - should take stage index"},
      {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
      {"draw_light_define_direction", Reals({8, 0, 0, 1, 0}),
       "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_define_point", Reals({-1, 0, 0, 0, 1, 0}),
       "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_enable", Reals({8, 1}), "Light index out of range - must be between 0 and 7 (inclusive)"},
      {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
      {"draw_light_get", Reals({8}), "draw_light_get() - light index out of range"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.message) << c.name;
  // Refused calls changed nothing.
  EXPECT_EQ(R(kRS_SrcBlend), 5);
  EXPECT_EQ(R(kRS_DestBlend), 6);
  EXPECT_EQ(R(kRS_ColorWriteEnable), 15);
}

// Arguments of the wrong kind raise the argument readers' texts, and the
// refused call changes nothing.
TEST_F(GpuStateTest, WrongArgumentKindsChangeNothing) {
  RegisterGraphicsBuiltinsOnce();
  const RValue list = Array({1, 2}), one(1.0);
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  };
  const Case cases[] = {
      {"draw_light_define_point",
       {one, one, one, one, list, one},
       "draw_light_define_point argument 5 incorrect type (array) expecting a Number (KKGF)"},
      {"draw_light_define_direction",
       {one, one, one, one, list},
       "draw_light_define_direction argument 5 incorrect type (array) expecting a Number (KKGI32)"},
      {"gpu_set_cullmode",
       {list},
       "gpu_set_cullmode argument 1 incorrect type (array) expecting a Number (KKGI32)"},
      {"gpu_set_tex_mip_bias_ext",
       {one, list},
       "gpu_set_tex_mip_bias_ext argument 2 incorrect type (array) expecting a Number (KKGF)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.name, c.args), c.message) << c.name;
  EXPECT_EQ(Elements(Call("draw_light_get", Reals({1}))), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(R(kRS_CullMode), 0);
}

TEST_F(GpuStateTest, LightsScriptSideAndBackEnd) {
  EXPECT_EQ(Call("draw_light_get_ambient", {}).real, 4294967295.0);
  Call("draw_light_define_direction", Reals({0, 0, 0, -2, 255}));
  // Not enabled yet; the direction negated and made unit; alpha 255.
  EXPECT_EQ(Elements(Call("draw_light_get", Reals({0}))),
            (std::vector<double>{0, 0, 0, 0, 1, 1, double(0xFF0000FFu)}));
  const CacheLight& back = D3DStateCache_GetLight(0);
  EXPECT_EQ(back.z, -1.0f) << "the back end keeps the direction as given";
  EXPECT_EQ(back.type, 0);
  EXPECT_FALSE(back.enabled);
  Call("draw_light_enable", {RValue(1.0), RValue(true)});
  Call("draw_light_define_point", Reals({1, 10, 20, 30, 100, 0x00FF00}));
  EXPECT_EQ(Elements(Call("draw_light_get", Reals({1}))),
            (std::vector<double>{1, 1, 10, 20, 30, 100, double(0xFF00FF00u)}));
  EXPECT_TRUE(D3DStateCache_GetLight(1).enabled);
  EXPECT_EQ(D3DStateCache_GetLight(1).range, 100.0f);
  EXPECT_EQ(D3DStateCache_DirtyGroups() & kCacheLighting, kCacheLighting);

  // A zero direction stays zero instead of turning into NaNs.
  Call("draw_light_define_direction", Reals({2, 0, 0, 0, 0}));
  EXPECT_EQ(Elements(Call("draw_light_get", Reals({2}))),
            (std::vector<double>{0, 0, 0, 0, 0, 1, double(0xFF000000u)}));

  // The ambient word keeps its alpha on the script side; the back end's is opaque.
  Call("draw_light_define_ambient", Reals({0x10203040}));
  EXPECT_EQ(Call("draw_light_get_ambient", {}).real, double(0x10203040));
  EXPECT_EQ(D3DStateCache_GetAmbient(), 0xFF203040u);
  Call("draw_set_lighting", {RValue(true)});
  EXPECT_EQ(Call("draw_get_lighting", {}).real, 1);
  EXPECT_EQ(R(kRS_LightingEnable), 1);
  Call("draw_set_lighting", {RValue(false)});
  D3DStateCache_SetAmbient(0);
  for (int i = 0; i < 3; ++i) D3DStateCache_SetLight(i, CacheLight{});
}

}  // namespace
