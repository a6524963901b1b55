#version 450
// Model parts: the 44-byte model vertex (position, normal, texture
// coordinate, three colours) lit by the runner's directional and point
// lights. Matrices arrive as the runner stores them; M * v applies them.
layout(std140, binding = 0) uniform Transforms { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Lighting {
  vec4 tq_AmbientColour;
  vec4 tq_Lights_Direction[8];
  vec4 tq_Lights_Colour[8];
  vec4 tq_Lights_PosRange[8];
  int tq_LightingEnabled;
};
in vec3 in_POSITION;
in vec3 in_NORMAL;
in vec2 in_TEXCOORD0;
in vec4 in_COLOR0;
out vec4 v_colour;
out vec2 v_uv;

void main() {
  vec4 world = tq_Matrices[2] * vec4(in_POSITION, 1.0);
  vec3 normal = normalize((tq_Matrices[2] * vec4(in_NORMAL, 0.0)).xyz);
  vec4 light = vec4(1.0);
  if (tq_LightingEnabled != 0) {
    light = tq_AmbientColour;
    for (int i = 0; i < 8; ++i) {
      vec3 towards = -tq_Lights_Direction[i].xyz;
      light += tq_Lights_Colour[i] * max(dot(normal, towards), 0.0);
      vec4 pr = tq_Lights_PosRange[i];
      if (pr.w > 0.0) {
        vec3 d = pr.xyz - world.xyz;
        float fall = clamp(1.0 - length(d) / pr.w, 0.0, 1.0);
        light += tq_Lights_Colour[i] * fall * max(dot(normal, normalize(d)), 0.0);
      }
    }
    light = clamp(light, 0.0, 1.0);
  }
  gl_Position = tq_Matrices[4] * vec4(in_POSITION, 1.0);
  v_colour = in_COLOR0 * vec4(light.rgb, 1.0);
  v_uv = in_TEXCOORD0;
}
