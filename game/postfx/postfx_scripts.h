#pragma once
// The script file lib_rodivad: the post-processing settings struct kept in
// the global __rodivAd, its two methods that make the filter shader current
// with the settings as uniforms and take it off again, and the rodivad_
// functions through which the rest of the game reads and changes it.
#include "game/common/script_face.h"

TQL_SCRIPT(tql_GlobalScript_lib_rodivad);

// The settings struct's constructor and its seven effects' (vignette,
// noise, chromatic aberration, bloom, VHS, scanlines, CRT), and the methods
// render and reset it binds to each struct it makes.
TQL_SCRIPT(Rodivad_Settings);
TQL_SCRIPT(Rodivad_Vignette);
TQL_SCRIPT(Rodivad_Noise);
TQL_SCRIPT(Rodivad_Chromatic);
TQL_SCRIPT(Rodivad_Bloom);
TQL_SCRIPT(Rodivad_Vhs);
TQL_SCRIPT(Rodivad_Scanlines);
TQL_SCRIPT(Rodivad_Crt);
TQL_SCRIPT(Rodivad_Render);
TQL_SCRIPT(Rodivad_Reset);

// The rodivad_ functions in the order the global script binds them.
// clang-format off
#define RODIVAD_FUNCTIONS(X)                                                                            \
  X(rodivad_enable)                                                                                     \
  X(rodivad_is_enabled) X(rodivad_set) X(rodivad_reset) X(rodivad_bloom_enable) X(rodivad_bloom_radius) \
  X(rodivad_bloom_intensity) X(rodivad_bloom_threshold) X(rodivad_bloom_is_enabled)                     \
  X(rodivad_bloom_get_radius) X(rodivad_bloom_get_intensity) X(rodivad_bloom_get_threshold)             \
  X(rodivad_bloom_set) X(rodivad_chromaticab_enable) X(rodivad_chromaticab_strength)                    \
  X(rodivad_chromaticab_is_enabled) X(rodivad_chromaticab_get_strength) X(rodivad_chromaticab_set)      \
  X(rodivad_noise_enable) X(rodivad_noise_strength) X(rodivad_noise_is_enabled)                         \
  X(rodivad_noise_get_strength) X(rodivad_noise_set) X(rodivad_vignette_enable)                         \
  X(rodivad_vignette_strength) X(rodivad_vignette_intensity) X(rodivad_vignette_is_enabled)             \
  X(rodivad_vignette_get_strength) X(rodivad_vignette_get_intensity) X(rodivad_vignette_set)            \
  X(rodivad_vhs_enable) X(rodivad_vhs_strength) X(rodivad_vhs_is_enabled) X(rodivad_vhs_get_strength)   \
  X(rodivad_vhs_set) X(rodivad_scanlines_enable) X(rodivad_scanlines_strength)                          \
  X(rodivad_scanlines_is_enabled) X(rodivad_scanlines_get_strength) X(rodivad_scanlines_set)            \
  X(rodivad_crt_enable) X(rodivad_crt_curve) X(rodivad_crt_is_enabled) X(rodivad_crt_get_curve)         \
  X(rodivad_crt_set)
// clang-format on

#define RODIVAD_DECLARE(name) TQL_SCRIPT(tql_Script_##name);
RODIVAD_FUNCTIONS(RODIVAD_DECLARE)
#undef RODIVAD_DECLARE

// The functions as the global script binds them, in order.
struct RodivadFunction {
  CompiledCodeRef* var;
  TQL_CompiledFunction function;
};
const RodivadFunction* Rodivad_Functions(int* count);
