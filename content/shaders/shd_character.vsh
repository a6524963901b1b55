#version 450
// Animated characters: the 44-byte model vertex (position, normal, texture
// coordinate, then three colour attributes: a packed tangent, four bone
// indices and their four weights, each a byte read back as n / 255).
// With u_animate set, every vertex is carried by the blend of its bones' dual
// quaternions (u_boneDQ: eight floats a bone, the real part x, y, z, w, then
// the dual part), each the bone's motion from the bind pose. Lit by one
// directional light over an ambient term and fogged by distance from the eye.
layout(std140, binding = 0) uniform Transforms { mat4 tq_Matrices[5]; };
const int kMaxBones = 32;
layout(std140, binding = 1) uniform Character {
  int u_animate;
  vec4 u_boneDQ[2 * kMaxBones];
  vec3 lightDirection;
  vec4 lightAmbient;
  vec4 lightColor;
  float fogStart;
  float fogEnd;
};
in vec3 in_POSITION;
in vec3 in_NORMAL;
in vec2 in_TEXCOORD0;
in vec4 in_COLOR0;
in vec4 in_COLOR1;
in vec4 in_COLOR2;
out vec2 v_uv;
out vec4 v_light;
out float v_fog;

vec3 turn(vec4 q, vec3 v) { return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v); }

void main() {
  vec3 position = in_POSITION;
  vec3 normal = in_NORMAL;
  if (u_animate != 0) {
    ivec4 bone = clamp(ivec4(in_COLOR1 * 255.0 + 0.5), 0, kMaxBones - 1);
    vec4 weight = in_COLOR2;
    vec4 first = u_boneDQ[2 * bone.x];
    vec4 real = vec4(0.0), dual = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
      vec4 r = u_boneDQ[2 * bone[i]];
      // q and -q are the same motion: blend each with the first bone's sign,
      // or two near-equal rotations could cancel.
      float w = dot(r, first) < 0.0 ? -weight[i] : weight[i];
      real += w * r;
      dual += w * u_boneDQ[2 * bone[i] + 1];
    }
    float len = length(real);
    if (len > 0.0) {
      real /= len;
      dual /= len;
      vec3 move = 2.0 * (real.w * dual.xyz - dual.w * real.xyz + cross(real.xyz, dual.xyz));
      position = turn(real, position) + move;
      normal = turn(real, normal);
    }
  }
  vec4 p = vec4(position, 1.0);
  gl_Position = tq_Matrices[4] * p;
  v_uv = in_TEXCOORD0;
  vec3 n = normalize((tq_Matrices[2] * vec4(normal, 0.0)).xyz);
  v_light = lightAmbient + lightColor * max(dot(n, -normalize(lightDirection)), 0.0);
  // Drawn before any light is set (all zero), the model shows unlit.
  if (lightAmbient == vec4(0.0) && lightColor == vec4(0.0)) v_light = vec4(1.0);
  v_light = clamp(v_light, 0.0, 1.0);
  float eye = length((tq_Matrices[3] * p).xyz);
  v_fog = fogEnd > fogStart ? clamp((eye - fogStart) / (fogEnd - fogStart), 0.0, 1.0) : 0.0;
}
