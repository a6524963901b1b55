// The game's shaders as the content build compiles them: the uniforms the
// director and the filter library look up by name, reflected by the GPU
// layer; static models drawn through shader 2 on llvmpipe (texture times
// vertex colour, the light, the fog, the alpha test); and the filter's
// uploads landing in shader 3's uniforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "content/facility/facility_rooms.h"
#include "content/game/game_data.h"
#include "content/game/game_tables.h"
#include "content/shaders/greyscale_effect.h"
#include "content_shaders.h"
#include "core/objects/array.h"
#include "draw/textures/texture_table.h"
#include "game/common/game_assets.h"
#include "shader_fixture.h"
#include "vertex_env.h"

namespace gfxtest {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The GLSL stem of a shader slot, from the shipped table.
std::string StemOf(int32_t index) {
  gamedata::GameTables t;
  std::string error;
  EXPECT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  for (const gamedata::ShaderRow& s : t.shaders)
    if (s.index == index) return std::string(KK_CONTENT_DIR) + "/" + s.source;
  ADD_FAILURE() << "no shader " << index;
  return {};
}

datafile::ShaderDef Reflect(int32_t index) {
  datafile::ShaderDef def;
  const std::string stem = StemOf(index);
  def.name = stem.substr(stem.rfind('/') + 1);
  EXPECT_TRUE(
      datafile::ReflectShaderPair(*GR_D3D_Device(), ReadText(stem + ".vsh"), ReadText(stem + ".fsh"), &def))
      << def.error;
  for (const auto& a : def.vertex->attributes)
    def.attributes.push_back("in_" + a.semantic + std::to_string(a.index));
  return def;
}

// The floats a uniform holds (columns x rows, times its elements), or -1
// when neither stage declares it.
int Floats(const datafile::ShaderDef& def, const std::string& name) {
  for (const auto* stage : {&*def.vertex, &*def.pixel})
    for (const auto& u : stage->uniforms)
      if (u.name == name) return u.columns * u.rows * std::max(u.elements, 1);
  return -1;
}

class GameShaders : public VertexEnv {
 protected:
  void SetUp() override {
    VertexEnv::SetUp();
    StartDrawing();
  }
  void TearDown() override {
    GR_D3D_SetMatrix(kMatrixWorld, Identity());
    VertexEnv::TearDown();
  }
  static Matrix44 Identity() {
    Matrix44 m;
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 4; ++i) m.data()[i * 5] = 1;
    return m;
  }
  static RValue Reals(std::initializer_list<double> values) {
    RValue array;
    const std::vector<double> v(values);
    RValue_NewArrayOfReals(&array, v.data(), static_cast<int32_t>(v.size()));
    return array;
  }
  static RValue Floats4(double a, double b, double c, double d) { return Reals({a, b, c, d}); }
  void Uniform(const char* name, std::initializer_list<double> values, int shader = 0) {
    const double handle = Number("shader_get_uniform", {RValue(shader), RValue(name)});
    ASSERT_GE(handle, 0) << name;
    std::vector<RValue> args{RValue(handle)};
    for (double v : values) args.push_back(RValue(v));
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result;
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()),
                 Code_Function_FindBuiltin("shader_set_uniform_f"), pointers.data());
  }
  // A screen-filling quad of the director's 36-byte vertex at depth z, facing
  // -z, in the vertex colour.
  static int32_t Quad(float z, uint32_t colour, double alpha) {
    const int32_t vb = static_cast<int32_t>(Number("vertex_create_buffer"));
    Call("vertex_begin", {RValue(vb), RValue(Format("3nct"))});
    const float s = kSize;
    for (auto [x, y] : {std::pair{0.f, 0.f}, {s, 0.f}, {0.f, s}, {s, 0.f}, {s, s}, {0.f, s}}) {
      Call("vertex_position_3d", {RValue(vb), RValue(x), RValue(y), RValue(z)});
      Call("vertex_normal", {RValue(vb), RValue(0), RValue(0), RValue(-1)});
      Call("vertex_colour", {RValue(vb), RValue(static_cast<double>(colour & 0xFFFFFF)), RValue(alpha)});
      Call("vertex_texcoord", {RValue(vb), RValue(x / s), RValue(y / s)});
    }
    Call("vertex_end", {RValue(vb)});
    return vb;
  }
  // A screen-filling quad of the filter's vertex (position, colour,
  // texture coordinate), white and opaque.
  static int32_t FilterQuad() {
    const int32_t vb = static_cast<int32_t>(Number("vertex_create_buffer"));
    Call("vertex_begin", {RValue(vb), RValue(Format("3ct"))});
    const float s = kSize;
    for (auto [x, y] : {std::pair{0.f, 0.f}, {s, 0.f}, {0.f, s}, {s, 0.f}, {s, s}, {0.f, s}}) {
      Call("vertex_position_3d", {RValue(vb), RValue(x), RValue(y), RValue(0)});
      Call("vertex_colour", {RValue(vb), RValue(0xFFFFFF), RValue(1)});
      Call("vertex_texcoord", {RValue(vb), RValue(x / s), RValue(y / s)});
    }
    Call("vertex_end", {RValue(vb)});
    return vb;
  }
  // A 2x2 white texture whose texels all have this alpha.
  static int Texture(uint8_t alpha) {
    std::vector<uint8_t> pixels(2 * 2 * 4, 255);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = alpha;
    return GR_Texture_Create(2, 2, pixels.data(), pixels.size(), 6);
  }
  uint32_t Draw(int32_t vb, int texture) {
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
    Call("vertex_submit", {RValue(vb), RValue(kPrimTriangleList), RValue(texture)});
    GR_Batch_Flush();
    return ScreenPixel(kSize / 2, kSize / 2);
  }
  // The distance from the eye of the quad's point under the middle pixel.
  static double EyeDistance(float z) {
    Matrix44 wv;
    GR_D3D_GetMatrix(kMatrixWorldView, &wv);
    const float p[4] = {kSize / 2.f, kSize / 2.f, z, 1};
    double sum = 0;
    for (int r = 0; r < 3; ++r) {
      double e = 0;
      for (int c = 0; c < 4; ++c) e += wv.data()[c * 4 + r] * p[c];
      sum += e * e;
    }
    return std::sqrt(sum);
  }
  // Shader 2 current with a plain white light and no fog.
  void UseStatic() {
    LoadShaderChunk({Reflect(2)}, &image_);
    Call("shader_set", {RValue(0)});
    Uniform("lightDirection", {-1, 1, -1});
    Call("shader_set_uniform_f_array",
         {RValue(Number("shader_get_uniform", {RValue(0), RValue("lightAmbient")})), Floats4(1, 1, 1, 1)});
    Call("shader_set_uniform_f_array",
         {RValue(Number("shader_get_uniform", {RValue(0), RValue("lightColor")})), Floats4(0, 0, 0, 1)});
    Uniform("fogStart", {0});
    Uniform("fogEnd", {0});
  }

  std::vector<uint8_t> image_;
};

