// The rodivad_ functions: setters that store their argument as it comes
// (undefined when it is missing), getters that return what is stored, the
// combined setters that call the single ones one argument each, and the two
// that run the settings struct's render and reset. All of them work on the
// one struct in __rodivAd.
#include "game/common/script_struct.h"
#include "game/postfx/postfx_scripts.h"
#include "game/postfx/rodivad_members.h"

#define RODIVAD_VARIABLE(name) TQL_GLOBAL(name);
RODIVAD_FUNCTIONS(RODIVAD_VARIABLE)
#undef RODIVAD_VARIABLE

namespace {

// E, or E.effect when an effect is named.
RValue Target(const CompiledCodeRef* effect) {
  const RValue settings = tql::Global(var_settings);
  return effect ? tql::MemberOf(settings, *effect) : settings;
}

RValue& Store(RValue& result, const CompiledCodeRef* effect, const CompiledCodeRef& member,
              const RValue& value) {
  tql::SetMemberOf(Target(effect), member, value);
  RValue_AssignUndefined(&result);
  return result;
}

RValue& Load(RValue& result, const CompiledCodeRef* effect, const CompiledCodeRef& member) {
  tql::AssignValue(result, tql::MemberOf(Target(effect), member));
  return result;
}

// Each setter with exactly one argument: argument i, undefined past the
// ones passed. Their results are dropped.
RValue& CallEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue** args,
                 std::initializer_list<TQL_CompiledFunction> setters) {
  int i = 0;
  for (TQL_CompiledFunction setter : setters)
    tql::CallScript(setter, {tql::Arg(argc, args, i++)}, self, other);
  RValue_AssignUndefined(&result);
  return result;
}

// E.method() with E as self.
RValue& RunMethod(RValue& result, const CompiledCodeRef& method) {
  tql::CallMember(tql::Global(var_settings), method, {});
  RValue_AssignUndefined(&result);
  return result;
}

#define RODIVAD_FUNCTION(name) {&global_##name, tql_Script_##name},
const RodivadFunction kFunctions[] = {RODIVAD_FUNCTIONS(RODIVAD_FUNCTION)};
#undef RODIVAD_FUNCTION

}  // namespace

const RodivadFunction* Rodivad_Functions(int* count) {
  *count = static_cast<int>(sizeof(kFunctions) / sizeof(kFunctions[0]));
  return kFunctions;
}

