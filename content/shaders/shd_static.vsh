#version 450
// Static models drawn from vertex buffers: the director's 36-byte vertex
// (position, normal, colour, texture coordinate), lit by one directional
// light over an ambient term. The eye-space position goes on to the pixel
// stage, which fogs by the distance from the eye.
layout(std140, binding = 0) uniform Transforms { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Light {
  vec3 lightDirection;
  vec4 lightAmbient;
  vec4 lightColor;
};
in vec3 in_POSITION;
in vec3 in_NORMAL;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
out vec4 v_colour;
out vec3 v_eye;

void main() {
  vec4 p = vec4(in_POSITION, 1.0);
  gl_Position = tq_Matrices[4] * p;
  v_uv = in_TEXCOORD0;
  vec3 n = (tq_Matrices[2] * vec4(in_NORMAL, 0.0)).xyz;
  float facing = 0.0;
  // A zero normal or direction (nothing set yet) leaves only the ambient term.
  if (dot(n, n) > 0.0 && dot(lightDirection, lightDirection) > 0.0)
    facing = max(dot(normalize(n), -normalize(lightDirection)), 0.0);
  vec4 light = clamp(lightAmbient + lightColor * facing, 0.0, 1.0);
  v_colour = vec4(in_COLOR0.rgb * light.rgb, in_COLOR0.a);
  v_eye = (tq_Matrices[3] * p).xyz;
}
