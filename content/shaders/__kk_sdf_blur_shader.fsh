#version 450
// The drop shadow of signed-distance glyphs: the distance between the two
// thresholds fades the shadow colour in.
layout(binding = 0) uniform sampler2D tq_BaseTexture;
layout(std140, binding = 2) uniform SdfBlur {
  vec4 tq_SDF_Blur_Col;
  vec2 tq_SDF_Blur_MinMax;
};
in vec4 v_colour;
in vec2 v_uv;
out vec4 out_colour;

void main() {
  float d = texture(tq_BaseTexture, v_uv).a;
  float w = max(fwidth(d), 0.0001);
  float a = smoothstep(tq_SDF_Blur_MinMax.x - w, tq_SDF_Blur_MinMax.y + w, d);
  out_colour = vec4(tq_SDF_Blur_Col.rgb, tq_SDF_Blur_Col.a * a * v_colour.a);
}
