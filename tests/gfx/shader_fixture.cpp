#include "shader_fixture.h"

#include "gfx/display/display.h"

namespace gfxtest {

const char* const kTintVertex = R"(#version 450
layout(std140, binding = 0) uniform Builtins { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Params { vec4 tint; vec2 offsets[3]; mat4 extra; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
out vec4 v_colour;
void main() {
  gl_Position = tq_Matrices[4] * vec4(in_POSITION + vec3(offsets[0], 0.0) * extra[0][0], 1.0);
  v_colour = in_COLOR0 * tint;
}
)";

const char* const kTintPixel = R"(#version 450
layout(std140, binding = 0) uniform PixelParams { vec4 add; };
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = v_colour + vec4(add.rgb, 0.0) + texture(tq_BaseTexture, vec2(0.5)) * add.w; }
)";

void ShaderTest::TearDown() {
  Shader_FreeAll();
  GfxTest::TearDown();
}

datafile::ShaderDef ShaderTest::Reflected(const std::string& name, const char* vs, const char* ps, int type) {
  datafile::ShaderDef def;
  def.name = name;
  def.type = type;
  def.attributes = {"in_POSITION", "in_COLOR0"};
  EXPECT_NE(GR_D3D_Device(), nullptr);
  if (GR_D3D_Device()) datafile::ReflectShaderPair(*GR_D3D_Device(), vs, ps, &def);
  return def;
}

void LoadShaderChunk(const std::vector<datafile::ShaderDef>& shaders, std::vector<uint8_t>* image) {
  datafile::DataWriter w;
  datafile::WriteSHDR(w, shaders);
  *image = w.Finish();
  auto chunk = datafile::FindChunk(*image, "SHDR");
  ASSERT_TRUE(chunk.has_value());
  ASSERT_TRUE(SHDR_Load(*image, chunk->data, chunk->size));
}

void ShaderTest::Load(const std::vector<datafile::ShaderDef>& shaders) {
  LoadShaderChunk(shaders, &image_);
}

void ShaderTest::Use(int id) {
  Shader_SetPending(id < 0 ? nullptr : Shader_Get(id));
  Shader_ApplyPending();
}

}  // namespace gfxtest
