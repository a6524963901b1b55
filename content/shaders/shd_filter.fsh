#version 450
// The post-processing filter: seven effects, each on while its flag in
// `enable` is above one half, in the flags' order: bloom, chromatic
// aberration, noise, vignette, scanlines, VHS, CRT curvature. Offsets are in
// texels of the screen (`texel` is one texel's size in texture units).
//
// A software rasteriser runs both sides of every branch for every pixel,
// each under a mask, so an effect that is off costs as much as one that is
// on. The game's usual look has bloom, scanlines and CRT off: compiled with
// NO_BLOOM_SCANLINES_CRT defined, the filter leaves those three out and
// draws the same pixels as the whole filter while their flags are off.
layout(std140, binding = 0) uniform Filter {
  float enable[7];
  float time;
  float seed;
  vec2 texel;
  vec2 vignette;        // intensity, strength
  float noise_strength;
  float chab_intensity;
  vec3 bloom;           // radius in texels, intensity, threshold
  float scan_strength;
  float vhs_strength;
  vec2 curve;           // the curvature on each axis (larger: flatter)
};
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 out_colour;

bool on(int k) { return enable[k] > 0.5; }

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

vec3 screen(vec2 uv) { return texture(tq_BaseTexture, uv).rgb; }

void main() {
  vec2 uv = v_uv;
#ifndef NO_BLOOM_SCANLINES_CRT
  // CRT: the picture bulges; outside the curved screen is black.
  if (on(6)) {
    vec2 c = uv * 2.0 - 1.0;
    vec2 bend = abs(c.yx) / max(curve, vec2(0.001));
    c += c * bend * bend;
    uv = c * 0.5 + 0.5;
  }
#endif
  // VHS: each line slides sideways by a wobble that drifts with time, and
  // the tape jitters now and then.
  if (on(5)) {
    float line = floor(uv.y / max(texel.y, 1e-6));
    float wobble = sin(uv.y * 40.0 + time * 0.05) * 0.5 + (hash(vec2(line, seed)) - 0.5) * 0.3;
    uv.x += wobble * vhs_strength * 4.0 * texel.x;
  }
  // The middle texel is read once, whether chromatic aberration is on or off.
  vec3 colour = screen(uv);
  // Chromatic aberration: red and blue pulled apart from the centre.
  if (on(1)) {
    vec2 pull = (uv - 0.5) * chab_intensity * 8.0 * texel / max(length(uv - 0.5), 0.05);
    colour.r = screen(uv + pull).r;
    colour.b = screen(uv - pull).b;
  }
#ifndef NO_BLOOM_SCANLINES_CRT
  // Bloom: what is brighter than the threshold, gathered from a ring around
  // the texel, glows over it.
  if (on(0)) {
    vec3 glow = vec3(0.0);
    for (int k = 0; k < 8; ++k) {
      float a = 0.7853982 * float(k);
      vec3 s = screen(uv + vec2(cos(a), sin(a)) * bloom.x * texel);
      glow += max(s - vec3(bloom.z), vec3(0.0));
    }
    colour += glow / 8.0 * bloom.y;
  }
#endif
  // Noise: grain that changes every upload (time and seed).
  if (on(2)) colour += (hash(uv * 1000.0 + vec2(time, seed)) - 0.5) * noise_strength;
  // Vignette: only the edges darken. d is 0 in the middle and 1 in a
  // corner; the darkening starts at `inner` (strength 1 brings it half way
  // in) and would reach the full intensity as far beyond the corners, so the
  // middle, where the play and the subtitles are, keeps its brightness and
  // the corners' labels stay readable.
  if (on(3)) {
    float d = length(uv - 0.5) * 1.41421;
    float inner = 1.0 - 0.5 * clamp(vignette.y, 0.0, 1.0);
    colour *= 1.0 - clamp(vignette.x, 0.0, 1.0) * smoothstep(inner, inner + 1.0, d);
  }
#ifndef NO_BLOOM_SCANLINES_CRT
  // Scanlines: every other screen line darker.
  if (on(4)) colour *= 1.0 - scan_strength * (0.5 + 0.5 * cos(3.1415927 * uv.y / max(texel.y, 1e-6)));
  if (on(6) && (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)) colour = vec3(0.0);
#endif
  out_colour = vec4(clamp(colour, 0.0, 1.0), 1.0) * v_colour;
}
