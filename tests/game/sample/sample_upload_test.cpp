// The upload of a pose to a skinning shader compiled on llvmpipe: the flag
// and the bone array as the GPU layer holds them for the draw, the handle
// cache, and the shader builtins' own errors.
#include <cstring>

#include "gfx/pipeline/shader.h"
#include "sample_env.h"
#include "shader_fixture.h"
#include "tests/core/error_env.h"

namespace {

// Two bones' worth of dual quaternions (four vec4 rows) and the flag, used
// so that the compiler keeps them.
const char* const kSkinVertex = R"(#version 450
layout(std140, binding = 0) uniform Builtins { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Skin { int u_animate; vec4 u_boneDQ[4]; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
out vec4 v_colour;
void main() {
  vec4 moved = u_animate == 1 ? u_boneDQ[0] + u_boneDQ[1] + u_boneDQ[2] + u_boneDQ[3] : vec4(0.0);
  gl_Position = tq_Matrices[4] * vec4(in_POSITION + moved.xyz, 1.0);
  v_colour = in_COLOR0;
}
)";

class SampleUploadTest : public SampleTest {
 protected:
  void SetUp() override {
    SampleTest::SetUp();
    g_Display = DisplayState{};
    platform::WindowDesc desc;
    desc.width = desc.height = 16;
    desc.visible = false;
    std::string error;
    window_ = platform::Window::Create(desc, &error);
    ASSERT_NE(window_, nullptr) << error;
    GR_D3D_SetBackend(gpu::Backend::kOpenGL);
    ASSERT_TRUE(GR_D3D_Init(window_.get(), 16, 16, 0));
    // Shader 0 skins; shader 1 has neither uniform.
    std::vector<datafile::ShaderDef> defs(2);
    const char* vertex[2] = {kSkinVertex, gfxtest::kTintVertex};
    for (int i = 0; i < 2; ++i) {
      defs[i].name = i ? "plain" : "skin";
      defs[i].type = 2;
      defs[i].attributes = {"in_POSITION", "in_COLOR0"};
      ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), vertex[i], gfxtest::kTintPixel, &defs[i]));
    }
    gfxtest::LoadShaderChunk(defs, &image_);
  }
  void TearDown() override {
    Shader_FreeAll();
    GR_D3D_Finish();
    window_.reset();
    g_Display = DisplayState{};
    SampleTest::TearDown();
  }

  static void Use(int id) {
    Shader_SetPending(Shader_Get(id));
    Shader_ApplyPending();
  }
  // The values the GPU layer holds for a uniform of the current shader.
  static std::vector<float> Floats(const char* name, int count) {
    const int h = Shader_FindUniform(Shader_Current(), name);
    std::vector<float> out(count);
    if (h >= 0) std::memcpy(out.data(), Shader_Native(Shader_Current())->uniforms[h].data, 4 * size_t(count));
    return out;
  }
  static int32_t Animate() {
    const int h = Shader_FindUniform(Shader_Current(), "u_animate");
    int32_t v = -99;
    if (h >= 0) std::memcpy(&v, Shader_Native(Shader_Current())->uniforms[h].data, 4);
    return v;
  }
  static RValue Cached(const char* key) {
    return Builtin("ds_map_find_value", {*GlobalValue("AnimUniMap"), RValue(key)});
  }

  std::unique_ptr<platform::Window> window_;
  std::vector<uint8_t> image_;
};

