#version 450
// Texture times the lit vertex colour, fogged linearly from fogStart to
// fogEnd (eye distance) toward fogColor. The runner's alpha test does not
// reach user shaders, so the game's reference (40 of 255, set once at start)
// is kept here: a texel at or below it is dropped, only alpha above passes.
//
// A stage that may drop a pixel can only be depth-tested after it has run,
// so a software rasteriser shades every hidden pixel of every model. Compiled
// with NO_ALPHA_TEST defined, the stage drops nothing, for the textures with
// no texel at or below the reference, where the test never drops a pixel.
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
#ifndef NO_ALPHA_TEST
  if (c.a < kAlphaReference + 0.5 / 255.0) discard;
#endif
  float fog = fogEnd > fogStart ? clamp((length(v_eye) - fogStart) / (fogEnd - fogStart), 0.0, 1.0) : 0.0;
  out_colour = vec4(mix(c.rgb, fogColor.rgb, fog), c.a);
}
