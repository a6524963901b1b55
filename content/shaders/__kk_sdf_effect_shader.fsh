#version 450
// Signed-distance glyphs with a core, an outline around it and a glow
// beyond; each threshold is a distance value of the page.
layout(binding = 0) uniform sampler2D tq_BaseTexture;
layout(std140, binding = 2) uniform SdfEffect {
  vec4 tq_SDF_Glow_Col;
  vec4 tq_SDF_Outline_Col;
  vec4 tq_SDF_Core_Col;
  vec2 tq_SDF_Glow_MinMax;
  float tq_SDF_DrawGlow;
  float tq_SDF_DrawOutline;
  float tq_SDF_Outline_Thresh;
  float tq_SDF_Core_Thresh;
};
in vec4 v_colour;
in vec2 v_uv;
out vec4 out_colour;

void main() {
  float d = texture(tq_BaseTexture, v_uv).a;
  float w = max(fwidth(d), 0.0001);
  vec4 colour = vec4(0.0);
  if (tq_SDF_DrawGlow > 0.5) {
    float g = smoothstep(tq_SDF_Glow_MinMax.x, tq_SDF_Glow_MinMax.y, d);
    colour = vec4(tq_SDF_Glow_Col.rgb, tq_SDF_Glow_Col.a * g);
  }
  if (tq_SDF_DrawOutline > 0.5) {
    float o = smoothstep(tq_SDF_Outline_Thresh - w, tq_SDF_Outline_Thresh + w, d);
    colour = mix(colour, vec4(tq_SDF_Outline_Col.rgb, tq_SDF_Outline_Col.a), o);
  }
  float c = smoothstep(tq_SDF_Core_Thresh - w, tq_SDF_Core_Thresh + w, d);
  colour = mix(colour, tq_SDF_Core_Col * v_colour, c);
  out_colour = colour * vec4(1.0, 1.0, 1.0, v_colour.a);
}
