#include "gfx/pipeline/builtin_shaders.h"

namespace builtin_shaders {
namespace {

#define KK_GLSL_HEADER "#version 450\n"

#define KK_VERTEX_BLOCKS                                                               \
  "layout(std140, binding = 0) uniform ModelViewProjectionConstantBuffer {\n"          \
  "  mat4 worldmat;\n"                                                                 \
  "  mat4 worldviewmat;\n"                                                             \
  "  mat4 worldviewprojmat;\n"                                                         \
  "};\n"                                                                               \
  "layout(std140, binding = 1) uniform MaterialConstantBuffer {\n"                     \
  "  int lightingenable;\n"                                                            \
  "  int fogenable;\n"                                                                 \
  "  float fogstart;\n"                                                                \
  "  float rcpfogrange;\n"                                                             \
  "};\n"                                                                               \
  "float FogOf(vec4 p) {\n"                                                            \
  "  return fogenable != 0 ? ((worldviewmat * p).z - fogstart) * rcpfogrange : 0.0;\n" \
  "}\n"

// Every built-in vertex shader starts alike: clip position, fog, colour.
#define KK_MAIN_START                       \
  "void main() {\n"                         \
  "  vec4 p = vec4(in_POSITION, 1.0);\n"    \
  "  gl_Position = worldviewprojmat * p;\n" \
  "  v_fog = FogOf(p);\n"                   \
  "  v_colour = in_COLOR;\n"

#define KK_NORMAL_INPUTS                        \
  "layout(location = 0) in vec3 in_POSITION;\n" \
  "layout(location = 1) in vec4 in_COLOR;\n"    \
  "layout(location = 2) in vec3 in_NORMAL;\n"   \
  "layout(location = 3) in vec2 in_TEXCOORD;\n" \
  "out vec4 v_colour;\n"                        \
  "out vec2 v_uv;\n"                            \
  "out float v_fog;\n"

}  // namespace

const char* const kVertexA = KK_GLSL_HEADER KK_VERTEX_BLOCKS KK_NORMAL_INPUTS KK_MAIN_START
    "  v_uv = in_TEXCOORD;\n"
    "}\n";

const char* const kVertexB = KK_GLSL_HEADER KK_VERTEX_BLOCKS KK_NORMAL_INPUTS
    "struct Light { vec4 v; vec4 colour; };\n"
    "layout(std140, binding = 2) uniform LightingConstantBuffer {\n"
    "  vec4 ambientcol;\n"
    "  Light m_dirlights[8];\n"
    "  Light m_pointlights[8];\n"
    "};\n" KK_MAIN_START
    "  v_uv = in_TEXCOORD;\n"
    "  if (lightingenable != 0) {\n"
    "    vec3 n = normalize(mat3(worldmat) * in_NORMAL);\n"
    "    vec3 w = (worldmat * p).xyz;\n"
    "    vec4 sum = vec4(0.0);\n"
    "    for (int i = 0; i < 8; ++i) {\n"
    "      sum += max(dot(-n, m_dirlights[i].v.xyz), 0.0) * m_dirlights[i].colour;\n"
    "      vec3 d = w - m_pointlights[i].v.xyz;\n"
    "      float dist = length(d);\n"
    "      if (dist < m_pointlights[i].v.w && dist > 0.0)\n"
    "        sum += max(dot(-n, d / dist), 0.0) * m_pointlights[i].colour;\n"
    "    }\n"
    "    v_colour.rgb = min(sum.rgb * in_COLOR.rgb + ambientcol.rgb, vec3(1.0));\n"
    "  }\n"
    "}\n";

const char* const kVertexC = KK_GLSL_HEADER KK_VERTEX_BLOCKS
    "layout(location = 0) in vec3 in_POSITION;\n"
    "layout(location = 1) in vec4 in_COLOR;\n"
    "out vec4 v_colour;\n"
    "out float v_fog;\n" KK_MAIN_START "}\n";

const char* const kVertexD = KK_GLSL_HEADER KK_VERTEX_BLOCKS
    "layout(location = 0) in vec3 in_POSITION;\n"
    "layout(location = 1) in vec4 in_COLOR;\n"
    "layout(location = 3) in vec2 in_TEXCOORD;\n"
    "out vec4 v_colour;\n"
    "out vec2 v_uv;\n"
    "out float v_fog;\n" KK_MAIN_START
    "  v_uv = in_TEXCOORD;\n"
    "}\n";

// The pixel block is named: its members share names with the vertex one.
#define KK_PIXEL_MATERIAL                                                                                 \
  "layout(std140, binding = 0) uniform PixelMaterialConstantBuffer {\n"                                   \
  "  int fogenable;\n"                                                                                    \
  "  float fogcol_r;\n"                                                                                   \
  "  float fogcol_g;\n"                                                                                   \
  "  float fogcol_b;\n"                                                                                   \
  "  int alphatestenable;\n"                                                                              \
  "  float alpharef;\n"                                                                                   \
  "} material;\n"                                                                                         \
  "out vec4 out_colour;\n"                                                                                \
  "void Finish(vec4 c, float fog) {\n"                                                                    \
  "  if (material.alphatestenable != 0 && material.alpharef >= c.a) discard;\n"                           \
  "  if (material.fogenable != 0)\n"                                                                      \
  "    c.rgb += clamp(fog, 0.0, 1.0) * (vec3(material.fogcol_r, material.fogcol_g, material.fogcol_b) - " \
  "c.rgb);\n"                                                                                             \
  "  out_colour = c;\n"                                                                                   \
  "}\n"

const char* const kPixelTextured = KK_GLSL_HEADER KK_PIXEL_MATERIAL
    "layout(binding = 0) uniform sampler2D simpleTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "in float v_fog;\n"
    "void main() { Finish(v_colour * texture(simpleTexture, v_uv), v_fog); }\n";

const char* const kPixelTexturedPlain = KK_GLSL_HEADER
    "layout(binding = 0) uniform sampler2D simpleTexture;\n"
    "in vec4 v_colour;\n"
    "in vec2 v_uv;\n"
    "out vec4 out_colour;\n"
    "void main() { out_colour = v_colour * texture(simpleTexture, v_uv); }\n";

const char* const kPixelTexturedWhite = KK_GLSL_HEADER
    "layout(binding = 0) uniform sampler2D simpleTexture;\n"
    "in vec2 v_uv;\n"
    "out vec4 out_colour;\n"
    "void main() { out_colour = texture(simpleTexture, v_uv); }\n";

const char* const kPixelColourPlain = KK_GLSL_HEADER
    "in vec4 v_colour;\n"
    "out vec4 out_colour;\n"
    "void main() { out_colour = v_colour; }\n";

const char* const kPixelColour = KK_GLSL_HEADER KK_PIXEL_MATERIAL
    "in vec4 v_colour;\n"
    "in float v_fog;\n"
    "void main() { Finish(v_colour, v_fog); }\n";

}  // namespace builtin_shaders

// Compiled in a batch with other files: the macros end here.
#undef KK_GLSL_HEADER
#undef KK_MAIN_START
#undef KK_NORMAL_INPUTS
#undef KK_PIXEL_MATERIAL
#undef KK_VERTEX_BLOCKS
