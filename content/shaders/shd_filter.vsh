#version 450
// The post-processing filter's pass: the screen drawn as one textured quad.
layout(std140, binding = 0) uniform Transforms { mat4 tq_Matrices[5]; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
out vec4 v_colour;

void main() {
  gl_Position = tq_Matrices[4] * vec4(in_POSITION, 1.0);
  v_uv = in_TEXCOORD0;
  v_colour = in_COLOR0;
}
