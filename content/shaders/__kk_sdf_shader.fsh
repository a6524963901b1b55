#version 450
// Signed-distance glyphs: the page's alpha is the distance, 0.5 on the edge.
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 out_colour;

void main() {
  float d = texture(tq_BaseTexture, v_uv).a;
  float w = max(fwidth(d), 0.0001);
  out_colour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, d));
}
