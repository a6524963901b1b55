#pragma once
// The post-processing library on a filter shader compiled on llvmpipe: the
// shader table written by the test (asset 3 the filter, declaring the
// uniforms the library looks up), a 960 x 720 application surface, the
// library's global script run as at game start, and the values each
// uniform holds in its constant buffer's shadow.
#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_variables.h"
#include "draw/graphics/surface.h"
#include "game/postfx/postfx_scripts.h"
#include "game_env.h"
#include "gfx/pipeline/shader.h"
#include "screen_env.h"
#include "shader_fixture.h"

namespace rodivadtest {

// The filter's uniforms by name; `dropped` leaves one out of the block.
inline std::string FilterPixel(const std::string& dropped = "") {
  const struct {
    const char* name;
    const char* declaration;
    const char* use;
  } uniforms[] = {
      {"enable", "float enable[7];", "enable[0] + enable[6]"},
      {"time", "float time;", "time"},
      {"seed", "float seed;", "seed"},
      {"texel", "vec2 texel;", "texel.x"},
      {"vignette", "vec2 vignette;", "vignette.x"},
      {"noise_strength", "float noise_strength;", "noise_strength"},
      {"chab_intensity", "float chab_intensity;", "chab_intensity"},
      {"bloom", "vec3 bloom;", "bloom.x"},
      {"scan_strength", "float scan_strength;", "scan_strength"},
      {"vhs_strength", "float vhs_strength;", "vhs_strength"},
      {"curve", "vec2 curve;", "curve.x"},
  };
  std::string block, sum = "0.0";
  for (const auto& u : uniforms) {
    if (dropped == u.name) continue;
    block += std::string("  ") + u.declaration + "\n";
    sum += std::string(" + ") + u.use;
  }
  return "#version 450\nlayout(std140, binding = 0) uniform Filter {\n" + block +
         "};\nin vec4 v_colour;\nout vec4 out_colour;\n"
         "void main() {\n  float touch = " +
         sum +
         ";\n"
         "  out_colour = v_colour;\n  out_colour.a *= step(-1.0e30, touch);\n}\n";
}

inline const char* const kFilterVertex = R"(#version 450
layout(std140, binding = 0) uniform Transforms { mat4 tq_Matrices[5]; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
out vec4 v_colour;
void main() {
  gl_Position = tq_Matrices[4] * vec4(in_POSITION, 1.0);
  v_colour = in_COLOR0;
}
)";

// The surface application_surface names while a test runs.
inline int& ApplicationSurfaceId() {
  static int id = -1;
  return id;
}
inline bool ReadApplicationSurface(CInstance*, int32_t, RValue* out) {
  RValue_AssignReal(out, ApplicationSurfaceId());
  return true;
}

class RodivadTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Variable_BuiltIn_Init();
    Variable_BuiltIn_Register("application_surface", ReadApplicationSurface, nullptr);
    screen_.Open();
    ApplicationSurfaceId() = GR_Surface_Create(960, 720, -1, 0);
    ASSERT_GE(ApplicationSurfaceId(), 0);
  }
  void TearDown() override {
    Shader_SetPending(nullptr);
    Shader_ApplyPending();
    ApplicationSurfaceId() = -1;
    screen_.Close();
    GameTest::TearDown();
  }

  // Shaders 0 to 2 and 4 to 7 plain, 3 and 8 the filter (less the uniform
  // named; 8 stands for its form without bloom, scanlines and CRT); `count`
  // shaders in all.
  void LoadShaders(const std::string& dropped = "", int count = 9) {
    std::vector<datafile::ShaderDef> defs;
    const std::string pixel = FilterPixel(dropped);
    for (int i = 0; i < count; ++i) {
      datafile::ShaderDef def;
      const bool filter = i == 3 || i == 8;
      def.name = filter ? "filter" + std::to_string(i) : "plain" + std::to_string(i);
      def.type = 2;
      def.attributes = {"in_POSITION", "in_COLOR0"};
      const char* vs = filter ? kFilterVertex : gfxtest::kTintVertex;
      const char* ps = filter ? pixel.c_str() : gfxtest::kTintPixel;
      ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), vs, ps, &def)) << def.name;
      defs.push_back(def);
    }
    gfxtest::LoadShaderChunk(defs, &image_);
  }
  // The other global scripts, then the library's, as at game start.
  void Start(const std::string& dropped = "") {
    LoadShaders(dropped);
    RunGlobalScripts();
    Run(tql_GlobalScript_lib_rodivad, {});
  }

 public:
  static RValue Call(const char* name, std::initializer_list<RValue> values = {}) {
    return CallGlobalMethod(name, values);
  }
  static RValue Settings() { return *GlobalValue("__rodivAd"); }
  static RValue MemberOf(const RValue& target, const char* name) {
    KKObjectBase* object = RValue_GetObject(&target);
    const RValue* v = object ? KKObjectBase_FindVarRefByName(object, name) : nullptr;
    return v ? *v : RValue();
  }

  static void SetMember(const RValue& target, const char* name, const RValue& value) {
    KKObjectBase* object = RValue_GetObject(&target);
    RValue* slot = object ? KKObjectBase_FindVarRefByName(object, name) : nullptr;
    ASSERT_NE(slot, nullptr) << name;
    RValue_Assign(slot, &value);
  }

  // The form of the filter that is current (the render picks one by the
  // flags), else the whole filter.
  static ShaderAsset* Filter() {
    ShaderAsset* current = Shader_Current();
    return current && (current == Shader_Get(3) || current == Shader_Get(8)) ? current : Shader_Get(3);
  }

  // The floats the current filter's uniform holds; each element of an array
  // of floats starts a 16-byte row.
  static std::vector<float> Floats(const char* name, int count, bool array = false) {
    ShaderAsset* filter = Filter();
    const int h = filter ? Shader_FindUniform(filter, name) : -1;
    std::vector<float> out(static_cast<size_t>(count), -99.0f);
    if (h < 0) return out;
    const uint8_t* data = Shader_Native(filter)->uniforms[static_cast<size_t>(h)].data;
    for (int i = 0; i < count; ++i)
      std::memcpy(&out[static_cast<size_t>(i)], data + (array ? 16 * i : 4 * i), 4);
    return out;
  }
  static float Float(const char* name) { return Floats(name, 1)[0]; }

 protected:
  TextureScreen screen_;
  std::vector<uint8_t> image_;
};

}  // namespace rodivadtest
