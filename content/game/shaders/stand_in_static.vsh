#version 450
// Stand-in for the static models' shader until the game's own is written:
// the director's 36-byte vertex (position, normal, colour, texture
// coordinate), lit by one directional light over an ambient term and fogged
// by distance from the eye, with the six uniforms the director sets.
layout(std140, binding = 0) uniform Transforms { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Scene {
  vec3 lightDirection;
  vec4 lightAmbient;
  vec4 lightColor;
  float fogStart;
  float fogEnd;
};
in vec3 in_POSITION;
in vec3 in_NORMAL;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
out vec4 v_colour;
out float v_fog;

void main() {
  vec4 p = vec4(in_POSITION, 1.0);
  gl_Position = tq_Matrices[4] * p;
  v_uv = in_TEXCOORD0;
  vec3 n = normalize((tq_Matrices[2] * vec4(in_NORMAL, 0.0)).xyz);
  vec4 light = clamp(lightAmbient + lightColor * max(dot(n, -normalize(lightDirection)), 0.0), 0.0, 1.0);
  v_colour = in_COLOR0 * vec4(light.rgb, 1.0);
  float eye = length((tq_Matrices[3] * p).xyz);
  v_fog = fogEnd > fogStart ? clamp((eye - fogStart) / (fogEnd - fogStart), 0.0, 1.0) : 0.0;
}
