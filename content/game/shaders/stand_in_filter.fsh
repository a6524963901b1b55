#version 450
layout(std140, binding = 0) uniform Filter {
  float enable[7];
  float time;
  float seed;
  vec2 texel;
  vec2 vignette;
  float noise_strength;
  float chab_intensity;
  vec3 bloom;
  float scan_strength;
  float vhs_strength;
  vec2 curve;
};
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 out_colour;

void main() {
  float touch = enable[0] + enable[6] + time + seed + texel.x + vignette.x + noise_strength + chab_intensity +
                bloom.x + scan_strength + vhs_strength + curve.x;
  out_colour = texture(tq_BaseTexture, v_uv) * v_colour;
  out_colour.a *= step(-1.0e30, touch);
}
