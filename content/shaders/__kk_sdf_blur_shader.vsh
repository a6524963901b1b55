#version 450
// Text glyph quads: position, colour and texture coordinate of the 24-byte vertex.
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
