#include "effects_env.h"

#include "core/code/builtin_table.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_table.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "shell/writer/assets/shader_reflect.h"
#include "world/events/event_dispatch.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/surface_targets.h"

namespace effectstest {

const char* const kRotateVertex = R"(#version 450
layout(std140, binding = 0) uniform Transforms { mat4 tq_Matrices[5]; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  gl_Position = tq_Matrices[4] * vec4(in_POSITION, 1.0);
  v_colour = in_COLOR0;
  v_uv = in_TEXCOORD0;
}
)";

const char* const kRotatePixel = R"(#version 450
layout(binding = 0) uniform sampler2D tq_BaseTexture;
layout(binding = 1) uniform sampler2D g_Noise;
layout(std140, binding = 2) uniform FilterParams {
  vec2 tq_pSurfaceDimensions;
  float g_Mix;
  float g_NoiseGain;
  vec2 g_NoiseDimensions;
  float g_Weights[2];
};
in vec4 v_colour;
in vec2 v_uv;
out vec4 out_colour;
void main() {
  vec4 c = texture(tq_BaseTexture, v_uv);
  vec4 n = texture(g_Noise, vec2(1.25, 0.5));
  out_colour = vec4(c.b, c.r, c.g, c.a) * g_Mix + vec4(n.rgb * g_NoiseGain, 0.0) + vec4(0.0, 0.0, g_Weights[1], 0.0);
}
)";

// A layer whose only element fills the whole target with one colour.
CLayer* FilledLayer(CRoom* room, int32_t depth, uint32_t colour) {
  CLayer* layer = room->CreateLayer(depth, nullptr);
  auto* e = Layer_AllocBackgroundElement();
  e->data = new LayerBackgroundData();
  e->data->visible = true;
  e->data->sprite = -1;
  e->data->blend = colour & 0xFFFFFF;
  e->data->alpha = 1;
  room->AddLayerElement(layer, e, false);
  return layer;
}

void EffectsTest::SetUp() {
  CurrentRoomTest::SetUp();
  static bool registered = false;
  if (!registered) {
    registered = true;
    Effects_RegisterBuiltins();
  }
  renderer_.Up();
}

void EffectsTest::TearDown() {
  LayerEffects::Shutdown();
  EffectStore_Clear();
  while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
  GR_Surface_FreeAll();
  Sprite_FreeAll();
  Shader_ForgetSelection();
  Shader_FreeAll();
  renderer_.Down();
  CurrentRoomTest::TearDown();
}

void EffectsTest::LoadFilter(const std::string& shaderName) {
  datafile::ShaderDef def;
  def.name = shaderName;
  ASSERT_NE(GR_D3D_Device(), nullptr);
  ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), kRotateVertex, kRotatePixel, &def));
  gfxtest::LoadShaderChunk({def}, &shaderImage_);
  ASSERT_GE(Shader_FindByName(shaderName.c_str()), 0);
}

void EffectsTest::PutInfo(const char* name, const char* json) {
  auto* info = new EffectInfo();
  EXPECT_TRUE(EffectInfo_ParseJSON(json, info)) << name;
  EffectStore_Put(name, info);
}

int EffectsTest::Filled(int w, int h, uint32_t colour) {
  const int id = GR_Surface_Create(w, h, -1, kSurfaceRGBA8);
  EXPECT_GE(id, 0);
  EXPECT_TRUE(GR_Surface_SetTarget(0, id));
  GR_D3D_Clear(colour, 1.0f, 0, 7);
  EXPECT_TRUE(GR_Surface_ResetTarget());
  return id;
}

uint32_t EffectsTest::Pixel(int surface, int x, int y) {
  GR_Batch_Flush();
  const Surface* s = GR_Surface_Get(surface);
  if (!s) return 0xDEADBEEF;
  std::vector<uint32_t> pixels = renderer_.Read(GR_Texture_GetD3D(s->textureId));
  const int w = s->width;
  return pixels.size() > static_cast<size_t>(y * w + x) ? pixels[y * w + x] : 0xDEADBEEF;
}

void EffectsTest::InDrawEvent(const std::function<void()>& fn) {
  CurrentEventState& e = Event_Current();
  const CurrentEventState saved = e;
  e.type = 8;
  e.number = 0;
  try {
    fn();
  } catch (...) {
    e = saved;  // a script error unwinds through the event
    throw;
  }
  e = saved;
}

}  // namespace effectstest
