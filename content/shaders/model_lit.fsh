#version 450
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 out_colour;

void main() { out_colour = texture(tq_BaseTexture, v_uv) * v_colour; }
