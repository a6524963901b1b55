#version 450
layout(std140, binding = 0) uniform Fog { vec4 fogColor; };
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
in float v_fog;
out vec4 out_colour;

void main() {
  vec4 c = texture(tq_BaseTexture, v_uv) * v_colour;
  out_colour = vec4(mix(c.rgb, fogColor.rgb, v_fog), c.a);
}
