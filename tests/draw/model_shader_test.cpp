// The game's road to the screen: model vertices frozen into a GPU buffer and
// drawn with a shader asset whose uniforms scripts write; and the shader
// builtins' texts.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/texture_page.h"
#include "shader_fixture.h"
#include "vertex_env.h"

namespace gfxtest {
namespace {

class ModelShader : public VertexEnv {
 protected:
  void TearDown() override {
    Shader_FreeAll();
    VertexEnv::TearDown();
  }
  // Shaders 0 and 1: the tint pair; the chunk is written and read here.
  void LoadShaders() {
    std::vector<datafile::ShaderDef> defs;
    for (const char* name : {"tint_a", "tint_b"}) {
      datafile::ShaderDef def;
      def.name = name;
      ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), kTintVertex, kTintPixel, &def));
      defs.push_back(def);
    }
    LoadShaderChunk(defs, &image_);
  }
  // A frozen model buffer of two triangles over the top half of the screen.
  int32_t FrozenModel(uint32_t colour) {
    std::vector<float> words;
    const float s = kSize;
    for (auto [x, y] : {std::pair{0.f, 0.f}, {s, 0.f}, {0.f, s / 2}, {s, 0.f}, {s, s / 2}, {0.f, s / 2}}) {
      for (float f : {x, y, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f}) words.push_back(f);
      uint32_t colours[3] = {colour, 0, 0};
      for (uint32_t c : colours) {
        float f;
        std::memcpy(&f, &c, 4);
        words.push_back(f);
      }
    }
    const int32_t bytes = Buffer_Create(static_cast<int32_t>(words.size() * 4), buffer_fixed, 1);
    Buffer_CopyMemory(Buffer_Get(bytes), words.data(), static_cast<int32_t>(words.size() * 4), 0, -1, 0,
                      false, false, false);
    const int32_t vb = static_cast<int32_t>(
        Number("vertex_create_buffer_from_buffer", {RValue(bytes), RValue(ModelFormat())}));
    Call("vertex_freeze", {RValue(vb)});
    return vb;
  }
  // A buffer of three vertices with a position and a texture coordinate but
  // no colour.
  static int32_t Create3t() {
    const int32_t vb = static_cast<int32_t>(Number("vertex_create_buffer"));
    Call("vertex_begin", {RValue(vb), RValue(Format("3t"))});
    for (int i = 0; i < 3; ++i) {
      Call("vertex_position_3d", {RValue(vb), RValue(i), RValue(0), RValue(0)});
      Call("vertex_texcoord", {RValue(vb), RValue(0), RValue(0)});
    }
    Call("vertex_end", {RValue(vb)});
    return vb;
  }
  uint32_t DrawAndRead(int32_t vb) {
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
    Call("vertex_submit", {RValue(vb), RValue(kPrimTriangleList), RValue(-1)});
    GR_Batch_Flush();
    return ScreenPixel(5, 5);
  }

  std::vector<uint8_t> image_;
};

TEST_F(ModelShader, UniformsReachTheDrawAndSurviveSwitchesAndDeviceLoss) {
  StartDrawing();
  LoadShaders();
  int32_t vb = FrozenModel(Rgba(255, 255, 255));
  Call("shader_set", {RValue(0)});
  const double tint = Number("shader_get_uniform", {RValue(0), RValue("tint")});
  const double add = Number("shader_get_uniform", {RValue(0), RValue("add")});
  Call("shader_set_uniform_f", {RValue(tint), RValue(0.0), RValue(1.0), RValue(0.0), RValue(1.0)});
  Call("shader_set_uniform_f", {RValue(add), RValue(0.0), RValue(0.0), RValue(0.6), RValue(0.0)});
  EXPECT_EQ(DrawAndRead(vb), Rgba(0, 255, 153));
  // Another shader in between, then back: the values are as they were.
  Call("shader_set", {RValue(1)});
  EXPECT_EQ(DrawAndRead(vb), Rgba(0, 0, 0));  // its tint is all zero: nothing shows
  Call("shader_set", {RValue(0)});
  EXPECT_EQ(DrawAndRead(vb), Rgba(0, 255, 153));
  // A lost device: everything is made again and the values go up again.
  GR_D3D_Device()->SimulateDeviceLost();
  GR_D3D_RecreateDevice();
  ASSERT_NE(GR_D3D_Device(), nullptr);
  GR_D3D_Start_Frame();
  vb = FrozenModel(Rgba(255, 255, 255));
  EXPECT_EQ(DrawAndRead(vb), Rgba(0, 255, 153));
  EXPECT_EQ(ScreenPixel(5, kSize * 3 / 4), Rgba(0, 0, 0));
  Call("shader_reset", {RValue(0)});
  EXPECT_EQ(Shader_Current(), nullptr);
}

TEST_F(ModelShader, AMismatchedFormatIsReportedOncePerShaderAndFormat) {
  StartDrawing();
  LoadShaders();
  const int32_t vb = Create3t();
  Call("shader_set", {RValue(0)});
  LogCapture log;
  for (int i = 0; i < 3; ++i) {
    Call("vertex_submit", {RValue(vb), RValue(kPrimTriangleList), RValue(-1)});
    GR_Batch_Flush();
  }
  EXPECT_EQ(
      log.Count(
          "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n"),
      1u);
  EXPECT_EQ(log.Count("Draw failed due to invalid input layout\n"), 3u);
}