TEST_F(SampleUploadTest, ThePoseArrivesInOrderAndHandlesAreLookedUpOnce) {
  Use(0);
  ASSERT_GE(Shader_FindUniform(Shader_Get(0), "u_boneDQ"), 0);
  const std::vector<Reals8> pose = {Pose(0.5, 0, 0, 1, 1, 2, 3), Pose(-0.25, 1, 0, 0, 4, 5, 6)};
  RValue sample = SampleOf(pose);
  EXPECT_TRUE(tql::Truthy(CallGlobalMethod("sample_set_uniform", {RValue(0), sample})));
  EXPECT_EQ(Animate(), 1);
  std::vector<float> want;
  for (const Reals8& q : pose)
    for (double v : q) want.push_back(static_cast<float>(v));
  EXPECT_EQ(Floats("u_boneDQ", 16), want);
  EXPECT_EQ(Cached("0ani").real, Shader_FindUniform(Shader_Get(0), "u_animate"));
  EXPECT_EQ(Cached("0smp").real, Shader_FindUniform(Shader_Get(0), "u_boneDQ"));

  // Without a sample: the flag goes to 0, the bones keep what they held.
  for (RValue none : {RValue_Undefined, RValue(3.0)}) {
    EXPECT_FALSE(tql::Truthy(CallGlobalMethod("sample_set_uniform", {RValue(0), none})));
    EXPECT_EQ(Animate(), 0);
    EXPECT_EQ(Floats("u_boneDQ", 16), want);
  }
  EXPECT_FALSE(tql::Truthy(CallGlobalMethod("sample_set_uniform", {RValue(0)})));

  // The cache answers later calls: a handle replaced in it is the one used.
  Builtin("ds_map_set", {*GlobalValue("AnimUniMap"), RValue("0smp"), RValue(-1)});
  EXPECT_TRUE(tql::Truthy(CallGlobalMethod("sample_set_uniform", {RValue(0), SampleOf({pose[1], pose[0]})})));
  EXPECT_EQ(Animate(), 1);
  EXPECT_EQ(Floats("u_boneDQ", 16), want);
}

TEST_F(SampleUploadTest, DrawingQueuedBeforeTheUploadIsDrawnFirst) {
  Use(0);
  GR_Batch_FrameEnd();
  auto* v =
      reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(kPrimTriangleList, nullptr, kVertexColour, 3));
  for (int i = 0; i < 3; ++i) v[i] = {static_cast<float>(i), static_cast<float>(i % 2), 0.0f, 0xFFFFFFFFu};
  EXPECT_EQ(GR_Batch_Stats().draws, 0);
  EXPECT_TRUE(tql::Truthy(
      CallGlobalMethod("sample_set_uniform", {RValue(0), SampleOf({Pose(0, 0, 0, 1, 0, 0, 0)})})));
  EXPECT_EQ(GR_Batch_Stats().draws, 1);
}

TEST_F(SampleUploadTest, AShaderWithoutTheUniformsCachesMinusOne) {
  Use(1);
  EXPECT_TRUE(tql::Truthy(
      CallGlobalMethod("sample_set_uniform", {RValue(1), SampleOf({Pose(0.5, 0, 0, 1, 1, 2, 3)})})));
  EXPECT_EQ(Cached("1ani").real, -1);
  EXPECT_EQ(Cached("1smp").real, -1);
  EXPECT_TRUE(Cached("0ani").IsUndefined());
  EXPECT_EQ(Floats("tint", 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(SampleUploadTest, TheShaderBuiltinsRefuseWhatDoesNotFit) {
  Use(0);
  const Reals8 q = Pose(0.5, 0, 0, 1, 1, 2, 3);
  EXPECT_EQ(ErrorOf([&] {
              CallGlobalMethod("sample_set_uniform", {RValue(0), SampleOf({q, q, q})});
            }),
            "shader_set_uniform_f_array: Array too large for shader");
  EXPECT_EQ(Animate(), 1);  // set before the array was refused
  EXPECT_EQ(ErrorOf([&] {
              CallGlobalMethod("sample_set_uniform", {RValue(0), Array({})});
            }),
            "Illegal array count");
  EXPECT_EQ(ErrorOf([&] {
              CallGlobalMethod("sample_set_uniform", {RValue(9), SampleOf({q})});
            }),
            "Illegal shader handle");
  EXPECT_TRUE(Cached("9ani").IsUndefined());
}

}  // namespace