#define RODIVAD_SETTER(name, effect, member)                                \
  TQL_SCRIPT(tql_Script_##name) {                                           \
    ScriptFrame frame("tql_Script_" #name);                                 \
    return Store(result, effect, global_##member, tql::Arg(argc, args, 0)); \
  }                                                                         \
  TQL_REGISTER_CODE(tql_Script_##name)
#define RODIVAD_GETTER(name, effect, member)      \
  TQL_SCRIPT(tql_Script_##name) {                 \
    ScriptFrame frame("tql_Script_" #name);       \
    return Load(result, effect, global_##member); \
  }                                               \
  TQL_REGISTER_CODE(tql_Script_##name)
#define RODIVAD_COMBINED(name, ...)                                  \
  TQL_SCRIPT(tql_Script_##name) {                                    \
    ScriptFrame frame("tql_Script_" #name);                          \
    return CallEach(result, self, other, argc, args, {__VA_ARGS__}); \
  }                                                                  \
  TQL_REGISTER_CODE(tql_Script_##name)
#define RODIVAD_METHOD(name, method)           \
  TQL_SCRIPT(tql_Script_##name) {              \
    ScriptFrame frame("tql_Script_" #name);    \
    return RunMethod(result, global_##method); \
  }                                            \
  TQL_REGISTER_CODE(tql_Script_##name)

RODIVAD_SETTER(rodivad_enable, nullptr, enabled);
RODIVAD_GETTER(rodivad_is_enabled, nullptr, enabled);
RODIVAD_METHOD(rodivad_set, render);
RODIVAD_METHOD(rodivad_reset, reset);

RODIVAD_SETTER(rodivad_bloom_enable, &global_bloom, enabled);
RODIVAD_SETTER(rodivad_bloom_radius, &global_bloom, radius);
RODIVAD_SETTER(rodivad_bloom_intensity, &global_bloom, intensity);
RODIVAD_SETTER(rodivad_bloom_threshold, &global_bloom, threshold);
RODIVAD_GETTER(rodivad_bloom_is_enabled, &global_bloom, enabled);
RODIVAD_GETTER(rodivad_bloom_get_radius, &global_bloom, radius);
RODIVAD_GETTER(rodivad_bloom_get_intensity, &global_bloom, intensity);
RODIVAD_GETTER(rodivad_bloom_get_threshold, &global_bloom, threshold);
RODIVAD_COMBINED(rodivad_bloom_set, tql_Script_rodivad_bloom_enable, tql_Script_rodivad_bloom_radius,
                 tql_Script_rodivad_bloom_intensity, tql_Script_rodivad_bloom_threshold);

RODIVAD_SETTER(rodivad_chromaticab_enable, &global_chromatic_abberation, enabled);
RODIVAD_SETTER(rodivad_chromaticab_strength, &global_chromatic_abberation, strength);
RODIVAD_GETTER(rodivad_chromaticab_is_enabled, &global_chromatic_abberation, enabled);
RODIVAD_GETTER(rodivad_chromaticab_get_strength, &global_chromatic_abberation, strength);
RODIVAD_COMBINED(rodivad_chromaticab_set, tql_Script_rodivad_chromaticab_enable,
                 tql_Script_rodivad_chromaticab_strength);

RODIVAD_SETTER(rodivad_noise_enable, &global_noise, enabled);
RODIVAD_SETTER(rodivad_noise_strength, &global_noise, strength);
RODIVAD_GETTER(rodivad_noise_is_enabled, &global_noise, enabled);
RODIVAD_GETTER(rodivad_noise_get_strength, &global_noise, strength);
RODIVAD_COMBINED(rodivad_noise_set, tql_Script_rodivad_noise_enable, tql_Script_rodivad_noise_strength);

// Strength before intensity here; the upload sends intensity first.
RODIVAD_SETTER(rodivad_vignette_enable, &global_vignette, enabled);
RODIVAD_SETTER(rodivad_vignette_strength, &global_vignette, strength);
RODIVAD_SETTER(rodivad_vignette_intensity, &global_vignette, intensity);
RODIVAD_GETTER(rodivad_vignette_is_enabled, &global_vignette, enabled);
RODIVAD_GETTER(rodivad_vignette_get_strength, &global_vignette, strength);
RODIVAD_GETTER(rodivad_vignette_get_intensity, &global_vignette, intensity);
RODIVAD_COMBINED(rodivad_vignette_set, tql_Script_rodivad_vignette_enable,
                 tql_Script_rodivad_vignette_strength, tql_Script_rodivad_vignette_intensity);

RODIVAD_SETTER(rodivad_vhs_enable, &global_vhs, enabled);
RODIVAD_SETTER(rodivad_vhs_strength, &global_vhs, strength);
RODIVAD_GETTER(rodivad_vhs_is_enabled, &global_vhs, enabled);
RODIVAD_GETTER(rodivad_vhs_get_strength, &global_vhs, strength);
RODIVAD_COMBINED(rodivad_vhs_set, tql_Script_rodivad_vhs_enable, tql_Script_rodivad_vhs_strength);

RODIVAD_SETTER(rodivad_scanlines_enable, &global_scanlines, enabled);
RODIVAD_SETTER(rodivad_scanlines_strength, &global_scanlines, strength);
RODIVAD_GETTER(rodivad_scanlines_is_enabled, &global_scanlines, enabled);
RODIVAD_GETTER(rodivad_scanlines_get_strength, &global_scanlines, strength);
RODIVAD_COMBINED(rodivad_scanlines_set, tql_Script_rodivad_scanlines_enable,
                 tql_Script_rodivad_scanlines_strength);

RODIVAD_SETTER(rodivad_crt_enable, &global_crt, enabled);
RODIVAD_SETTER(rodivad_crt_curve, &global_crt, curve);
RODIVAD_GETTER(rodivad_crt_is_enabled, &global_crt, enabled);
RODIVAD_GETTER(rodivad_crt_get_curve, &global_crt, curve);
RODIVAD_COMBINED(rodivad_crt_set, tql_Script_rodivad_crt_enable, tql_Script_rodivad_crt_curve);

// Compiled in a batch with other files: the macros end here.
#undef RODIVAD_COMBINED
#undef RODIVAD_GETTER
#undef RODIVAD_METHOD
#undef RODIVAD_SETTER