TEST_F(ModelShader, BuiltinsRaiseTheirTexts) {
  StartDrawing();
  LoadShaders();
  const int32_t bytes = Buffer_Create(20, buffer_fixed, 1);
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } cases[] = {
      {"shader_set", {RValue(5)}, "Illegal shader handle"},
      {"shader_get_uniform", {RValue(-2), RValue("tint")}, "Illegal shader handle"},
      {"shader_get_sampler_index", {RValue(9), RValue("x")}, "Illegal shader handle"},
      {"shader_is_compiled", {RValue(2)}, "Illegal shader handle"},
      {"shader_get_name", {RValue(2)}, "Illegal shader index 2"},
      {"shader_set_uniform_f_array", {RValue(0), RValue(1)}, "Illegal argument type"},
      {"shader_set_uniform_f_buffer",
       {RValue(0), RValue(77), RValue(0), RValue(1)},
       "Illegal Buffer Index 77"},
      {"shader_set_uniform_f_buffer",
       {RValue(0), RValue(bytes), RValue(-4), RValue(1)},
       "Illegal Buffer Offset -4"},
      {"shader_set_uniform_f_buffer",
       {RValue(0), RValue(bytes), RValue(8), RValue(4)},
       "Illegal Buffer Count 4. Trying to read outside of the buffer."},
      {"shader_set_uniform_f_buffer",
       {RValue(0), RValue(bytes), RValue(0), RValue(0)},
       "Illegal Buffer Count 0. Trying to read outside of the buffer."},
  };
  for (const auto& c : cases) EXPECT_EQ(CallError(c.builtin, c.args), c.message) << c.builtin;
  // Exactly the buffer's size is accepted.
  EXPECT_EQ(CallError("shader_set_uniform_f_buffer", {RValue(0), RValue(bytes), RValue(4), RValue(4)}), "");
  EXPECT_EQ(Number("shader_is_compiled", {RValue(1)}), 1);
  EXPECT_EQ(Number("shader_current"), -1);
  EXPECT_EQ(Number("shaders_are_supported"), 1);
  EXPECT_EQ(Number("texture_get_texel_width", {RValue(-1)}), 1);
  EXPECT_EQ(std::string(Call("shader_get_name", {RValue(1)}).Text()), "tint_b");
  // At most four values after the handle are taken; any number converts.
  Call("shader_set", {RValue(0)});
  const double tint = Number("shader_get_uniform", {RValue(0), RValue("tint")});
  const double offsets = Number("shader_get_uniform", {RValue(0), RValue("offsets")});
  EXPECT_EQ(CallError("shader_set_uniform_f",
                      {RValue(tint), RValue(1), RValue(2), RValue(3), RValue(4), RValue(5), RValue(6)}),
            "");
  EXPECT_EQ(CallError("shader_set_uniform_i", {RValue(offsets), RValue(1e20), RValue(-1e20)}), "");
  const D3DShader* native = Shader_Native(Shader_Current());
  float next = -1;
  std::memcpy(&next, native->uniforms[static_cast<int>(offsets)].data + 8, 4);
  EXPECT_EQ(next, 0.0f);
}

TEST_F(ModelShader, TexelSizesComeFromTheTextureEntryAndPageEntries) {
  StartDrawing();
  std::vector<uint8_t> pixels(4 * 8 * 4, 255);
  const int id = GR_Texture_Create(4, 8, pixels.data(), pixels.size(), 6);
  ASSERT_GE(id, 0);
  TPageEntry entry{0, 0, 4, 8, 0, 0, 4, 8, 4, 8, static_cast<int16_t>(id)};
  TPageEntry_Register(&entry);
  TPageEntry stray = entry;
  const struct {
    RValue texture;
    double width, height;
  } cases[] = {
      {RValue(id), 0.25, 0.125},
      {RValue(static_cast<double>(TextureHandle_FromEntry(&entry))), 0.25, 0.125},
      {RValue(-1), 1, 1},
      {RValue(9999), 1, 1},
      {RValue(static_cast<double>(TextureHandle_FromEntry(&stray))), 1, 1},  // not registered
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Number("texture_get_texel_width", {c.texture}), c.width);
    EXPECT_EQ(Number("texture_get_texel_height", {c.texture}), c.height);
  }
  // Stages take textures and page entries; anything else unbinds.
  EXPECT_EQ(CallError("texture_set_stage", {RValue(1), RValue(id)}), "");
  EXPECT_EQ(CallError("texture_set_stage",
                      {RValue(1), RValue(static_cast<double>(TextureHandle_FromEntry(&entry)))}),
            "");
  EXPECT_EQ(CallError("texture_set_stage", {RValue(1), RValue(-1)}), "");
  EXPECT_EQ(CallError("texture_set_stage", {RValue(42), RValue(id)}), "");
  TPageEntry_Unregister(&entry);
}

}  // namespace
}  // namespace gfxtest
