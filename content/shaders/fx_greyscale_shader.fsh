#version 450
// Greyscale: each texel toward its luma (Rec. 601 weights) by g_Amount
// (1: fully grey); alpha is kept.
layout(binding = 0) uniform sampler2D tq_BaseTexture;
layout(std140, binding = 1) uniform FilterParams { float g_Amount; };
in vec2 v_uv;
in vec4 v_colour;
out vec4 out_colour;

void main() {
  vec4 c = texture(tq_BaseTexture, v_uv);
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  out_colour = vec4(mix(c.rgb, vec3(grey), g_Amount), c.a) * v_colour;
}