TEST_F(GameShaders, TheModelShadersDeclareTheDirectorsSixUniforms) {
  for (int32_t index : {0, 2}) {
    SCOPED_TRACE(index);
    const datafile::ShaderDef def = Reflect(index);
    const struct {
      const char* name;
      int floats;
    } uniforms[] = {{"fogStart", 1},       {"fogEnd", 1},       {"fogColor", 4},
                    {"lightDirection", 3}, {"lightAmbient", 4}, {"lightColor", 4}};
    for (const auto& u : uniforms) EXPECT_EQ(Floats(def, u.name), u.floats) << u.name;
    EXPECT_GE(Floats(def, "tq_Matrices"), 16);
  }
  // Shader 2 reads the director's 36-byte vertex, in its order.
  EXPECT_EQ(Reflect(2).attributes,
            (std::vector<std::string>{"in_POSITION0", "in_NORMAL0", "in_COLOR0", "in_TEXCOORD0"}));
}

TEST_F(GameShaders, TheFilterDeclaresItsElevenUniformsWithTheirSizes) {
  const datafile::ShaderDef def = Reflect(3);
  const struct {
    const char* name;
    int floats;
  } uniforms[] = {{"enable", 7},        {"time", 1},           {"seed", 1},           {"texel", 2},
                  {"vignette", 2},      {"noise_strength", 1}, {"chab_intensity", 1}, {"bloom", 3},
                  {"scan_strength", 1}, {"vhs_strength", 1},   {"curve", 2}};
  for (const auto& u : uniforms) EXPECT_EQ(Floats(def, u.name), u.floats) << u.name;
}

