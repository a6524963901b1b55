#version 450
layout(std140, binding = 0) uniform Fog { vec4 fogColor; };
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec2 v_uv;
in vec4 v_light;
in float v_fog;
out vec4 out_colour;

void main() {
  vec4 c = texture(tq_BaseTexture, v_uv);
  vec3 lit = mix(c.rgb * v_light.rgb, fogColor.rgb, v_fog);
  // Characters are opaque, so the palette's alpha is free to say how much of
  // a texel lights itself (1 - alpha). That share is neither shaded nor
  // fogged: the black fog is the dark, and what glows is seen in the dark.
  out_colour = vec4(max(lit, c.rgb * (1.0 - c.a)), 1.0);
}
