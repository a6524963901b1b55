#version 450
// Texture times the lit vertex colour, fogged linearly from fogStart to
// fogEnd (eye distance) toward fogColor. The runner's alpha test does not
// reach user shaders, so the game's reference (40 of 255, set once at start)
// is kept here: a texel at or below it is dropped, only alpha above passes.
layout(std140, binding = 0) uniform Fog {
  vec4 fogColor;
  float fogStart;
  float fogEnd;
};
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
in vec3 v_eye;
out vec4 out_colour;

const float kAlphaReference = 40.0 / 255.0;

void main() {
  vec4 c = texture(tq_BaseTexture, v_uv) * v_colour;
  // Half a step of 8 bits above the reference: alpha 40 exactly is dropped
  // however the texel's byte was turned into a float.
  if (c.a < kAlphaReference + 0.5 / 255.0) discard;
  float fog = fogEnd > fogStart ? clamp((length(v_eye) - fogStart) / (fogEnd - fogStart), 0.0, 1.0) : 0.0;
  out_colour = vec4(mix(c.rgb, fogColor.rgb, fog), c.a);
}
