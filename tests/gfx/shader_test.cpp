// Shader assets read from SHDR, their reflection, selection and uniform writes.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/errors/error.h"
#include "gfx/pipeline/lights.h"
#include "shader_fixture.h"
#include "tests/core/error_env.h"

namespace gfxtest {
namespace {

const char* const kNotGlsl = "this is not a shader";

// The game's lit model shader, reflected.
bool ModelLit(datafile::ShaderDef* def) {
  auto read = [](const char* file) {
    std::ifstream in(std::string(KK_CONTENT_DIR) + "/shaders/" + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  def->name = "model_lit";
  return datafile::ReflectShaderPair(*GR_D3D_Device(), read("model_lit.vsh"), read("model_lit.fsh"), def);
}

// The bytes of a uniform in the current shader's shadows.
std::vector<float> Floats(const char* name, int count) {
  D3DShader* native = Shader_Native(Shader_Current());
  int h = Shader_FindUniform(Shader_Current(), name);
  EXPECT_GE(h, 0) << name;
  std::vector<float> out(count);
  if (h >= 0) std::memcpy(out.data(), native->uniforms[h].data, 4 * static_cast<size_t>(count));
  return out;
}

TEST_F(ShaderTest, TheReaderMakesEveryEntryOrRecordsItsError) {
  Start();
  datafile::ShaderDef good = Reflected("good");
  datafile::ShaderDef extended = Reflected("extended");
  extended.version = 2;
  datafile::ShaderDef vertexError;
  vertexError.name = "vertex_error";
  vertexError.vertex = datafile::ShaderStageDef{};
  vertexError.error = "0:3(1): error: syntax";
  datafile::ShaderDef pixelError = vertexError;
  pixelError.name = "pixel_error";
  pixelError.vertex.reset();
  pixelError.pixel = datafile::ShaderStageDef{};
  datafile::ShaderDef none;
  none.name = "no_blocks";
  datafile::ShaderDef badVertex = Reflected("bad_vertex");
  badVertex.vertex->code = kNotGlsl;
  datafile::ShaderDef badPixel = Reflected("bad_pixel");
  badPixel.pixel->code = kNotGlsl;
  datafile::ShaderDef absent;
  absent.absent = true;
  LogCapture log;
  Load({absent, good, vertexError, pixelError, none, badVertex, badPixel, extended});

  const struct {
    const char* name;
    bool error;
    const char* text;
    bool pixel;
  } cases[] = {
      {"good", false, "", false},
      {"vertex_error", true, "0:3(1): error: syntax", false},
      {"pixel_error", true, "0:3(1): error: syntax", true},
      {"no_blocks", true, "Invalid shader", false},
      {"bad_vertex", true, "Vertex shader not compatible with this device", false},
      {"bad_pixel", true, "Pixel shader not compatible with this device", true},
      {"extended", false, "", false},
  };
  ASSERT_EQ(Shader_Count(), 7);  // the absent entry takes no id
  for (int id = 0; id < 7; ++id) {
    const ShaderAsset* s = Shader_Get(id);
    EXPECT_STREQ(s->name, cases[id].name);
    EXPECT_EQ(s->id, id);
    EXPECT_EQ(s->hasError, cases[id].error) << s->name;
    EXPECT_EQ(s->errorText, cases[id].text) << s->name;
    EXPECT_EQ(s->errorInPixelStage, cases[id].pixel) << s->name;
    EXPECT_EQ(s->nativeIndex >= 0, !cases[id].error) << s->name;
    if (cases[id].error) {
      EXPECT_EQ(Shader_FindUniform(s, "tint"), -1);
    }
  }
  EXPECT_EQ(log.Count("Invalid shader (is it marked as incompatible type for this target?) \"no_blocks\":\n"),
            1u);
  EXPECT_EQ(Shader_Get(6)->attributeCount, 2);
  EXPECT_STREQ(Shader_Get(6)->attributeNames[1], "in_COLOR0");
  EXPECT_EQ(Shader_FindByName("extended"), 6);
  EXPECT_EQ(Shader_FindByName("Extended"), -1);
  EXPECT_STREQ(Shader_GetName(99), "<undefined>");
  const ShaderAsset* s = Shader_Get(0);
  EXPECT_EQ(s->baseTextureSampler, 0);
  EXPECT_GE(s->uMatrices, 0);
  EXPECT_EQ(s->uAmbientColour, -1);
}

TEST_F(ShaderTest, DamagedTablesAreRefusedAsInvalidShaders) {
  Start();
  datafile::ShaderDef good = Reflected("good");
  Load({good});
  const auto chunk = datafile::FindChunk(image_, "SHDR");
  ASSERT_TRUE(chunk.has_value());
  const uint8_t* vertexBlock = Shader_Get(0)->blocks[6];
  const size_t vertexAt = static_cast<size_t>(vertexBlock - image_.data());
  const size_t pixelAt = static_cast<size_t>(Shader_Get(0)->blocks[7] - image_.data());
  Shader_FreeAll();
  auto damaged = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> copy = image_;
    std::memcpy(copy.data() + at, &value, 4);
    return copy;
  };
  LogCapture log;
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"uniform count past the block", vertexAt + 8, 0x10000000},
      {"uniform table outside", vertexAt + 32, 0xFFFFFF00},
      {"code size past the chunk", vertexAt + 24, 0x7FFFFFFF},
      {"buffer slot beyond the stage's slots", 0, 0},
      // Its index once wrapped past the check and kept a wild pointer.
      {"pixel uniform of a buffer far past the stage's", 1, 0x7FFFFFFF},
      {"vertex uniform of a buffer past the stage's", 2, 2},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> copy = image_;
    if (c.at == 1 || c.at == 2) {
      // The first uniform's buffer word.
      const size_t block = c.at == 1 ? pixelAt : vertexAt;
      uint32_t table = 0;
      std::memcpy(&table, image_.data() + block + 32, 4);
      copy = damaged(block + table + 4, c.value);
    } else if (c.at != 0) {
      copy = damaged(c.at, c.value);
    } else {
      // The first constant buffer's slot word.
      uint32_t table = 0;
      std::memcpy(&table, image_.data() + vertexAt + 28, 4);
      copy = damaged(vertexAt + table + 4, 99);
    }
    ASSERT_TRUE(SHDR_Load(copy, chunk->data, chunk->size)) << c.what;
    ASSERT_EQ(Shader_Count(), 1);
    EXPECT_EQ(Shader_Get(0)->errorText, "Invalid shader") << c.what;
    Shader_FreeAll();
  }
  // Entries outside the chunk refuse the chunk.
  std::vector<uint8_t> copy = damaged(chunk->data + 4, static_cast<uint32_t>(image_.size() + 8));
  EXPECT_FALSE(SHDR_Load(copy, chunk->data, chunk->size));
  copy = damaged(chunk->data, 0x40000000);
  EXPECT_FALSE(SHDR_Load(copy, chunk->data, chunk->size));
}

TEST_F(ShaderTest, ReflectionIsTheLinkersStd140Layout) {
  Start();
  datafile::ShaderDef def = Reflected("layout");
  ASSERT_TRUE(def.vertex && def.pixel);
  const datafile::ShaderStageDef& v = *def.vertex;
  ASSERT_EQ(v.buffers.size(), 2u);
  auto uniform = [&](const datafile::ShaderStageDef& s, const std::string& name) {
    for (const auto& u : s.uniforms)
      if (u.name == name) return u;
    ADD_FAILURE() << name;
    return datafile::ShaderStageDef::Uniform{};
  };
  const auto tint = uniform(v, "tint"), offsets = uniform(v, "offsets"), extra = uniform(v, "extra");
  const auto matrices = uniform(v, "tq_Matrices");
  EXPECT_EQ(tint.offset, 0);
  EXPECT_EQ(tint.size, 16);
  EXPECT_EQ(offsets.offset, 16);
  EXPECT_EQ(offsets.size, 40);  // three 16-byte rows, the last holding 8 bytes
  EXPECT_EQ((std::tuple{offsets.columns, offsets.rows, offsets.elements}), (std::tuple{2, 1, 3}));
  EXPECT_EQ(extra.offset, 64);
  EXPECT_EQ((std::tuple{extra.size, extra.kind, extra.columns, extra.rows}), (std::tuple{64, 5, 4, 4}));
  EXPECT_EQ(matrices.size, 320);
  EXPECT_EQ(v.buffers[matrices.buffer].slot, 0);
  EXPECT_EQ(v.buffers[tint.buffer].slot, 1);
  EXPECT_EQ(v.buffers[tint.buffer].size, 128);
  ASSERT_EQ(def.pixel->samplers.size(), 1u);
  EXPECT_EQ(def.pixel->samplers[0].name, "tq_BaseTexture");
  EXPECT_EQ(uniform(*def.pixel, "add").buffer, 0);
  ASSERT_EQ(v.attributes.size(), 2u);
}

TEST_F(ShaderTest, PrefixedNamesAndPixelBuffersAfterTheVertexOnes) {
  Start();
  datafile::ShaderDef def = Reflected("renamed");
  for (auto& u : def.vertex->uniforms)
    if (u.name == "tint") u.name = "_tint";
  def.pixel->samplers[0].name = "sampler__tq_BaseTexture";
  def.pixel->samplers[0].reg = 3;
  Load({def});
  const ShaderAsset* s = Shader_Get(0);
  EXPECT_GE(Shader_FindUniform(s, "tint"), 0);
  EXPECT_EQ(Shader_FindUniform(s, "_tint"), Shader_FindUniform(s, "tint"));
  EXPECT_EQ(Shader_FindUniform(s, "Tint"), -1);
  EXPECT_EQ(Shader_GetSamplerIndex(s, "tq_BaseTexture"), 3);
  EXPECT_EQ(s->baseTextureSampler, 3);
  const D3DShader* native = Shader_Native(s);
  const ShaderUniform& add = native->uniforms[Shader_FindUniform(s, "add")];
  EXPECT_EQ(add.buffer, 2);  // two vertex buffers come first
  EXPECT_EQ(native->buffers[2].stage, 1);
}

TEST_F(ShaderTest, UniformWritesPadVectorArraysAndTransposeOnlyForType1) {
  Start();
  Load({Reflected("two"), Reflected("one", kTintVertex, kTintPixel, 1)});
  Use(0);
  const int offsets = Shader_FindUniform(Shader_Current(), "offsets");
  const int tint = Shader_FindUniform(Shader_Current(), "tint");
  const int extra = Shader_FindUniform(Shader_Current(), "extra");
  const float six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(Shader_SetUniformFArray(offsets, 6, six));
  EXPECT_EQ(Floats("offsets", 10), (std::vector<float>{1, 2, 0, 0, 3, 4, 0, 0, 5, 6}));
  const float five[5] = {7, 8, 9, 10, 11};
  Shader_SetUniformFArray(offsets, 5, five);
  EXPECT_EQ(Floats("offsets", 10), (std::vector<float>{7, 8, 0, 0, 9, 10, 0, 0, 11, 6}));
  {
    LogCapture log;
    ShaderUniform_Write(Shader_Current(), offsets, six, 4);
    EXPECT_TRUE(log.Has("Trying to set too little data for shader uniform offsets...\n"));
    const float eight[8] = {};
    ShaderUniform_Write(Shader_Current(), offsets, eight, 32);
    EXPECT_TRUE(log.Has("Trying to set too much data for shader uniform offsets...\n"));
    EXPECT_EQ(Floats("offsets", 1)[0], 7.0f);
  }
  // One value leaves the other components as they were.
  const float rgba[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  Shader_SetUniformF(tint, 4, rgba);
  const double args[2] = {static_cast<double>(tint), 0.9};
  Shader_SetUniformFArgs(2, args);
  EXPECT_EQ(Floats("tint", 4), (std::vector<float>{0.9f, 0.2f, 0.3f, 0.4f}));
  // A write longer than the uniform is cut to its size.
  const float many[8] = {1, 1, 1, 1, 2, 2, 2, 2};
  Shader_SetUniformF(tint, 8, many);
  EXPECT_EQ(Floats("offsets", 1)[0], 7.0f);

  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  Shader_SetUniformMatrix(extra, 1, m);
  EXPECT_EQ(Floats("extra", 16)[1], 1.0f);
  Use(1);
  Shader_SetUniformMatrix(extra, 1, m);
  EXPECT_EQ(Floats("extra", 16)[1], 4.0f);  // transposed
  EXPECT_EQ(Floats("extra", 16)[4], 1.0f);
  // The array setters check the capacity first.
  ErrorEnv errors;
  const float big[7] = {};
  EXPECT_THROW(Shader_SetUniformFArray(offsets, 7, big), KKTQLException);
}

TEST_F(ShaderTest, SelectionAppliesOnlyRealChangesAndRaisesShaderErrors) {
  Start();
  datafile::ShaderDef broken;
  broken.name = "broken";
  broken.pixel = datafile::ShaderStageDef{};
  broken.error = "no main";
  Load({Reflected("a"), broken});
  GR_D3D_Start_Frame();
  BatchStats before = GR_Batch_Stats();
  Shader_SetPending(Shader_Get(0));
  Shader_SetPending(nullptr);
  EXPECT_FALSE(Shader_ChangePending());
  EXPECT_EQ(Shader_Current(), nullptr);
  Use(0);
  EXPECT_EQ(Shader_DrawTextureStage(), 0);
  EXPECT_EQ(GR_Batch_GetTextureStage(), 0);
  // The built-in matrices went up with the apply.
  Matrix44 wvp;
  GR_D3D_GetMatrix(kMatrixWorldViewProjection, &wvp);
  EXPECT_EQ(Floats("tq_Matrices", 80)[64], wvp.m[0][0]);
  Shader_SetPending(Shader_Get(0));
  EXPECT_FALSE(Shader_ChangePending());
  EXPECT_EQ(GR_Batch_Stats().draws, before.draws);

  ErrorEnv errors;
  try {
    Shader_Set(1);
    ADD_FAILURE() << "no error raised";
  } catch (const KKTQLException& e) {
    EXPECT_EQ(ThrownText(e).rfind(
                  "FATAL ERROR in Fragment Shader compilation\n\nShaderName: broken\n\n\nno main", 0),
              0u)
        << ThrownText(e);
  }
  EXPECT_EQ(Shader_Current(), Shader_Get(1));  // it stays current
  EXPECT_THROW(Shader_Set(7), KKTQLException);
  EXPECT_EQ(Shader_Current(), Shader_Get(1));
  Shader_Reset();
  EXPECT_EQ(Shader_Current(), nullptr);
}

// A clear drawn over part of the target runs with no user shader: the
// current one is set aside and comes back after it.
TEST_F(ShaderTest, AClearSetsTheUserShaderAsideAndBringsItBack) {
  Start();
  Load({Reflected("a")});
  GR_D3D_Start_Frame();
  Use(0);
  ASSERT_EQ(Shader_Current(), Shader_Get(0));
  const int suspended = GR_D3D_SuspendShader();
  EXPECT_EQ(suspended, 0);
  EXPECT_EQ(Shader_Current(), nullptr);
  GR_D3D_ResumeShader(suspended);
  EXPECT_EQ(Shader_Current(), Shader_Get(0));
  Shader_Reset();
  EXPECT_EQ(GR_D3D_SuspendShader(), -1);  // none current: nothing to set aside
  EXPECT_EQ(Shader_Current(), nullptr);
}

TEST_F(ShaderTest, MatrixChangesReachTheCurrentUserShader) {
  Start();
  Load({Reflected("two")});
  Use(0);
  Matrix44 world = Matrix44::Identity();
  world.m[3][0] = 5;
  GR_D3D_SetMatrix(kMatrixWorld, world);
  // tq_Matrices holds view, projection, world, ...: the world's translation.
  EXPECT_EQ(Floats("tq_Matrices", 2 * 16 + 13)[2 * 16 + 12], 5.0f);
  GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
}

TEST_F(ShaderTest, ShadersReadBeforeTheDeviceAreMadeWithIt) {
  Start();
  datafile::ShaderDef good = Reflected("good");
  datafile::ShaderDef bad = Reflected("bad");
  bad.vertex->code = kNotGlsl;
  GR_D3D_Finish();
  window_.reset();
  Load({good, bad});
  // No device yet: both are kept, their uniforms already answer.
  EXPECT_GE(Shader_FindUniform(Shader_Get(1), "tint"), 0);
  Start();
  EXPECT_TRUE(Shader_Native(Shader_Get(0))->program.valid());
  EXPECT_EQ(Shader_Get(1)->errorText, "Vertex shader not compatible with this device");
  EXPECT_EQ(Shader_Get(1)->nativeIndex, -1);
  EXPECT_EQ(Shader_FindUniform(Shader_Get(1), "tint"), -1);
}

TEST_F(ShaderTest, TheGamesModelShaderTakesEveryBuiltinUniform) {
  Start();
  datafile::ShaderDef def;
  ASSERT_TRUE(ModelLit(&def)) << def.error;
  Load({def});
  const ShaderAsset* s = Shader_Get(0);
  EXPECT_FALSE(s->hasError) << s->errorText;
  for (int handle : {s->uMatrices, s->uAmbientColour, s->uLightsDirection, s->uLightsColour,
                     s->uLightsPosRange, s->uLightingEnabled})
    EXPECT_GE(handle, 0);
  EXPECT_EQ(s->baseTextureSampler, 0);
  // The 36-byte built-in vertex feeds every input it reads.
  LogCapture log;
  EXPECT_TRUE(D3DShader_GetInputLayout(Shader_Native(s), kVertexNormal).valid());
  EXPECT_FALSE(log.Has("Could not generate input layout"));
}

// User shaders get the lights as the lighting builtins keep them: the
// direction negated, each colour times its enable, the ambient with its alpha.
TEST_F(ShaderTest, UserShadersGetTheScriptSideLights) {
  Start();
  datafile::ShaderDef def;
  ASSERT_TRUE(ModelLit(&def)) << def.error;
  Load({def});
  LightState& lights = GR_Lights();
  const LightState saved = lights;
  lights.ambientColour = 0x80FF0000u;
  lights.lightType[1] = 0;
  lights.lightEnable[1] = 1;
  const float direction[4] = {0, 0, -1, 1}, colour[4] = {1, 0.5f, 0, 1};
  std::copy(direction, direction + 4, lights.lightDirection[1]);
  std::copy(colour, colour + 4, lights.lightColour[1]);
  std::copy(colour, colour + 4, lights.lightColour[2]);  // light 2 stays disabled
  lights.lightingEnabled = 1;
  Use(0);
  EXPECT_EQ(Floats("tq_AmbientColour", 4), (std::vector<float>{0, 0, 1, 128 / 255.0f}));
  EXPECT_EQ(Floats("tq_Lights_Direction", 8), (std::vector<float>{0, 0, 0, 0, 0, 0, -1, 1}));
  const std::vector<float> colours = Floats("tq_Lights_Colour", 12);
  EXPECT_EQ(std::vector<float>(colours.begin() + 4, colours.end()),
            (std::vector<float>{1, 0.5f, 0, 1, 0, 0, 0, 0}));
  Use(-1);
  lights = saved;
}

}  // namespace
}  // namespace gfxtest