// The filter becomes current only after the frame is drawn, so no picture
// depends on it; what it is sent must still land in its uniforms.
TEST_F(GameShaders, TheFiltersUploadsLandInItsUniforms) {
  LoadShaderChunk({Reflect(3)}, &image_);
  Call("shader_set", {RValue(0)});
  const RValue enable(Number("shader_get_uniform", {RValue(0), RValue("enable")}));
  Call("shader_set_uniform_f_array", {enable, Reals({1, 0, 0, 0, 0, 0, 1})});
  Uniform("time", {2});
  Uniform("seed", {57});
  Uniform("texel", {1.0 / 960, 1.0 / 720});
  Uniform("vignette", {0.5, 0.25});
  Uniform("noise_strength", {0.1});
  Uniform("chab_intensity", {0.3});
  Uniform("bloom", {8, 1, 0.8});
  Uniform("scan_strength", {0.25});
  Uniform("vhs_strength", {0.5});
  Uniform("curve", {2, 2});
  const D3DShader* native = Shader_Native(Shader_Current());
  ASSERT_NE(native, nullptr);
  auto read = [&](const char* name, int count) {
    const int handle = static_cast<int>(Number("shader_get_uniform", {RValue(0), RValue(name)}));
    const ShaderUniform& u = native->uniforms[static_cast<size_t>(handle)];
    // Arrays of floats are laid out a float per 16 bytes.
    const int stride = u.elements > 0 ? 16 : 4;
    std::vector<float> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) std::memcpy(&out[static_cast<size_t>(i)], u.data + i * stride, 4);
    return out;
  };
  EXPECT_EQ(read("enable", 7), (std::vector<float>{1, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(read("time", 1), (std::vector<float>{2}));
  EXPECT_EQ(read("seed", 1), (std::vector<float>{57}));
  EXPECT_EQ(read("texel", 2), (std::vector<float>{1.0f / 960, 1.0f / 720}));
  EXPECT_EQ(read("vignette", 2), (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(read("noise_strength", 1), (std::vector<float>{0.1f}));
  EXPECT_EQ(read("chab_intensity", 1), (std::vector<float>{0.3f}));
  EXPECT_EQ(read("bloom", 3), (std::vector<float>{8, 1, 0.8f}));
  EXPECT_EQ(read("scan_strength", 1), (std::vector<float>{0.25f}));
  EXPECT_EQ(read("vhs_strength", 1), (std::vector<float>{0.5f}));
  EXPECT_EQ(read("curve", 2), (std::vector<float>{2, 2}));
  Call("shader_reset", {});
}

// No picture depends on the filter, but with every effect off it must pass
// the screen through, and an effect on must change it.
TEST_F(GameShaders, TheFilterPassesTheScreenThroughWithEveryEffectOff) {
  LoadShaderChunk({Reflect(3)}, &image_);
  Call("shader_set", {RValue(0)});
  const RValue enable(Number("shader_get_uniform", {RValue(0), RValue("enable")}));
  Call("shader_set_uniform_f_array", {enable, Reals({0, 0, 0, 0, 0, 0, 0})});
  Uniform("texel", {1.0 / kSize, 1.0 / kSize});
  Uniform("vignette", {1, 1});
  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 200, pixels[i + 3] = 255;
  const int red = GR_Texture_Create(4, 4, pixels.data(), pixels.size(), 6);
  const int32_t vb = FilterQuad();
  EXPECT_EQ(Draw(vb, red), Rgba(200, 0, 0));
  EXPECT_EQ(ScreenPixel(0, 0), Rgba(200, 0, 0));
  // The vignette darkens the corners and leaves the middle.
  Call("shader_set_uniform_f_array", {enable, Reals({0, 0, 0, 1, 0, 0, 0})});
  EXPECT_NEAR(static_cast<int>(Draw(vb, red) & 0xFF), 200, 2);
  EXPECT_LT(ScreenPixel(0, 0) & 0xFF, 150u);
  // At the director's look the middle and the subtitle line below it keep
  // their brightness; a corner, where the camera's label is, dims but stays
  // readable.
  Uniform("vignette", {0.87, 0.8});
  EXPECT_NEAR(static_cast<int>(Draw(vb, red) & 0xFF), 200, 2);
  EXPECT_NEAR(static_cast<int>(ScreenPixel(kSize / 2, kSize * 7 / 8) & 0xFF), 200, 2);
  const int corner = static_cast<int>(ScreenPixel(1, 1) & 0xFF);
  EXPECT_LT(corner, 190);
  EXPECT_GT(corner, 120);
  Call("shader_reset", {});
}

// The shipped filter reads the middle texel once (a software rasteriser
// pays for the reads of effects that are off as well), and its form without
// bloom, scanlines and CRT (slot 8) leaves those out: the whole filter must
// draw the same pixels as its first form for every set of effects, and the
// form without the three for every set without them, on a screen with
// texels bright enough to bloom, sampled plainly and with interpolation.
TEST_F(GameShaders, TheFilterAndItsFormWithoutThreeEffectsDrawWhatItsFirstFormDrew) {
  datafile::ShaderDef first = Reflect(3);
  first.name = "filter_first_form";
  ASSERT_TRUE(datafile::ReflectShaderPair(
      *GR_D3D_Device(), ReadText(StemOf(3) + ".vsh"),
      ReadText(std::string(KK_SOURCE_DIR) + "/tests/media/filter_reference.fsh"), &first))
      << first.error;
  gamedata::GameTables t;
  std::string error;
  ASSERT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  const auto row = std::find_if(t.shaders.begin(), t.shaders.end(), [](const gamedata::ShaderRow& s) {
    return s.index == game_assets::kShaderFilterLook;
  });
  ASSERT_NE(row, t.shaders.end());
  EXPECT_EQ(row->source, "shaders/shd_filter");
  datafile::ShaderDef look;
  look.name = row->name;
  const std::string stem = std::string(KK_CONTENT_DIR) + "/" + row->source;
  ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(),
                                          Content_WithDefines(ReadText(stem + ".vsh"), row->defines),
                                          Content_WithDefines(ReadText(stem + ".fsh"), row->defines), &look))
      << look.error;
  LoadShaderChunk({Reflect(3), first, look}, &image_);
  // The game looks the handles up on the whole filter and sends them to
  // either form.
  for (const char* name : {"enable", "time", "seed", "texel", "vignette", "noise_strength", "chab_intensity",
                           "bloom", "scan_strength", "vhs_strength", "curve"})
    EXPECT_EQ(Number("shader_get_uniform", {RValue(2), RValue(name)}),
              Number("shader_get_uniform", {RValue(0), RValue(name)}))
        << name;
  std::vector<uint8_t> pixels(8 * 8 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    const size_t texel = i / 4;
    pixels[i] = static_cast<uint8_t>(texel * 37 % 256);
    pixels[i + 1] = static_cast<uint8_t>(texel * 91 % 256);
    pixels[i + 2] = texel % 5 == 0 ? 255 : static_cast<uint8_t>(texel * 13 % 256);
    pixels[i + 3] = 255;
  }
  const int screen = GR_Texture_Create(8, 8, pixels.data(), pixels.size(), 6);
  const int32_t vb = FilterQuad();
  // Shader `id` current with every setting the director's look and the
  // camera spots use, strong enough to move texels, and the effects of `mask`.
  auto use = [&](int id, int mask) {
    Call("shader_set", {RValue(id)});
    auto set = [&](const char* name, std::initializer_list<double> values) { Uniform(name, values, id); };
    std::vector<double> flags;
    for (int k = 0; k < 7; ++k) flags.push_back((mask >> k) & 1);
    RValue enable;
    RValue_NewArrayOfReals(&enable, flags.data(), 7);
    Call("shader_set_uniform_f_array",
         {RValue(Number("shader_get_uniform", {RValue(id), RValue("enable")})), enable});
    set("time", {37});
    set("seed", {58});
    set("texel", {1.0 / 8, 1.0 / 8});
    set("vignette", {0.87, 0.8});
    set("noise_strength", {0.17});
    set("chab_intensity", {0.6});
    set("bloom", {1.5, 0.6, 0.4});
    set("scan_strength", {0.25});
    set("vhs_strength", {0.5});
    set("curve", {2, 2});
  };
  for (bool interpolate : {false, true}) {
    GR_D3D_SetTextureFiltering(interpolate);
    for (int mask = 0; mask < 128; ++mask) {
      use(1, mask);
      Draw(vb, screen);
      const std::vector<uint32_t> expected = Read(GR_D3D_ScreenTexture());
      constexpr int kBloomScanlinesCrt = 1 << 0 | 1 << 4 | 1 << 6;
      for (int id : {0, 2}) {
        if (id == 2 && (mask & kBloomScanlinesCrt) != 0) continue;
        use(id, mask);
        Draw(vb, screen);
        const std::vector<uint32_t> drawn = Read(GR_D3D_ScreenTexture());
        ASSERT_EQ(drawn.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differ += drawn[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "shader " << id << ", effects " << mask
                              << (interpolate ? ", interpolated" : "");
      }
    }
  }
  GR_D3D_SetTextureFiltering(false);
  Call("shader_reset", {});
}

TEST_F(GameShaders, StaticModelsShowTextureTimesColourUnderTheLight) {
  UseStatic();
  const int white = Texture(255);
  ASSERT_GE(white, 0);
  EXPECT_EQ(Draw(Quad(0, Rgba(200, 100, 50), 1), white), Rgba(200, 100, 50));
  // Ambient a quarter, the light a half: facing it three quarters, turned
  // away the ambient alone.
  Call("shader_set_uniform_f_array",
       {RValue(Number("shader_get_uniform", {RValue(0), RValue("lightAmbient")})),
        Floats4(0.25, 0.25, 0.25, 1)});
  Call("shader_set_uniform_f_array",
       {RValue(Number("shader_get_uniform", {RValue(0), RValue("lightColor")})), Floats4(0.5, 0.5, 0.5, 1)});
  Uniform("lightDirection", {0, 0, 1});
  const uint32_t facing = Draw(Quad(0, Rgba(255, 255, 255), 1), white);
  EXPECT_NEAR(static_cast<int>(facing & 0xFF), 191, 1);
  Uniform("lightDirection", {0, 0, -1});
  const uint32_t away = Draw(Quad(0, Rgba(255, 255, 255), 1), white);
  EXPECT_NEAR(static_cast<int>(away & 0xFF), 64, 1);
  Call("shader_reset", {});
}

TEST_F(GameShaders, FogRunsFromFogStartToFogEndTowardFogColour) {
  UseStatic();
  const int white = Texture(255);
  Call("shader_set_uniform_f_array",
       {RValue(Number("shader_get_uniform", {RValue(0), RValue("fogColor")})), Floats4(0, 0.5, 1, 1)});
  const double d = EyeDistance(0);
  ASSERT_GT(d, 1);
  const int32_t quad = Quad(0, Rgba(255, 0, 0), 1);
  // At fogEnd (and beyond) the fog colour alone.
  Uniform("fogStart", {d / 2});
  Uniform("fogEnd", {d});
  const uint32_t fogged = Draw(quad, white);
  EXPECT_NEAR(static_cast<int>(fogged & 0xFF), 0, 1);
  EXPECT_NEAR(static_cast<int>((fogged >> 8) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>((fogged >> 16) & 0xFF), 255, 1);
  // Before fogStart untouched.
  Uniform("fogStart", {d + 10});
  Uniform("fogEnd", {d + 100});
  EXPECT_EQ(Draw(quad, white), Rgba(255, 0, 0));
  // Half-way between, half-way there.
  Uniform("fogStart", {d - 50});
  Uniform("fogEnd", {d + 50});
  const uint32_t half = Draw(quad, white);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 2);
  Call("shader_reset", {});
}

TEST_F(GameShaders, TexelsAtTheGamesAlphaReferenceAreDropped) {
  UseStatic();
  const int32_t quad = Quad(0, Rgba(0, 255, 0), 1);
  const struct {
    uint8_t alpha;
    bool drawn;
  } cases[] = {{0, false}, {39, false}, {40, false}, {41, true}, {255, true}};
  for (const auto& c : cases) {
    const uint32_t p = Draw(quad, Texture(c.alpha));
    EXPECT_EQ(((p >> 8) & 0xFF) != 0, c.drawn) << int{c.alpha} << " " << std::hex << p;
  }
  // The vertex colour's alpha counts the same.
  EXPECT_EQ(Draw(Quad(0, Rgba(0, 255, 0), 40 / 255.0), Texture(255)), Rgba(0, 0, 0));
  Call("shader_reset", {});
}

// The ef_bw layers find their filter's shader by name at run time: a table
// without it is refused before anything is built.
TEST(GameShaderTable, AGameWithoutTheGreyscaleFiltersShaderIsRefused) {
  gamedata::GameTables t;
  std::string error;
  ASSERT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  std::erase_if(t.shaders, [](const gamedata::ShaderRow& s) { return s.name == greyscale_effect::kShader; });
  std::vector<gamedata::GameRoom> rooms = {gamedata::FirstRoom()};
  for (gamedata::GameRoom& r : Facility_Rooms()) rooms.push_back(std::move(r));
  std::vector<uint8_t> image;
  EXPECT_FALSE(gamedata::Build_Game(t, rooms, {}, &image, &error));
  EXPECT_EQ(error, "shader fx_greyscale_shader: the greyscale layer filter's shader is missing");
  EXPECT_TRUE(image.empty());
}

}  // namespace
}  // namespace gfxtest
